/*
 * Collects the settings a product can see into one map by name, then hands them to product_values
 * and wraps the result in an evaluation scope. The key list built from decorations, vents and the
 * fixed scope keys is used twice, once under each stock role and once plain. Role values are
 * stored under names with a colon, next to the plain ones. Values are copied out as expression
 * values, and each read that finds a value is noted on the settings on the way.
 */
#include "document/settings/product_scope.h"

#include <map>
#include <string>
#include <vector>

#include "document/settings/decoration_settings.h"
#include "document/settings/product_values.h"

namespace kolvo::document {

namespace {

using definition::Definition;

// MAKER_NAME rides along for the values that fill QR plate texts.
constexpr const char* kScopeKeys[] = {"MAKER_MARK", "MAKER_URL", "MAKER_NAME", "MACHINING", "KERF",
                                      "JOINT_FIT",  "FIT_LOOSE", "FIT_TIGHT",  "TAB_RECESS"};

// The decoration and vent keys, then the maker's-mark and cut keys. A
// declaration whose entries cannot be built adds no keys here; product_values
// reports its failure.
std::vector<std::string> collected_keys(const Definition& definition) {
  // A key may appear here more than once; that only repeats a lookup, since the gathered map keeps
  // one value per name.
  std::vector<std::string> keys;
  for (const definition::DecorationDef& decoration : definition.decorations) {
    if (auto entries = decoration_settings(decoration)) {
      for (const SettingEntry& entry : *entries) keys.push_back(entry.def.key);
    }
  }
  if (auto entries = vent_settings(definition.vents)) {
    for (const SettingEntry& entry : *entries) keys.push_back(entry.def.key);
  }
  for (const char* key : kScopeKeys) keys.emplace_back(key);
  return keys;
}

using Gathered = std::map<std::string, ExprValue, std::less<>>;

// Looks up role and key joined by a colon, so role "walls" and key "T" read "walls:T". A name the
// settings lack gets no entry, which leaves it to whoever evaluates to find no role value.
void gather_role_values(const Definition& definition, const std::vector<std::string>& collected,
                        const mark_base::Settings& settings, Gathered& gathered) {
  auto gather = [&](const std::string& role, std::string_view key) {
    const std::string name = role + ":" + std::string(key);
    const mark_base::SettingValue* value = settings.find(name);
    // Lists are passed over before note_read, so a list under a role name is neither gathered nor
    // noted here.
    if (value == nullptr || value->list_if() != nullptr) return;
    settings.note_read(name);
    gathered.insert_or_assign(name, expr_value_of(*value));
  };
  for (const auto& [role, def] : definition.stock_roles) {
    for (const std::string& key : definition.stock) gather(role, key);
    for (const std::string& key : collected) gather(role, key);
    // TOOL is asked for by name because the definition's stock keys need not include it.
    gather(role, "TOOL");
  }
}

// Parameters declared as integer or string lists go through the settings' list readers with the
// declared default as fallback; other keys are taken in whatever form the settings hold. The two
// list branches return early so the general lookup cannot replace their result.
void gather_plain_value(const Definition& definition, const std::string& key, const mark_base::Settings& settings,
                        Gathered& gathered) {
  const definition::ParamDef* param = definition.params.find(key);
  if (param != nullptr && param->int_list) {
    ExprValue::List list;
    // The declared default goes in as the fallback, so a list parameter gets an entry whether or
    // not the settings hold it, and that entry later counts as a given value.
    for (std::int32_t element : settings.int_list(key, param->int_list->default_value)) {
      list.push_back(ExprValue::num(element));
    }
    gathered.insert_or_assign(key, ExprValue::list(std::move(list)));
    return;
  }
  if (param != nullptr && param->string_list) {
    ExprValue::List list;
    for (std::string& element : settings.text_list(key, param->string_list->default_value)) {
      list.push_back(ExprValue::text(std::move(element)));
    }
    gathered.insert_or_assign(key, ExprValue::list(std::move(list)));
    return;
  }
  const mark_base::SettingValue* value = settings.find(key);
  // An absent key is left out rather than stored as blank; product_values then keeps its own
  // default for that name.
  if (value == nullptr) return;
  settings.note_read(key);
  gathered.insert_or_assign(key, expr_value_of(*value));
}

}  // namespace

Result<definition::EvalScope> product_scope(const Definition& definition, const definition::NamedValues& fixed_values,
                                         const mark_base::Settings& settings) {
  const std::vector<std::string> collected = collected_keys(definition);
  Gathered gathered;
  gather_role_values(definition, collected, settings, gathered);
  for (const auto& [name, param] : definition.params) gather_plain_value(definition, name, settings, gathered);
  for (const std::string& key : definition.stock) gather_plain_value(definition, key, settings, gathered);
  for (const std::string& key : collected) gather_plain_value(definition, key, settings, gathered);

  // Walking the map yields the name order GivenValues promises. The move iterators move the
  // values, while the map's const keys are copied.
  GivenValues given(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
  KOLVO_TRY(ProductValues values, product_values(definition, fixed_values, given));
  return definition::EvalScope(definition, std::move(values.values), values.cut);
}

}  // namespace kolvo::document
