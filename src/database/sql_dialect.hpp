#pragma once
// The program writes its SQL in the dialect of its original engine: bracketed names, * and ?
// wildcards in LIKE, DELETE * FROM, SELECT ... INTO, = ANY (SELECT ...), WITH PRIMARY on
// indexes, TEXT(n) columns compared case-insensitively and blind to trailing blanks.
// translate_sql turns one such statement into SQLite's dialect; the LIKE wildcards and the
// text comparison live in the functions and collation the connection registers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldar::db {

// The collation every TEXT column is declared with.
inline constexpr const char* kTextCollation = "VELDAR_TEXT";

// One statement of the program's dialect in SQLite's. A trailing semicolon is dropped.
std::string translate_sql(std::string_view sql);

// What a record set needs to know of a query to keep a keyset over one table.
struct SingleTableQuery {
  std::string table;        // the table's name, unquoted
  std::string columns;      // the select list as written, translated ("*" for all)
  std::string where_order;  // translated WHERE / ORDER BY tail, may be empty
};

// The single table a record set source reads, when it is a bare table name or a SELECT of
// plain columns from one table without DISTINCT, grouping, aggregates or joins.
std::optional<SingleTableQuery> single_table_query(std::string_view source);

// A table name written alone (as record sets accept it): "[Station Data Table]" or
// "Station Data Table". Empty when the source is a statement.
std::optional<std::string> bare_table_name(std::string_view source);

// Quotes a name for SQLite: "name" with embedded quotes doubled.
std::string quote_sqlite_identifier(std::string_view name);
// Quotes a text for SQLite: 'text' with embedded quotes doubled.
std::string quote_sqlite_literal(std::string_view text);

// SELECT ... INTO table FROM ...: the new table's name (unquoted) and the SELECT without its
// INTO clause, translated. The engine runs it as CREATE TABLE with the declared types of the
// selected columns, then INSERT ... SELECT, so the new table's columns keep their types and the
// rows written are counted. translate_sql gives the one-statement form CREATE TABLE ... AS.
struct SelectInto {
  std::string table;
  std::string select;
};
std::optional<SelectInto> select_into(std::string_view sql);

// One column of a new table in SQLite's dialect: the name quoted and the declared type as the
// program writes it (LONG, SINGLE, TEXT(32), ...); text columns get the collation and, with a
// width, the width check that CREATE TABLE and ADD COLUMN give them. An empty type stays empty.
std::string sqlite_column_definition(std::string_view name, std::string_view declared);

// The table whose columns a schema statement (either dialect) makes or changes: CREATE TABLE
// (not a TEMP table) and ALTER TABLE; `renamed` holds the new name of ALTER TABLE ... RENAME TO.
// Nothing for other statements.
struct SchemaTarget {
  enum class Kind { Create, Alter };
  Kind kind = Kind::Create;
  std::string table;
  std::string renamed;
};
std::optional<SchemaTarget> schema_target(std::string_view sql);

}  // namespace veldar::db
