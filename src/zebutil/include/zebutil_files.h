/* libzebutil.so: binary files, block-buffered files, value packing, byte order, plot vectors,
 * the stroke-font table and system commands.
 *
 * Calling convention: every argument is passed by address; a text argument is its
 * address followed immediately by its length as an int passed by value (the "hidden length").
 * INTEGER is a 32-bit int, REAL a 32-bit IEEE float. Byte arguments are raw memory of the stated
 * size. Each routine is also exported under its decorated name (zebutil_export.h), e.g.
 * _FOPEN_12 for FOPEN. No routine allocates or frees the caller's memory, prints, or throws;
 * errors come back through the result or an IER argument as stated.
 *
 * Routines keep persistent state in static storage (RDPLTVEC's work area); calls must not
 * overlap in time (one thread at a time).
 *
 * Text arguments naming a file or a command: the text is taken up to its first NUL byte within
 * the given length, or the whole given length when it holds no NUL; a negative length counts
 * as 0. Names longer than 4095 bytes are refused (the routine reports its failure value).
 */
#ifndef ZEBUTIL_FILES_H
#define ZEBUTIL_FILES_H

#include "zebutil_export.h"

/* ---- Files by handle ------------------------------------------------------------------- */

/* FOPEN (3 slots): opens the existing file NAME.
 *   NAME, NAME_LEN  file name (used exactly: blanks are part of the name).
 *   MODE            0 read only, 1 write only, 2 read and write; any other value fails.
 * Result: a handle >= 1 for use with FCLOSE, PUTBUF, GETBUF and CLOSBUFF, or -1 when the file
 * does not exist or cannot be opened in that mode. The file position starts at byte 0. */
ZEB_API int FOPEN(const char* name, int name_len, const int* mode);

/* FCREAT (3 slots): creates the file NAME, or empties it when it exists, and opens it for
 * reading and writing.
 *   ATTR  0 normal file; bit 0 set (1) creates the file read-only for later openings (this
 *         call may still write it); other bits are ignored.
 * Result: a handle >= 1, or -1 on failure (e.g. an existing read-only file, a missing folder). */
ZEB_API int FCREAT(const char* name, int name_len, const int* attr);

/* FCLOSE (1 slot): closes HANDLE. Result: 0, or -1 when HANDLE is not an open handle. */
ZEB_API int FCLOSE(const int* handle);

/* ---- Block-buffered files (4096-byte records) ------------------------------------------ */
/* The caller keeps the buffer state and passes it to every call:
 *   BUFFER  byte array of at least 8192 bytes;
 *   NBUF    number of bytes held in BUFFER (0..8192);
 *   NPOS    (reading) number of held bytes already taken (0..NBUF);
 *   NREC    number of 4096-byte records written or read so far.
 * A file written through the buffer is a sequence of 4096-byte records and one final partial
 * record. State values outside these ranges are refused with IER = -1 and change nothing. */

/* OPENBUFF (6 slots): opens NAME for block-buffered access.
 *   NAME, NAME_LEN  file name; trailing blanks are not part of it (Fortran file-name rule).
 *   HANDLE  in: 0 = always create (empty) the file; not 0 = open the file for reading and
 *           writing when it exists, create it otherwise. out: the new handle.
 *   NBUF, NREC  out: 0 on success.
 *   IER     out: -1 when the file could not be opened or created (HANDLE is then -1);
 *           left unchanged on success. */
ZEB_API void OPENBUFF(const char* name, int name_len, int* handle, int* nbuf, int* nrec, int* ier);

/* PUTBUF (7 slots): appends NBYTES bytes of SRC to the file through BUFFER. Whenever the buffer
 * holds 4096 bytes or more while SRC still has bytes to give, the first 4096 are written as one
 * record (NREC + 1) and the rest moved to the front; bytes left at the end (up to 8192) stay
 * in BUFFER for the next PUTBUF or CLOSBUFF.
 *   NBYTES  number of bytes (>= 1).
 *   IER     out: 0 on success; -1 when NBYTES < 1, the buffer state is invalid, or a record
 *           could not be written (the buffer then still holds the unwritten record). */
ZEB_API void PUTBUF(const int* nbytes, const void* src, const int* handle, int* nbuf, int* nrec,
                    unsigned char* buffer, int* ier);

/* GETBUF (8 slots): takes the next NBYTES bytes of the file into DST through BUFFER.
 * The first call (NREC = 0) reads the first record; further records of up to 4096 bytes are
 * read when all 4096 bytes of the previous one have been taken.
 *   IER  out: -1 when nothing could be read (empty file, read error), when the file ends
 *        before NBYTES bytes were delivered (DST then holds the bytes that were there), or when
 *        the buffer state is invalid; left unchanged on success. */
ZEB_API void GETBUF(const int* nbytes, void* dst, const int* handle, int* npos, int* nbuf,
                    int* nrec, unsigned char* buffer, int* ier);

/* CLOSBUFF (4 slots): writes the bytes held in BUFFER (NBUF > 0) as the final record (NREC + 1),
 * closes HANDLE, and sets NBUF = 0 and NREC = 0. It is meant for files written with PUTBUF:
 * after GETBUF the buffer still holds bytes read, which CLOSBUFF would write at the current
 * file position; close a file that was read with FCLOSE (or set NBUF to 0 first). */
ZEB_API void CLOSBUFF(const int* handle, int* nbuf, int* nrec, unsigned char* buffer);

/* ---- Packing values into byte buffers ---------------------------------------------------- */

/* BUF2VAL (4 slots): copies |N| bytes from BUF(POS+1 .. POS+|N|) to VAL(1 .. |N|), in the same
 * order for N > 0 and reversed for N < 0 (converting between byte orders); then POS += |N|.
 * POS is a 0-based byte offset into BUF (in/out). N = 0 copies nothing. */
ZEB_API void BUF2VAL(int* pos, const void* buf, const int* n, void* val);

/* VAL2BUF (4 slots): the mirror of BUF2VAL: VAL(1 .. |N|) to BUF(POS+1 ..), reversed for
 * N < 0; then POS += |N|. */
ZEB_API void VAL2BUF(int* pos, void* buf, const int* n, const void* val);

/* ---- Byte order ------------------------------------------------------------------------- */

/* REVBYT (1 slot): reverses the 4 bytes of WORD in place. */
ZEB_API void REVBYT(void* word);

/* CHREVARR (2 slots): reverses the bytes of each of the N 4-byte words of WORDS in place.
 * N < 1 does nothing. */
ZEB_API void CHREVARR(const int* n, void* words);

/* CPYBYT (2 slots): copies the 4 bytes of SRC to DST. */
ZEB_API void CPYBYT(const void* src, void* dst);

/* ---- Plot vectors ----------------------------------------------------------------------- */

/* RDPLTVEC (8 slots): unpacks NVEC plot vectors of 12 bytes each -- X (REAL), Y (REAL),
 * PEN (INTEGER; 3 = move without drawing) -- from BUF(POS+1 ..) into a 4096-byte static work
 * area, then POS += 12 * NVEC, and appends them to X, Y and PEN after entry NOUT (NOUT is the
 * count of entries already there, updated).
 *   ORDER  >= 1: fields as stored (native byte order); < 0: each 4-byte field byte-reversed;
 *          0: the work area is not refilled: the vectors left by the previous call are used
 *          again (BUF is not read, POS still advances).
 *   NVEC   1 .. 341 (the work area holds 341 vectors); other values change nothing.
 * The first vector is always appended; a later vector other than the last is dropped when its
 * pen is 3 and its X and Y equal those of the entry appended last. */
ZEB_API void RDPLTVEC(int* pos, const void* buf, const int* order, const int* nvec, float* x,
                      float* y, int* pen, int* nout);

/* ---- Stroke-font table ------------------------------------------------------------------ */

/* FONTDEF (1 slot): copies the 5052-byte stroke-font table into BUF (at least 5052 bytes).
 *
 * Table layout (all offsets 0-based, 16-bit values least significant byte first):
 *   bytes 0..3      "ZSF1"
 *   byte  4         cell height in font units (9: descender 0..1, baseline 2, capitals to 8)
 *   byte  5         first character code (32), byte 6: number of glyphs (95, codes 32..126)
 *   byte  7         0
 *   bytes 8..       per glyph, 2 bytes: offset of the glyph's strokes from the table start
 *   strokes         per glyph: advance width (1 byte), then commands from the current point,
 *                   which starts at (0, 0), the bottom left of the cell: a pair of bytes
 *                   0x80 + dx, 0x80 + dy draws a line by the signed step (dx, dy) in -8 .. 8
 *                   (a step (0, 0) draws a dot); the byte 0x00 makes the next step a move
 *                   without drawing; the byte 0xFF ends the glyph.
 *   the rest up to byte 5051 is 0. */
ZEB_API void FONTDEF(void* buf);

/* ---- System command --------------------------------------------------------------------- */

/* FSYSTEM (2 slots): runs COMMAND (at most its first 255 bytes, up to its first NUL) through
 * the system command interpreter and waits for it to end. On this platform the interpreter is
 * /bin/sh, run as "/bin/sh -c COMMAND" (the original platform ran "%COMSPEC% /c COMMAND");
 * standard input, output and error are those of the calling process.
 * Result: the command's exit status (0..255); 128 + the signal number when it was ended by a
 * signal; -1 when the interpreter could not be started. */
ZEB_API int FSYSTEM(const char* command, int command_len);

#endif
