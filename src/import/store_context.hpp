#pragma once
// Internal to the import driver: the open database of a store pass and what the pass keeps about
// it (next row identities, the rows found by date and time, the stations of each line, the
// windows of each channel), so that storing stays linear in the size of the file.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/engine.hpp"
#include "database/recordset.hpp"
#include "import/import_driver.hpp"

namespace veldar::import {

// Row identities by date and time in 16 bytes a row. Blocks arrive in time order, so adding
// mostly appends and the index stays sorted; of rows with the same time the first added wins.
class TimeIndex {
 public:
  // The digits of the ISO date and time ("2004-09-01 10:20:30" -> 20040901102030).
  static long long key(std::string_view iso) {
    long long k = 0;
    int digits = 0;
    for (char c : iso) {
      if (c >= '0' && c <= '9' && digits < 18) {
        k = k * 10 + (c - '0');
        ++digits;
      }
    }
    return k;
  }
  const long long* find(std::string_view iso) const {
    const long long k = key(iso);
    auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(k, kSmallest));
    return it != rows_.end() && it->first == k ? &it->second : nullptr;
  }
  // Adds a row unless one with the same time is there.
  void add(std::string_view iso, long long id) {
    const long long k = key(iso);
    if (rows_.empty() || rows_.back().first < k) {
      rows_.emplace_back(k, id);
      return;
    }
    auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(k, kSmallest));
    if (it == rows_.end() || it->first != k) rows_.insert(it, {k, id});
  }

 private:
  static constexpr long long kSmallest = std::numeric_limits<long long>::min();
  std::vector<std::pair<long long, long long>> rows_;
};

// The rows of a block table (headers, reading blocks) by date and time. Those in the database
// before the pass are indexed; those of the pass are not kept while the file's times only grow,
// which is how a receiver writes them: a time after the latest of the pass cannot repeat one of
// its rows, and any other is looked up in the table among the pass's rows. A file whose times
// often go back gets an index of the pass as well, so the look-ups stay cheap.
class BlockTimes {
 public:
  // `table` and its date and time column, as the schema names them.
  BlockTimes(const std::string& table, const std::string& time_column)
      : find_sql_("SELECT ID FROM [" + table + "] WHERE ID >= ? AND " + time_column +
                  " = ? ORDER BY ID"),
        index_sql_("SELECT ID, " + time_column + " FROM [" + table + "] WHERE ID >= ? ORDER BY " +
                   time_column + ", ID") {}

  void add_existing(std::string_view iso, long long id) { existing_.add(iso, id); }
  // The first row identity this pass hands out.
  void start_pass(long long first_id) { first_id_ = first_id; }

  std::optional<long long> find(db::Database& db, const std::string& iso) {
    if (const long long* id = existing_.find(iso)) return *id;
    if (TimeIndex::key(iso) > latest_) return std::nullopt;
    if (!pass_indexed_ && ++lookups_back_ > kLookupsBeforeIndex) index_pass(db);
    if (pass_indexed_) {
      const long long* id = pass_.find(iso);
      return id != nullptr ? std::optional<long long>(*id) : std::nullopt;
    }
    const db::Value id = db.scalar(find_sql_, {db::Value(first_id_), db::Value(iso)});
    return id.is_null() ? std::nullopt : std::optional<long long>(id.as_int());
  }

  void stored(const std::string& iso, long long id) {
    latest_ = std::max(latest_, TimeIndex::key(iso));
    if (pass_indexed_) pass_.add(iso, id);
  }

 private:
  static constexpr int kLookupsBeforeIndex = 256;

  void index_pass(db::Database& db) {
    db::Recordset rs =
        db.open_recordset(index_sql_, db::RecordsetKind::Snapshot, {db::Value(first_id_)});
    for (; !rs.eof(); rs.move_next()) pass_.add(rs.field_at(1).as_text(), rs.field_at(0).as_int());
    pass_indexed_ = true;
  }

  std::string find_sql_;
  std::string index_sql_;
  TimeIndex existing_;
  TimeIndex pass_;
  bool pass_indexed_ = false;
  long long first_id_ = 0;
  long long latest_ = std::numeric_limits<long long>::min();
  int lookups_back_ = 0;
};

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
  BlockTimes headers_by_time{"Header Block Table", "SurveyDateTime"};
  BlockTimes blocks_by_time{"Readings Block Table", "ReadingDateTime"};
  // The stations known to be in [Station Data Table] for the line being stored (upper-cased,
  // trimmed); a line that comes back is looked up in the table again.
  std::string stations_line;
  StationSet stations;
  std::map<std::string, survey::TimeWindows> windows;  // by channel name
  // Slots of the channel definitions created by this pass, in order: a block or a pass that is
  // rolled back takes its definitions out of the header again. `new_from` holds, for each, the
  // slot of the definition it was made from, so that the next block of the same set-up finds it
  // whatever its name.
  std::vector<std::size_t> new_slots;
  std::vector<std::size_t> new_from;
  bool changes_pending = false;

  // What the current data block stored and skipped; it joins the pass's summary only once the
  // block is kept.
  struct BlockTally {
    std::vector<std::string> skipped;   // reasons of the channels not stored
    std::vector<std::string> readings;  // data channel of each reading stored
    std::vector<std::pair<std::string, float>> stations;  // line and station of each reading
    bool declined = false;  // the person declined to replace the block
  };
  BlockTally tally;

  void drop_new_channels(std::size_t keep) {
    for (std::size_t k = keep; k < new_slots.size(); ++k) {
      survey::ChannelDefinition& d = header->channels[new_slots[k]];
      windows.erase(d.name);
      d = survey::ChannelDefinition{};
    }
    if (keep < new_slots.size()) {
      new_slots.resize(keep);
      new_from.resize(keep);
    }
  }
};

// True when any of the first min(a, b) window centres differ by more than 0.005 relative.
inline bool windows_differ(const survey::TimeWindows& a, const survey::TimeWindows& b) {
  return survey::first_changed_window(a, b) >= 0;
}

// The `n` window values of a reading as stored: voltages ("V", "mV", "uV" by the definition's
// units) become V/A by the transmitter current, other units are kept as read. Without a current
// a voltage cannot become V/A and the window has no value; windows the channel lacks have none.
inline std::vector<float> stored_window_values(const std::vector<float>& read, std::size_t n,
                                               const std::string& definition_units,
                                               float current) {
  std::vector<float> values(n, kBlank);
  double units_per_volt = 0.0;
  const std::string units = trim(definition_units);
  if (equals_ignore_case(units, "V")) units_per_volt = 1.0;
  else if (equals_ignore_case(units, "mV")) units_per_volt = 1000.0;
  else if (equals_ignore_case(units, "uV")) units_per_volt = 1000000.0;
  const double scale = units_per_volt > 0.0 ? 1.0 / (current * units_per_volt) : 1.0;
  const bool no_current = units_per_volt > 0.0 && (current == 0.0f || !is_present(current));
  for (std::size_t w = 0; w < n && w < read.size(); ++w) {
    values[w] = no_current || !is_present(read[w]) ? kBlank
                                                   : static_cast<float>(read[w] * scale);
  }
  return values;
}

// The store pass's transaction is gone or cannot be trusted: the engine rolled it back by itself
// (a full disk, an I/O error, no memory), or a block could not be undone. The pass stops and
// none of it is kept. `cause` is the engine's description, when there is one.
class PassUndone : public std::runtime_error {
 public:
  explicit PassUndone(std::string cause)
      : std::runtime_error(cause.empty() ? "the database engine rolled the import back" : cause) {}
};

// After the engine rolled the pass back every statement would commit on its own, leaving half
// blocks behind: nothing is written outside the pass's transaction.
inline void require_pass_transaction(db::Database& db) {
  if (!db.in_transaction()) throw PassUndone({});
}

// The description of the exception being handled (call inside a catch block only).
inline std::string handled_error_text() {
  try {
    throw;
  } catch (const std::exception& e) {  // an engine error's what() is its description
    return e.what();
  } catch (...) {
    return {};
  }
}

// Undoes the current block. False when that failed and part of the block may still be in the
// transaction; the whole transaction is then rolled back, as far as the engine lets it.
inline bool undo_block(db::Database& db) noexcept {
  if (!db.in_transaction()) return true;  // the engine undid it with everything else
  try {
    db.execute("ROLLBACK TO SAVEPOINT veldar_import_block");
    db.execute("RELEASE SAVEPOINT veldar_import_block");
    return true;
  } catch (...) {
  }
  try {
    db.execute("ROLLBACK");
  } catch (...) {
  }
  return false;
}

// Runs `work` under a savepoint: a failure rolls back what it wrote and passes on. A block
// that cannot be undone, or a pass whose transaction the engine has rolled back, becomes
// PassUndone.
template <typename F>
auto in_savepoint(db::Database& db, F&& work) -> decltype(work()) {
  require_pass_transaction(db);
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
    const bool undone = undo_block(db);
    if (!undone || !db.in_transaction()) throw PassUndone(handled_error_text());
    throw;
  }
}

}  // namespace veldar::import
