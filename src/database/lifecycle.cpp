/*
 * Keeps a survey database's tables and content in step with the program. upgrade_database brings
 * an older file up to date through UpgradeLog steps, each in its own transaction, and returns one
 * line for each step that ran or failed. The delete_* and clear_* functions remove or reset rows
 * for one file, line, channel or kind of reading, each inside a Transaction that joins any
 * transaction already open. clean_up_database then removes what those deletions left without
 * readings or inputs. Channel names become column names through window_delay_column and
 * window_width_column, while values are bound as ? parameters.
 */
#include "database/lifecycle.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "common/null_values.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/identifiers.hpp"
#include "database/recordset.hpp"
#include "database/schema.hpp"

namespace veldar::db {
namespace {

// ASCII upper-casing, so that table names, file extensions and preferences compare without regard
// to case.
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool missing(Database& db, std::string_view table, std::string_view column) {
  return !db.has_field(table, column);
}

// Runs one upgrade step in its own transaction; a failed step is rolled back and reported.
class UpgradeLog {
 public:
  explicit UpgradeLog(Database& db) : db_(db) {}
  template <typename Fn>
  void step(const std::string& what, Fn&& fn) {
    try {
      Transaction tx(db_);
      fn();
      tx.commit();
      // Only a committed step is logged under its bare description; a failed one gets " failed: "
      // and the engine's description added.
      lines_.push_back(what);
    } catch (const EngineError& e) {
      // Another program writing the file is no reason to go on with a half-upgraded database.
      if (is_in_use(e)) throw;
      lines_.push_back(what + " failed: " + e.description());
    }
  }
  // Moves the lines out, so a second call returns an empty list.
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  Database& db_;
  std::vector<std::string> lines_;
};

// Counts the header rows whose VeldarVersion sorts before the given text, so 'V1.22' counts as
// below 'V1.23'. It throws when the table or the column is absent, and the callers treat that as
// not below.
bool version_below(Database& db, const char* version) {
  return db.scalar("SELECT COUNT(*) FROM [Survey Header] WHERE VeldarVersion < ?", {version})
             .as_int() > 0;
}

// For channel "Hz" the two columns are Hz_WindowDelay and Hz_WindowWidth in [Receiver Delay
// Times].
std::string window_delay_column(std::string_view channel) {
  return std::string(channel) + "_WindowDelay";
}
std::string window_width_column(std::string_view channel) {
  return std::string(channel) + "_WindowWidth";
}

// Drops a channel's two window columns when they exist; true when any was dropped.
bool drop_window_columns(Database& db, std::string_view channel) {
  bool dropped = false;
  // bracketed throws kInvalidName for a name it rejects, so such a column is never dropped here,
  // even when has_field finds it.
  for (const std::string& column : {window_delay_column(channel), window_width_column(channel)}) {
    if (db.has_field("Receiver Delay Times", column)) {
      db.execute("ALTER TABLE [Receiver Delay Times] DROP COLUMN " + bracketed(column));
      dropped = true;
    }
  }
  return dropped;
}

// Reads the first column of every row of a snapshot query as text and skips nulls. The caller gets
// a plain list and holds no open record set while it changes the tables.
std::vector<std::string> text_column(Database& db, const std::string& sql,
                                     const std::vector<Value>& params = {}) {
  std::vector<std::string> out;
  Recordset rs = db.open_recordset(sql, RecordsetKind::Snapshot, params);
  const auto names = rs.field_names();
  for (; !rs.eof(); rs.move_next()) {
    const Value& v = rs.field(names.at(0));
    if (!v.is_null()) out.push_back(v.as_text());
  }
  return out;
}

}  // namespace

// The last ".MDB" found, in any case, gives the stem: "D:/Data/Site.mdb" becomes
// "D:/Data/Site.bak", and "site.db" becomes "site.db.bak".
std::string backup_path(std::string_view database_path) {
  const std::string upper = upper_ascii(database_path);
  const auto at = upper.rfind(".MDB");
  if (at == std::string::npos) return std::string(database_path) + ".bak";
  return std::string(database_path.substr(0, at + 1)) + "bak";
}

// Only the text after the last dot counts, and only when that dot comes after the last slash or
// backslash: "a.mdb/file" is false and "Site.MdB" is true.
bool has_mdb_extension(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return false;
  }
  return upper_ascii(path.substr(dot + 1)) == "MDB";
}

// Works like backup_path, but the dot goes too before ".emh" is added: "Site.mdb" gives
// "Site.emh".
std::string header_path_for(std::string_view database_path) {
  const std::string upper = upper_ascii(database_path);
  const auto at = upper.rfind(".MDB");
  if (at == std::string::npos) return std::string(database_path) + ".emh";
  return std::string(database_path.substr(0, at)) + ".emh";
}

// A table counts when its name, trimmed and upper-cased, equals an upper-cased survey_tables name,
// so a name in other case or with surrounding blanks still counts.
int count_known_tables(Database& db) {
  std::set<std::string> known;
  for (const auto& t : survey_tables()) known.insert(upper_ascii(t.name));
  int count = 0;
  for (const auto& name : db.table_names()) {
    if (known.count(upper_ascii(trim(name))) != 0) ++count;
  }
  return count;
}

// Also drops leftover chanID and blockID work tables of the kind made by clean_up_database and
// delete_data_file_rows. The count returned is the one taken before those drops.
int check_known_tables(Database& db) {
  const int count = count_known_tables(db);
  for (const auto& name : db.table_names()) {
    const std::string trimmed = upper_ascii(trim(name));
    if (trimmed == "CHANID") db.execute("DROP TABLE chanID;");
    if (trimmed == "BLOCKID") db.execute("DROP TABLE blockID;");
  }
  return count;
}

// Any preference other than TxID or RxID selects Station, after trimming and in any case, an empty
// one included.
std::string display_coordinate_column(std::string_view preference) {
  const std::string p = upper_ascii(trim(std::string(preference)));
  if (p == "TXID") return "TxID";
  if (p == "RXID") return "RxID";
  return "Station";
}

// Each step is guarded by a missing column or by the header's version, so on a second run the
// guarded steps that committed are skipped. The station rebuild runs every time new_database is
// false.
std::vector<std::string> upgrade_database(Database& db, const UpgradeOptions& options) {
  UpgradeLog log(db);
  if (missing(db, "Merge Technique Table", "MergeName")) {
    log.step("added MergeName to [Merge Technique Table]", [&] {
      db.execute("ALTER TABLE [Merge Technique Table] ADD COLUMN MergeName TEXT(32)");
      // Only the first row by rowid gets the name 'Merged'; the other rows keep a null MergeName.
      db.execute("UPDATE [Merge Technique Table] SET MergeName = 'Merged' WHERE rowid = "
                 "(SELECT rowid FROM [Merge Technique Table] ORDER BY rowid LIMIT 1)");
    });
  }
  if (missing(db, "Survey Header", "DisplayCoordinate")) {
    log.step("added DisplayCoordinate to [Survey Header]", [&] {
      db.execute("ALTER TABLE [Survey Header] ADD COLUMN DisplayCoordinate TEXT(16)");
    });
  }
  if (missing(db, "Survey Header", "PowerlineFilterFreq")) {
    log.step("added PowerlineFilterFreq to [Survey Header]", [&] {
      db.execute("ALTER TABLE [Survey Header] ADD COLUMN PowerlineFilterFreq SINGLE");
      db.execute("UPDATE [Survey Header] SET PowerlineFilterFreq = 50");
    });
  }
  if (missing(db, "Header Block Table", "FileID")) {
    log.step("added FileID to [Header Block Table]", [&] {
      db.execute("ALTER TABLE [Header Block Table] ADD COLUMN FileID LONG");
      // Every header block is pointed at the first data file by rowid, or at ID 1 when there are
      // no files.
      Value first = db.scalar("SELECT ID FROM [Survey Data Files] ORDER BY rowid LIMIT 1");
      db.execute("UPDATE [Header Block Table] SET FileID = ?",
                 {first.is_null() ? Value(1) : Value(first.as_int())});
    });
  }
  if (missing(db, "Readings Data Table", "RawChannel")) {
    log.step("added RawChannel to [Readings Data Table]", [&] {
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN RawChannel LONG");
      db.execute("UPDATE [Readings Data Table] SET RawChannel = 0");
    });
  }
  if (missing(db, "Readings Data Table", "InterpolatedFrom")) {
    log.step("added InterpolatedFrom to [Readings Data Table]", [&] {
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN InterpolatedFrom TEXT(32)");
    });
  }
  if (missing(db, "Readings Data Table", "DataMultiplier")) {
    log.step("added DataMultiplier to [Readings Data Table]", [&] {
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN DataMultiplier SINGLE");
      db.execute("UPDATE [Readings Data Table] SET DataMultiplier = 1");
    });
  }
  if (missing(db, "Readings Data Table", "ReadingFrequency")) {
    log.step("added ReadingFrequency to [Readings Data Table]", [&] {
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN ReadingFrequency SINGLE");
      // Every reading takes the first receiver row's SurveyFrequency, or 1 when that row or value
      // is absent.
      Value f = db.scalar("SELECT SurveyFrequency FROM [Receiver Data Table] ORDER BY rowid "
                          "LIMIT 1");
      db.execute("UPDATE [Readings Data Table] SET ReadingFrequency = ?",
                 {f.is_null() ? Value(1) : f});
    });
  }
  // A failing version query, for example on a database without VeldarVersion, leaves the flag
  // false, and the step is skipped.
  bool below_123 = false;
  try {
    below_123 = version_below(db, "V1.23");
  } catch (const EngineError&) {
  }
  if (below_123) {
    log.step("added RxID and TxID from Station (V1.23)", [&] {
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN RxID Single");
      db.execute("ALTER TABLE [Readings Data Table] ADD COLUMN TxID Single");
      db.execute("UPDATE [Readings Data Table] SET RxID = Station,TxID = Station");
      db.execute("UPDATE [Survey Header] SET VeldarVersion = 'V1.23'");
      // Runs inside this step, its own Transaction joining the step's, so a failure there undoes
      // the new columns and the version write as well.
      clear_data_skips_rows(db);
    });
  }
  bool below_124 = false;
  try {
    below_124 = version_below(db, "V1.24");
  } catch (const EngineError&) {
  }
  if (below_124) {
    log.step("set the display coordinate (V1.24)", [&] {
      // Stores the column name chosen by display_coordinate_column, for example 'RxID' for a
      // preference of "rxid".
      db.execute("UPDATE [Survey Header] SET VeldarVersion = 'V1.24', DisplayCoordinate = ?",
                 {display_coordinate_column(options.display_coordinate)});
    });
  }
  if (!options.new_database) {
    // Runs on every call for an existing database, not only after a version change.
    log.step("rebuilt [Station Data Table]",
             [&] { rebuild_station_table(db, options.display_coordinate); });
  }
  if (db.has_field("Header Data Table", "S/N")) {
    log.step("moved [S/N] to SignalToNoise in [Header Data Table]", [&] {
      // Copy before drop: the [S/N] values reach SignalToNoise before the old column is removed.
      db.execute("ALTER TABLE [Header Data Table] ADD COLUMN SignalToNoise LONG");
      db.execute("UPDATE [Header Data Table] SET SignalToNoise = [S/N];");
      db.execute("ALTER TABLE [Header Data Table] DROP COLUMN [S/N]");
    });
  }
  if (missing(db, "Antenna Data Table", "SurveyAntTxFreq")) {
    log.step("added SurveyAntTxFreq to [Antenna Data Table]", [&] {
      db.execute("ALTER TABLE [Antenna Data Table] ADD COLUMN SurveyAntTxFreq SINGLE");
      // Each channel takes the frequency of its first reading, 0 when it has none.
      db.execute(
          "UPDATE [Antenna Data Table] SET SurveyAntTxFreq = COALESCE((SELECT ReadingFrequency "
          "FROM [Readings Data Table] WHERE [Readings Data Table].ReadingDataType = [Antenna "
          "Data Table].SurveyAntName ORDER BY [Readings Data Table].rowid LIMIT 1), 0)");
    });
  }
  bool below_301 = false;
  try {
    below_301 = version_below(db, "V3.01");
  } catch (const EngineError&) {
  }
  if (below_301) {
    // The version is written last, so a failure anywhere in this step rolls everything back,
    // version included, and the step runs again on the next upgrade.
    log.step("moved the time windows and transmitter loop to each channel (V3.01)", [&] {
      for (const char* column : {"SurveyAntAliasDelay", "SurveyAntTxSideX", "SurveyAntTxSideY",
                                 "SurveyAntTxTurns", "SurveyAntTxDelay"}) {
        if (missing(db, "Antenna Data Table", column)) {
          db.execute(std::string("ALTER TABLE [Antenna Data Table] ADD COLUMN ") + column +
                     " SINGLE");
        }
      }
      // Falls back when the column is missing or its first row holds null; for example, a missing
      // SurveyTxTurns gives 1.
      auto first_value = [&](const char* table, const char* column, double fallback) {
        if (missing(db, table, column)) return Value(fallback);
        Value v = db.scalar(std::string("SELECT ") + column + " FROM [" + table +
                            "] ORDER BY rowid LIMIT 1");
        return v.is_null() ? Value(fallback) : v;
      };
      // With no transmitter row, every channel gets a 100 by 100 loop of 1 turn, with frequency
      // and delay 0.
      const bool has_tx_row =
          db.scalar("SELECT COUNT(*) FROM [Transmitter Data Table]").as_int() > 0;
      const Value side_x = has_tx_row ? first_value("Transmitter Data Table", "SurveyTxSideX", 100)
                                      : Value(100.0);
      const Value side_y = has_tx_row ? first_value("Transmitter Data Table", "SurveyTxSideY", 100)
                                      : Value(100.0);
      const Value turns =
          has_tx_row ? first_value("Transmitter Data Table", "SurveyTxTurns", 1) : Value(1.0);
      const Value freq =
          has_tx_row ? first_value("Transmitter Data Table", "SurveyTxFreq", 0) : Value(0.0);
      const Value delay =
          has_tx_row ? first_value("Transmitter Data Table", "SurveyTxInitDelay", 0) : Value(0.0);
      // The anti-alias delay was kept once per receiver; every channel inherits it.
      const Value alias = first_value("Receiver Data Table", "SurveyAliasDelay", 0);

      const std::vector<std::string> antennas =
          text_column(db, "SELECT SurveyAntName FROM [Antenna Data Table] ORDER BY rowid");
      // Channel names are trimmed before they become columns, so "Hz " gets Hz_WindowDelay and
      // Hz_WindowWidth.
      for (const auto& raw : antennas) {
        const std::string name = trim(raw);
        for (const std::string& column : {window_delay_column(name), window_width_column(name)}) {
          if (!db.has_field("Receiver Delay Times", column)) {
            db.execute("ALTER TABLE [Receiver Delay Times] ADD COLUMN " + bracketed(column) +
                       " SINGLE");
          }
        }
      }
      // There is no WHERE clause: every channel gets the same loop values and the same anti-alias
      // delay.
      db.execute(
          "UPDATE [Antenna Data Table] SET SurveyAntTxSideX = ?, SurveyAntTxSideY = ?, "
          "SurveyAntTxTurns = ?, SurveyAntTxDelay = ?, SurveyAntAliasDelay = ?",
          {side_x, side_y, turns, delay, alias});
      // A frequency found in the readings is kept; the loop's frequency fills the others.
      db.execute("UPDATE [Antenna Data Table] SET SurveyAntTxFreq = ? WHERE SurveyAntTxFreq IS "
                 "NULL OR SurveyAntTxFreq = 0",
                 {freq});
      // Both shared window columns must exist. Each channel then receives a copy of the same
      // windows, row by row, in its own columns.
      if (db.has_field("Receiver Delay Times", "ReceiverDelay") &&
          db.has_field("Receiver Delay Times", "ReceiverWidth")) {
        for (const auto& raw : antennas) {
          const std::string name = trim(raw);
          db.execute("UPDATE [Receiver Delay Times] SET " + bracketed(window_delay_column(name)) +
                     " = ReceiverDelay, " + bracketed(window_width_column(name)) +
                     " = ReceiverWidth");
        }
      }
      // The old columns are removed only after the copy above has read them.
      const std::pair<const char*, const char*> drops[] = {
          {"Receiver Delay Times", "ReceiverDelay"},   {"Receiver Delay Times", "ReceiverWidth"},
          {"Receiver Data Table", "SurveyAliasDelay"}, {"Receiver Data Table", "SurveyNumWindows"},
          {"Transmitter Data Table", "SurveyTxSideX"}, {"Transmitter Data Table", "SurveyTxSideY"},
          {"Transmitter Data Table", "SurveyTxTurns"}, {"Transmitter Data Table", "SurveyTxInitDelay"}};
      for (const auto& [table, column] : drops) {
        if (db.has_field(table, column)) db.delete_field(table, column);
      }
      db.execute("UPDATE [Survey Header] SET VeldarVersion = 'V3.01'");
    });
  }
  // Statements once stored doubles in SINGLE columns; such values are rounded once, and the
  // tables round every later write.
  std::vector<std::string> unrounded;
  // Every survey table is checked, including those the steps above did not touch.
  for (const auto& table : survey_tables()) {
    if (!db.rounds_single_columns(table.name)) unrounded.push_back(table.name);
  }
  if (!unrounded.empty()) {
    log.step("rounded the SINGLE columns to single precision", [&] {
      for (const auto& table : unrounded) db.round_single_columns(table);
    });
  }
  return log.take();
}

void rebuild_station_table(Database& db, std::string_view display_coordinate) {
  // Only the three names returned by display_coordinate_column can reach the SQL text here.
  const std::string column = "[" + display_coordinate_column(display_coordinate) + "]";
  // Emptying and refilling happen in one transaction, so a failed insert leaves the old rows in
  // place.
  Transaction tx(db);
  // Example: on line L1 at station 100 with three readings, one of them merged, the row written
  // has NumberRepeats 3. A position with only merged readings gets no row. IDs run 1, 2, ... in
  // order of line, then coordinate.
  db.execute("DELETE * FROM [Station Data Table]");
  // One pass over the readings: the positions of each line among its non-merged readings, with
  // the number of readings (merged ones included) at each.
  db.execute(
      "INSERT INTO [Station Data Table] (ID, SurveyLine, Station, NumberRepeats) "
      "SELECT row_number() OVER (ORDER BY SurveyLine, Coord), SurveyLine, Coord, Num FROM "
      "(SELECT SurveyLine, " + column + " AS Coord, COUNT(ID) AS Num, "
      "SUM(Instr(ReadingDataType, 'MERGED') = 0) AS Measured FROM [Readings Data Table] "
      "WHERE " + column + " IS NOT NULL AND SurveyLine IS NOT NULL "
      "GROUP BY SurveyLine, " + column + ") WHERE Measured > 0");
  tx.commit();
}

// Windows are counted in the channel's own columns or, when those are missing, in the shared
// ReceiverDelay and ReceiverWidth columns of the layout before V3.01; the count is 0 when neither
// pair exists.
int channel_window_count(Database& db, std::string_view channel) {
  std::string delay = window_delay_column(channel);
  std::string width = window_width_column(channel);
  if (!db.has_field("Receiver Delay Times", delay) || !db.has_field("Receiver Delay Times", width)) {
    if (!db.has_field("Receiver Delay Times", "ReceiverDelay") ||
        !db.has_field("Receiver Delay Times", "ReceiverWidth")) {
      return 0;
    }
    delay = "ReceiverDelay";
    width = "ReceiverWidth";
  }
  Recordset rs = db.open_recordset("SELECT " + bracketed(delay) + ", " + bracketed(width) +
                                       " FROM [Receiver Delay Times] ORDER BY ID",
                                   RecordsetKind::Snapshot);
  int n = 0;
  // Counting stops at the first row by ID with a null or a value that is_present rejects: delays
  // 0.1, 0.2, null, 0.4 give 2.
  for (; !rs.eof(); rs.move_next()) {
    const Value& d = rs.field(delay);
    const Value& w = rs.field(width);
    if (d.is_null() || w.is_null() || !is_present(d.as_double()) || !is_present(w.as_double())) {
      break;
    }
    ++n;
  }
  return n;
}

// Passes repeat while the previous pass dropped window columns of an orphaned merge channel, and
// stop after a pass that drops none. Each pass is one transaction.
void clean_up_database(Database& db, const CleanUpHooks& hooks) {
  bool removed_columns = true;
  while (removed_columns) {
    removed_columns = false;
    Transaction tx(db);
    // Interpolated readings whose origin or target channel has no measured reading left.
    Recordset pairs = db.open_recordset(
        "SELECT DISTINCT InterpolatedFrom, ReadingDataType FROM [Readings Data Table] WHERE "
        "InterpolatedFrom IS NOT NULL",
        RecordsetKind::Snapshot);
    // The pairs are copied out first, so the deletions below do not run while the record set is
    // being read.
    std::vector<std::pair<std::string, std::string>> interpolated;
    for (; !pairs.eof(); pairs.move_next()) {
      interpolated.emplace_back(pairs.field("InterpolatedFrom").as_text(),
                                pairs.field("ReadingDataType").as_text());
    }
    auto measured = [&](const std::string& channel) {
      return db.scalar("SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE "
                       "ReadingDataType = ? AND InterpolatedFrom IS NULL",
                       {channel})
                 .as_int() > 0;
    };
    // For each pair: when the origin has no measured reading, every reading interpolated from it
    // is deleted; when the target channel has none, all of its readings are deleted.
    for (const auto& [origin, channel] : interpolated) {
      if (!measured(origin)) {
        db.execute("DELETE * FROM [Readings Data Table] WHERE InterpolatedFrom = ?;", {origin});
      }
      if (!measured(channel)) {
        db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = ?;", {channel});
      }
    }
    // Merged readings whose two input channels are not both present.
    if (db.has_table("chanID")) db.execute("DROP TABLE chanID;");
    // A leftover chanID is dropped first so that SELECT ... INTO can make it again; it holds each
    // channel name still present in the readings.
    db.execute("SELECT DISTINCT [Readings Data Table].ReadingDataType INTO chanID FROM "
               "[Readings Data Table];");
    // A merge counts as orphaned unless both MergeInfo1 and MergeInfo2 are among those channel
    // names.
    const std::vector<std::string> orphaned = text_column(
        db,
        "SELECT MergeName FROM [Merge Technique Table] WHERE NOT (MergeInfo1 IN(SELECT "
        "ReadingDataType FROM chanID) AND MergeInfo2 IN(SELECT ReadingDataType FROM chanID));");
    for (const auto& raw : orphaned) {
      const std::string merge = trim(raw);
      db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = ?;", {merge});
      // An empty trimmed name drops no columns. A drop sets removed_columns, which asks for one
      // more pass.
      if (!merge.empty() && drop_window_columns(db, merge)) removed_columns = true;
    }
    db.execute("DROP TABLE chanID;");
    // Blocks, headers and files left without readings.
    db.execute("DELETE * From [Readings Block Table] WHERE ID NOT IN(SELECT DISTINCT ReadingID "
               "FROM [Readings Data Table] WHERE ReadingID IS NOT NULL);");
    // Header blocks are pruned before header data and data files, because both of those are tested
    // against the header blocks that remain.
    db.execute("DELETE * From [Header Block Table] WHERE ID NOT IN(SELECT DISTINCT HeaderID FROM "
               "[Readings Data Table] WHERE HeaderID IS NOT NULL);");
    db.execute("DELETE * From [Header Data Table] WHERE HeaderID NOT IN(SELECT DISTINCT ID FROM "
               "[Header Block Table] WHERE ID IS NOT NULL);");
    db.execute("DELETE * From [Survey Data Files] WHERE ID NOT IN(SELECT DISTINCT FileID FROM "
               "[Header Block Table] WHERE FileID IS NOT NULL);");
    tx.commit();
  }
  // After all passes, the merges are recomputed through the hook only when merge definitions
  // remain; thresholds are reapplied whenever that hook is set.
  if (hooks.rerun_merges &&
      db.scalar("SELECT COUNT(*) FROM [Merge Technique Table]").as_int() > 0) {
    hooks.rerun_merges();
  }
  if (hooks.reapply_thresholds) hooks.reapply_thresholds();
}

long long count_data_files(Database& db) {
  return db.scalar("SELECT COUNT(ID) AS Num FROM [Survey Data Files]").as_int();
}

// Counts the distinct lines in the station table, so the result reflects the last
// rebuild_station_table rather than the readings.
long long count_lines(Database& db) {
  return db.scalar("SELECT COUNT(*) AS Num FROM (SELECT DISTINCT SurveyLine FROM [Station Data "
                   "Table])")
      .as_int();
}

// Only readings are deleted here: the file's header blocks and its [Survey Data Files] row stay
// until clean_up_database removes rows left without readings.
void delete_data_file_rows(Database& db, std::string_view file_path) {
  Transaction tx(db);
  // BlockID holds the ID of every header block of the file whose SurveyFile equals file_path; a
  // leftover BlockID is dropped first.
  if (db.has_table("BlockID")) db.execute("DROP TABLE BlockID;");
  db.execute(
      "SELECT [Header Block Table].ID INTO BlockID FROM [Survey Data Files] INNER JOIN [Header "
      "Block Table] ON [Survey Data Files].ID = [Header Block Table].FileID WHERE [Survey Data "
      "Files].SurveyFile = ?;",
      {std::string(file_path)});
  db.execute("DELETE * From [Readings Data Table] WHERE HeaderID IN(SELECT ID FROM BlockID);");
  db.execute("DROP TABLE BlockID;");
  tx.commit();
}

// The line is trimmed before matching, and all five tables lose its rows in one transaction.
void delete_line_rows(Database& db, std::string_view line) {
  const std::string trimmed = trim(std::string(line));
  Transaction tx(db);
  db.execute("DELETE * FROM [Header Block Table] WHERE SurveyLine = ?;", {trimmed});
  db.execute("DELETE * FROM [Line List Table] WHERE Line = ?;", {trimmed});
  db.execute("DELETE * FROM [Readings Block Table] WHERE SurveyLine = ?;", {trimmed});
  db.execute("DELETE * FROM [Readings Data Table] WHERE SurveyLine = ?;", {trimmed});
  db.execute("DELETE * FROM [Station Data Table] WHERE [Station Data Table].SurveyLine = ?;",
             {trimmed});
  tx.commit();
}

// Merged channels built from this one lose their readings first, matched by the trimmed merge
// name. The channel's antenna row and readings are matched by the name as given, while its window
// columns are dropped by the trimmed name.
void delete_channel_rows(Database& db, std::string_view channel) {
  const std::string name(channel);
  Transaction tx(db);
  for (const auto& merge : text_column(db,
                                       "SELECT MergeName FROM [Merge Technique Table] WHERE "
                                       "MergeInfo1 = ? OR MergeInfo2 = ?",
                                       {name, name})) {
    db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = ?;", {trim(merge)});
  }
  db.execute("DELETE * FROM [Antenna Data Table] WHERE SurveyAntName = ?;", {name});
  db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType = ?;", {name});
  drop_window_columns(db, trim(name));
  tx.commit();
}

void delete_merged_rows(Database& db) {
  Transaction tx(db);
  db.execute("DELETE * FROM [Antenna Data Table] WHERE SurveyAntName LIKE '*MERGED*';");
  db.execute("DELETE * FROM [Readings Data Table] WHERE ReadingDataType LIKE '*MERGED*';");
  tx.commit();
}

// A single statement, so no Transaction is opened here.
void delete_interpolated_rows(Database& db) {
  db.execute("DELETE * FROM [Readings Data Table] WHERE InterpolatedFrom IS NOT NULL");
}

// Counts the rows whose Mask_U or Mask_UA sorts above four blanks, then resets all three masks of
// every reading to four blanks. Three marked rows return 3; when none are marked, nothing is
// written and 0 is returned.
long long clear_user_overrides_rows(Database& db) {
  const long long n = db.scalar("SELECT COUNT(ID) as Num FROM [Readings Data Table] WHERE Mask_U > "
                                "'    ' OR Mask_UA > '    ' ")
                          .as_int();
  if (n > 0) {
    db.execute("UPDATE [Readings Data Table] SET Mask_U = '    ',Mask_UA = '    ',Mask_UB = '    '");
  }
  return n;
}

// Only non-merged readings are visited. A row is edited and written back only when clear_use_flags
// returns true for its blob.
void clear_data_skips_rows(Database& db) {
  Transaction tx(db);
  Recordset rs = db.open_recordset("SELECT ID, DataBinary FROM [Readings Data Table] WHERE NOT "
                                   "ReadingDataType LIKE '*MERGED*'",
                                   RecordsetKind::Dynaset);
  for (; !rs.eof(); rs.move_next()) {
    Bytes blob = rs.field("DataBinary").as_bytes();
    if (!clear_use_flags(blob)) continue;
    rs.edit();
    rs.set_field("DataBinary", std::move(blob));
    rs.update();
  }
  tx.commit();
}

// All four tables change in one transaction, so line names stay equal across them even when one
// statement fails.
void upper_case_line_rows(Database& db) {
  Transaction tx(db);
  db.execute("UPDATE [Readings Data Table] SET SurveyLine = upper(SurveyLine)");
  db.execute("UPDATE [Readings Block Table] SET SurveyLine = upper(SurveyLine)");
  db.execute("UPDATE [Station Data Table] SET SurveyLine = upper(SurveyLine)");
  db.execute("UPDATE [Line List Table] SET Line = upper(Line)");
  tx.commit();
}

}  // namespace veldar::db
