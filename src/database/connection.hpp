#pragma once
// Internal to the adapter: the open connection shared by a Database and its record sets, a thin
// owner of prepared statements, and what the connection knows of each table's columns.
// (SQLiteCpp's statement type hides the handle the record sets need for declared types and
// column origins, so statements are owned here directly over the C interface.)
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/engine_error.hpp"
#include "database/value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace veldar::db {

enum class ColumnKind { Long, Single, Double, DateTime, Text, Binary, Other };

struct ColumnInfo {
  std::string name;
  std::string declared;  // the declared type as written
  ColumnKind kind = ColumnKind::Other;
  int width = 0;  // TEXT(n): n; 0 for no limit
};

struct TableColumns {
  std::string table;
  std::vector<ColumnInfo> columns;
  std::unordered_map<std::string, std::size_t> by_name;  // lower-cased name -> index
  const ColumnInfo* find(std::string_view name) const;
  long index_of(std::string_view name) const;  // -1 when absent
};

// A prepared statement. Every failure is an EngineError.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool step();  // true while there is a row
  long long exec();  // runs to the end; rows changed
  void reset();      // ready to run again, bindings cleared
  void rewind();     // ready to run again with the same bindings
  void bind(int index, const Value& v);  // the value must outlive the next step
  void bind_int(int index, std::int64_t v);
  int column_count() const;
  std::string column_name(int i) const;
  ColumnKind column_kind_of(int i) const;  // from the declared type of the column's origin
  std::string column_declared(int i) const;  // that declared type; empty for expressions
  std::string column_table(int i) const;   // origin table, empty for expressions
  std::string column_origin(int i) const;  // origin column, empty for expressions
  Value value(int i, ColumnKind kind) const;
  std::int64_t int64(int i) const;
  std::string text(int i) const;
  bool is_null(int i) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

struct Connection {
  sqlite3* db = nullptr;
  std::string path;
  long long rows_affected = 0;
  std::function<void(const std::string&)> trace;

  bool is_open() const { return db != nullptr; }
  void check_open() const;
  // A prepared statement for SQLite-dialect SQL, reused across calls (reset, no bindings).
  Stmt& cached(const std::string& sqlite_sql);
  // The SQLite form of a statement in the program's dialect, translated once per text: the same
  // few statements run again and again (once per reading while importing).
  const std::string& translated(std::string_view sql);
  // Column facts of a table (cached until the schema changes).
  const TableColumns& table(std::string_view name);
  void schema_changed();
  void exec_script(const std::string& sqlite_sql);
  void close();

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

 private:
  std::unordered_map<std::string, std::unique_ptr<Stmt>> statements_;
  std::unordered_map<std::string, std::string> translations_;
  std::map<std::string, std::unique_ptr<TableColumns>> tables_;
};

// Helpers shared by the engine and record sets.
std::string lower(std::string_view s);
ColumnKind column_kind(std::string_view declared, int& width);
EngineError engine_error(sqlite3* handle, int rc);
// Opens a connection with the program's functions and collation, extended error codes and a
// busy wait; no pragmas. `flags` are sqlite3_open_v2's.
std::shared_ptr<Connection> connect(const std::string& path, int flags);
// The error of a first read that found no database in the file, naming the file (and saying so
// plainly for a Jet database of an older installation); other errors as they are.
EngineError explain_open_error(const EngineError& e, const std::string& path);
// A value made fit for a column of the given kind, or an EngineError (width, conversion).
Value coerce_for_column(const ColumnInfo& column, const Value& v);

}  // namespace veldar::db
