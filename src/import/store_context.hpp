#pragma once
// Internal to the import driver: the open database of a store pass and what the pass keeps about
// it (next row identities, the rows found by date and time, the stations of each line, the
// windows of each channel), so that storing stays linear in the size of the file.
#include <map>
#include <type_traits>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/engine.hpp"
#include "import/import_driver.hpp"

namespace veldar::import {

struct ImportDriver::Store {
  db::Database* db = nullptr;
  survey::SurveyHeader* header = nullptr;
  std::vector<int> channel_map;
  LineInfoForm line_info;

  long long file_id = 0;
  long long last_header_id = 0;
  long long reading_block_id = 0;
  bool reading_block_new = true;  // no readings can exist under it yet
  bool have_reading_block = false;

  long long next_header = 1, next_header_data = 1, next_block = 1, next_reading = 1,
            next_station = 1, next_line = 1;
  std::unordered_map<std::string, long long> headers_by_time;  // ISO date and time -> ID
  std::unordered_map<std::string, long long> blocks_by_time;
  std::set<std::pair<std::string, float>> stations;  // (upper-cased trimmed line, station)
  std::map<std::string, survey::TimeWindows> windows;  // by channel name
  bool changes_pending = false;
};

// Runs `work` under a savepoint: a failure rolls back what it wrote and passes on.
template <typename F>
auto in_savepoint(db::Database& db, F&& work) -> decltype(work()) {
  db.execute("SAVEPOINT veldar_import_block");
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      db.execute("RELEASE SAVEPOINT veldar_import_block");
    } else {
      auto r = work();
      db.execute("RELEASE SAVEPOINT veldar_import_block");
      return r;
    }
  } catch (...) {
    try {
      db.execute("ROLLBACK TO SAVEPOINT veldar_import_block");
      db.execute("RELEASE SAVEPOINT veldar_import_block");
    } catch (...) {
    }
    throw;
  }
}

}  // namespace veldar::import
