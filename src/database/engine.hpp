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

  bool is_open() const;
  const std::string& path() const;
  // Closes the file. Record sets still open become invalid.
  void close();

  // One statement in the program's dialect, values bound to its ? placeholders in order.
  void execute(std::string_view sql, const std::vector<Value>& params = {});
  // Rows changed by the last execute.
  long long rows_affected() const;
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

  // The next row identity of a table: highest value of the column + 1; 1 for an empty table
  // or when the query fails.
  long long next_id(std::string_view table, std::string_view column = "ID");

  bool in_transaction() const;

  // Every statement the engine runs from now on, with its bound values written in, goes to the
  // callback (nullptr stops it). For logs and for replaying an operation elsewhere.
  void set_trace(std::function<void(const std::string&)> callback);

  // Internal: the connection shared with record sets.
  const std::shared_ptr<Connection>& connection() const { return conn_; }

 private:
  explicit Database(std::shared_ptr<Connection> conn);
  // Statements already in SQLite's dialect (identifiers quoted by quote_sqlite_identifier).
  void execute_native(const std::string& sqlite_sql, const std::vector<Value>& params = {});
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
