/*
 * Runs short prepared statements over the `design` and `param` tables and gives back plain values
 * or a failed result. A set is first read whole into a map, and the lookups then search such maps
 * without touching the database, so a later write shows up once the set is read again. The writes
 * act on one key of one set per call and begin no transaction of their own.
 */
#include "design/store/param_rows.h"

namespace kolvo::design::store {

Result<std::int64_t> design_stock_set(Connection& connection) {
  KOLVO_TRY(Statement query, connection.prepare("SELECT stock_set FROM design"));
  KOLVO_TRY(bool row, query.step());
  // Passed on to `read_param_map`, -1 matches no row and gives an empty map, so a missing design
  // row needs no special case.
  if (!row) return std::int64_t{-1};
  return query.integer("stock_set");
}

// Rows of a kind other than the three below add no entry, so a lookup of their key goes on to the
// next map in the chain.
Result<ParamMap> read_param_map(Connection& connection, std::int64_t set_id) {
  KOLVO_TRY(Statement query,
            connection.prepare("SELECT key, kind, integer_value, real_value, text_value FROM param WHERE set_id = ?1"));
  KOLVO_TRY_STATUS(query.bind(1, set_id));
  ParamMap map;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    KOLVO_TRY(std::string key, query.text("key"));
    KOLVO_TRY(std::string kind, query.text("kind"));
    if (kind == "integer") {
      KOLVO_TRY(std::int64_t value, query.integer("integer_value"));
      // A double holds integers exactly up to 2^53: 9007199254740993 becomes 9007199254740992.
      map.insert_or_assign(std::move(key), static_cast<double>(value));
    } else if (kind == "real") {
      KOLVO_TRY(double value, query.number("real_value"));
      map.insert_or_assign(std::move(key), value);
    } else if (kind == "text") {
      KOLVO_TRY(std::string value, query.text("text_value"));
      map.insert_or_assign(std::move(key), std::move(value));
    }
  }
  return map;
}

double param_number(std::string_view key, double fallback, MapChain chain) {
  for (const ParamMap* map : chain) {
    auto found = map->find(key);
    if (found == map->end()) continue;
    // A text under the key does not end the search: with "auto" in the stock map and 40.0 in the
    // item map this gives 40, while `param_text` gives "auto".
    if (const double* number = std::get_if<double>(&found->second)) return *number;
  }
  return fallback;
}

std::string param_text(std::string_view key, std::string_view fallback, MapChain chain) {
  for (const ParamMap* map : chain) {
    auto found = map->find(key);
    if (found == map->end()) continue;
    if (const std::string* text = std::get_if<std::string>(&found->second)) return *text;
  }
  return std::string(fallback);
}

Status set_real_param(Connection& connection, std::int64_t set_id, std::string_view key, double value) {
  KOLVO_TRY(Statement update, connection.prepare(
                                  "UPDATE param SET kind = 'real', real_value = ?1, integer_value = NULL, "
                                  "text_value = NULL, asset_key = NULL WHERE set_id = ?2 AND key = ?3"));
  KOLVO_TRY_STATUS(update.bind(1, value));
  KOLVO_TRY_STATUS(update.bind(2, set_id));
  KOLVO_TRY_STATUS(update.bind(3, key));
  KOLVO_TRY_STATUS(update.run());
  // SQLite counts a matched row even when its value stays the same, so the insert below runs just
  // for a key the set lacks.
  if (connection.changes() > 0) return ok();

  // MAX over no rows is NULL, yet the aggregate still yields one row, so an empty set gets
  // position 0; positions 0, 1 and 4 give 5.
  KOLVO_TRY(Statement insert, connection.prepare(
                                  "INSERT INTO param (set_id, key, position, kind, real_value) "
                                  "SELECT ?1, ?2, COALESCE(MAX(position) + 1, 0), 'real', ?3 FROM param "
                                  "WHERE set_id = ?4"));
  KOLVO_TRY_STATUS(insert.bind(1, set_id));
  KOLVO_TRY_STATUS(insert.bind(2, key));
  KOLVO_TRY_STATUS(insert.bind(3, value));
  KOLVO_TRY_STATUS(insert.bind(4, set_id));
  return insert.run();
}

Status retain_param(Connection& connection, std::int64_t from_set, std::int64_t to_set, std::string_view key) {
  // A source without the key selects no row, and that counts as success too.
  KOLVO_TRY(Statement insert,
            connection.prepare("INSERT OR IGNORE INTO param (set_id, key, position, kind, integer_value, "
                               "real_value, text_value, asset_key) SELECT ?1, key, COALESCE((SELECT "
                               "MAX(p.position) + 1 FROM param p WHERE p.set_id = ?1), 0), kind, integer_value, "
                               "real_value, text_value, asset_key FROM param WHERE set_id = ?2 AND key = ?3"));
  KOLVO_TRY_STATUS(insert.bind(1, to_set));
  KOLVO_TRY_STATUS(insert.bind(2, from_set));
  KOLVO_TRY_STATUS(insert.bind(3, key));
  return insert.run();
}

std::optional<document::ParamValue> yaml_scalar_param_value(const document::ValueTree& value) {
  // Built in place: moving a temporary value into the optional trips g++ 12's
  // false "may be used uninitialized" on the variant.
  using Made = std::optional<document::ParamValue>;
  if (const auto* integer = std::get_if<std::int64_t>(&value.value)) {
    return Made(std::in_place, static_cast<double>(*integer));
  }
  if (const auto* real = std::get_if<double>(&value.value)) return Made(std::in_place, *real);
  if (const auto* text = std::get_if<std::string>(&value.value)) return Made(std::in_place, *text);
  if (const auto* flag = std::get_if<bool>(&value.value)) return Made(std::in_place, std::string(*flag ? "yes" : "no"));
  return std::nullopt;
}

}  // namespace kolvo::design::store
