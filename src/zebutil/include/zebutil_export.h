/* Export scheme of libzebutil.so.
 *
 * Every routine leaves the library under two names that lead to the same code:
 *   - its plain upper-case name, e.g. CUBSPL;
 *   - a decorated name: underscore, plain name, underscore, four times the number of
 *     32-bit argument slots, e.g. _CUBSPL_20.
 *
 * The decoration of the original platform is "_CUBSPL@20". On ELF, GNU ld reads "@" in a
 * symbol name as a version separator, so the "@" is written as "_" here. A caller that
 * holds the original decorated name turns it into ours by replacing the "@" with "_"
 * (zeb_decorated_name below does it for them).
 *
 * Both names are plain aliases of one entry point; arguments are passed by address, except
 * the hidden length of a text argument, which follows the text's address as an int by value.
 */
#ifndef ZEBUTIL_EXPORT_H
#define ZEBUTIL_EXPORT_H

#ifdef __cplusplus
#define ZEB_EXTERN_C extern "C"
#else
#define ZEB_EXTERN_C
#endif

#define ZEB_API ZEB_EXTERN_C __attribute__((visibility("default")))

/* Place after the definition of a routine: ZEB_DECORATED(CUBSPL, 20) exports _CUBSPL_20. */
#define ZEB_DECORATED(name, bytes)                                                         \
  ZEB_EXTERN_C __attribute__((visibility("default"), alias(#name))) __typeof__(name)       \
      _##name##_##bytes

#endif
