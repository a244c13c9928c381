/*
 * Turns a product's definition into the list of settings its form shows, in form order.
 * product_settings_schema drives the work: it reads the standard schema once, turns parameters,
 * vents, decorations, stock keys and named parameter sets into entries, and joins them in an order
 * the definition can switch. item_settings_schema runs that whole build and then filters out the
 * keys in kStockOnlyKeys. No state is kept between calls, and the first step that fails ends the
 * build with its error, so a caller never gets a partial form.
 */
#include "product/product_forms.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "document/settings/decoration_settings.h"
#include "document/settings/param_settings.h"
#include "document/settings/stock_settings.h"
#include "mark_base/maker_identity.h"
#include "product/defined_product.h"

namespace kolvo::product {
namespace {

// A serial number is a short code engraved beside the maker's mark.
constexpr std::size_t kSerialNumberChars = 64;

using document::SettingEntry;
using document::SettingsSchema;

// The two lists run in parallel: labels[i] is the text for options[i], so both must grow together
// and keep the same order.
struct Choice {
  std::vector<std::string> options;
  std::vector<std::string> labels;
};

Choice choice_of(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Choice choice;
  for (const auto& [option, label] : pairs) {
    choice.options.emplace_back(option);
    choice.labels.emplace_back(label);
  }
  return choice;
}

// Returns a reference into the definition, which must therefore outlive its use. When the presets
// take a form other than a list, the reference is to a static empty vector, so callers can loop
// without a special case.
const std::vector<definition::Preset>& preset_list(const definition::Definition& definition) {
  static const std::vector<definition::Preset> none;
  const auto* list = std::get_if<definition::Presets::List>(&definition.presets.form);
  return list ? list->presets : none;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A parameter a derived product fixes or sets aside: not part of its form.
bool is_left_out(const DefinedProduct& product, std::string_view name) {
  // A product that is not derived leaves nothing out. A derived one drops a name found in either
  // its fixed values or its hidden parameters.
  const std::optional<DerivedFrom>& from = product.derived();
  return from && (from->fixed_values.contains(name) || contains(from->hidden_params, name));
}

// The choice of a presets parameter: each preset id once, labelled by its
// first preset, then "custom".
Result<SettingEntry> presets_choice(std::string_view name, const definition::ParamDef& param,
                                    const std::vector<definition::Preset>& presets) {
  Choice choice;
  for (const definition::Preset& preset : presets) {
    // The first preset with an id supplies the label. Ids a, b, a give the options a, b and
    // custom, and the third preset's label is not used.
    if (contains(choice.options, preset.id)) continue;
    choice.options.push_back(preset.id);
    choice.labels.push_back(preset.label);
  }
  choice.options.emplace_back("custom");
  choice.labels.emplace_back("Custom");
  // The first preset's id goes along with a flag telling whether there is one, because an empty id
  // alone would not show that the list was empty. In that case "custom" is the sole option.
  const std::string default_text =
      document::param_default_text(param, presets.empty() ? std::string_view() : presets.front().id, !presets.empty());
  return document::choice_setting_def(document::setting_def(name, param.group.value_or(""), param.label.value_or(""),
                                                        param.help.value_or("")),
                                    std::move(choice.options), std::move(choice.labels), default_text);
}

// Builds one entry per parameter in definition order, minus those a derived product leaves out. A
// stock parameter is tested for first, so one that also has presets still becomes a stock entry.
Result<std::vector<SettingEntry>> param_entries(const DefinedProduct& product, const SettingsSchema& standard) {
  const definition::Definition& definition = product.definition();
  std::vector<SettingEntry> entries;
  for (const auto& [name, param] : definition.params) {
    if (is_left_out(product, name)) continue;
    SettingEntry entry;
    if (param.stock.value_or(false)) {
      KOLVO_TRY(entry, stock_entry_with_product_default(standard, product, name));
    } else if (param.presets) {
      KOLVO_TRY(entry, presets_choice(name, param, preset_list(definition)));
    } else {
      KOLVO_TRY(entry, document::param_setting(name, param));
    }
    // A condition written on the parameter wins over the one worked out from the presets. With
    // neither, the entry keeps whatever condition its builder gave it.
    if (param.when) {
      entry.def.when = document::scalar_text(*param.when);
    } else if (std::optional<std::string> condition = preset_condition(product, name)) {
      entry.def.when = std::move(*condition);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Tells whether a stock key is also declared as a stock parameter. A key that is no parameter, or
// a parameter without the stock flag, gives false.
bool names_stock_param(const definition::Definition& definition, std::string_view key) {
  const definition::ParamDef* param = definition.params.find(key);
  return param != nullptr && param->stock.value_or(false);
}

// The nine maker's-mark entries, each choice that `identity_defaults` names
// defaulting to the product's value.
Result<std::vector<SettingEntry>> identity_entries(const definition::Definition& definition) {
  KOLVO_TRY(std::vector<SettingEntry> entries, maker_mark_entries());
  for (SettingEntry& entry : entries) {
    const std::string* value = definition.identity_defaults.find(entry.key());
    const document::ChoiceSetting* choice = entry.choice();
    // Text entries pass through unchanged even when identity_defaults names them, since just
    // choices take a default here.
    if (value == nullptr || choice == nullptr) continue;
    // `choice` points into the entry being replaced, so it must not be used after this line.
    // Definition, options and labels are carried over; the default alone changes.
    KOLVO_TRY(entry, document::choice_setting_def(entry.def, choice->options, choice->labels, *value));
  }
  return entries;
}

Result<SettingEntry> size_table_entry() {
  Choice choice = choice_of({{"yes", "Size table"}, {"no", "None"}});
  return document::choice_setting_def(
      document::setting_def("SIZING", "Branding", "Size table", "engrave the outside/inside dimension table on the bottom"),
      std::move(choice.options), std::move(choice.labels), "yes");
}

Result<std::vector<SettingEntry>> param_set_entries(const DefinedProduct& product) {
  const definition::Definition& definition = product.definition();
  const bool derived = product.derived().has_value() || definition.from.has_value();
  // A derived product, or a definition with `from`, gets the identity set alone, whatever its own
  // param_sets lists; it therefore has no SIZING entry from here.
  const std::vector<std::string> names = derived ? std::vector<std::string>{"identity"} : definition.param_sets;
  std::vector<SettingEntry> entries;
  for (const std::string& name : names) {
    if (name == "identity") {
      KOLVO_TRY(std::vector<SettingEntry> identity, identity_entries(definition));
      std::move(identity.begin(), identity.end(), std::back_inserter(entries));
    } else if (name == "bottom_branding") {
      KOLVO_TRY(SettingEntry sizing, size_table_entry());
      entries.push_back(std::move(sizing));
    } else {
      // An unknown set name fails the whole form instead of being skipped.
      return fail("no parameter set " + name);
    }
  }
  return entries;
}

// Takes the source by value so that callers can move a finished list in; its order is kept behind
// what `to` already holds.
void append(std::vector<SettingEntry>& to, std::vector<SettingEntry> from) {
  std::move(from.begin(), from.end(), std::back_inserter(to));
}

}  // namespace

// Entries appear in the form in the order of the calls below, so moving a call moves its field.
Result<std::vector<SettingEntry>> maker_mark_entries() {
  using document::setting_def;
  using document::text_setting;
  const char* const group = "Production";
  std::vector<SettingEntry> entries;
  // Returns a Status because building a choice can fail, and KOLVO_TRY_STATUS at each call passes
  // that on. add_text has no failure to report and returns nothing.
  auto add_choice = [&](const char* key, const char* label, const char* help, const Choice& choice,
                        const char* default_value) -> Status {
    KOLVO_TRY(SettingEntry entry, document::choice_setting_def(setting_def(key, group, label, help), choice.options,
                                                             choice.labels, default_value));
    entries.push_back(std::move(entry));
    return ok();
  };
  auto add_text = [&](const char* key, const char* label, const char* help, std::string_view default_value,
                      const char* widget, std::optional<std::size_t> max_chars = std::nullopt) {
    // The maker's name, address and serial are engraved on one line each.
    const std::string_view kind(widget);
    // The widget name picks the kind of entry: "text" gives a one-line setting, while another
    // name, here "file", goes to text_setting together with that name. Without max_chars no limit
    // is passed; the serial number alone sets one, 64.
    entries.push_back(kind == "text" ? document::one_line_text_setting(setting_def(key, group, label, help),
                                                                       default_value, max_chars)
                                     : text_setting(setting_def(key, group, label, help), default_value, widget,
                                                    max_chars));
  };
  KOLVO_TRY_STATUS(add_choice("MAKER_MARK", "Maker's mark",
                              "engrave the maker's mark (name, url, QR, and the order/serial)",
                              choice_of({{"yes", "Maker's mark"}, {"no", "None"}}), "yes"));
  add_text("MAKER_NAME", "Maker name", "shop name engraved in the maker's mark (blank = sample identity)",
           mark_base::kDefaultMakerName, "text");
  add_text("MAKER_URL", "Maker URL", "shop url engraved beneath the name; the maker's QR encodes https://<url>",
           mark_base::kDefaultMakerAddress, "text");
  KOLVO_TRY_STATUS(add_choice(
      "MAKER_QR", "Maker's mark",
      "what the maker's mark carries: the text (name, url, serial), the logo, the QR, or a mix — text alone is "
      "laser-friendly, the QR or logo alone suits a small space",
      choice_of({{"no", "Text"},
                 {"logo", "Text + logo"},
                 {"yes", "Text + QR"},
                 {"logo_qr", "Text + logo + QR"},
                 {"only", "QR"},
                 {"logo_only", "Logo"},
                 {"qr_logo", "QR + logo"}}),
      "no"));
  KOLVO_TRY_STATUS(add_choice(
      "MAKER_QR_EC", "QR redundancy", "error correction: higher survives more wear but needs more, smaller modules",
      choice_of({{"L", "Low (7%)"}, {"M", "Medium (15%)"}, {"Q", "Quartile (25%)"}, {"H", "High (30%)"}}), "L"));
  KOLVO_TRY_STATUS(add_choice("MAKER_MARK_ART", "Maker's mark art",
                              "which of the shop's art a maker's mark carrying the logo engraves",
                              choice_of({{"logo", "Shop logo"}, {"lettermark", "Shop lettermark"}}), "logo"));
  add_text("MAKER_LOGO", "Maker logo", "the shop's logo SVG (blank = the built-in Kolvo logo, none = no logo)", "",
           "file");
  add_text("MAKER_LETTERMARK", "Maker lettermark",
           "the shop's single-letter mark SVG, for small parts (blank = the built-in Kolvo lettermark, none = no "
           "mark)",
           "", "file");
  add_text("SERIAL_NO", "Serial no.",
           "per-unit serial number (blank = none); numeric values auto-increment across copies", "", "text",
           kSerialNumberChars);
  return entries;
}

// Rebuilds a number entry around a new default, keeping its definition and its range. An entry
// that is no number comes back as it was.
Result<SettingEntry> number_setting_with_default(const SettingEntry& entry, double default_value) {
  const document::NumberSetting* number = entry.number();
  if (number == nullptr) return entry;
  KOLVO_TRY(SettingEntry rebuilt, document::number_setting(entry.def, default_value, number->min, number->max));
  document::NumberSetting& data = std::get<document::NumberSetting>(rebuilt.data);
  // number_setting takes no `zero`, so it has to be copied across by hand or the rebuilt entry
  // would lose the original's. This must happen before `rebuilt` is moved from below.
  data.zero = number->zero;
  if (!number->integer) return rebuilt;
  // The whole-number property is not passed to number_setting either; count_setting puts it back
  // as the last step.
  return document::count_setting(std::move(rebuilt));
}

// Finds the key in the standard schema and returns a copy, with the product's own default if
// stock_defaults has one. A key the standard schema lacks is an error.
Result<SettingEntry> stock_entry_with_product_default(const SettingsSchema& standard, const DefinedProduct& product,
                                                      std::string_view key) {
  auto found = std::find_if(standard.entries.begin(), standard.entries.end(),
                            [&](const SettingEntry& entry) { return entry.key() == key; });
  if (found == standard.entries.end()) return fail("no stock key " + std::string(key));
  const double* product_default = product.definition().stock_defaults.find(key);
  // Product defaults are numbers, so one given for an entry of another kind is ignored and the
  // standard entry is returned.
  if (product_default != nullptr && found->number() != nullptr) {
    return number_setting_with_default(*found, *product_default);
  }
  return *found;
}

// Works out when a parameter's field applies, given the presets that set it. If presets a and b
// set it without conditions of their own, and the selector is SIZE, the result is "SIZE ==
// 'custom'". If b has the condition "x > 3", it is "not (SIZE == 'a' or (SIZE == 'b' and (x >
// 3)))": the field also applies under b while x is 3 or less. No selector, or no preset that sets
// the parameter, gives no condition.
std::optional<std::string> preset_condition(const DefinedProduct& product, std::string_view param) {
  const definition::Definition& definition = product.definition();
  const std::string* selector = nullptr;
  // The first parameter in definition order that has presets is the selector; later ones are not
  // looked at.
  for (const auto& [name, def] : definition.params) {
    if (def.presets) {
      selector = &name;
      break;
    }
  }
  if (selector == nullptr) return std::nullopt;
  std::vector<const definition::Preset*> setting;
  bool any_when = false;
  for (const definition::Preset& preset : preset_list(definition)) {
    if (!preset.set.contains(param)) continue;
    // Pointers into the preset list, not copies; they stay valid because the list is not changed
    // while they are in use.
    setting.push_back(&preset);
    any_when = any_when || preset.when.has_value();
  }
  if (setting.empty()) return std::nullopt;
  if (!any_when) return *selector + " == 'custom'";
  std::string terms;
  for (const definition::Preset* preset : setting) {
    if (!terms.empty()) terms += " or ";
    const std::string term = *selector + " == '" + preset->id + "'";
    // The inner parentheses keep a preset's own condition whole: without them an `or` inside it
    // would escape the `and` with the selector test.
    terms += preset->when ? "(" + term + " and (" + *preset->when + "))" : term;
  }
  return "not (" + terms + ")";
}

Result<SettingsSchema> product_settings_schema(const DefinedProduct& product) {
  const definition::Definition& definition = product.definition();
  KOLVO_TRY(SettingsSchema standard, document::settings_schema());
  // Parameters, then vents, then the before_stock decorations form one block, which is later
  // placed as a unit before or after the stock entries.
  KOLVO_TRY(std::vector<SettingEntry> own, param_entries(product, standard));
  KOLVO_TRY(std::vector<SettingEntry> vents, document::vent_settings(definition.vents));
  append(own, std::move(vents));
  for (const definition::DecorationDef& decoration : definition.decorations) {
    if (!decoration.before_stock) continue;
    KOLVO_TRY(std::vector<SettingEntry> entries, document::decoration_settings(decoration));
    append(own, std::move(entries));
  }
  std::vector<SettingEntry> stock;
  for (const std::string& key : definition.stock) {
    // A stock parameter was already handled by param_entries, so adding it here would show it
    // twice. The skip also covers one that a derived product leaves out, which would otherwise
    // return to the form through the stock list.
    if (names_stock_param(definition, key)) continue;
    KOLVO_TRY(SettingEntry entry, stock_entry_with_product_default(standard, product, key));
    stock.push_back(std::move(entry));
  }
  SettingsSchema schema;
  // With stock_first the stock entries precede the whole block, its before_stock decorations
  // included. The remaining decorations and the parameter sets follow both blocks either way.
  if (definition.stock_first) {
    append(schema.entries, std::move(stock));
    append(schema.entries, std::move(own));
  } else {
    append(schema.entries, std::move(own));
    append(schema.entries, std::move(stock));
  }
  for (const definition::DecorationDef& decoration : definition.decorations) {
    if (decoration.before_stock) continue;
    KOLVO_TRY(std::vector<SettingEntry> entries, document::decoration_settings(decoration));
    append(schema.entries, std::move(entries));
  }
  KOLVO_TRY(std::vector<SettingEntry> sets, param_set_entries(product));
  append(schema.entries, std::move(sets));
  // Hiding lists keys and removes no entries: the four choices stay in the schema with their
  // defaults if the identity set added them.
  if (definition.unmarked) schema.hidden = {"MAKER_MARK", "MAKER_QR", "MAKER_QR_EC", "MAKER_MARK_ART"};
  return schema;
}

Result<SettingsSchema> item_settings_schema(const DefinedProduct& product) {
  KOLVO_TRY(SettingsSchema whole, product_settings_schema(product));
  auto stock_only = [](std::string_view key) {
    return std::find(std::begin(kStockOnlyKeys), std::end(kStockOnlyKeys), key) != std::end(kStockOnlyKeys);
  };
  SettingsSchema item;
  for (SettingEntry& entry : whole.entries) {
    // The key is tested before the entry is moved out of `whole`, whose entries are not read
    // again.
    if (!stock_only(entry.key())) item.entries.push_back(std::move(entry));
  }
  // A set keeps each key once, in sorted order.
  for (const std::string& key : whole.hidden) {
    // Hidden keys go through the same filter, so the item's schema hides no key that the filter
    // dropped from its entries.
    if (!stock_only(key)) item.hidden.insert(key);
  }
  return item;
}

}  // namespace kolvo::product
