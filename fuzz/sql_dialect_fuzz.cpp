// The dialect translator and the LIKE matcher take arbitrary text: neither may crash, read out of
// bounds or loop on it.
#include <cstdint>
#include <string>

#include "database/sql_dialect.hpp"
#include "database/sqlite_functions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)veldar::db::translate_sql(text);
  (void)veldar::db::single_table_query(text);
  const std::size_t half = size / 2;
  (void)veldar::db::like_match(text.data(), static_cast<int>(half), text.data() + half,
                               static_cast<int>(size - half));
  return 0;
}
