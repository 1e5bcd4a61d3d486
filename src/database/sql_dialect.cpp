#include "database/sql_dialect.hpp"

#include <cctype>
#include <set>

namespace veldar::db {
namespace {

enum class Kind { Space, Word, Bracket, SString, DString, Punct };

struct Token {
  Kind kind;
  std::string text;  // as written; for Bracket the name inside, for strings the content
};

bool is_word_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Splits a statement into tokens. Unterminated strings or brackets run to the end, so the
// engine reports the error rather than the translator guessing.
std::vector<Token> tokenize(std::string_view sql) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < n && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      out.push_back({Kind::Space, std::string(sql.substr(i, j - i))});
      i = j;
    } else if (c == '[') {
      std::size_t j = sql.find(']', i + 1);
      if (j == std::string_view::npos) j = n;
      out.push_back({Kind::Bracket, std::string(sql.substr(i + 1, j - i - 1))});
      i = j < n ? j + 1 : n;
    } else if (c == '\'' || c == '"') {
      std::string content;
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            content += c;
            j += 2;
            continue;
          }
          break;
        }
        content += sql[j++];
      }
      out.push_back({c == '\'' ? Kind::SString : Kind::DString, content});
      i = j < n ? j + 1 : n;
    } else if (is_word_start(c) || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i + 1;
      while (j < n) {
        const char d = sql[j];
        // Exponent signs belong to a number: 1e-32, -1E+30.
        if ((d == '-' || d == '+') && std::isdigit(static_cast<unsigned char>(c)) &&
            (sql[j - 1] == 'e' || sql[j - 1] == 'E')) {
          ++j;
          continue;
        }
        if (!is_word_char(d)) break;
        ++j;
      }
      // A qualified name "T.col" stays one word; "[T].col" is a bracket, "." and a word.
      out.push_back({Kind::Word, std::string(sql.substr(i, j - i))});
      i = j;
    } else {
      std::size_t len = 1;
      if (i + 1 < n) {
        const std::string_view two = sql.substr(i, 2);
        if (two == "<>" || two == "<=" || two == ">=" || two == "||" || two == "!=") len = 2;
      }
      out.push_back({Kind::Punct, std::string(sql.substr(i, len))});
      i += len;
    }
  }
  return out;
}

bool is_word(const Token& t, std::string_view upper_word) {
  return t.kind == Kind::Word && upper(t.text) == upper_word;
}
bool is_punct(const Token& t, std::string_view p) { return t.kind == Kind::Punct && t.text == p; }

// Index of the next token that is not blank, from i on; tokens.size() when none.
std::size_t next_solid(const std::vector<Token>& tokens, std::size_t i) {
  while (i < tokens.size() && tokens[i].kind == Kind::Space) ++i;
  return i;
}

std::string emit(const std::vector<Token>& tokens, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Bracket: out += quote_sqlite_identifier(t.text); break;
      case Kind::SString:
      case Kind::DString:  // a string in this dialect
        out += quote_sqlite_literal(t.text);
        break;
      case Kind::Punct: out += t.text == "&" ? "||" : t.text; break;
      default: out += t.text; break;
    }
  }
  return out;
}

const std::set<std::string> kTextTypes = {"TEXT", "CHAR", "VARCHAR", "MEMO", "STRING"};

// What a text column carries besides its type: the text order and, with a width, its check.
std::string text_column_constraints(std::string_view name, std::string_view width) {
  std::string extra = std::string(" COLLATE ") + kTextCollation;
  if (!width.empty()) {
    extra += " CHECK(length(" + quote_sqlite_identifier(name) + ") <= " + std::string(width) + ")";
  }
  return extra;
}

// A declared column type at token `at`: its word in capitals, the width in parentheses (empty
// when none) and the index after it.
struct DeclaredType {
  std::string type;
  std::string width;
  std::size_t end = 0;
};

DeclaredType declared_type(const std::vector<Token>& tokens, std::size_t at) {
  DeclaredType out;
  out.end = at;
  if (at >= tokens.size() || tokens[at].kind != Kind::Word) return out;
  out.type = upper(tokens[at].text);
  out.end = at + 1;
  const std::size_t open = next_solid(tokens, at + 1);
  if (open < tokens.size() && is_punct(tokens[open], "(")) {
    const std::size_t w = next_solid(tokens, open + 1);
    const std::size_t close = next_solid(tokens, w + 1);
    if (w < tokens.size() && tokens[w].kind == Kind::Word && close < tokens.size() &&
        is_punct(tokens[close], ")")) {
      out.width = tokens[w].text;
      out.end = close + 1;
    }
  }
  return out;
}

// A table or column name token: bracketed, double-quoted or a plain word.
bool is_name(const Token& t) {
  return t.kind == Kind::Bracket || t.kind == Kind::DString || t.kind == Kind::Word;
}

// Where the INTO of SELECT ... INTO sits (outside parentheses); tokens.size() when none.
std::size_t into_position(const std::vector<Token>& tokens, std::size_t first) {
  int depth = 0;
  for (std::size_t i = first; i < tokens.size(); ++i) {
    if (is_punct(tokens[i], "(")) ++depth;
    if (is_punct(tokens[i], ")")) --depth;
    if (depth == 0 && is_word(tokens[i], "INTO")) return i;
  }
  return tokens.size();
}

// Rewrites one column definition (name, type, optional width) starting at token i so that
// text columns carry the collation and their width check. Returns the index after it.
std::size_t rewrite_column_definition(std::vector<Token>& tokens, std::size_t i) {
  std::size_t name_at = next_solid(tokens, i);
  if (name_at >= tokens.size()) return name_at;
  const Token& name = tokens[name_at];
  if (name.kind != Kind::Word && name.kind != Kind::Bracket) return name_at + 1;
  std::size_t type_at = next_solid(tokens, name_at + 1);
  if (type_at >= tokens.size() || tokens[type_at].kind != Kind::Word) return type_at;
  const auto [type, width, end] = declared_type(tokens, type_at);
  if (kTextTypes.count(type) == 0) return end;
  if (type == "MEMO" || type == "STRING") tokens[type_at].text = "TEXT";
  tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end),
                Token{Kind::Space, text_column_constraints(name.text, width)});
  return end + 1;
}

void rewrite_create_table(std::vector<Token>& tokens, std::size_t from) {
  // Column definitions are the comma-separated items of the outer parentheses.
  std::size_t i = from;
  while (i < tokens.size() && !is_punct(tokens[i], "(")) ++i;
  if (i >= tokens.size()) return;
  ++i;
  int depth = 1;
  bool at_item_start = true;
  while (i < tokens.size() && depth > 0) {
    if (at_item_start) {
      at_item_start = false;
      const std::size_t solid = next_solid(tokens, i);
      // Table constraints (PRIMARY KEY (...), CONSTRAINT ...) are left alone.
      if (solid < tokens.size() &&
          !(is_word(tokens[solid], "CONSTRAINT") || is_word(tokens[solid], "PRIMARY") ||
            is_word(tokens[solid], "UNIQUE") || is_word(tokens[solid], "FOREIGN"))) {
        i = rewrite_column_definition(tokens, i);
        continue;
      }
    }
    if (is_punct(tokens[i], "(")) ++depth;
    if (is_punct(tokens[i], ")")) --depth;
    if (depth == 1 && is_punct(tokens[i], ",")) at_item_start = true;
    ++i;
  }
}

void drop_trailing_semicolons(std::vector<Token>& tokens) {
  while (!tokens.empty() &&
         (tokens.back().kind == Kind::Space || is_punct(tokens.back(), ";"))) {
    tokens.pop_back();
  }
}

// Removes tokens [from, to) and the blanks that follow them, so no double blank is left.
void erase_with_space(std::vector<Token>& tokens, std::size_t from, std::size_t to) {
  if (to < tokens.size() && tokens[to].kind == Kind::Space) ++to;
  tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
               tokens.begin() + static_cast<std::ptrdiff_t>(to));
}

// = ANY (SELECT ...) and = SOME (SELECT ...) are IN (SELECT ...).
void rewrite_any(std::vector<Token>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!is_punct(tokens[i], "=")) continue;
    std::size_t any = next_solid(tokens, i + 1);
    if (any >= tokens.size() || !(is_word(tokens[any], "ANY") || is_word(tokens[any], "SOME"))) {
      continue;
    }
    std::size_t open = next_solid(tokens, any + 1);
    if (open >= tokens.size() || !is_punct(tokens[open], "(")) continue;
    tokens[i] = Token{Kind::Word, "IN"};
    erase_with_space(tokens, any, any + 1);
  }
}

}  // namespace

std::string quote_sqlite_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

std::string quote_sqlite_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::optional<SelectInto> select_into(std::string_view sql) {
  // Every statement the engine runs passes here: anything but a SELECT is let go before it is
  // tokenised.
  std::size_t start = 0;
  while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
  if (upper(sql.substr(start, 6)) != "SELECT") return std::nullopt;
  std::vector<Token> tokens = tokenize(sql);
  drop_trailing_semicolons(tokens);
  const std::size_t first = next_solid(tokens, 0);
  if (first >= tokens.size() || !is_word(tokens[first], "SELECT")) return std::nullopt;
  const std::size_t into = into_position(tokens, first);
  const std::size_t name = next_solid(tokens, into + 1);
  if (into >= tokens.size() || name >= tokens.size() || !is_name(tokens[name])) {
    return std::nullopt;
  }
  SelectInto out;
  out.table = tokens[name].text;
  erase_with_space(tokens, into, name + 1);
  rewrite_any(tokens);
  out.select = emit(tokens, 0, tokens.size());
  return out;
}

std::string sqlite_column_definition(std::string_view name, std::string_view declared) {
  std::string out = quote_sqlite_identifier(name);
  const std::vector<Token> tokens = tokenize(declared);
  const auto [type, width, end] = declared_type(tokens, next_solid(tokens, 0));
  if (type.empty()) return out;
  if (kTextTypes.count(type) == 0) return out + " " + emit(tokens, 0, tokens.size());
  out += " TEXT";
  if (!width.empty()) out += "(" + width + ")";
  return out + text_column_constraints(name, width);
}

std::optional<SchemaTarget> schema_target(std::string_view sql) {
  const std::vector<Token> tokens = tokenize(sql);
  auto after = [&](std::size_t i) { return next_solid(tokens, i + 1); };
  auto word_at = [&](std::size_t i, std::string_view w) {
    return i < tokens.size() && is_word(tokens[i], w);
  };
  // The table's own part of a name, schema-qualified or not; npos when there is no name at i.
  // `next` is set to the index after the name.
  auto name_at = [&](std::size_t i, std::string& name, std::size_t& next) {
    if (i >= tokens.size() || !is_name(tokens[i])) return false;
    name = tokens[i].text;
    next = i + 1;
    // main.T is one word; main."T" a word ending in a dot; "main"."T" three tokens.
    const bool word_dot = tokens[i].kind == Kind::Word && name.back() == '.';
    const bool punct_dot = next < tokens.size() && is_punct(tokens[next], ".");
    if ((word_dot || punct_dot) && next + (punct_dot ? 1 : 0) < tokens.size() &&
        is_name(tokens[next + (punct_dot ? 1 : 0)])) {
      next += punct_dot ? 1 : 0;
      name = tokens[next++].text;
    } else if (tokens[i].kind == Kind::Word && name.find('.') != std::string::npos) {
      name = name.substr(name.rfind('.') + 1);
    }
    return !name.empty();
  };
  SchemaTarget target;
  std::size_t at = next_solid(tokens, 0);
  std::size_t next = 0;
  if (word_at(at, "CREATE")) {
    at = after(at);
    if (!word_at(at, "TABLE")) return std::nullopt;  // TEMP tables, indexes, triggers, views
    at = after(at);
    if (word_at(at, "IF")) at = after(after(after(at)));  // IF NOT EXISTS
    target.kind = SchemaTarget::Kind::Create;
    if (!name_at(at, target.table, next)) return std::nullopt;
    return target;
  }
  if (word_at(at, "ALTER")) {
    at = after(at);
    if (!word_at(at, "TABLE")) return std::nullopt;
    target.kind = SchemaTarget::Kind::Alter;
    if (!name_at(after(at), target.table, next)) return std::nullopt;
    at = next_solid(tokens, next);
    if (word_at(at, "RENAME") && word_at(after(at), "TO")) {
      std::string renamed;
      if (name_at(after(after(at)), renamed, next)) target.renamed = renamed;
    }
    return target;
  }
  return std::nullopt;
}

std::string translate_sql(std::string_view sql) {
  std::vector<Token> tokens = tokenize(sql);
  drop_trailing_semicolons(tokens);
  std::size_t first = next_solid(tokens, 0);
  if (first >= tokens.size()) return {};
  const std::string verb = tokens[first].kind == Kind::Word ? upper(tokens[first].text) : "";
  std::string prefix;

  if (verb == "DELETE") {
    std::size_t star = next_solid(tokens, first + 1);
    if (star < tokens.size() && is_punct(tokens[star], "*")) {
      erase_with_space(tokens, star, star + 1);
    }
  } else if (verb == "SELECT") {
    // SELECT ... INTO table FROM ... makes a new table of the result.
    const std::size_t into = into_position(tokens, first);
    const std::size_t name = next_solid(tokens, into + 1);
    if (into < tokens.size() && name < tokens.size()) {
      prefix = "CREATE TABLE " + emit(tokens, name, name + 1) + " AS ";
      erase_with_space(tokens, into, name + 1);
    }
  } else if (verb == "CREATE") {
    std::size_t second = next_solid(tokens, first + 1);
    if (second < tokens.size() && is_word(tokens[second], "TABLE")) {
      rewrite_create_table(tokens, second + 1);
    } else {
      // CREATE [UNIQUE] INDEX ... WITH PRIMARY | DISALLOW NULL | IGNORE NULL: the options of
      // the original engine; SQLite's rowid tables need none of them.
      int depth = 0;
      for (std::size_t i = first; i < tokens.size(); ++i) {
        if (is_punct(tokens[i], "(")) ++depth;
        if (is_punct(tokens[i], ")")) --depth;
        if (depth == 0 && is_word(tokens[i], "WITH")) {
          tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
          break;
        }
      }
      drop_trailing_semicolons(tokens);
    }
  } else if (verb == "ALTER") {
    for (std::size_t i = first; i < tokens.size(); ++i) {
      if (is_word(tokens[i], "ADD")) {
        std::size_t col = next_solid(tokens, i + 1);
        if (col < tokens.size() && is_word(tokens[col], "COLUMN")) {
          rewrite_column_definition(tokens, col + 1);
        } else {
          // ADD without COLUMN is accepted by the original engine; SQLite wants the word.
          tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        Token{Kind::Space, " COLUMN"});
          rewrite_column_definition(tokens, i + 2);
        }
        break;
      }
    }
  }

  rewrite_any(tokens);

  return prefix + emit(tokens, 0, tokens.size());
}

std::optional<std::string> bare_table_name(std::string_view source) {
  std::vector<Token> tokens = tokenize(source);
  drop_trailing_semicolons(tokens);
  std::size_t first = next_solid(tokens, 0);
  if (first >= tokens.size()) return std::nullopt;
  if (tokens[first].kind == Kind::Bracket) {
    if (next_solid(tokens, first + 1) < tokens.size()) return std::nullopt;
    return tokens[first].text;
  }
  if (tokens[first].kind != Kind::Word) return std::nullopt;
  static const std::set<std::string> verbs = {"SELECT", "UPDATE", "DELETE", "INSERT", "CREATE",
                                              "DROP",   "ALTER",  "WITH",   "PRAGMA", "TRANSFORM"};
  if (verbs.count(upper(tokens[first].text)) != 0) return std::nullopt;
  // A table name with blanks written without brackets: words and blanks only.
  for (std::size_t i = first; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::Word && tokens[i].kind != Kind::Space) return std::nullopt;
  }
  std::string name = emit(tokens, first, tokens.size());
  return name;
}

std::optional<SingleTableQuery> single_table_query(std::string_view source) {
  if (auto table = bare_table_name(source)) {
    return SingleTableQuery{*table, "*", ""};
  }
  std::vector<Token> tokens = tokenize(source);
  drop_trailing_semicolons(tokens);
  std::size_t first = next_solid(tokens, 0);
  if (first >= tokens.size() || !is_word(tokens[first], "SELECT")) return std::nullopt;
  std::size_t list_start = next_solid(tokens, first + 1);
  if (list_start >= tokens.size()) return std::nullopt;
  if (is_word(tokens[list_start], "DISTINCT") || is_word(tokens[list_start], "DISTINCTROW") ||
      is_word(tokens[list_start], "TOP") || is_word(tokens[list_start], "ALL")) {
    return std::nullopt;
  }
  // The select list: plain columns only (no calls, no aggregates).
  std::size_t from = list_start;
  for (; from < tokens.size(); ++from) {
    if (is_word(tokens[from], "FROM")) break;
    if (is_punct(tokens[from], "(")) return std::nullopt;
    if (is_word(tokens[from], "INTO") || is_word(tokens[from], "AS")) return std::nullopt;
  }
  if (from >= tokens.size()) return std::nullopt;
  std::size_t table_at = next_solid(tokens, from + 1);
  if (table_at >= tokens.size()) return std::nullopt;
  const Token& table = tokens[table_at];
  if (table.kind != Kind::Bracket && table.kind != Kind::Word) return std::nullopt;
  if (table.kind == Kind::Word && table.text.find('.') != std::string::npos) return std::nullopt;
  std::size_t rest = next_solid(tokens, table_at + 1);
  if (rest < tokens.size() && !is_word(tokens[rest], "WHERE") && !is_word(tokens[rest], "ORDER")) {
    return std::nullopt;
  }
  int depth = 0;
  for (std::size_t i = rest; i < tokens.size(); ++i) {
    if (is_punct(tokens[i], "(")) ++depth;
    if (is_punct(tokens[i], ")")) --depth;
    if (depth == 0 && (is_word(tokens[i], "GROUP") || is_word(tokens[i], "HAVING") ||
                       is_word(tokens[i], "UNION") || is_word(tokens[i], "JOIN") ||
                       is_word(tokens[i], "INTO"))) {
      return std::nullopt;
    }
  }
  SingleTableQuery q;
  q.table = table.text;
  std::string cols = emit(tokens, list_start, from);
  while (!cols.empty() && std::isspace(static_cast<unsigned char>(cols.back()))) cols.pop_back();
  q.columns = cols;
  if (rest < tokens.size()) {
    std::vector<Token> tail(tokens.begin() + static_cast<std::ptrdiff_t>(rest), tokens.end());
    rewrite_any(tail);
    q.where_order = emit(tail, 0, tail.size());
  }
  return q;
}

}  // namespace veldar::db
