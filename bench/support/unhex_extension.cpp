// unhex(TEXT) for the sqlite3 shell of the import comparisons: the shell here predates SQLite's
// own unhex(), and its .import reads text only, so the blob column travels as hex in the CSV and
// is turned back into bytes by this function inside the shell's transaction.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {

int nibble(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void unhex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* s = static_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
  const int n = sqlite3_value_bytes(argv[0]);
  if (s == nullptr || n % 2 != 0) {
    sqlite3_result_null(ctx);
    return;
  }
  auto* out = static_cast<unsigned char*>(sqlite3_malloc(n / 2 + 1));
  if (out == nullptr) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  for (int i = 0; i < n / 2; ++i) {
    const int hi = nibble(s[2 * i]);
    const int lo = nibble(s[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      sqlite3_free(out);
      sqlite3_result_null(ctx);
      return;
    }
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  sqlite3_result_blob(ctx, out, n / 2, sqlite3_free);
}

}  // namespace

extern "C" int sqlite3_unhex_init(sqlite3* db, char**, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return sqlite3_create_function(db, "unhex", 1,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                 unhex, nullptr, nullptr);
}
