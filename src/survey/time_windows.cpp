/*
 * Reads and writes a channel's time windows in [Receiver Delay Times], one row per window keyed by
 * ID, and compares two window lists. load_windows reads the channel's two columns in ID order and
 * stops at the first unusable pair. store_windows adds missing columns, then updates or inserts
 * rows 1..n and marks the rows after them with the end-of-list width, all in one transaction. Both
 * functions build their column names through window_delay_column and window_width_column, so they
 * agree on the trimmed channel name. StandingGuard closes the caller's standing record sets only
 * when a column must be added, and reopens them on every exit.
 */
#include "survey/time_windows.hpp"

#include <algorithm>
#include <cmath>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/identifiers.hpp"
#include "database/recordset.hpp"

namespace veldar::survey {

namespace {

// Used only for the has_field check; the SQL texts below spell the same table name inline, so
// renaming the table means changing both.
constexpr const char* kDelayTable = "Receiver Delay Times";

// Reopens the standing record sets on every exit path once they were closed.
class StandingGuard {
 public:
  // Holds the hooks by reference, so they must outlive the guard; in store_windows they are a
  // parameter of the same call.
  explicit StandingGuard(const StandingRecordsetHooks& hooks) : hooks_(hooks) {}
  ~StandingGuard() {
    if (closed_ && hooks_.reopen) hooks_.reopen();
  }
  StandingGuard(const StandingGuard&) = delete;
  StandingGuard& operator=(const StandingGuard&) = delete;
  // Repeated calls do nothing, so when both columns are missing the close hook still runs once.
  void close() {
    if (closed_) return;
    if (hooks_.close) hooks_.close();
    closed_ = true;
  }

 private:
  const StandingRecordsetHooks& hooks_;
  bool closed_ = false;
};

}  // namespace

// Differences are scaled by |centre| + 1, so centres near zero are not judged by a tiny divisor.
// Example: 10 against 10.06 gives 0.06 / 11 = 0.0055, which is changed; 10 against 10.05 gives
// 0.0045, which is the same. Lists of different lengths whose common windows agree give -1.
int first_changed_window(const TimeWindows& a, const TimeWindows& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t w = 0; w < n; ++w) {
    const double x = a[w].centre;
    const double y = b[w].centre;
    if (std::fabs(x - y) / (std::fabs(x) + 1.0) > 0.005) return static_cast<int>(w);
  }
  return -1;
}

std::string window_delay_column(std::string_view channel_name) {
  return trim(channel_name) + "_WindowDelay";
}

std::string window_width_column(std::string_view channel_name) {
  return trim(channel_name) + "_WindowWidth";
}

TimeWindows load_windows(db::Database& db, std::string_view channel_name) {
  TimeWindows windows;
  try {
    const std::string sql = "SELECT " + db::bracketed(window_delay_column(channel_name)) +
                            " AS C, " + db::bracketed(window_width_column(channel_name)) +
                            " AS W FROM [Receiver Delay Times] ORDER BY ID";
    db::Recordset rs = db.open_recordset(sql, db::RecordsetKind::Snapshot);
    for (; !rs.eof(); rs.move_next()) {
      const db::Value& c = rs.field("C");
      const db::Value& w = rs.field("W");
      if (c.is_null() || w.is_null()) break;
      const double centre = c.as_double();
      const double width = w.as_double();
      if (!is_present(centre) || !is_present(width)) break;
      windows.push_back({static_cast<float>(centre), static_cast<float>(width)});
    }
  } catch (const db::EngineError&) {
    // The windows found so far stand.
  }
  // Only the tail is trimmed. Centres 1, 2, 3, 2.5 become 1, 2, 3. Centres 1, 5, 2, 3 stay as they
  // are, because the last centre rises above the one before it.
  while (windows.size() > 1 && windows.back().centre <= windows[windows.size() - 2].centre) {
    windows.pop_back();
  }
  return windows;
}

bool store_windows(db::Database& db, std::string_view channel_name, bool& write_flag,
                   const TimeWindows& windows, bool& changes_pending, Interaction& ui,
                   const StandingRecordsetHooks& hooks) {
  // Declared outside the try so that it outlives the transaction. The record sets are reopened
  // only after the transaction object has been destroyed, whether it was committed or an error
  // left the try.
  StandingGuard standing(hooks);
  try {
    const std::string delay_column = window_delay_column(channel_name);
    const std::string width_column = window_width_column(channel_name);
    const std::string delay = db::bracketed(delay_column);
    const std::string width = db::bracketed(width_column);

    db::Transaction transaction(db);
    bool added = false;
    // The record sets are closed only when a column is actually missing, just before the ALTER
    // TABLE.
    for (const std::string* column : {&delay_column, &width_column}) {
      if (db.has_field(kDelayTable, *column)) continue;
      standing.close();
      db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN " + db::bracketed(*column) +
                 " SINGLE");
      added = true;
    }
    // With the flag clear and both columns already present, only the empty transaction is
    // committed; write_flag and changes_pending keep their values.
    if (!write_flag && !added) {
      transaction.commit();
      return true;
    }

    const std::string update =
        "UPDATE [Receiver Delay Times] SET " + delay + " = ?, " + width + " = ? WHERE ID = ?";
    const long long n = static_cast<long long>(windows.size());
    // Window k goes to the row with ID = k. When no such row exists, the UPDATE affects nothing
    // and the row is inserted.
    for (long long k = 1; k <= n; ++k) {
      const TimeWindow& w = windows[static_cast<std::size_t>(k - 1)];
      db.execute(update, {w.centre, w.width, k});
      if (db.rows_affected() == 0) {
        db.execute("INSERT INTO [Receiver Delay Times] (ID, " + delay + ", " + width +
                       ") VALUES (?, ?, ?)",
                   {k, w.centre, w.width});
      }
    }
    // End the list after window n. Row n + 1 is always ended, so that storing no windows
    // over a longer list leaves none.
    const long long last = std::max(2 * n, n + 1);
    // Rows after n are updated but never inserted, and the loop stops at the first missing ID.
    // Example: for n = 3, rows 4 to 6 are ended; for n = 0, only row 1 is.
    for (long long k = n + 1; k <= last; ++k) {
      db.execute(update, {kBlank, kEndOfListWidth, k});
      if (db.rows_affected() == 0) break;
    }
    transaction.commit();
    // The flags change only after a successful commit, so after an error write_flag stays set.
    write_flag = false;
    changes_pending = true;
    return true;
  } catch (const db::EngineError& e) {
    ui.message("An error occurred while creating a delay time for the channel : " +
               std::string(channel_name) + "\n" + e.description());
    return false;
  }
}

}  // namespace veldar::survey
