// System file calls shared by the handle routines (binary_files.cpp) and the block-buffered
// files (block_buffer.cpp). Internal to libzebutil.so.
#pragma once

#include <cstddef>

namespace zebutil {

// open(2) of an existing file: mode 0 read, 1 write, 2 read and write. Handle >= 1 or -1.
int open_existing_file(const char* path, int mode);
// Creates or empties a file, open for reading and writing. attr bit 0: read-only. Handle or -1.
int create_file(const char* path, int attr);
// Writes all n bytes (retrying short writes). False on failure.
bool write_all(int handle, const void* bytes, std::size_t n);
// Reads until n bytes or the end of the file. The count read, or -1 on a read error.
long read_up_to(int handle, void* bytes, std::size_t n);

}  // namespace zebutil
