/*
 * Turns one row of a design's items into a document::CutListItem. read_yaml_item leads: it merges
 * the row's parameters over the defaults, fills the decal templates from the result, adds the
 * row's own decals, then resolves file parameters and turns legacy art parameters into decals, and
 * finally reads quantity, enabled flag and mounts. The context supplies folder, roots, assets,
 * defaults and templates, and the report passed through the helpers gathers findings and the trees
 * set aside. A bad value usually costs just that value; errors from the product's schema or file
 * keys, the art conversion or the quantity check fail the item.
 */
#include "design/yaml/yaml_item.h"

#include <cmath>
#include <limits>
#include <utility>

#include "base/numeric.h"
#include "base/unicode.h"
#include "design/catalog_shelves.h"
#include "design/components/file_references.h"
#include "design/components/legacy_art.h"
#include "document/item_quantity.h"
#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/named_files.h"
#include "design/yaml/yaml_placement.h"
#include "mark_base/plain_number.h"
#include "mark/base64.h"
#include "mark/decal_art.h"
#include "mark/mark_template.h"

namespace kolvo::design::yaml {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

// Dashes, dots and spaces do not count, so fill_param_placeholders copies a text such as {a-b}
// unchanged.
bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The absent text stands in for a missing key only. A key that is present with a null goes through
// to_text, so a caller that wants a null to count as missing strips nulls first, as
// resolve_design_asset does.
std::string text_of(const document::ValueTree::Map& map, std::string_view key, std::string_view absent = "") {
  const document::ValueTree* value = map.find(key);
  return value == nullptr ? std::string(absent) : document::to_text(*value);
}

// Judges the form alone: the bare prefix with no name after it passes too. Whether the asset
// exists and has a usable type is for resolve_design_asset to tell.
bool is_asset_reference(std::string_view text) { return text.size() >= 6 && text.starts_with(kAssetPrefix); }

// A name written in the design, as a path inside the design's folder; a name
// that leads outside goes aside as written and leaves the value empty.
std::string named_file(std::string_view name, const YamlItemContext& context, std::uint32_t item, OpenReport& report,
                       document::ValueTree kept) {
  // An empty name means that no file was given. It returns before the path check, so it leaves no
  // finding and is not resolved against the folder.
  if (name.empty()) return std::string();
  Result<std::string> path = check_inside_roots(resolve_file_reference(name, context.folder), name, context.roots);
  if (path) return std::move(*path);
  report.keep_unreadable(IssueKind::MISSING_REFERENCE, item, name, path.error().message, std::move(kept));
  return std::string();
}

// Tells resolve_yaml_decal_file which of a decal's two texts it holds, since each names a file for
// a different decal kind.
enum class DecalFileRole { Payload, Font };

// Gives the text the decal is to hold: embedded content, a path inside the allowed roots, or the
// text as written. The cases run from the most specific to the plain file name, so content is
// ruled out before anything is treated as a path.
std::string resolve_yaml_decal_file(std::string_view kind, std::string_view text, DecalFileRole role,
                                    const YamlItemContext& context, const document::ValueTree::Map& decal, std::uint32_t item,
                                    OpenReport& report) {
  // Only the payload of an "svg" decal and the font of a "filledtext" decal can name a file. Any
  // other pairing, such as the payload of a "raster" decal, is returned untouched and unchecked.
  if (kind != (role == DecalFileRole::Payload ? "svg" : "filledtext")) return std::string(text);
  if (is_asset_reference(text)) {
    if (std::optional<std::string> asset = resolve_design_asset(text, context.assets)) return std::move(*asset);
    store::push_repair_issue(report.issues, IssueKind::MISSING_REFERENCE, item, text,
                             "the decal's embedded file is missing from the save");
    // The reference stays in the decal, so its name is not lost although nothing was found for it.
    return std::string(text);
  }
  if (role == DecalFileRole::Payload) {
    // Markup written straight into the design begins with "<", perhaps after white space.
    // Resolving it as a name would report a missing file and empty the payload.
    if (unicode::trim_white_space(text).starts_with("<")) return std::string(text);
    // A payload with template placeholders is not a finished file name, so it is left for whoever
    // fills it.
    if (!mark::find_template_placeholders(text).empty()) return std::string(text);
  } else if (text.starts_with(mark::kFontDataUriPrefix)) {
    // Embedded font data, as a save holds it: not a file name.
    return std::string(text);
  }
  // The whole decal mapping is set aside, not just the name, so the finding keeps the part,
  // position and other keys the file belonged to.
  return named_file(text, context, item, report, wrap_in_map("decal", document::ValueTree::map(decal)));
}

// A whole count as written: integers as they are, reals truncated (and
// saturated to the 64-bit range), anything else the absent value.
std::int64_t saved_count(const document::ValueTree* value, std::int64_t absent) {
  if (value == nullptr) return absent;
  if (const auto* integer = std::get_if<std::int64_t>(&value->value)) return *integer;
  if (const auto* real = std::get_if<double>(&value->value)) return saturating_cast<std::int64_t>(std::trunc(*real));
  // Texts and booleans are not parsed: a quantity written as the text "3" gives the absent value,
  // not 3.
  return absent;
}

bool is_number(const document::ValueTree& value) {
  return std::holds_alternative<std::int64_t>(value.value) || std::holds_alternative<double>(value.value);
}

// Marks what has no single scalar text; unfit_kind refuses these for choices and texts, and as
// elements of a text list.
bool is_collection(const document::ValueTree& value) {
  return std::holds_alternative<document::ValueTree::Map>(value.value) ||
         std::holds_alternative<document::ValueTree::List>(value.value);
}

// The value as the finding says it: "the list [1, a]", "the mapping {a=1}",
// "the number 3", "the text \"abc\"", "the boolean yes".
std::string value_phrase(const document::ValueTree& value) {
  // Collections are handled before the written spelling is looked at; scalars prefer that
  // spelling, so the user sees the value as typed in the file.
  if (std::holds_alternative<document::ValueTree::Map>(value.value)) return "the mapping " + document::to_text(value);
  if (std::holds_alternative<document::ValueTree::List>(value.value)) return "the list " + document::to_text(value);
  const std::string written = value.written ? *value.written : document::to_text(value);
  if (is_number(value)) return "the number " + written;
  if (std::holds_alternative<bool>(value.value)) return "the boolean " + written;
  return "the text \"" + written + "\"";
}

// What the setting takes, when the value is of a kind it cannot take.
std::optional<std::string> unfit_kind(const document::SettingEntry& entry, const document::ValueTree& value) {
  // Checks the kind of value, not its range or fraction: 2.5 passes for a whole-number setting,
  // though a refused value is told "a whole number".
  if (entry.number() != nullptr) {
    if (is_number(value)) return std::nullopt;
    return entry.number()->integer ? "a whole number" : "a number";
  }
  if (const document::ChoiceSetting* choice = entry.choice()) {
    if (is_collection(value)) return "one of its choices";
    // A text passes even when it is not among the options; only numbers and booleans are compared
    // with them below.
    if (std::holds_alternative<std::string>(value.value)) return std::nullopt;
    // A number is a choice as the file writes it ("30"), a boolean as
    // written or as "yes" or "no".
    const std::string written = value.written ? *value.written : document::to_text(value);
    const std::optional<document::ParamValue> read = to_param_value(value);
    const std::string* flag = read && std::holds_alternative<bool>(value.value) ? read->text_if() : nullptr;
    // For the option "30", a number written 30 matches, while one written 30.0 does not, because
    // spellings are compared and not values.
    for (const std::string& option : choice->options)
      if (option == written || (flag != nullptr && option == *flag)) return std::nullopt;
    std::string options;
    for (const std::string& option : choice->options) options += (options.empty() ? "" : ", ") + option;
    return "one of its choices (" + options + ")";
  }
  if (entry.text() != nullptr) {
    if (is_collection(value)) return "a text";
    return std::nullopt;
  }
  const auto* list = std::get_if<document::ValueTree::List>(&value.value);
  if (entry.int_list() != nullptr) {
    bool numbers = list != nullptr;
    // A value that is not a list starts as unfit and loops over an empty list; an empty list that
    // was really given has nothing to fail on and fits.
    for (const document::ValueTree& element : list ? *list : document::ValueTree::List{}) numbers = numbers && is_number(element);
    return numbers ? std::nullopt : std::optional<std::string>("a list of whole numbers");
  }
  // Reached when the setting is none of the kinds above, so it is judged as a list of texts.
  // Numbers and booleans are fine as elements; a nested list or mapping is not.
  bool scalars = list != nullptr;
  for (const document::ValueTree& element : list ? *list : document::ValueTree::List{})
    scalars = scalars && !is_collection(element);
  return scalars ? std::nullopt : std::optional<std::string>("a list of texts");
}

}  // namespace

// The source wins where both have a key, and keys found only in the target stay. With target {a=1,
// b=2} and source {b=3} the target becomes {a=1, b=3}.
void merge_param_maps(document::ValueTree::Map& target, const document::ValueTree::Map& source) {
  for (const auto& [key, value] : source) target.insert_or_assign(key, value);
}

std::optional<std::string> unfit_value_finding(const document::SettingEntry* entry, std::string_view key,
                                               const document::ValueTree& value, const ValuePlaces* places) {
  // Without a schema entry there is nothing to judge by, so unknown keys and items of unknown
  // products pass without a finding.
  if (entry == nullptr) return std::nullopt;
  std::optional<std::string> takes = unfit_kind(*entry, value);
  if (!takes) return std::nullopt;
  return (places != nullptr ? places->at(key) : std::string()) + std::string(key) + " takes " + *takes + ", not " +
         value_phrase(value);
}

// The pointer leads into the form's own entries, so the form must outlive its use. A null form or
// an unknown key gives null.
const document::SettingEntry* find_form_entry(const document::SettingsSchema* form, std::string_view key) {
  if (form == nullptr) return nullptr;
  for (const document::SettingEntry& entry : form->entries)
    if (entry.key() == key) return &entry;
  return nullptr;
}

// Numbers for a choice take the text route so that 30 is stored as the option's text and not as a
// number. An unknown key answers false and is converted by the value's own kind.
bool takes_as_written(const document::SettingEntry* entry, const document::ValueTree& value) {
  if (entry == nullptr) return false;
  return entry->text() != nullptr || entry->text_list() != nullptr || (entry->choice() != nullptr && is_number(value));
}

// Builds the prefix of a finding from the most exact place known: file, line and column when
// path/key was recorded, otherwise the file alone, and an empty text when there is no file name
// either.
std::string ValuePlaces::at(std::string_view key) const {
  if (places != nullptr) {
    if (auto found = places->find(path + "/" + std::string(key)); found != places->end())
      return file + " line " + std::to_string(found->second.line) + " column " + std::to_string(found->second.column) +
             ": ";
  }
  return file.empty() ? std::string() : file + ": ";
}

// Lays the item's usable values over the defaults, then converts the merged map. With defaults
// {width=10}, an item's {width=null, depth=5} gives width 10 and depth 5 if both are number
// settings. The check against the form covers the item's own values only; defaults meet just the
// conversion below.
document::ParamSet build_item_params(const document::ValueTree* params, const document::ValueTree::Map& defaults, std::uint32_t item,
                           OpenReport& report, const document::SettingsSchema* form, const ValuePlaces* places) {
  document::ValueTree::Map merged = defaults;
  if (params != nullptr) {
    if (std::optional<document::ValueTree::Map> own = params_from_map(*params, true)) {
      // A null is the default to any setting but a text: it leaves the
      // defaults' value in place.
      document::ValueTree::Map given;
      for (const auto& [key, value] : *own) {
        const document::SettingEntry* entry = find_form_entry(form, key);
        if (value.is_null() && !(entry != nullptr && (entry->text() != nullptr || entry->text_list() != nullptr))) continue;
        if (std::optional<std::string> unfit = unfit_value_finding(entry, key, value, places)) {
          // Taken, it would be read as another value or as none, and the
          // default would stand in for it without a word; set aside, the
          // default stands in with the finding, and a save writes it back.
          report.keep_unreadable(IssueKind::INVALID_VALUE, item, key, *unfit, wrap_in_map("params", wrap_in_map(key, value)));
          continue;
        }
        given.insert_or_assign(key, value);
      }
      merge_param_maps(merged, given);
    } else {
      // The defaults still apply in full here; only the item's own parameters are set aside.
      report.keep_unreadable(IssueKind::MALFORMED_ROW, item, "params", "not a mapping", wrap_in_map("params", *params));
    }
  }
  document::ParamSet values;
  // Conversion waits until after the merge, so a default that the item overrides is never
  // converted and cannot cause a finding.
  for (const auto& [key, value] : merged) {
    const bool text = takes_as_written(find_form_entry(form, key), value);
    if (value.is_null() && !text) continue;  // a default's null: no value at all
    if (std::optional<document::ParamValue> converted = text ? to_text_param_value(value) : to_param_value(value)) {
      values.insert_or_assign(key, std::move(*converted));
      continue;
    }
    report.keep_unreadable(IssueKind::INVALID_VALUE, item, key, document::to_text(value) + " is not a parameter value",
                           wrap_in_map("params", wrap_in_map(key, value)));
  }
  return values;
}

// A list is written in brackets with its elements handled by the same function, so the texts a and
// b give [a, b]. The last branch dereferences list_if unchecked, which relies on a value being a
// number, a text or a list.
std::string placeholder_value_text(const document::ParamValue& value) {
  if (const double* number = value.number_if()) return mark_base::format_plain_number(*number);
  if (const std::string* text = value.text_if()) return *text;
  std::string out = "[";
  const document::ParamValue::List& list = *value.list_if();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += placeholder_value_text(list[i]);
  }
  return out + "]";
}

// Replaces {name} by the parameter's text. An unknown name is replaced by nothing, and inserted
// text is not scanned again, so a value that itself contains {x} keeps it.
std::string fill_param_placeholders(std::string_view text, const document::ParamSet& params) {
  // Names and braces are ASCII, never a byte of a longer UTF-8 sequence, so
  // walking bytes walks the characters.
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // Doubled braces are no placeholder. In {{w}} the first brace is followed by no name character
    // and the second has a brace before it, so the whole text is copied as it stands.
    if (text[at] == '{' && (at == 0 || text[at - 1] != '{')) {
      std::size_t end = at + 1;
      while (end < text.size() && is_name_char(text[end])) ++end;
      // Needs at least one name character and a single closing brace. In w={w} the brace is at 2
      // and end stops at 4, the last byte, so the name is the one character at 3.
      const bool placeholder = end > at + 1 && end < text.size() && text[end] == '}' &&
                               (end + 1 == text.size() || text[end + 1] != '}');
      if (placeholder) {
        if (const document::ParamValue* value = params.find(text.substr(at + 1, end - at - 1)))
          out += placeholder_value_text(*value);
        at = end + 1;
        continue;
      }
    }
    out += text[at++];
  }
  return out;
}

// Works on a copy of each template, so the same templates serve every item with that item's
// parameters. The result is a list tree like a row's own decals, which lets read_yaml_decals read
// both.
document::ValueTree fill_decal_templates(const document::ValueTree::List& templates, const document::ParamSet& params, std::uint32_t item,
                               OpenReport& report) {
  document::ValueTree::List filled;
  for (const document::ValueTree& decal_template : templates) {
    std::optional<document::ValueTree::Map> map = params_from_map(decal_template);
    if (!map) {
      report.keep_unreadable(IssueKind::MALFORMED_ROW, item, "decal template",
                             document::to_text(decal_template) + " is not a mapping", wrap_in_map("decal template", decal_template));
      continue;
    }
    // Only these three keys are filled, and only where they hold a text; a payload keeps its
    // braces.
    for (std::string_view key : {"font", "part", "block"}) {
      document::ValueTree* value = map->find(key);
      if (value == nullptr) continue;
      if (const auto* text = std::get_if<std::string>(&value->value))
        *value = document::ValueTree::text(fill_param_placeholders(*text, params));
    }
    filled.push_back(document::ValueTree::map(std::move(*map)));
  }
  return document::ValueTree::list(std::move(filled));
}

// An svg asset gives its data as it is, a font asset its data behind the font URI prefix, the form
// resolve_yaml_decal_file recognizes as embedded. No type, or another type, gives no value, which
// callers report as missing.
std::optional<std::string> resolve_design_asset(std::string_view text, const document::ValueTree::Map& assets) {
  if (!text.starts_with(kAssetPrefix)) return std::nullopt;
  // Nulls are dropped so that a type written as null counts as absent and null data becomes an
  // empty text.
  const document::ValueTree::Map entry = map_without_nulls(assets.find(text.substr(kAssetPrefix.size())));
  const std::string data = text_of(entry, "data");
  const document::ValueTree* type = entry.find("type");
  if (type == nullptr) return std::nullopt;
  const std::string type_text = document::to_text(*type);
  if (type_text == "svg") return data;
  if (type_text == "font") return std::string(mark::kFontDataUriPrefix) + data;
  return std::nullopt;
}

namespace {

// A data URI whose Base64 does not decode stays as written (its art fails
// when drawn), but the user hears of it when the design opens.
void report_undecodable_data(const document::Decal& decal, std::uint32_t item, OpenReport& report) {
  auto undecodable = [](std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && !kolvo::base64_decode(text.substr(prefix.size()));
  };
  if (decal.kind == "raster" && undecodable(decal.payload, mark::kPngDataUriPrefix))
    store::push_repair_issue(report.issues, IssueKind::INVALID_DECAL, item, decal.part,
                             "the decal's embedded image is not valid Base64");
  // The font was resolved before this check, so data that came from an embedded font asset is
  // tested as well as a URI written in the decal.
  if (decal.kind == "filledtext" && undecodable(decal.font, mark::kFontDataUriPrefix))
    store::push_repair_issue(report.issues, IssueKind::INVALID_DECAL, item, decal.part,
                             "the decal's embedded font is not valid Base64");
}

}  // namespace

// Reads a row's decals and the filled templates alike, in list order. A decal with an unresolved
// file or unusable placement is still returned, so a finding does not mean that the decal is gone.
std::vector<document::Decal> read_yaml_decals(const document::ValueTree* decals, const YamlItemContext& context, std::uint32_t item,
                                    OpenReport& report) {
  std::vector<document::Decal> out;
  for (const document::ValueTree::Map& map : read_mapping_list(decals, {"decals", "decal"}, item, report)) {
    const std::string part = text_of(map, "part");
    const std::string kind = text_of(map, "kind");
    const std::string payload =
        resolve_yaml_decal_file(kind, text_of(map, "payload"), DecalFileRole::Payload, context, map, item, report);
    // Rounds to the nearest whole turn with halves going up: 1.5 gives 2 and -1.5 gives -1. The
    // cast then limits huge values to the 32-bit range.
    const auto turns = saturating_cast<std::int32_t>(std::floor(number_of(map, "quarterTurns") + 0.5));
    document::Decal decal = document::Decal::create(part, kind, payload, number_of(map, "x"), number_of(map, "y"),
                                number_of(map, "width"), number_of(map, "height"), turns, text_of(map, "block"));
    decal = std::move(decal).with_font(
        resolve_yaml_decal_file(kind, text_of(map, "font"), DecalFileRole::Font, context, map, item, report));
    // The two fallbacks apply when the key is missing from the mapping.
    decal = std::move(decal).with_qr(text_of(map, "qrLevel", "L"), text_of(map, "qrEncoding", "compact"));
    report_undecodable_data(decal, item, report);
    Result<document::Placement> placement = read_yaml_placement(map);
    if (placement) {
      decal.placement = *placement;
    } else {
      // The decal keeps the x and y given to create, while the full mapping goes aside so that the
      // placement as written is not lost.
      report.keep_unreadable(IssueKind::INVALID_DECAL, item, part,
                             placement.error().message + "; placed at its saved x/y instead",
                             wrap_in_map("decal", document::ValueTree::map(map)));
    }
    out.push_back(std::move(decal));
  }
  return out;
}

// The item index counts from zero. Findings go straight into the report, so those made before a
// failure remain there when an error is returned.
Result<document::CutListItem> read_yaml_item(const document::ValueTree::Map& row, const YamlItemContext& context, OpenReport& report,
                                   std::uint32_t item, const ValuePlaces* places) {
  static constexpr std::string_view kRowKeys[] = {"product", "quantity", "params", "decals", "enabled", "mounts"};
  bool full = false;
  // One of these keys makes the row a full one; otherwise the whole row is the parameter mapping
  // of the context's product. So {width: 10} sets width, but in {width: 10, quantity: 2} width is
  // no longer read as a parameter.
  for (std::string_view key : kRowKeys) full = full || row.contains(key);

  document::CutListItem made;
  made.product = current_product_id(*context.catalog, full ? text_of(row, "product", context.product) : context.product);
  const document::ValueTree whole_row = document::ValueTree::map(row);
  std::shared_ptr<const product::SettingsSchema> form;
  // A product the catalog does not have leaves the form null: its parameters are taken without a
  // check by kind, and the file and art steps below are skipped.
  if (std::shared_ptr<const product::Product> product = context.catalog->find_product(made.product)) {
    KOLVO_TRY(form, product->item_settings_schema());
  }
  std::optional<ValuePlaces> params_places;
  if (places != nullptr) {
    params_places = *places;
    // A full row holds its values one level deeper, so the recorded places are looked up under
    // params. The change is made to a copy, leaving the caller's path alone for other rows.
    if (full) params_places->path += "/params";
  }
  made.params = build_item_params(full ? row.find("params") : &whole_row, context.params, item, report, form.get(),
                                  params_places ? &*params_places : nullptr);

  // Must follow build_item_params, whose values fill the templates, and comes before the file
  // parameters are resolved, so a placeholder shows a file name as written and not its resolved
  // path or embedded data.
  if (!context.decal_templates.empty()) {
    const document::ValueTree filled = fill_decal_templates(context.decal_templates, made.params, item, report);
    made.decals = read_yaml_decals(&filled, context, item, report);
  }
  if (full) {
    std::vector<document::Decal> own = read_yaml_decals(row.find("decals"), context, item, report);
    // Template decals come first and the row's own after them; the art decals made below are added
    // last.
    made.decals.insert(made.decals.end(), own.begin(), own.end());
  }

  if (std::shared_ptr<const product::Product> product = context.catalog->find_product(made.product)) {
    KOLVO_TRY(std::vector<std::string> file_keys, product_file_params(*product));
    for (const std::string& key : file_keys) {
      document::ParamValue* value = made.params.find(key);
      const std::string* text = value == nullptr ? nullptr : value->text_if();
      if (text == nullptr || text->empty()) continue;
      // Copied because text points into the value that the assignments below replace, while the
      // findings still need the original spelling.
      const std::string written = *text;
      if (is_asset_reference(written)) {
        if (std::optional<std::string> asset = resolve_design_asset(written, context.assets)) {
          *value = document::ParamValue(std::move(*asset));
        } else {
          store::push_repair_issue(report.issues, IssueKind::MISSING_REFERENCE, item, written,
                                   key + "'s embedded file is missing from the save");
        }
        continue;
      }
      *value = document::ParamValue(named_file(written, context, item, report,
                                     wrap_in_map("params", wrap_in_map(key, document::ValueTree::text(written)))));
    }

    mark_base::Settings settings;
    for (const auto& [key, value] : made.params) settings.set(key, value);
    // Must see the settings before the legacy keys are removed, since the art decals are made from
    // them together with the product and the context's thickness.
    if (has_legacy_art_params(settings)) {
      KOLVO_TRY(std::vector<document::Decal> art, legacy_art_decals(*product, settings, context.thickness));
      // Each art payload is treated as a file name, whatever the decal's kind. If it leads outside
      // the roots, the decal stays with an empty payload and a small mapping of part, kind and
      // payload is set aside.
      for (const document::Decal& decal : art) {
        document::ValueTree::Map written;
        written.insert_or_assign("part", document::ValueTree::text(decal.part));
        written.insert_or_assign("kind", document::ValueTree::text(decal.kind));
        written.insert_or_assign("payload", document::ValueTree::text(decal.payload));
        made.decals.push_back(
            decal.with_payload(named_file(decal.payload, context, item, report,
                                          wrap_in_map("decal", document::ValueTree::map(std::move(written))))));
      }
      remove_legacy_art_params(settings);
      document::ParamSet kept;
      // The settings serve only as the list of surviving keys; the values are taken from the
      // item's own parameters. Without this step the legacy keys would remain beside the decals
      // made from them.
      for (const auto& [key, value] : made.params)
        if (settings.find(key) != nullptr) kept.insert_or_assign(key, value);
      made.params = std::move(kept);
    }
  }

  if (full) {
    // Below 1 is the repair's to report; above the cap the text is refused.
    const std::int64_t quantity = saved_count(row.find("quantity"), 1);
    // Sends 1 and above to the cap check, and also numbers below the 32-bit range, which the plain
    // cast further down could not hold. For example 2.7 was truncated to 2 and is checked, while 0
    // and -5 are stored as they are.
    if (quantity >= 1 || quantity < std::numeric_limits<std::int32_t>::min()) {
      Result<std::int32_t> checked = document::checked_quantity(quantity);
      // The message counts items from one, so index 0 is reported as item 1.
      if (!checked) return fail("item " + std::to_string(item + 1) + ": " + checked.error().message);
      made.quantity = *checked;
    } else {
      made.quantity = static_cast<std::int32_t>(quantity);
    }
  }
  if (full) {
    if (const document::ValueTree* enabled = row.find("enabled")) {
      const auto* flag = std::get_if<bool>(&enabled->value);
      const auto* text = std::get_if<std::string>(&enabled->value);
      // Only a boolean false or exactly one of these lower-case texts disables the item. Anything
      // else, such as 0, a null or "No", leaves it enabled.
      made.enabled = !((flag != nullptr && !*flag) || (text != nullptr && (*text == "no" || *text == "off" || *text == "false")));
    }
    made.mounts = read_mounts(row, item, report);
  }
  return made;
}

}  // namespace kolvo::design::yaml
