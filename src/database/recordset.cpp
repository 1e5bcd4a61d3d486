/*
 * Reads query results from an SQLite connection through one of two strategies picked at
 * construction. A Keyset, used for an editable single-table query, reads every matching rowid up
 * front and fetches each row by rowid when the record set stands on it. A Cursor, used for
 * everything else, steps a statement forward; to go backwards it rewinds and steps forward again
 * to the wanted index. Navigation keeps bof_ and eof_ as flags beside the position and copies the
 * current row into row_. Edits collect values in buffer_ with a dirty_ mask, and update() writes
 * only the marked columns.
 */
#include "database/recordset.hpp"

#include <sqlite3.h>

#include <cctype>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "database/connection.hpp"
#include "database/sql_dialect.hpp"

namespace veldar::db {
namespace {

// Written into an id slot of the keyset when this record set deletes that row; every navigation
// loop skips slots holding it.
constexpr std::int64_t kTombstone = std::numeric_limits<std::int64_t>::min();

// Marked noreturn so callers can use it as the end of a branch that would otherwise have to return
// a value.
[[noreturn]] void no_current_record() { throw EngineError(kNoCurrentRecord, "No current record."); }

// The kinds are passed to value() when each row is read, so each column is converted by the kind
// reported for it at preparation.
std::vector<ColumnKind> result_kinds(const Stmt& stmt) {
  std::vector<ColumnKind> kinds;
  for (int i = 0; i < stmt.column_count(); ++i) kinds.push_back(stmt.column_kind_of(i));
  return kinds;
}

// Placeholders are numbered from 1, so params[0] goes to the first '?'.
void bind_all(Stmt& stmt, const std::vector<Value>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) stmt.bind(static_cast<int>(i + 1), params[i]);
}

}  // namespace

// The row identities of a single-table record set, in its order.
struct Recordset::Keyset {
  // Column metadata of the underlying table; edits resolve names and coerce values through it
  // rather than through the select list.
  TableColumns table;
  // Rowids in the query's order. Rows added through add_new are appended, and deleted ones hold
  // kTombstone.
  std::vector<std::int64_t> ids;
  // Index into ids, not a rowid. It is -1 before the first row and equals ids.size() once
  // move_next passes the end.
  long long pos = -1;
  // The number of tombstones, which record_count subtracts.
  long long deleted = 0;
  // A one-row select by rowid, prepared once and re-bound for every row load.
  std::unique_ptr<Stmt> fetch;
  std::vector<ColumnKind> kinds;
  // Insert and update statements cached by dirty mask, so each set of changed columns has its SQL
  // built and prepared only once.
  std::map<std::vector<bool>, std::unique_ptr<Stmt>> inserts;
  std::map<std::vector<bool>, std::unique_ptr<Stmt>> updates;
};

// A forward cursor over any query; moving backwards runs it again.
struct Recordset::Cursor {
  // Kept because find_first wraps this text in a larger query.
  std::string sql;
  std::vector<Value> params;
  std::unique_ptr<Stmt> stmt;
  std::vector<ColumnKind> kinds;
  // Zero-based index of the row the statement currently stands on; -1 when rewound before the
  // first row.
  long long pos = -1;
  // Set once step() has returned false, so nothing steps a finished statement again.
  bool exhausted = false;
  long long count = -1;  // known once the end was reached
};

// Only a Dynaset whose source parses as a single-table query gets a keyset. A bare table name
// becomes SELECT *, and any other source is translated to SQLite syntax and streamed.
Recordset::Recordset(std::shared_ptr<Connection> conn, std::string_view source, RecordsetKind kind,
                     const std::vector<Value>& params)
    : conn_(std::move(conn)), kind_(kind) {
  conn_->check_open();
  // A keyset is kept for record sets that edit rows; a snapshot streams its rows.
  std::optional<SingleTableQuery> q;
  if (kind == RecordsetKind::Dynaset) q = single_table_query(source);
  if (q) {
    keyset_ = std::make_unique<Keyset>();
    keyset_->table = conn_->table(q->table);
    const std::string table = quote_sqlite_identifier(keyset_->table.table);
    // Runs the query's WHERE and ORDER part with the caller's parameters to fix the row set and
    // order once. Rows inserted elsewhere later do not join the set.
    Stmt ids(conn_->db, "SELECT rowid FROM " + table + " " + q->where_order);
    bind_all(ids, params);
    while (ids.step()) keyset_->ids.push_back(ids.int64(0));
    // The selected columns come from the query, so names_ and row_ follow its select list even
    // though edits address the whole table.
    keyset_->fetch = std::make_unique<Stmt>(
        conn_->db, "SELECT " + q->columns + " FROM " + table + " WHERE rowid = ?");
    keyset_->kinds = result_kinds(*keyset_->fetch);
    for (int i = 0; i < keyset_->fetch->column_count(); ++i) {
      names_.emplace_back(keyset_->fetch->column_name(i));
    }
  } else {
    if (kind == RecordsetKind::Dynaset) {
      // Joins and aggregates are read-only, as they were in the original engine for these
      // queries; the record set says so through updatable().
      kind_ = RecordsetKind::Snapshot;
    }
    cursor_ = std::make_unique<Cursor>();
    const auto table = bare_table_name(source);
    cursor_->sql = table ? "SELECT * FROM " + quote_sqlite_identifier(*table) : translate_sql(source);
    cursor_->params = params;
    cursor_->stmt = std::make_unique<Stmt>(conn_->db, cursor_->sql);
    bind_all(*cursor_->stmt, cursor_->params);  // the record set's own copy outlives the steps
    cursor_->kinds = result_kinds(*cursor_->stmt);
    for (int i = 0; i < cursor_->stmt->column_count(); ++i) {
      names_.emplace_back(cursor_->stmt->column_name(i));
    }
  }
  open_ = true;
  // A new record set stands on its first row, or at BOF and EOF when it is empty.
  if (keyset_ ? !keyset_->ids.empty() : true) {
    if (keyset_) {
      keyset_->pos = 0;
      load_row();
    } else {
      if (cursor_->stmt->step()) {
        cursor_->pos = 0;
        load_row();
      } else {
        cursor_->exhausted = true;
        cursor_->count = 0;
      }
    }
  }
  // An empty record set is at BOF and EOF at once, so move_next and move_previous both throw no
  // current record.
  const bool empty = keyset_ ? keyset_->ids.empty() : cursor_->count == 0;
  bof_ = eof_ = empty;
}

Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::check_open() const {
  // Error 3420 is raised after close(); the connection must also still be open.
  if (!open_) throw EngineError(3420, "Object invalid or no longer set.");
  conn_->check_open();
}

// Fails at BOF or EOF, and on a row that is deleted: one this record set deleted, or one fetch_row
// found missing.
void Recordset::check_current() const {
  check_open();
  if (bof_ || eof_) no_current_record();
  if (row_deleted_) throw EngineError(3167, "Record is deleted.");
}

// For a keyset, the row is read again from the table, so changes made by other statements are
// seen. For a cursor, the statement's current row is copied.
void Recordset::load_row() {
  row_deleted_ = false;
  row_.clear();
  if (keyset_) {
    Stmt& f = *keyset_->fetch;
    f.reset();
    f.bind_int(1, keyset_->ids[static_cast<std::size_t>(keyset_->pos)]);
    // A missing row leaves row_ empty and marks it deleted, so field reads throw 3167 until the
    // position moves.
    if (!f.step()) {
      // Deleted by another statement since the keyset was made.
      row_deleted_ = true;
      return;
    }
    for (int i = 0; i < f.column_count(); ++i) {
      row_.push_back(f.value(i, keyset_->kinds[static_cast<std::size_t>(i)]));
    }
  } else {
    Stmt& s = *cursor_->stmt;
    for (int i = 0; i < s.column_count(); ++i) {
      row_.push_back(s.value(i, cursor_->kinds[static_cast<std::size_t>(i)]));
    }
  }
}

// A keyset gives the exact count. A cursor gives the exact count only after reaching the end;
// before that it gives the rows seen so far, so standing on the third of ten rows returns 3.
long long Recordset::record_count() const {
  check_open();
  if (keyset_) return static_cast<std::int64_t>(keyset_->ids.size()) - keyset_->deleted;
  if (cursor_->count >= 0) return cursor_->count;
  return cursor_->pos + 1;
}

// A keyset skips leading tombstones and throws when every row is deleted. A cursor rewinds and
// steps once; finding no row records count 0 and throws.
void Recordset::move_first() {
  check_open();
  if (keyset_) {
    long long p = 0;
    const long long n = static_cast<std::int64_t>(keyset_->ids.size());
    while (p < n && keyset_->ids[static_cast<std::size_t>(p)] == kTombstone) ++p;
    if (p >= n) no_current_record();
    keyset_->pos = p;
  } else {
    cursor_->stmt->rewind();
    cursor_->pos = -1;
    cursor_->exhausted = false;
    if (!cursor_->stmt->step()) {
      cursor_->exhausted = true;
      cursor_->count = 0;
      no_current_record();
    }
    cursor_->pos = 0;
  }
  bof_ = eof_ = false;
  load_row();
}

// Throws when already at EOF. At the end, a keyset leaves pos at ids.size(), while a cursor leaves
// pos on the last row read.
void Recordset::move_next() {
  check_open();
  if (eof_) no_current_record();
  if (keyset_) {
    long long p = keyset_->pos + 1;
    const long long n = static_cast<std::int64_t>(keyset_->ids.size());
    while (p < n && keyset_->ids[static_cast<std::size_t>(p)] == kTombstone) ++p;
    keyset_->pos = p;
    if (p >= n) {
      eof_ = true;
      row_.clear();
      return;
    }
  } else {
    if (bof_ && cursor_->pos >= 0) {
      // BOF after move_previous past the first row: the next row is the first.
      bof_ = false;
      load_row();
      return;
    }
    // The count is one more than the last index read. With rows 0 to 4 read, the failing step sets
    // count to 5.
    if (cursor_->exhausted || !cursor_->stmt->step()) {
      cursor_->exhausted = true;
      cursor_->count = cursor_->pos + 1;
      eof_ = true;
      row_.clear();
      return;
    }
    ++cursor_->pos;
  }
  bof_ = false;
  load_row();
}

// A keyset steps back over tombstones and reaches BOF below index 0. A cursor cannot step back, so
// it computes the index it wants and replays the rows from the first one.
void Recordset::move_previous() {
  check_open();
  if (bof_) no_current_record();
  if (keyset_) {
    long long p = keyset_->pos - 1;
    while (p >= 0 && keyset_->ids[static_cast<std::size_t>(p)] == kTombstone) --p;
    keyset_->pos = p;
    if (p < 0) {
      bof_ = true;
      row_.clear();
      return;
    }
    eof_ = false;
    load_row();
    return;
  }
  // From EOF the target is the last row (count - 1); otherwise it is the row before the current
  // one. Standing on row 3, the target is 2.
  const long long target =
      eof_ ? (cursor_->count >= 0 ? cursor_->count - 1 : cursor_->pos) : cursor_->pos - 1;
  if (target < 0) {
    bof_ = true;
    eof_ = false;
    row_.clear();
    // Stand before the first row: the next move_next gives row 0.
    cursor_->stmt->rewind();
    cursor_->exhausted = false;
    cursor_->pos = -1;
    bof_ = true;
    return;
  }
  // Replays from the start. For target 2, move_first stands on row 0 and move(2) calls move_next
  // twice.
  move_first();
  move(target);
}

// A cursor reads every remaining row, loading each one, so the last row read stays current. If the
// statement was already exhausted, for example at EOF, the loop does nothing and the last row is
// reached by replaying from the first.
void Recordset::move_last() {
  check_open();
  if (keyset_) {
    long long p = static_cast<std::int64_t>(keyset_->ids.size()) - 1;
    while (p >= 0 && keyset_->ids[static_cast<std::size_t>(p)] == kTombstone) --p;
    if (p < 0) no_current_record();
    keyset_->pos = p;
    bof_ = eof_ = false;
    load_row();
    return;
  }
  if (cursor_->count == 0) no_current_record();
  if (cursor_->pos < 0 || bof_) move_first();
  // Read to the end, keeping the last row.
  while (!cursor_->exhausted) {
    if (cursor_->stmt->step()) {
      ++cursor_->pos;
      load_row();
    } else {
      cursor_->exhausted = true;
      cursor_->count = cursor_->pos + 1;
    }
  }
  if (cursor_->count <= 0) no_current_record();
  // With 5 rows and the record set at EOF, count is 5 and pos is 4 but eof_ is true, so it replays
  // with move_first and move(4).
  if (cursor_->pos != cursor_->count - 1 || eof_) {
    // Already past the last row (at EOF): go to it again.
    move_first();
    move(cursor_->count - 1);
    return;
  }
  bof_ = eof_ = false;
}

// Zero re-reads the current row and throws when there is none. A positive count stops early at
// EOF, and a keyset's negative count stops early at BOF.
void Recordset::move(long long rows) {
  check_open();
  if (rows == 0) {
    check_current();
    load_row();
    return;
  }
  if (rows > 0) {
    for (long long i = 0; i < rows && !eof_; ++i) move_next();
    return;
  }
  if (keyset_) {
    for (long long i = 0; i < -rows && !bof_; ++i) move_previous();
    return;
  }
  // A cursor turns a backward move into an absolute index, treating EOF as index count. At EOF
  // after 5 rows, move(-2) gives target 3, the fourth row; a target below 0 ends at BOF.
  const long long target = (eof_ ? cursor_->count : cursor_->pos) + rows;
  if (target < 0) {
    move_first();
    move_previous();
    return;
  }
  move_first();
  for (long long i = 0; i < target && !eof_; ++i) move_next();
}

// On failure the position is unchanged and no_match_ stays true.
bool Recordset::find_first(std::string_view criteria, const std::vector<Value>& params) {
  check_open();
  no_match_ = true;
  if (keyset_) {
    // The criteria run over the whole table. The first match is then chosen by walking ids in the
    // record set's order, so matches outside the keyset or already deleted are ignored.
    Stmt q(conn_->db, "SELECT rowid FROM " + quote_sqlite_identifier(keyset_->table.table) +
                          " WHERE " + translate_sql(criteria));
    bind_all(q, params);
    std::unordered_set<std::int64_t> hits;
    while (q.step()) hits.insert(q.int64(0));
    for (std::size_t i = 0; i < keyset_->ids.size() && !hits.empty(); ++i) {
      if (keyset_->ids[i] != kTombstone && hits.count(keyset_->ids[i]) != 0) {
        keyset_->pos = static_cast<std::int64_t>(i);
        bof_ = eof_ = false;
        no_match_ = false;
        load_row();
        return true;
      }
    }
    return false;
  }
  // Numbers the query's rows and filters them by the criteria. The cursor's own parameters are
  // bound first because its placeholders come before those of the criteria in this text.
  Stmt q(conn_->db, "SELECT n FROM (SELECT row_number() OVER () AS n, * FROM (" + cursor_->sql +
                        ")) WHERE " + translate_sql(criteria) + " LIMIT 1");
  std::vector<Value> all = cursor_->params;
  all.insert(all.end(), params.begin(), params.end());
  bind_all(q, all);
  if (!q.step()) return false;
  // row_number() starts at 1, so n is converted to an index and reached by stepping forward from
  // the first row.
  const long long target = q.int64(0) - 1;
  move_first();
  for (long long i = 0; i < target && !eof_; ++i) move_next();
  no_match_ = eof_;
  return !no_match_;
}

// The constructor downgrades joins and aggregates to Snapshot, so a keyset is also required here.
bool Recordset::updatable() const { return kind_ == RecordsetKind::Dynaset && keyset_ != nullptr; }

// Starts a blank buffer covering every table column with nothing marked. The current row and
// position are untouched.
void Recordset::add_new() {
  check_open();
  if (!updatable()) throw EngineError(kNotUpdatable, "Database or object is read-only.");
  edit_mode_ = EditMode::Add;
  buffer_.assign(keyset_->table.columns.size(), Value());
  dirty_.assign(keyset_->table.columns.size(), false);
}

void Recordset::edit() {
  check_current();
  if (!updatable()) throw EngineError(kNotUpdatable, "Database or object is read-only.");
  edit_mode_ = EditMode::Edit;
  buffer_.assign(keyset_->table.columns.size(), Value());
  dirty_.assign(keyset_->table.columns.size(), false);
}

void Recordset::cancel_update() {
  edit_mode_ = EditMode::None;
  buffer_.clear();
  dirty_.clear();
}

// The name is resolved against the table's columns, not the select list, so a column that was not
// selected can still be set. The value is coerced to the column's type when stored.
void Recordset::set_field(std::string_view name, Value v) {
  check_open();
  if (edit_mode_ == EditMode::None) {
    throw EngineError(kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
  }
  const long i = keyset_->table.index_of(name);
  if (i < 0)
    throw EngineError(kUnknownField,
                      "Item not found in this collection: " + std::string(name) + ".");
  const auto k = static_cast<std::size_t>(i);
  buffer_[k] = coerce_for_column(keyset_->table.columns[k], v);
  dirty_[k] = true;
}

// Any EngineError ends the edit and discards the buffer before rethrowing, so a failed update must
// be started again with add_new or edit.
void Recordset::update() {
  check_open();
  if (edit_mode_ == EditMode::None) {
    throw EngineError(kUpdateWithoutEdit, "Update or CancelUpdate without AddNew or Edit.");
  }
  const auto& cols = keyset_->table.columns;
  const std::string table = quote_sqlite_identifier(keyset_->table.table);
  try {
    if (edit_mode_ == EditMode::Add) {
      auto& stmt = keyset_->inserts[dirty_];
      if (!stmt) {
        std::string names;
        std::string marks;
        for (std::size_t i = 0; i < cols.size(); ++i) {
          if (!dirty_[i]) continue;
          if (!names.empty()) {
            names += ", ";
            marks += ", ";
          }
          names += quote_sqlite_identifier(cols[i].name);
          marks += "?";
        }
        // Columns left unset get the table's defaults; with none set, the row is inserted from
        // defaults alone.
        const std::string sql =
            names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                          : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        stmt = std::make_unique<Stmt>(conn_->db, sql);
      }
      stmt->reset();
      int k = 1;
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (dirty_[i]) stmt->bind(k++, buffer_[i]);
      }
      stmt->exec();
      // New rows join the end of the record set; the current row stays where it was.
      keyset_->ids.push_back(sqlite3_last_insert_rowid(conn_->db));
    } else {
      if (row_deleted_) throw EngineError(3167, "Record is deleted.");
      auto& stmt = keyset_->updates[dirty_];
      if (!stmt) {
        std::string sets;
        for (std::size_t i = 0; i < cols.size(); ++i) {
          if (!dirty_[i]) continue;
          if (!sets.empty()) sets += ", ";
          sets += quote_sqlite_identifier(cols[i].name) + " = ?";
        }
        // An edit that changed nothing ends without writing. No statement is cached for the empty
        // mask.
        if (sets.empty()) {
          cancel_update();
          return;
        }
        stmt = std::make_unique<Stmt>(conn_->db,
                                      "UPDATE " + table + " SET " + sets + " WHERE rowid = ?");
      }
      stmt->reset();
      int k = 1;
      for (std::size_t i = 0; i < cols.size(); ++i) {
        if (dirty_[i]) stmt->bind(k++, buffer_[i]);
      }
      // The rowid fills the last placeholder, after the values of the SET list.
      stmt->bind_int(k, keyset_->ids[static_cast<std::size_t>(keyset_->pos)]);
      stmt->exec();
    }
  } catch (const EngineError&) {
    cancel_update();
    throw;
  }
  const bool was_edit = edit_mode_ == EditMode::Edit;
  cancel_update();
  // After an edit the row is read back, so row_ shows the stored values; after an add, the current
  // row stays the one that was current before.
  if (was_edit) load_row();
}

// The record set stays on the deleted slot, so field reads fail with 3167 until it moves;
// navigation then skips the tombstone.
void Recordset::delete_current() {
  check_current();
  if (!updatable()) throw EngineError(kNotUpdatable, "Database or object is read-only.");
  auto& id = keyset_->ids[static_cast<std::size_t>(keyset_->pos)];
  Stmt del(conn_->db,
           "DELETE FROM " + quote_sqlite_identifier(keyset_->table.table) + " WHERE rowid = ?");
  del.bind_int(1, id);
  del.exec();
  id = kTombstone;
  ++keyset_->deleted;
  row_deleted_ = true;
}

// Releases the statements. Every later call that checks open_ throws 3420.
void Recordset::close() {
  keyset_.reset();
  cursor_.reset();
  row_.clear();
  open_ = false;
}

// An exact case-insensitive match on a result column name wins. Otherwise a name such as
// "[Readings].[Line]" is split at its last dot and its brackets are removed.
long Recordset::field_index(std::string_view name) const {
  // Called for every field of every row: compared in place, without a lowered copy.
  const auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (std::tolower(static_cast<unsigned char>(a[k])) !=
          std::tolower(static_cast<unsigned char>(b[k])))
        return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (same(names_[i], name)) return static_cast<long>(i);
  }
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return -1;
  std::string qual = lower(name.substr(0, dot));
  std::string col = lower(name.substr(dot + 1));
  auto unbracket = [](std::string& s) {
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  };
  unbracket(qual);
  unbracket(col);
  // A keyset accepts only its own table as the qualifier.
  if (keyset_) {
    if (qual != lower(keyset_->table.table)) return -1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (lower(names_[i]) == col) return static_cast<long>(i);
    }
    return -1;
  }
  // A cursor compares against the table and column each result column comes from, as reported by
  // the statement, so a qualified name can find a column the select list renamed.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const int c = static_cast<int>(i);
    if (lower(cursor_->stmt->column_table(c)) == qual &&
        lower(cursor_->stmt->column_origin(c)) == col) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// While editing, a marked column reads from the buffer. In add mode, an unset table column reads
// as null. Any other name falls through to the current row and needs one.
const Value& Recordset::field(std::string_view name) const {
  check_open();
  if (edit_mode_ != EditMode::None) {
    const long t = keyset_->table.index_of(name);
    if (t >= 0 && dirty_[static_cast<std::size_t>(t)]) return buffer_[static_cast<std::size_t>(t)];
    if (edit_mode_ == EditMode::Add) {
      static const Value null;
      if (t >= 0) return null;
    }
  }
  check_current();
  const long i = field_index(name);
  if (i < 0)
    throw EngineError(kUnknownField,
                      "Item not found in this collection: " + std::string(name) + ".");
  return row_[static_cast<std::size_t>(i)];
}

// Uses the select list's order, the same order as field_names().
const Value& Recordset::field_at(std::size_t i) const {
  check_current();
  if (i >= row_.size()) {
    throw EngineError(kUnknownField, "Item not found in this collection: " + std::to_string(i) + ".");
  }
  return row_[i];
}

// A copy of the names taken from the statement at construction.
std::vector<std::string> Recordset::field_names() const { return names_; }

}  // namespace veldar::db
