/* libzebutil.so: SEG-Y traces and IBM System/360 floating point.
 *
 * Calling convention as in zebutil_files.h: arguments by address, a text argument followed by
 * its length as an int by value; INTEGER = int32, REAL = IEEE float. Decorated export names:
 * _READ_SEGY_TRACES_48, _IBMTOSINGLE_12, _SINGLETOIBM_12, _SINGLETOIBM_OLD_12.
 * Calls must not overlap in time (static working storage).
 *
 * IBM word: 4 bytes in storage order. Byte 1 = sign (top bit) and exponent E (7 bits, excess 64,
 * power of 16); bytes 2..4 = fraction F (24 bits, most significant byte first).
 * Value of a normal word: F * 16^(E - 70) = 0.F(hex) * 16^(E - 64).
 */
#ifndef ZEBUTIL_SEGY_H
#define ZEBUTIL_SEGY_H

#include "zebutil_export.h"

/* IBMTOSINGLE (3 slots): converts N IBM words IN(1..N) to REAL OUT(1..N).
 *   E = 0 or E = 127: the word is read as a 24-bit signed integer: F, or F - 16777216 when the
 *                     sign bit is set (so 00 00 00 01 -> 1.0, FF FF FF FF -> -1.0,
 *                     80 00 00 00 -> -16777216.0).
 *   otherwise F = 0:  +0.0.
 *   otherwise:        F * 16^(E - 70) rounded to nearest REAL, negated for a set sign bit.
 *                     Unnormalised fractions are exact; values beyond the REAL range become
 *                     +-infinity; values below it become subnormals or (signed) zero.
 * IN and OUT may be the same array. N < 1 converts nothing. */
ZEB_API void IBMTOSINGLE(const int* n, const void* in, float* out);

/* SINGLETOIBM (3 slots): converts N REALs IN(1..N) to IBM words OUT(1..N) (storage order).
 * +-0 gives 00 00 00 00. Otherwise the significand (1.f * 2^24) is shifted right to align the
 * binary exponent on a multiple of 4 (truncating), then taken down by hex digits while it is
 * >= 16777215 (truncating). Note the bound: a significand of exactly 16777215 (e.g. the largest
 * REAL below 1.0) becomes 0F FF FF with the exponent one higher. Subnormals, infinities and
 * NaNs get no treatment of their own (their bits pass through the same steps).
 * IN and OUT may be the same array. N < 1 converts nothing. */
ZEB_API void SINGLETOIBM(const int* n, const float* in, void* out);

/* SINGLETOIBM_OLD (3 slots): the older conversion in REAL arithmetic: as SINGLETOIBM, but all
 * 24 fraction bits are kept when the fraction is 16777215 (the largest REAL below 1.0 gives
 * 40 FF FF FF). IN and OUT may be the same array. N < 1 converts nothing. */
ZEB_API void SINGLETOIBM_OLD(const int* n, const float* in, void* out);

/* READ_SEGY_TRACES (12 slots): reads NTRACES traces of NSAMP samples from a trace file into
 * DATA(NSAMP, NTRACES) (column-major: sample i of trace t is DATA[(t-1)*NSAMP + (i-1)]) and the
 * smallest and largest sample of each trace into RANGE(1, t) and RANGE(2, t)
 * (RANGE[2*(t-1)] and RANGE[2*(t-1)+1]). No header is interpreted.
 *
 *   FILENAME, FILENAME_LEN  the file; the text is taken up to its first NUL within the length,
 *                 trailing blanks removed (Fortran file-name rule).
 *   FMT        sample format:  1 IBM float, 4 bytes, sign/exponent byte first;
 *                              7 IBM float, 4 bytes, each word byte-reversed;
 *                              2 / -2 signed 32-bit integer, most / least significant byte first;
 *                              3 / -3 signed 16-bit integer, most / least significant byte first;
 *                              4 / -4 unsigned 8-bit integer (0..255).
 *              Integers are stored as the nearest REAL. Any other code (including -1 and -7,
 *              which the original read without storing anything) is refused: IER = -4.
 *   NFILEHDR   bytes of file header (3600 for a standard SEG-Y file). When >= 1 the file
 *              header occupies NFILEHDR + 2*(NPRE+NPOST) bytes (two framed records) and every
 *              trace has a trace header of NTRACEHDR bytes. When < 1 there are no headers at
 *              all: the first trace starts at byte NPRE and NTRACEHDR is ignored.
 *   NTRACEHDR  bytes of trace header (240 for standard SEG-Y).
 *   NPRE, NPOST  bytes of framing before and after every record (record-length words of
 *              Fortran sequential files: 4 and 4); 0 for none.
 *   NSAMP      samples per trace, >= 2.
 *   NTRACES    traces to read, >= 2.
 *   DATA       out: REAL(NSAMP * NTRACES).
 *   RANGE      out: REAL(2 * NTRACES).
 *   IER        out, written only on failure (set it to 0 before the call):
 *              -1  NSAMP < 2 or NTRACES < 2: nothing read, the file not opened;
 *              -2  the one-trace work array could not be allocated: nothing read;
 *              -3  positioning at the first trace or a skip (NPRE, NTRACEHDR, NPOST) would
 *                  move before the start of the file: the traces before it are filled;
 *              -4  FMT is not one of the codes above: nothing read, the file not opened.
 *              unchanged: success; or the file could not be opened; or the file ended (or a
 *                  read failed) before NTRACES complete traces.
 * Only complete traces are stored: the DATA and RANGE columns of traces not read completely are
 * left exactly as the caller left them; the routine never writes outside DATA(NSAMP, NTRACES)
 * and RANGE(2, NTRACES). Skipping beyond the end of the file is not an error: the next read
 * simply finds the end. The sizes are meant to be >= 0; a negative NTRACEHDR moves backwards. */
ZEB_API void READ_SEGY_TRACES(const char* filename, int filename_len, const int* fmt,
                              const int* nfilehdr, const int* ntracehdr, const int* npre,
                              const int* npost, const int* nsamp, const int* ntraces, float* data,
                              float* range, int* ier);

#endif
