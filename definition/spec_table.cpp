/*
 * Shapes TOML tables into a `SpecTable`: a name, its arguments, and an optional id and condition.
 * `from_node` finds the one key that names the kind, then hands that key's table to `from_pairs`,
 * which lifts `id` and `when` out and copies the rest in order. Values other than these two are
 * not checked here.
 */
#include "definition/spec_table.h"

#include <vector>

#include "base/quoted_text.h"
#include "definition/message_excerpt.h"

namespace kolvo::definition {

namespace {

// Nothing is converted: an integer id fails.
Result<std::string> node_id(const TomlValue& value) {
  if (!value.is_string()) return fail("expected text, got " + message_excerpt(toml_debug_form(value)));
  return value.as_string();
}

// A string stays an unevaluated expression. Integers become doubles, so those beyond 2^53 may be
// rounded. Datetimes, arrays and tables fail.
Result<Scalar> node_when(const TomlValue& value) {
  switch (value.kind()) {
    case TomlValue::Kind::String: return Scalar::text(value.as_string());
    case TomlValue::Kind::Integer: return Scalar::number(static_cast<double>(value.as_integer()));
    case TomlValue::Kind::Float: return Scalar::number(value.as_float());
    case TomlValue::Kind::Boolean: return Scalar::boolean(value.as_boolean());
    default: return fail("expected a scalar, got " + message_excerpt(toml_debug_form(value)));
  }
}

}  // namespace

// Null when there is no such argument. The pointer leads into `table` and holds only while that
// table is unchanged.
const TomlValue* SpecTable::arg(std::string_view key) const {
  for (const TomlEntry& entry : table)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

namespace {

// The pointer is for immediate use: a later `push_back` on the table may move its entries.
TomlEntry* find_entry(TomlTable& table, std::string_view key) {
  for (TomlEntry& entry : table) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

}  // namespace

Result<SpecTable> SpecTable::from_pairs(std::string name, const TomlTable& entries) {
  SpecTable descriptor;
  descriptor.name = std::move(name);
  for (const TomlEntry& entry : entries) {
    if (entry.key == "id") {
      KOLVO_TRY(descriptor.id, node_id(entry.value));
    } else if (entry.key == "when") {
      KOLVO_TRY(descriptor.when, node_when(entry.value));
    } else if (TomlEntry* earlier = find_entry(descriptor.table, entry.key)) {
      // A repeated key keeps its place and takes the later value.
      earlier->value = entry.value;
    } else {
      descriptor.table.push_back(entry);
    }
  }
  return descriptor;
}

Result<SpecTable> SpecTable::from_node(const TomlTable& node) {
  // Held aside until the arguments are read, since those take precedence.
  std::optional<std::string> id;
  std::optional<Scalar> when;
  std::vector<const TomlEntry*> kinds;
  for (const TomlEntry& entry : node) {
    if (entry.key == "id") {
      KOLVO_TRY(id, node_id(entry.value));
    } else if (entry.key == "when") {
      KOLVO_TRY(when, node_when(entry.value));
    } else {
      kinds.push_back(&entry);
    }
  }
  // A node holding only an `id` fails with "[]", as `id` and `when` are not counted as kinds.
  if (kinds.size() != 1) {
    std::string names = "[";
    for (std::size_t at = 0; at < kinds.size(); ++at) {
      if (at != 0) names += ", ";
      names += quoted_text(kinds[at]->key);
    }
    return fail("a node names one kind, got " + message_excerpt(names + "]"));
  }
  const TomlEntry& kind = *kinds.front();
  if (!kind.value.is_table())
    return fail(message_excerpt(kind.key) + " takes a mapping of arguments, got " +
                message_excerpt(toml_debug_form(kind.value)));
  KOLVO_TRY(SpecTable descriptor, from_pairs(kind.key, kind.value.as_table()));
  // Each falls back on its own: an inner `id` can stand together with a `when` from beside the
  // kind.
  if (!descriptor.id) descriptor.id = std::move(id);
  if (!descriptor.when) descriptor.when = std::move(when);
  return descriptor;
}

}  // namespace kolvo::definition
