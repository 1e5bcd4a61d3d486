#pragma once
// The survey database engine: one file per survey, opened shared and writable, SQL in the
// program's dialect (see sql_dialect.hpp), record sets, schema enumeration and transactions.
// Errors surface as EngineError with the engine's number and description.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine_error.hpp"
#include "database/value.hpp"

namespace veldar::db {

class Recordset;
struct Connection;

// The locale string a survey database is created with (general sort order, code page 1252).
inline constexpr const char* kGeneralLocale = ";LANGID=0x0409;CP=1252;COUNTRY=0";

enum class RecordsetKind { Dynaset, Snapshot };

struct FieldInfo {
  std::string name;
  std::string type;  // as declared: LONG, SINGLE, DOUBLE, DATETIME, TEXT(32), LONGBINARY
};

class Database {
 public:
  Database();  // not open
  ~Database();
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Creates an empty database file and leaves it open. Fails (kFileExists) when the path exists:
  // creation never overwrites. The locale string is accepted in the original engine's form;
  // every database sorts text in the general order of the text collation.
  static Database create(const std::string& path, std::string_view locale = kGeneralLocale);
  // Opens an existing database file shared and writable. A missing file, a folder, a file that
  // is not a database or one that cannot be written is an EngineError.
  static Database open(const std::string& path);
  // Opens an existing database file for reading only and changes nothing in it: no journal
  // mode is set, and another program's write-ahead log is neither checkpointed nor deleted at
  // close. A hot journal left by a crash is rolled back first, as any writer of the file would
  // do, so that what is read is the last commit. A file being written by another program is an
  // error for which is_in_use() holds.
  static Database open_read_only(const std::string& path);

  bool is_open() const;
  const std::string& path() const;
  // Closes the file. Record sets still open become invalid.
  void close();

  // One statement in the program's dialect, values bound to its ? placeholders in order.
  // SELECT ... INTO makes its table with the declared types of the selected columns.
  void execute(std::string_view sql, const std::vector<Value>& params = {});
  // Rows changed by the last execute (for SELECT ... INTO, the rows it wrote).
  long long rows_affected() const;
  // True when a statement gives rows (a SELECT, WITH ... SELECT, PRAGMA table_info, ...), as
  // its prepared form tells by its result columns; SELECT ... INTO gives none. Runs nothing.
  bool returns_rows(std::string_view sql);
  // The first column of the first row of a query; Null when there is no row.
  Value scalar(std::string_view sql, const std::vector<Value>& params = {});

  // A record set on a table name or an SQL query.
  Recordset open_recordset(std::string_view source, RecordsetKind kind = RecordsetKind::Dynaset,
                           const std::vector<Value>& params = {});

  // Schema: the program's tables in creation order, the fields of one table.
  std::vector<std::string> table_names() const;
  std::vector<FieldInfo> fields(std::string_view table) const;
  bool has_table(std::string_view table) const;
  bool has_field(std::string_view table, std::string_view field) const;
  void delete_field(std::string_view table, std::string_view field);
  void rename_field(std::string_view table, std::string_view from, std::string_view to);

  // SINGLE columns hold single-precision values whatever statement writes them. A table of a
  // database made before that may hold unrounded values: rounds_single_columns is false for it
  // until round_single_columns rounds what it holds and makes it round every later write
  // (returns the rows changed). True for a table without SINGLE columns.
  bool rounds_single_columns(std::string_view table) const;
  long long round_single_columns(std::string_view table);

  // The next row identity of a table: highest value of the column + 1; 1 for an empty table
  // or when the query fails.
  long long next_id(std::string_view table, std::string_view column = "ID");

  bool in_transaction() const;

  // A consistent copy of the whole database taken by the engine's online backup under its
  // locks (never a copy of the bytes of a live file), written to a temporary name beside
  // `target`, checked, and then renamed over `target`: an existing `target` stays as it was
  // until the new copy is complete and sound. Throws EngineError.
  void backup_to(const std::string& target);
  // Replaces the whole content of this database with that of the database file `source` in
  // one write transaction: an interruption leaves this database as it was. `source` must pass
  // the full integrity check first. Throws EngineError.
  void restore_from(const std::string& source);
  // "ok", or the engine's description of the problems found. `quick` checks the structure of
  // every page but not that indexes agree with their tables.
  std::string integrity_check(bool quick = false);
  // A number that changes whenever another connection commits to the file.
  long long data_version();

  // Every statement the engine runs from now on, with its bound values written in, goes to the
  // callback (nullptr stops it). For logs and for replaying an operation elsewhere.
  void set_trace(std::function<void(const std::string&)> callback);

  // Internal: the connection shared with record sets.
  const std::shared_ptr<Connection>& connection() const { return conn_; }

 private:
  explicit Database(std::shared_ptr<Connection> conn);
  // Statements already in SQLite's dialect (identifiers quoted by quote_sqlite_identifier).
  void execute_native(const std::string& sqlite_sql, const std::vector<Value>& params = {});
  // CREATE TABLE and ALTER TABLE, keeping the rounding of SINGLE columns with the table.
  void execute_schema(const std::string& sqlite_sql, const std::vector<Value>& params);
  void execute_select_into(const std::string& table, const std::string& sqlite_select,
                           const std::vector<Value>& params);
  Value scalar_native(const std::string& sqlite_sql, const std::vector<Value>& params = {});
  Connection& live() const;
  std::shared_ptr<Connection> conn_;
};

// One user operation's transaction: commits when commit() is called, rolls back otherwise.
// Inside an operation that already runs a transaction it joins that one.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool owner_ = false;
  bool done_ = false;
};

}  // namespace veldar::db
