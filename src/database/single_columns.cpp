#include "database/single_columns.hpp"

#include <sqlite3.h>

#include <vector>

#include "database/connection.hpp"
#include "database/sql_dialect.hpp"
#include "database/sqlite_functions.hpp"

namespace veldar::db {
namespace {

constexpr std::string_view kTriggerPrefix = "veldar_single_";

std::vector<std::string> single_columns(sqlite3* db, std::string_view table) {
  std::vector<std::string> out;
  const Value name{std::string(table)};
  Stmt q(db, "SELECT name, type FROM pragma_table_info(?)");
  q.bind(1, name);
  while (q.step()) {
    int width = 0;
    if (column_kind(q.text(1), width) == ColumnKind::Single) out.push_back(q.text(0));
  }
  return out;
}

// The rounding triggers on the table, whatever names they were given (a renamed table keeps the
// triggers made under its old name).
std::vector<std::string> rounding_triggers(sqlite3* db, std::string_view table) {
  std::vector<std::string> out;
  const Value name{std::string(table)};
  const Value prefix{std::string(kTriggerPrefix)};
  Stmt q(db,
         "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
         "AND substr(name, 1, length(?2)) = ?2");
  q.bind(1, name);
  q.bind(2, prefix);
  while (q.step()) out.push_back(q.text(0));
  return out;
}

void run(sqlite3* db, const std::string& sql) { Stmt(db, sql).exec(); }

// "a" = veldar_single("a", 'a'), ... and NEW."a", NEW."b", ...
std::string rounded_assignments(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out += ", ";
    out += quote_sqlite_identifier(c) + " = " + kSingleFunction + "(" + quote_sqlite_identifier(c) +
           ", " + quote_sqlite_literal(c) + ")";
  }
  return out;
}

// row is "NEW." inside the triggers and "" in the plain UPDATE. For {A, B} and "NEW." this gives
// g(NEW."A", NEW."B"), where g is kUnroundedFunction.
std::string unrounded_test(const std::vector<std::string>& columns, std::string_view row) {
  std::string out = std::string(kUnroundedFunction) + "(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::string(row) + quote_sqlite_identifier(columns[i]);
  }
  return out + ")";
}

}  // namespace

bool has_single_columns(sqlite3* db, std::string_view table) {
  return !single_columns(db, table).empty();
}

bool has_single_rounding(sqlite3* db, std::string_view table) {
  return !rounding_triggers(db, table).empty();
}

void drop_single_rounding(sqlite3* db, std::string_view table) {
  for (const auto& trigger : rounding_triggers(db, table)) {
    run(db, "DROP TRIGGER " + quote_sqlite_identifier(trigger));
  }
}

void install_single_rounding(sqlite3* db, std::string_view table) {
  // Dropping first avoids clashes with existing trigger names and leaves a table with no SINGLE
  // columns left without triggers.
  drop_single_rounding(db, table);
  const std::vector<std::string> columns = single_columns(db, table);
  if (columns.empty()) return;
  const std::string t = quote_sqlite_identifier(table);
  std::string list;
  for (const auto& c : columns) list += (list.empty() ? "" : ", ") + quote_sqlite_identifier(c);
  // The test on NEW keeps the common case (values already single, as record sets write them)
  // to one function call per row; only a row that needs it is written again.
  const std::string body = " WHEN " + unrounded_test(columns, "NEW.") + " BEGIN UPDATE " + t +
                           " SET " + rounded_assignments(columns) + " WHERE rowid = NEW.rowid; END";
  const std::string name(table);
  // Trigger names are quoted because they contain the table name and a blank. rounding_triggers
  // finds them by the prefix alone.
  run(db, "CREATE TRIGGER " +
              quote_sqlite_identifier(std::string(kTriggerPrefix) + "insert " + name) +
              " AFTER INSERT ON " + t + body);
  // The update trigger fires only for statements that set at least one of the listed SINGLE
  // columns.
  run(db, "CREATE TRIGGER " +
              quote_sqlite_identifier(std::string(kTriggerPrefix) + "update " + name) +
              " AFTER UPDATE OF " + list + " ON " + t + body);
}

// Returns 0 without running any statement when the table has no SINGLE columns. Otherwise the
// WHERE clause limits the rewrite to rows the unrounded test selects.
long long round_stored_singles(sqlite3* db, std::string_view table) {
  const std::vector<std::string> columns = single_columns(db, table);
  if (columns.empty()) return 0;
  Stmt update(db, "UPDATE " + quote_sqlite_identifier(table) + " SET " +
                      rounded_assignments(columns) + " WHERE " + unrounded_test(columns, ""));
  return update.exec();
}

}  // namespace veldar::db
