#pragma once
// A record set over a table or a query. A dynaset on one table is updatable and keeps the row
// identities of its rows in order (a keyset), so it holds 8 bytes per row and fetches each row
// when it becomes current. Snapshots, and dynasets over joins, aggregates or DISTINCT (which are
// read-only), are read as a forward cursor that re-runs the query to move backwards. Values are
// read and written by field name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine.hpp"


namespace veldar::db {

struct Connection;
struct TableColumns;

class Recordset {
 public:
  Recordset(std::shared_ptr<Connection> conn, std::string_view source, RecordsetKind kind,
            const std::vector<Value>& params);
  ~Recordset();
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  // Rows of the record set; exact for keyset record sets at once, for a cursor after move_last.
  long long record_count() const;

  void move_first();
  void move_next();
  void move_previous();
  void move_last();
  void move(long long rows);  // relative to the current row

  // Positions on the first row satisfying the criteria (a WHERE condition in the program's
  // dialect, values bound to ? placeholders). no_match() tells whether one was found; when not,
  // the current row does not change.
  bool find_first(std::string_view criteria, const std::vector<Value>& params = {});
  bool no_match() const { return no_match_; }

  bool updatable() const;
  void add_new();
  void edit();
  void update();
  void cancel_update();
  void delete_current();
  void close();
  bool is_open() const { return open_; }

  // The current row's value of a field (during add_new/edit: the value being written).
  const Value& field(std::string_view name) const;
  // The current row's value of the i-th field of the result (0-based), for loops over many rows.
  const Value& field_at(std::size_t i) const;
  void set_field(std::string_view name, Value v);
  std::vector<std::string> field_names() const;

 private:
  struct Keyset;
  struct Cursor;
  long field_index(std::string_view name) const;
  void load_row();
  void check_current() const;
  void check_open() const;

  std::shared_ptr<Connection> conn_;
  std::unique_ptr<Keyset> keyset_;
  std::unique_ptr<Cursor> cursor_;
  RecordsetKind kind_ = RecordsetKind::Snapshot;
  bool open_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool no_match_ = false;
  std::vector<std::string> names_;  // result column names
  std::vector<Value> row_;          // current row
  bool row_deleted_ = false;

  enum class EditMode { None, Add, Edit };
  EditMode edit_mode_ = EditMode::None;
  std::vector<Value> buffer_;       // values being written, by table column
  std::vector<bool> dirty_;
};

}  // namespace veldar::db
