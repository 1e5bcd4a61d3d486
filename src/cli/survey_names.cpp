/*
 * Answers the lookups that the command-line commands make before they act, each by running SQL
 * through the shared Database. texts collects the first column of a snapshot recordset as trimmed
 * strings, count reads one scalar, and the public checks are built on these two. The existence
 * checks stop at the first table that holds the name, and has_switched_off_windows decodes reading
 * blobs until it meets a non-zero flag. refuse and name_list format the failure text that a
 * command prints when a lookup comes up empty.
 */
#include "cli/survey_names.hpp"

#include <cstdio>

#include "cli/terminal_interaction.hpp"
#include "common/paths.hpp"
#include "common/text.hpp"
#include "database/data_binary.hpp"
#include "database/recordset.hpp"

namespace veldar::cli {
namespace {

// Null fields are skipped rather than turned into empty strings, so the result can be shorter than
// the number of rows; every kept value is trimmed.
std::vector<std::string> texts(db::Database& db, std::string_view sql,
                               const std::vector<db::Value>& params = {}) {
  std::vector<std::string> out;
  db::Recordset rs = db.open_recordset(sql, db::RecordsetKind::Snapshot, params);
  for (; !rs.eof(); rs.move_next()) {
    const db::Value& v = rs.field_at(0);
    if (!v.is_null()) out.push_back(trim(v.as_text()));
  }
  return out;
}

// Expects a query that returns one integer, such as a COUNT, and takes that value as it is.
long long count(db::Database& db, std::string_view sql, const std::vector<db::Value>& params = {}) {
  return db.scalar(sql, params).as_int();
}

}  // namespace

// Returns 1 so that a command can end with return refuse(...), while usage errors in the commands
// return 2. The reason passes through terminal_text before it is printed.
int refuse(const char* command, const std::string& reason) {
  std::fprintf(stderr, "veldar-cli: %s: %s\n", command, terminal_text(reason).c_str());
  return 1;
}

// For {"a", "b"} the result is 'a', 'b'. The names are quoted here but are not passed through
// terminal_text.
std::string name_list(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += "'" + n + "'";
  }
  return out;
}

std::vector<std::string> stored_data_files(db::Database& db) {
  return texts(db, "SELECT SurveyFile FROM [Survey Data Files] ORDER BY ID");
}

DataFileMatch find_data_file(db::Database& db, const std::string& name) {
  DataFileMatch m;
  m.stored = texts(db, "SELECT SurveyFile FROM [Survey Data Files] WHERE SurveyFile = ? ORDER BY ID",
                   {name});
  // An exact hit is returned at once with by_file_name false. When nothing matched and the name
  // carries a folder (its file-name part differs from it), the empty result is returned without
  // the loose search.
  if (!m.stored.empty() || file_name_part(name) != name) return m;
  for (const std::string& stored : stored_data_files(db)) {
    // Both sides are trimmed and compared without regard to case, so a bare name can match several
    // stored files in different folders; all of them are collected in ID order.
    if (equals_ignore_case(trim(file_name_part(stored)), trim(name))) m.stored.push_back(stored);
  }
  m.by_file_name = !m.stored.empty();
  return m;
}

bool data_file_stored(db::Database& db, const std::string& stored_name) {
  return count(db, "SELECT COUNT(ID) AS Num FROM [Survey Data Files] WHERE SurveyFile = ?",
               {stored_name}) > 0;
}

bool line_exists(db::Database& db, const std::string& line) {
  const std::string name = trim(line);
  // A blank name never counts as a line, so no query runs for it.
  if (name.empty()) return false;
  return count(db, "SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE SurveyLine = ?",
               {name}) > 0 ||
         count(db, "SELECT COUNT(ID) AS Num FROM [Header Block Table] WHERE SurveyLine = ?",
               {name}) > 0 ||
         count(db, "SELECT COUNT(*) AS Num FROM [Station Data Table] WHERE SurveyLine = ?",
               {name}) > 0 ||
         count(db, "SELECT COUNT(*) AS Num FROM [Line List Table] WHERE Line = ?", {name}) > 0;
}

bool channel_has_readings(db::Database& db, const std::string& channel) {
  return count(db, "SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE ReadingDataType = ?",
               {trim(channel)}) > 0;
}

bool channel_exists(db::Database& db, const std::string& channel) {
  return channel_has_readings(db, channel) ||
         count(db, "SELECT COUNT(*) AS Num FROM [Antenna Data Table] WHERE SurveyAntName = ?",
               {trim(channel)}) > 0;
}

std::vector<std::string> channels_with_readings(db::Database& db) {
  return texts(db,
               "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] ORDER BY ReadingDataType");
}

bool has_merged_data(db::Database& db) {
  // The LIKE patterns use * as the wildcard, so they match MERGED anywhere in the channel name.
  return count(db, "SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE ReadingDataType "
                   "LIKE '*MERGED*'") > 0 ||
         count(db, "SELECT COUNT(*) AS Num FROM [Antenna Data Table] WHERE SurveyAntName LIKE "
                   "'*MERGED*'") > 0;
}

long long readings_with_overrides(db::Database& db) {
  return count(db, "SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE Mask_U > '    ' OR "
                   "Mask_UA > '    '");
}

bool has_switched_off_windows(db::Database& db) {
  // Merged channels are left out here, so only measured readings are decoded.
  const std::vector<std::string> channels =
      texts(db, "SELECT DISTINCT ReadingDataType FROM [Readings Data Table] WHERE NOT "
                "ReadingDataType LIKE '*MERGED*'");
  db::WindowData data;
  for (const std::string& channel : channels) {
    db::Recordset rs =
        db.open_recordset("SELECT DataBinary FROM [Readings Data Table] WHERE ReadingDataType = ?",
                          db::RecordsetKind::Snapshot, {channel});
    for (; !rs.eof(); rs.move_next()) {
      // A blob holds its own number of windows (8 bytes each), whatever the channel has now.
      const db::Bytes& blob = rs.field_at(0).as_bytes();
      db::decode_data_binary(blob, blob.size() / 8, data);
      // Any non-zero flag in any reading of any measured channel is enough, so the scan returns at
      // the first one it finds.
      for (float flag : data.second) {
        if (flag != 0.0f) return true;
      }
    }
  }
  return false;
}

bool has_lower_case_line_names(db::Database& db) {
  // The text order ignores case, so the comparison with the upper-cased name is made byte by
  // byte.
  for (const char* sql :
       {"SELECT COUNT(ID) AS Num FROM [Readings Data Table] WHERE SurveyLine <> upper(SurveyLine) "
        "COLLATE BINARY",
        "SELECT COUNT(*) AS Num FROM [Readings Block Table] WHERE SurveyLine <> upper(SurveyLine) "
        "COLLATE BINARY",
        "SELECT COUNT(*) AS Num FROM [Station Data Table] WHERE SurveyLine <> upper(SurveyLine) "
        "COLLATE BINARY",
        "SELECT COUNT(*) AS Num FROM [Line List Table] WHERE Line <> upper(Line) COLLATE BINARY"}) {
    // The tables are checked in the order listed, and the first one holding a name that differs
    // from its upper-cased form ends the search.
    if (count(db, sql) > 0) return true;
  }
  return false;
}

}  // namespace veldar::cli
