#include "design/store/schema_check.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "design/store/migrations.h"

namespace kolvo::design::store {

namespace {

// Bytes from 0x80 up count as word bytes, so a name in UTF-8 stays one token instead of falling
// apart byte by byte. The ranges are spelled out so that the result does not depend on the locale.
bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

// The tokens of an SQL text: words lower-cased, quoted names and strings as
// written, every other character alone; white space and comments dropped. So
// two texts of one clause compare equal however they are spaced.
std::vector<std::string> sql_tokens(std::string_view sql) {
  // For example, "Qty>=10 -- min" gives the four tokens qty, >, = and 10. Operators of two
  // characters are split, which does no harm because both sides of a comparison pass through here.
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "/*") {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // Quoted text is one token, so a word such as check or a parenthesis inside a string is
      // never read as a keyword or counted as nesting.
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == close) {
          // A doubled quote stands for itself inside the quotes.
          if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
            // Skipping both quotes keeps 'it''s' a single token; stopping at the first would turn
            // the rest of the string into code. Brackets have no such doubling and end at the
            // first ].
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // The closing quote belongs to the token; an unended quote takes everything up to the end of
      // the text.
      end = end < sql.size() ? end + 1 : sql.size();
      tokens.emplace_back(sql.substr(i, end - i));
      i = end;
    } else if (is_word_byte(c)) {
      std::size_t end = i;
      while (end < sql.size() && is_word_byte(static_cast<unsigned char>(sql[end]))) ++end;
      std::string word(sql.substr(i, end - i));
      for (char& ch : word)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      tokens.push_back(std::move(word));
      i = end;
    } else {
      tokens.emplace_back(1, static_cast<char>(c));
      ++i;
    }
  }
  return tokens;
}

// The parenthesised group that starts at tokens[open] ("(" ... ")"), joined
// by single spaces; none when tokens[open] is no "(" or the group never ends.
std::optional<std::string> group_at(const std::vector<std::string>& tokens, std::size_t open) {
  if (open >= tokens.size() || tokens[open] != "(") return std::nullopt;
  std::string text;
  // The first token is known to be "(", so the depth is 1 after the first round and reaches 0 only
  // at its partner. "( a in ( 1 , 2 ) )" goes 1, 2, 1, 0 and comes back whole.
  std::size_t depth = 0;
  for (std::size_t k = open; k < tokens.size(); ++k) {
    if (tokens[k] == "(") ++depth;
    if (tokens[k] == ")") --depth;
    if (!text.empty()) text += ' ';
    text += tokens[k];
    if (depth == 0) return text;
  }
  return std::nullopt;
}

// The schema code of one table's text: each CHECK constraint's condition,
// and each column default given as an expression in parentheses (a plain
// literal default runs nothing).
struct SchemaCode {
  std::vector<std::string> checks;
  std::vector<std::string> defaults;
  std::vector<std::string> collations;  // the name after each COLLATE
};

SchemaCode schema_code(std::string_view sql) {
  const std::vector<std::string> tokens = sql_tokens(sql);
  SchemaCode code;
  // The loop stops one token early because each of the three keywords is read together with the
  // token after it. It moves on by one token even after a group was taken, so a COLLATE inside a
  // CHECK condition is found too.
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k] == "collate") {
      code.collations.push_back(tokens[k + 1]);
      continue;
    }
    if (tokens[k] != "check" && tokens[k] != "default") continue;
    // An unended group is code all the same: kept as its start, which no
    // migration's clause matches.
    std::string group = group_at(tokens, k + 1).value_or(tokens[k + 1] == "(" ? std::string("(") : std::string());
    // Empty means the keyword has no parenthesis after it, as in DEFAULT 0, so there is nothing to
    // compare.
    if (group.empty()) continue;
    (tokens[k] == "check" ? code.checks : code.defaults).push_back(std::move(group));
  }
  return code;
}

// What the format itself writes: every CHECK condition, every expression
// default and every collation of every migration script, and of the newest
// schema as the runner makes it (its history table is the runner's own),
// with the names of that schema's tables.
struct FormatSchema {
  SchemaCode code;
  std::set<std::string> tables;
  std::map<std::string, std::set<std::string>> columns;  // each table's, lower-cased
};

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A table's column names (hidden ones included), lower-cased: SQLite
// compares them without case.
Result<std::vector<std::string>> table_columns(Connection& db, const std::string& table) {
  KOLVO_TRY(Statement columns, db.prepare("SELECT name FROM pragma_table_xinfo(?1) ORDER BY cid"));
  KOLVO_TRY_STATUS(columns.bind(1, std::string_view(table)));
  std::vector<std::string> names;
  while (true) {
    KOLVO_TRY(bool row, columns.step());
    if (!row) break;
    KOLVO_TRY(std::string name, columns.text("name"));
    names.push_back(std::move(name));
  }
  return names;
}

const FormatSchema& format_schema() {
  // A local static is initialised once, even when several threads arrive together, and is only
  // read afterwards.
  static const FormatSchema known = [] {
    FormatSchema all;
    const auto add = [&](std::string_view sql) {
      SchemaCode code = schema_code(sql);
      all.code.checks.insert(all.code.checks.end(), code.checks.begin(), code.checks.end());
      all.code.defaults.insert(all.code.defaults.end(), code.defaults.begin(), code.defaults.end());
      all.code.collations.insert(all.code.collations.end(), code.collations.begin(), code.collations.end());
    };
    // The scripts are read as well as the finished schema, because a file from before a later
    // migration can still carry a clause which the newest schema has dropped.
    for (const Migration& migration : MIGRATIONS) {
      if (migration.is_sql()) add(std::get<std::string_view>(migration.body));
    }
    auto fresh = Connection::open_memory();
    if (fresh && run_migrations(*fresh, false)) {
      // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY have no text and are left out.
      if (auto rows = fresh->prepare("SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL")) {
        while (true) {
          auto row = rows->step();
          if (!row || !*row) break;
          if (auto sql = rows->text("sql")) add(*sql);
          auto type = rows->text("type");
          auto name = rows->text("name");
          if (type && name && *type == "table") all.tables.insert(*name);
        }
      }
      for (const std::string& table : all.tables) {
        auto names = table_columns(*fresh, table);
        if (!names) continue;
        // table_columns returns names as they are spelled in the schema, so lower-casing is done
        // here and again on the other side in unknown_columns; both must stay alike.
        for (const std::string& name : *names) all.columns[table].insert(lower(name));
      }
    }
    return all;
  }();
  return known;
}

const SchemaCode& format_code() { return format_schema().code; }

bool among(const std::vector<std::string>& known, const std::string& clause) {
  for (const std::string& each : known)
    if (each == clause) return true;
  return false;
}

// One row of sqlite_schema. The text is absent for an index that SQLite made itself, and the
// checks that read the text then have nothing to compare.
struct SchemaEntry {
  std::string type;
  std::string name;
  std::string table;
  std::optional<std::string> sql;
};

// A collation orders and compares a column's texts on every write and every
// lookup of an index; one the format never names is refused like other code.
Status check_collations(const SchemaEntry& entry) {
  if (!entry.sql) return ok();
  for (const std::string& collation : schema_code(*entry.sql).collations) {
    // Bare names were lower-cased by the tokeniser but quoted ones stay as written, so COLLATE
    // NOCASE is looked up as nocase and COLLATE "NOCASE" with its quotes.
    if (!among(format_code().collations, collation)) {
      return fail("the file holds a collation (" + collation + ") on " + entry.type + " " + entry.name +
                  ", which design files never have");
    }
  }
  return ok();
}

// Whether an index has a condition or an expression is asked of SQLite, which has already parsed
// it, and not worked out from the tokens.
Status check_index(Connection& copy, const SchemaEntry& index) {
  KOLVO_TRY_STATUS(check_collations(index));
  KOLVO_TRY(Statement list, copy.prepare("SELECT partial FROM pragma_index_list(?1) WHERE name = ?2"));
  KOLVO_TRY_STATUS(list.bind(1, std::string_view(index.table)));
  KOLVO_TRY_STATUS(list.bind(2, std::string_view(index.name)));
  KOLVO_TRY(bool listed, list.step());
  if (listed) {
    KOLVO_TRY(std::int64_t partial, list.integer("partial"));
    if (partial != 0) {
      return fail("the file holds an index with a condition (" + index.name + "), which design files never have");
    }
  }
  KOLVO_TRY(Statement columns, copy.prepare("SELECT count(*) AS n FROM pragma_index_xinfo(?1) WHERE cid = -2"));
  KOLVO_TRY_STATUS(columns.bind(1, std::string_view(index.name)));
  KOLVO_TRY(bool counted, columns.step());
  if (counted) {
    KOLVO_TRY(std::int64_t expressions, columns.integer("n"));
    if (expressions != 0) {
      return fail("the file holds an index on an expression (" + index.name + "), which design files never have");
    }
  }
  return ok();
}

Status check_table(Connection& copy, const SchemaEntry& table) {
  KOLVO_TRY_STATUS(check_collations(table));
  if (table.sql) {
    const SchemaCode code = schema_code(*table.sql);
    for (const std::string& check : code.checks) {
      // The match is on the whole joined group: spacing, comments and the case of bare words do
      // not matter, while any other difference in tokens refuses the file.
      if (!among(format_code().checks, check)) {
        return fail("the file holds a CHECK constraint on table " + table.name + " that design files never have");
      }
    }
    for (const std::string& value : code.defaults) {
      if (!among(format_code().defaults, value)) {
        return fail("the file holds a column default computed by an expression on table " + table.name +
                    ", which design files never have");
      }
    }
  }
  // The hidden value is 2 for a virtual generated column and 3 for a stored one; one row is enough
  // to refuse.
  KOLVO_TRY(Statement columns, copy.prepare("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)"));
  KOLVO_TRY_STATUS(columns.bind(1, std::string_view(table.name)));
  KOLVO_TRY(bool generated, columns.step());
  if (generated) return fail("the file holds a generated column, which design files never have");
  return ok();
}

}  // namespace

Result<std::vector<std::string>> unknown_tables(Connection& db) {
  std::vector<std::string> found;
  // The escaped underscore is literal. Unescaped it would match any character, and another
  // program's table named sqliteXdata would go unreported.
  KOLVO_TRY(Statement rows,
            db.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "ORDER BY rowid"));
  while (true) {
    KOLVO_TRY(bool row, rows.step());
    if (!row) break;
    KOLVO_TRY(std::string name, rows.text("name"));
    if (!format_schema().tables.contains(name)) found.push_back(std::move(name));
  }
  return found;
}

Result<std::vector<UnknownColumn>> unknown_columns(Connection& db) {
  std::vector<UnknownColumn> found;
  // The result is grouped by table in name order, since the map is sorted, and keeps the file's
  // own spelling of each column for the caller.
  for (const auto& [table, known] : format_schema().columns) {
    KOLVO_TRY(std::vector<std::string> names, table_columns(db, table));
    for (std::string& name : names) {
      if (!known.contains(lower(name))) found.push_back(UnknownColumn{table, std::move(name)});
    }
  }
  return found;
}

bool is_virtual_table_text(std::string_view sql) {
  // Three leading keywords decide, so only the first 64 bytes are tokenised, however long the
  // stored text is.
  const std::vector<std::string> tokens = sql_tokens(sql.substr(0, 64));
  return tokens.size() >= 3 && tokens[0] == "create" && tokens[1] == "virtual" && tokens[2] == "table";
}

// The entries are gathered in an inner scope, so the statement reading the schema is finished
// before the checks run their own queries. It also means that a trigger or view anywhere in the
// schema is refused before any index or table is examined.
Status check_plain_schema(Connection& copy) {
  std::vector<SchemaEntry> entries;
  {
    KOLVO_TRY(Statement rows, copy.prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema"));
    while (true) {
      KOLVO_TRY(bool row, rows.step());
      if (!row) break;
      // Bounds the memory and the work an outside file can ask for: 1000 kept entries pass, and
      // one more row fails.
      if (entries.size() >= 1000) return fail("the file's schema has more than 1000 entries");
      SchemaEntry entry;
      KOLVO_TRY(entry.type, rows.text("type"));
      KOLVO_TRY(std::optional<std::string> name, rows.optional_text("name"));
      KOLVO_TRY(std::optional<std::string> table, rows.optional_text("tbl_name"));
      KOLVO_TRY(entry.sql, rows.optional_text("sql"));
      // Tested ahead of the name, so a trigger or view is refused even when its row has no name.
      if (entry.type == "trigger" || entry.type == "view") {
        return fail("the file holds a " + entry.type + ", which design files never have");
      }
      if (!name) continue;
      entry.name = std::move(*name);
      entry.table = table.value_or(std::string());
      entries.push_back(std::move(entry));
    }
  }
  for (const SchemaEntry& entry : entries) {
    if (entry.type == "index") KOLVO_TRY_STATUS(check_index(copy, entry));
    if (entry.type == "table") KOLVO_TRY_STATUS(check_table(copy, entry));
  }
  return ok();
}

}  // namespace kolvo::design::store
