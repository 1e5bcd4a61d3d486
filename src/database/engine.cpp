/*
 * Implements the SQLite side of the database layer: statement wrapping, column facts, value
 * coercion, connections, Database operations and transactions. A Database owns a shared Connection
 * that its record sets also hold. execute and scalar translate the program's dialect once per
 * distinct text and run it through a cache of prepared statements, while statements starting with
 * CREATE, ALTER or DROP go to execute_schema, which clears the caches and keeps the
 * SINGLE-rounding triggers in step. Engine failures become EngineError through engine_error.
 */
#include "database/engine.hpp"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "common/numbers.hpp"
#include "database/connection.hpp"
#include "database/recordset.hpp"
#include "database/single_columns.hpp"
#include "database/sql_dialect.hpp"
#include "database/sqlite_functions.hpp"

namespace veldar::db {

// ---- helpers shared with record sets -------------------------------------------------------

std::string lower(std::string_view s) {
  // Each byte goes through unsigned char so bytes of UTF-8 sequences never reach tolower as
  // negative values.
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Tests prefixes of the lower-cased declared type in an order that matters: FLOAT4 is caught as
// Single before the float test makes it Double, and LONGBINARY is kept out of Long. Anything
// unmatched, an empty declaration included, is Other.
ColumnKind column_kind(std::string_view declared, int& width) {
  width = 0;
  std::string t = lower(declared);
  auto starts = [&](std::string_view p) { return t.rfind(p, 0) == 0; };
  if (starts("text") || starts("char") || starts("varchar") || starts("memo")) {
    auto open = t.find('(');
    // atoi reads the digits after the first parenthesis: "TEXT(32)" gives 32; "MEMO", or a
    // parenthesis without digits, gives 0, meaning no limit.
    if (open != std::string::npos) width = std::atoi(t.c_str() + open + 1);
    return ColumnKind::Text;
  }
  if (starts("single") || starts("real") || starts("float4")) return ColumnKind::Single;
  if (starts("double") || starts("float")) return ColumnKind::Double;
  if (starts("long") && !starts("longbinary")) return ColumnKind::Long;
  if (starts("integer") || starts("int") || starts("short") || starts("byte")) {
    return ColumnKind::Long;
  }
  if (starts("datetime") || starts("date")) return ColumnKind::DateTime;
  if (starts("longbinary") || starts("blob") || starts("binary")) return ColumnKind::Binary;
  return ColumnKind::Other;
}

const ColumnInfo* TableColumns::find(std::string_view name) const {
  long i = index_of(name);
  return i < 0 ? nullptr : &columns[static_cast<std::size_t>(i)];
}

// Tries the whole name first; only when that fails is it read as qualified. "[T].[Col]" and
// "T.Col" both find Col, but only when the qualifier equals this table's name ignoring case; any
// other qualifier gives -1.
long TableColumns::index_of(std::string_view name) const {
  auto it = by_name.find(lower(name));
  if (it != by_name.end()) return static_cast<long>(it->second);
  // A qualified name: [Table].Column or Table.Column.
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view qual = name.substr(0, dot);
    if (qual.size() >= 2 && qual.front() == '[' && qual.back() == ']') {
      qual = qual.substr(1, qual.size() - 2);
    }
    std::string_view col = name.substr(dot + 1);
    if (col.size() >= 2 && col.front() == '[' && col.back() == ']') {
      col = col.substr(1, col.size() - 2);
    }
    if (lower(qual) == lower(table)) {
      it = by_name.find(lower(col));
      if (it != by_name.end()) return static_cast<long>(it->second);
    }
  }
  return -1;
}

// Uses the connection's own message and extended code; without a handle only the generic text of
// `rc` is available.
EngineError engine_error(sqlite3* handle, int rc) {
  std::string what = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
  const int code = handle != nullptr ? sqlite3_extended_errcode(handle) : rc;
  // A text column's width check names the column: report it as a field too small.
  const std::string marker = "CHECK constraint failed: length(\"";
  auto at = what.find(marker);
  if (at != std::string::npos) {
    auto start = at + marker.size();
    auto end = what.find('"', start);
    std::string field =
        what.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return EngineError(kFieldTooSmall, "The field '" + field +
                                           "' is too small to accept the amount of data you "
                                           "attempted to add.");
  }
  // A SINGLE column's trigger refusing a number (veldar_single) names the column already.
  if (what.rfind(kSingleOverflowMessage, 0) == 0) return EngineError(kNumericOverflow, what);
  return EngineError(code, what);
}

// ---- statements --------------------------------------------------------------------------

Stmt::Stmt(sqlite3* db, const std::string& sql) : db_(db) {
  // The length counts the terminating nul that std::string keeps after its data, so the engine can
  // read the text in place.
  const int rc =
      sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &s_, nullptr);
  // The error is built before finalising so its message is still the prepare's.
  if (rc != SQLITE_OK) {
    EngineError e = engine_error(db, rc);
    sqlite3_finalize(s_);
    s_ = nullptr;
    throw e;
  }
  // Text holding only whitespace or comments prepares without error but yields no statement.
  if (s_ == nullptr) throw EngineError(SQLITE_MISUSE, "Empty statement.");
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

// The error is captured before the reset so the message is the step's; the reset lets a cached
// statement run again afterwards.
bool Stmt::step() {
  const int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  EngineError e = engine_error(db_, rc);
  sqlite3_reset(s_);
  throw e;
}

// The count is the connection's changes from its latest INSERT, UPDATE or DELETE, so a SELECT
// returns the count an earlier statement left.
long long Stmt::exec() {
  while (step()) {
  }
  return sqlite3_changes64(db_);
}

// Clearing the bindings drops the pointers bind passed without copying; rewind keeps them, so
// their values must still be alive.
void Stmt::reset() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

void Stmt::rewind() { sqlite3_reset(s_); }

// The variant's alternatives are null, integer, double, text and bytes, in that order. Text and
// blobs are bound with SQLITE_STATIC, so the engine reads the Value's own buffer: the Value must
// stay alive and unchanged until the step has run.
void Stmt::bind(int index, const Value& v) {
  const auto& raw = v.raw();
  int rc = SQLITE_OK;
  switch (raw.index()) {
    case 0:
      rc = sqlite3_bind_null(s_, index);
      break;
    case 1:
      rc = sqlite3_bind_int64(s_, index, std::get<std::int64_t>(raw));
      break;
    case 2:
      rc = sqlite3_bind_double(s_, index, std::get<double>(raw));
      break;
    case 3: {
      const std::string& t = std::get<std::string>(raw);
      rc = sqlite3_bind_text(s_, index, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      break;
    }
    case 4: {
      const Bytes& b = std::get<Bytes>(raw);
      rc = sqlite3_bind_blob(s_, index, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
      break;
    }
  }
  if (rc != SQLITE_OK) throw engine_error(db_, rc);
}

void Stmt::bind_int(int index, std::int64_t v) {
  const int rc = sqlite3_bind_int64(s_, index, v);
  if (rc != SQLITE_OK) throw engine_error(db_, rc);
}

int Stmt::column_count() const { return sqlite3_column_count(s_); }

std::string Stmt::column_name(int i) const {
  const char* n = sqlite3_column_name(s_, i);
  return n ? n : "";
}

// Only a column read straight from a table column has a declared type; an expression's is Other.
ColumnKind Stmt::column_kind_of(int i) const {
  const char* decl = sqlite3_column_decltype(s_, i);
  int width = 0;
  return decl ? column_kind(decl, width) : ColumnKind::Other;
}

std::string Stmt::column_declared(int i) const {
  const char* decl = sqlite3_column_decltype(s_, i);
  return decl ? decl : "";
}

std::string Stmt::column_table(int i) const {
  const char* t = sqlite3_column_table_name(s_, i);
  return t ? t : "";
}

std::string Stmt::column_origin(int i) const {
  const char* o = sqlite3_column_origin_name(s_, i);
  return o ? o : "";
}

// The result follows the storage class of the stored value, not the declared kind; `kind` only
// rounds a SINGLE column's floating values to single precision, so a stored 0.1 reads back as
// 0.100000001490116. A zero-length blob gives a null pointer and becomes empty Bytes.
Value Stmt::value(int i, ColumnKind kind) const {
  switch (sqlite3_column_type(s_, i)) {
    case SQLITE_NULL:
      return Value();
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_column_int64(s_, i)));
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(s_, i);
      if (kind == ColumnKind::Single) d = static_cast<double>(static_cast<float>(d));
      return Value(d);
    }
    case SQLITE_TEXT: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
      return Value(std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))));
    }
    default: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s_, i));
      const int n = sqlite3_column_bytes(s_, i);
      return p ? Value(Bytes(p, p + n)) : Value(Bytes());
    }
  }
}

std::int64_t Stmt::int64(int i) const { return sqlite3_column_int64(s_, i); }

std::string Stmt::text(int i) const {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : "";
}

bool Stmt::is_null(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }

namespace {

// Counts code points by skipping continuation bytes (10xxxxxx): "é" is two bytes but counts 1, so
// TEXT(n) limits characters, not bytes.
std::size_t utf8_length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

[[noreturn]] void conversion_error(const ColumnInfo& column) {
  throw EngineError(3421, "Data type conversion error in field '" + column.name + "'.");
}

}  // namespace

// Null passes unchanged. Text columns take any value in its text form; numeric columns take
// numbers or text that parse_number reads; binary columns take only bytes; other kinds pass the
// value as it is.
Value coerce_for_column(const ColumnInfo& column, const Value& v) {
  if (v.is_null()) return v;
  switch (column.kind) {
    case ColumnKind::Text: {
      Value t = v.is_text() ? v : Value(v.as_text());
      if (column.width > 0 && utf8_length(t.as_text()) > static_cast<std::size_t>(column.width)) {
        throw EngineError(kFieldTooSmall, "The field '" + column.name +
                                              "' is too small to accept the amount of data you "
                                              "attempted to add.");
      }
      return t;
    }
    case ColumnKind::Single:
    case ColumnKind::Double:
    case ColumnKind::Long: {
      double d = 0;
      if (v.is_number()) {
        d = v.as_double();
      } else if (v.is_text()) {
        auto parsed = parse_number(v.as_text());
        if (!parsed) conversion_error(column);
        d = *parsed;
      } else {
        conversion_error(column);
      }
      if (column.kind == ColumnKind::Long) {
        // An integer input keeps its exact value rather than the double from as_double.
        if (v.is_integer()) d = static_cast<double>(v.as_int());
        // The bounds admit exactly the values that round into 32 bits: 2147483647.4 passes,
        // 2147483647.5 overflows, and NaN fails both comparisons and overflows too.
        if (!(d >= -2147483648.5 && d < 2147483647.5)) {
          throw EngineError(kNumericOverflow,
                            "Numeric field overflow in field '" + column.name + "'.");
        }
        return Value(static_cast<std::int64_t>(round_half_even(d)));
      }
      if (column.kind == ColumnKind::Single) {
        // Only finite values beyond the float range overflow; infinities and NaN pass. The result
        // is rounded to single precision so what is written matches what a SINGLE reads back.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
          throw EngineError(kNumericOverflow,
                            "Numeric field overflow in field '" + column.name + "'.");
        }
        return Value(static_cast<double>(static_cast<float>(d)));
      }
      return Value(d);
    }
    case ColumnKind::Binary:
      if (!v.is_bytes()) conversion_error(column);
      return v;
    default:
      return v;
  }
}

// ---- connection --------------------------------------------------------------------------

Connection::~Connection() { close(); }

// Cached statements are finalised first, so only statements held elsewhere can keep the handle
// open.
void Connection::close() {
  statements_.clear();
  tables_.clear();
  if (db != nullptr) {
    // Statements still held by record sets keep the handle alive until they are finalised.
    sqlite3_close_v2(db);
    db = nullptr;
  }
}

void Connection::check_open() const {
  if (db == nullptr) throw EngineError(3420, "Object invalid or no longer set.");
}

// sqlite3_exec runs each statement of the text in turn and stops at the first failure.
void Connection::exec_script(const std::string& sqlite_sql) {
  check_open();
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sqlite_sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw EngineError(sqlite3_extended_errcode(db), msg);
  }
}

// A hit is reset, clearing its bindings, before reuse. At 128 statements the whole cache is
// dropped; a returned reference stays valid until that clear, schema_changed or close.
Stmt& Connection::cached(const std::string& sqlite_sql) {
  check_open();
  auto it = statements_.find(sqlite_sql);
  if (it != statements_.end()) {
    it->second->reset();
    return *it->second;
  }
  if (statements_.size() >= 128) statements_.clear();
  auto stmt = std::make_unique<Stmt>(db, sqlite_sql);
  auto& ref = *stmt;
  statements_.emplace(sqlite_sql, std::move(stmt));
  return ref;
}

// Keyed by the untranslated text; returned references survive the map's growth but not the clear
// at 512 entries.
const std::string& Connection::translated(std::string_view sql) {
  const std::string key(sql);
  auto it = translations_.find(key);
  if (it != translations_.end()) return it->second;
  // Generated texts (values written into the SQL) would grow the cache without end.
  if (translations_.size() >= 512) translations_.clear();
  return translations_.emplace(key, translate_sql(sql)).first->second;
}

const TableColumns& Connection::table(std::string_view name) {
  check_open();
  const std::string key = lower(name);
  auto it = tables_.find(key);
  if (it != tables_.end()) return *it->second;
  auto info = std::make_unique<TableColumns>();
  const Value table_name{std::string(name)};  // bound without a copy: outlives the steps
  Stmt q(db, "SELECT name, type FROM pragma_table_info(?)");
  q.bind(1, table_name);
  while (q.step()) {
    ColumnInfo c;
    c.name = q.text(0);
    c.declared = q.text(1);
    c.kind = column_kind(c.declared, c.width);
    info->by_name.emplace(lower(c.name), info->columns.size());
    info->columns.push_back(std::move(c));
  }
  if (info->columns.empty()) {
    throw EngineError(3078, "The database engine cannot find the input table or query '" +
                                std::string(name) + "'.");
  }
  // Keep the table's own spelling of its name.
  Stmt n(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  n.bind(1, table_name);
  // A name with columns but no table row, such as a view, keeps the spelling it was asked for.
  info->table = n.step() ? n.text(0) : std::string(name);
  auto& ref = *info;
  tables_.emplace(key, std::move(info));
  return ref;
}

// Both caches go: prepared statements and column facts may describe the schema as it was.
void Connection::schema_changed() {
  tables_.clear();
  statements_.clear();
}

// ---- database ----------------------------------------------------------------------------

namespace {

// A savepoint that rolls back unless released: several statements that succeed or fail as one,
// inside a transaction or not.
class Savepoint {
 public:
  // SAVEPOINT outside a transaction starts one, and releasing that outermost savepoint commits it.
  Savepoint(Connection& c, std::string name) : c_(c), name_(std::move(name)) {
    c_.exec_script("SAVEPOINT " + name_);
  }
  ~Savepoint() {
    if (released_) return;
    try {
      c_.exec_script("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    } catch (const EngineError&) {
      // The engine has already rolled the whole transaction back.
    }
  }
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  // released_ is set only after RELEASE succeeds, so a failed release still rolls back in the
  // destructor.
  void release() {
    c_.exec_script("RELEASE " + name_);
    released_ = true;
  }

 private:
  Connection& c_;
  std::string name_;
  bool released_ = false;
};

bool table_exists(sqlite3* db, const std::string& table) {
  const Value name{table};
  Stmt q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
  q.bind(1, name);
  return q.step();
}

// Looks at the first six characters after leading whitespace: "  DROP TABLE t" gives "drop t". A
// statement opening with anything else, a comment or WITH included, is not taken as a schema
// statement.
bool is_schema_statement(std::string_view sqlite_sql) {
  std::size_t i = 0;
  while (i < sqlite_sql.size() && std::isspace(static_cast<unsigned char>(sqlite_sql[i]))) ++i;
  std::string verb = lower(sqlite_sql.substr(i, 6));
  return verb.rfind("create", 0) == 0 || verb.rfind("alter", 0) == 0 || verb.rfind("drop", 0) == 0;
}

}  // namespace

std::shared_ptr<Connection> connect(const std::string& path, int flags) {
  auto conn = std::make_shared<Connection>();
  const int rc = sqlite3_open_v2(path.c_str(), &conn->db, flags, nullptr);
  // A failed open usually still allocates a handle carrying the message; it is closed before the
  // error is raised.
  if (rc != SQLITE_OK) {
    std::string msg = conn->db ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc);
    conn->close();
    throw EngineError(kCannotOpen, "Could not open '" + path + "': " + msg + ".");
  }
  sqlite3_extended_result_codes(conn->db, 1);
  // A double-quoted name is an identifier and nothing else: a missing column must be an error,
  // not silently read as a text literal.
  sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(conn->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  const int reg = register_dialect_functions(conn->db);
  // A throw from here on leaves the handle to the Connection's destructor.
  if (reg != SQLITE_OK) throw engine_error(conn->db, reg);
  // Waits up to 2000 ms for another connection's lock before a statement reports busy.
  sqlite3_busy_timeout(conn->db, 2000);
  conn->path = path;
  return conn;
}

namespace {

void set_file_pragmas(Connection& conn) {
  // One file per survey: the rollback journal is deleted at each commit, so the database can
  // be copied as a single file for the backup and for Save As.
  conn.exec_script("PRAGMA journal_mode = DELETE; PRAGMA synchronous = NORMAL;");
}

}  // namespace

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::Database(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}

// symlink_status makes even a dangling link count as existing, so create never writes through it.
Database Database::create(const std::string& path, std::string_view locale) {
  (void)locale;  // every database sorts text in the general order of the text collation
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    throw EngineError(kFileExists, "Database already exists: '" + path + "'.");
  }
  auto conn = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  set_file_pragmas(*conn);
  // Make the file a database on disk now rather than at the first table.
  conn->exec_script("BEGIN IMMEDIATE; COMMIT;");
  return Database(std::move(conn));
}

Database Database::open(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    throw EngineError(kCannotOpen, "Could not find file '" + path + "'.");
  }
  if (std::filesystem::is_directory(status)) {
    throw EngineError(kCannotOpen, "'" + path + "' is a folder, not a database file.");
  }
  auto conn = connect(path, SQLITE_OPEN_READWRITE);
  try {
    // Reading the schema tells a database from any other file.
    Stmt probe(conn->db, "SELECT count(*) FROM sqlite_master");
    probe.step();
  } catch (const EngineError& e) {
    // Only a file that is not a database is "unrecognized"; a lock or a read error is itself.
    throw explain_open_error(e, path);
  }
  // Checked after the schema read, so a file that is no database is reported as such before any
  // read-only complaint.
  if (sqlite3_db_readonly(conn->db, "main") == 1) {
    throw EngineError(kReadOnly, "The database '" + path +
                                     "' cannot be opened for writing: the file or its folder is "
                                     "read-only.");
  }
  set_file_pragmas(*conn);
  return Database(std::move(conn));
}

bool Database::is_open() const { return conn_ && conn_->is_open(); }

const std::string& Database::path() const {
  static const std::string none;
  return conn_ ? conn_->path : none;
}

// The gate of every operation: no connection and a closed one give the same 3420 error.
Connection& Database::live() const {
  if (!conn_) throw EngineError(3420, "Object invalid or no longer set.");
  conn_->check_open();
  return *conn_;
}

void Database::close() {
  if (!conn_) return;
  conn_->close();
  conn_.reset();
}

// A SELECT ... INTO that select_into recognises becomes CREATE TABLE plus INSERT ... SELECT;
// everything else is translated once per text and run.
void Database::execute(std::string_view sql, const std::vector<Value>& params) {
  if (auto into = select_into(sql)) {
    execute_select_into(into->table, into->select, params);
    return;
  }
  execute_native(live().translated(sql), params);
}

void Database::execute_select_into(const std::string& table, const std::string& select,
                                   const std::vector<Value>& params) {
  Connection& c = live();
  // The new table's columns take the declared types of the columns selected (a SINGLE stays a
  // SINGLE, a TEXT(32) keeps its width and text order); an expression's column has no type and
  // keeps its values as they come.
  std::string create = "CREATE TABLE " + quote_sqlite_identifier(table) + " (";
  {
    // The SELECT is only prepared, never stepped, to learn each result column's name and declared
    // type; its scope ends before the table is created.
    Stmt probe(c.db, select);
    for (int i = 0; i < probe.column_count(); ++i) {
      if (i > 0) create += ", ";
      create += sqlite_column_definition(probe.column_name(i), probe.column_declared(i));
    }
  }
  create += ")";
  Savepoint sp(c, "veldar_select_into");
  execute_native(create);
  execute_native("INSERT INTO " + quote_sqlite_identifier(table) + " " + select, params);
  // The INSERT's row count is kept across the release as the statement's result.
  const long long written = c.rows_affected;
  sp.release();
  c.rows_affected = written;
}

void Database::execute_schema(const std::string& translated, const std::vector<Value>& params) {
  Connection& c = live();
  // Dropped before as well as after, so nothing prepared against the old schema runs.
  c.schema_changed();
  // When schema_target finds no table, the statement runs with no savepoint and no trigger work.
  const std::optional<SchemaTarget> target = schema_target(translated);
  std::optional<Savepoint> sp;
  // Whether the table is to round its SINGLE columns afterwards: a new table does; an altered
  // one does unless it is an older table holding SINGLE values not yet rounded.
  bool rounds = false;
  if (target) {
    sp.emplace(c, "veldar_schema");
    if (target->kind == SchemaTarget::Kind::Create) {
      // CREATE of a new name rounds; of an existing one, it leaves the triggers alone.
      rounds = !table_exists(c.db, target->table);
    } else {
      rounds = !has_single_columns(c.db, target->table) || has_single_rounding(c.db, target->table);
      // A column named in a trigger cannot be dropped; the triggers are made again below.
      drop_single_rounding(c.db, target->table);
    }
  }
  {
    Stmt stmt(c.db, translated);
    for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
    stmt.exec();
  }
  if (rounds) {
    // The triggers go onto the new name when the statement renamed the table.
    install_single_rounding(c.db, target->renamed.empty() ? target->table : target->renamed);
  }
  if (sp) sp->release();
  c.rows_affected = 0;
  c.schema_changed();
}

void Database::execute_native(const std::string& translated, const std::vector<Value>& params) {
  Connection& c = live();
  if (is_schema_statement(translated)) {
    execute_schema(translated, params);
    return;
  }
  Stmt& stmt = c.cached(translated);
  for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  c.rows_affected = stmt.exec();
  // The reset clears bindings that point into `params` and finishes the statement before it waits
  // in the cache.
  stmt.reset();
}

long long Database::rows_affected() const { return conn_ ? conn_->rows_affected : 0; }

// Prepares without running or caching; only a statement returning rows has result columns. SELECT
// ... INTO runs as CREATE plus INSERT, so it returns none.
bool Database::returns_rows(std::string_view sql) {
  Connection& c = live();
  if (select_into(sql)) return false;
  Stmt probe(c.db, translate_sql(sql));
  return probe.column_count() > 0;
}

// The test execute_schema applies to an altered table: true with no SINGLE column or with the
// rounding triggers present.
bool Database::rounds_single_columns(std::string_view table) const {
  Connection& c = live();
  return !has_single_columns(c.db, table) || has_single_rounding(c.db, table);
}

// Rounding the stored values and installing the triggers succeed or fail as one; the count is
// round_stored_singles'.
long long Database::round_single_columns(std::string_view table) {
  Connection& c = live();
  Savepoint sp(c, "veldar_round_singles");
  const long long rounded = round_stored_singles(c.db, table);
  install_single_rounding(c.db, table);
  sp.release();
  // The new triggers change the schema, so the caches are dropped.
  c.schema_changed();
  return rounded;
}

Value Database::scalar(std::string_view sql, const std::vector<Value>& params) {
  return scalar_native(live().translated(sql), params);
}

// The first column of the first row, or null with no row; the declared type brings a SINGLE back
// at single precision.
Value Database::scalar_native(const std::string& translated, const std::vector<Value>& params) {
  Connection& c = live();
  Stmt& stmt = c.cached(translated);
  for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
  Value v;
  if (stmt.step()) v = stmt.value(0, stmt.column_kind_of(0));
  stmt.reset();
  return v;
}

// The record set shares the connection, keeping it alive as long as itself.
Recordset Database::open_recordset(std::string_view source, RecordsetKind kind,
                                   const std::vector<Value>& params) {
  live();
  return Recordset(conn_, source, kind, params);
}

// Leaves out the engine's sqlite_ tables; listed in sqlite_master's rowid order.
std::vector<std::string> Database::table_names() const {
  Connection& c = live();
  std::vector<std::string> names;
  Stmt q(c.db,
         "SELECT name FROM sqlite_master WHERE type = 'table' AND "
         "substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid");
  while (q.step()) names.push_back(q.text(0));
  return names;
}

std::vector<FieldInfo> Database::fields(std::string_view table) const {
  Connection& c = live();
  std::vector<FieldInfo> out;
  for (const auto& col : c.table(table).columns) out.push_back({col.name, col.declared});
  return out;
}

bool Database::has_table(std::string_view table) const {
  for (const auto& t : table_names()) {
    if (lower(t) == lower(table)) return true;
  }
  return false;
}

// The table test comes first because table() throws for an unknown table; here that is just false.
bool Database::has_field(std::string_view table, std::string_view field) const {
  Connection& c = live();
  if (!has_table(table)) return false;
  return c.table(table).find(field) != nullptr;
}

// Goes through execute_native so the table's SINGLE-rounding triggers are dropped before the
// change and made again after it when due; rename_field works the same way.
void Database::delete_field(std::string_view table, std::string_view field) {
  execute_native("ALTER TABLE " + quote_sqlite_identifier(table) + " DROP COLUMN " +
                 quote_sqlite_identifier(field));
}

void Database::rename_field(std::string_view table, std::string_view from, std::string_view to) {
  execute_native("ALTER TABLE " + quote_sqlite_identifier(table) + " RENAME COLUMN " +
                 quote_sqlite_identifier(from) + " TO " + quote_sqlite_identifier(to));
}

// The largest value plus one; an empty table gives 1, and so does any engine error, an unknown
// table or column included.
long long Database::next_id(std::string_view table, std::string_view column) {
  try {
    Value max = scalar_native("SELECT MAX(" + quote_sqlite_identifier(column) + ") AS Max FROM " +
                              quote_sqlite_identifier(table));
    if (max.is_null()) return 1;
    return max.as_int() + 1;
  } catch (const EngineError&) {
    return 1;
  }
}

bool Database::in_transaction() const {
  return is_open() && sqlite3_get_autocommit(conn_->db) == 0;
}

namespace {

// Handles only statement-start events; the expanded SQL shows bound values in place of parameters
// and is freed by the engine's allocator.
int trace_callback(unsigned type, void* context, void* statement, void*) {
  if (type != SQLITE_TRACE_STMT) return 0;
  auto* conn = static_cast<Connection*>(context);
  if (!conn->trace) return 0;
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql != nullptr) {
    conn->trace(sql);
    sqlite3_free(sql);
  }
  return 0;
}

}  // namespace

// An empty callback turns tracing off. The context is the Connection's address, fixed because it
// lives in its shared_ptr and cannot be copied or moved.
void Database::set_trace(std::function<void(const std::string&)> callback) {
  Connection& c = live();
  c.trace = std::move(callback);
  sqlite3_trace_v2(c.db, c.trace ? SQLITE_TRACE_STMT : 0, c.trace ? trace_callback : nullptr, &c);
}

// ---- transaction -------------------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) {
  // Only the outermost Transaction begins and ends; a nested one neither commits nor rolls back.
  // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here rather than at the
  // first write.
  if (!db_.in_transaction()) {
    db_.execute("BEGIN IMMEDIATE");
    owner_ = true;
  }
}

Transaction::~Transaction() {
  // Rolls back only a transaction this object began, did not commit and the engine has not already
  // ended.
  if (owner_ && !done_ && db_.in_transaction()) {
    try {
      db_.execute("ROLLBACK");
    } catch (...) {
      // Nothing more can be done here; the engine rolls back an open transaction on close.
    }
  }
}

void Transaction::commit() {
  // A failed COMMIT throws before done_ is set, so the destructor then rolls back.
  if (owner_ && !done_) db_.execute("COMMIT");
  done_ = true;
}

}  // namespace veldar::db
