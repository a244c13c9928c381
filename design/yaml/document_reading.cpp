/*
 * Turns parsed YAML value trees into the shapes the design readers work with: parameter maps, item
 * rows, text lists, parameter values and TOML values. The functions share no state and test the
 * kind of a value before using it, so unexpected content ends as an empty result or is set aside
 * in the report. Where a scalar's typed value and its spelling in the file differ, the `written`
 * text travels along, so that a text setting can later recover it.
 */
#include "design/yaml/document_reading.h"

#include <type_traits>
#include <utility>

#include "document/value_tree_text.h"

namespace kolvo::design::yaml {

std::optional<document::ValueTree::Map> params_from_map(const document::ValueTree& value, bool keep_written_nulls) {
  const auto* map = std::get_if<document::ValueTree::Map>(&value.value);
  if (map == nullptr) return std::nullopt;
  document::ValueTree::Map params;
  for (const auto& [key, entry] : *map) {
    // A null the file writes ("~", or nothing) is kept for a text setting
    // to take as written; the others pass it over.
    if (entry.is_null() && !(keep_written_nulls && entry.written)) continue;
    if (const auto* flag = std::get_if<bool>(&entry.value)) {
      // The spelling is carried over to the new text. An `on` in the file becomes "yes" here with
      // "on" as written, so to_param_value gives "yes" and to_text_param_value gives "on".
      document::ValueTree word = document::ValueTree::text(*flag ? "yes" : "no");
      word.written = entry.written;
      params.insert_or_assign(key, std::move(word));
    } else {
      params.insert_or_assign(key, entry);
    }
  }
  return params;
}

// An absent value (null pointer) is silent, but a present null is not a map and is reported like
// any other wrong kind.
document::ValueTree::Map read_param_map(const document::ValueTree* value, std::string_view key, OpenReport& report) {
  if (value == nullptr) return {};
  if (std::optional<document::ValueTree::Map> params = params_from_map(*value, true)) return std::move(*params);
  report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, key, "not a mapping",
                         wrap_in_map(std::string(key), *value));
  return {};
}

// Differs from params_from_map in two ways: nulls go even when the file writes them, and booleans
// are not turned into words.
document::ValueTree::Map map_without_nulls(const document::ValueTree* value) {
  document::ValueTree::Map out;
  if (value == nullptr) return out;
  if (const auto* map = std::get_if<document::ValueTree::Map>(&value->value)) {
    for (const auto& [key, entry] : *map)
      if (!entry.is_null()) out.insert_or_assign(key, entry);
  }
  return out;
}

void collect_item_rows(const document::ValueTree& document, std::vector<document::ValueTree>& rows, OpenReport& report) {
  if (document.is_null()) return;
  if (const auto* list = std::get_if<document::ValueTree::List>(&document.value)) {
    rows.insert(rows.end(), list->begin(), list->end());
    return;
  }
  if (const auto* map = std::get_if<document::ValueTree::Map>(&document.value)) {
    // An "items" entry that is not a list falls through to the report below, so the whole document
    // is kept aside and not just that entry.
    if (const document::ValueTree* items = map->find("items")) {
      if (const auto* list = std::get_if<document::ValueTree::List>(&items->value)) {
        rows.insert(rows.end(), list->begin(), list->end());
        return;
      }
    }
  }
  report.keep_unreadable(IssueKind::MALFORMED_ROW, std::nullopt, "document", "a document holds no item rows",
                         document);
}

// A bare number gives nothing, while the same number inside a list gives its text. An empty text
// is dropped when it stands alone but kept as a list element.
std::vector<std::string> text_list(const document::ValueTree* value) {
  std::vector<std::string> texts;
  if (value == nullptr) return texts;
  if (const auto* list = std::get_if<document::ValueTree::List>(&value->value)) {
    for (const document::ValueTree& element : *list)
      if (!element.is_null()) texts.push_back(document::to_text(element));
  } else if (const auto* text = std::get_if<std::string>(&value->value); text != nullptr && !text->empty()) {
    texts.push_back(*text);
  }
  return texts;
}

namespace {

// Fills `out` from a scalar; false for a map, a list or null.
bool scalar_param_value(const document::ValueTree& value, document::ParamValue& out) {
  if (const auto* integer = std::get_if<std::int64_t>(&value.value)) {
    // Whole numbers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    out.value = static_cast<double>(*integer);
  } else if (const auto* real = std::get_if<double>(&value.value)) {
    out.value = *real;
  } else if (const auto* text = std::get_if<std::string>(&value.value)) {
    out.value = *text;
  } else if (const auto* flag = std::get_if<bool>(&value.value)) {
    out.value = std::string(*flag ? "yes" : "no");
  } else {
    return false;
  }
  return true;
}

}  // namespace

// One unfit element gives up the whole list, so [1, null] yields none rather than a shorter list.
// A list inside a list is unfit too, because elements must be scalars; an empty list yields an
// empty List.
std::optional<document::ParamValue> to_param_value(const document::ValueTree& value) {
  document::ParamValue out;
  if (const auto* list = std::get_if<document::ValueTree::List>(&value.value)) {
    document::ParamValue::List elements(list->size());
    for (std::size_t i = 0; i < list->size(); ++i)
      if (!scalar_param_value((*list)[i], elements[i])) return std::nullopt;
    out.value = std::move(elements);
    return out;
  }
  if (!scalar_param_value(value, out)) return std::nullopt;
  return out;
}

std::optional<document::ParamValue> to_text_param_value(const document::ValueTree& value) {
  // A written null such as "~" becomes the text "~", while a null without a spelling stays null
  // and is then refused. Elements without a spelling, such as nested maps, pass unchanged and are
  // refused by to_param_value.
  const auto as_written = [](const document::ValueTree& scalar) {
    return scalar.written ? document::ValueTree::text(*scalar.written) : scalar;
  };
  if (const auto* list = std::get_if<document::ValueTree::List>(&value.value)) {
    document::ValueTree::List texts;
    for (const document::ValueTree& element : *list) texts.push_back(as_written(element));
    return to_param_value(document::ValueTree::list(std::move(texts)));
  }
  return to_param_value(as_written(value));
}

// Calls itself for nested values, so the recursion goes as deep as the tree. Null is the one kind
// that gives none; a map whose entries are all null still gives an empty table.
std::optional<definition::TomlValue> to_toml_value(const document::ValueTree& value) {
  using definition::TomlValue;
  return std::visit(
      [](const auto& payload) -> std::optional<TomlValue> {
        using T = std::decay_t<decltype(payload)>;
        // Exact type matches keep a boolean from being taken as an integer, or an integer as a
        // real.
        if constexpr (std::is_same_v<T, document::ValueTree::Map>) {
          TomlValue::Table table;
          for (const auto& [key, entry] : payload)
            if (std::optional<TomlValue> converted = to_toml_value(entry))
              table.push_back(definition::TomlEntry{key, std::move(*converted), {}});
          return TomlValue::table(std::move(table));
        } else if constexpr (std::is_same_v<T, document::ValueTree::List>) {
          // Dropped elements leave no gap: [1, null, 3] becomes [1, 3], so positions may shift.
          TomlValue::Array array;
          for (const document::ValueTree& element : payload)
            if (std::optional<TomlValue> converted = to_toml_value(element)) array.push_back(std::move(*converted));
          return TomlValue::array(std::move(array));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return TomlValue::integer(payload);
        } else if constexpr (std::is_same_v<T, double>) {
          return TomlValue::floating(payload);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return TomlValue::string(payload);
        } else if constexpr (std::is_same_v<T, bool>) {
          return TomlValue::boolean(payload);
        } else {
          return std::nullopt;
        }
      },
      value.value);
}

Status read_component_table(ComponentLibrary& library, const definition::TomlValue::Table& entries,
                            std::string_view base_folder, const Catalog& catalog) {
  for (const definition::TomlEntry& entry : entries) {
    // The component is taken in before the library is touched, so a failing entry leaves whatever
    // the library already held under that name.
    KOLVO_TRY(definition::TomlValue document, take_in_component(entry.value, base_folder, catalog));
    library.insert_or_assign(entry.key, std::move(document));
  }
  return ok();
}

}  // namespace kolvo::design::yaml
