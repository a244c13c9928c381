// One item row of a YAML design made into a cut-list item: parameters over the
// design's defaults, decal templates filled, file names resolved (inside the
// design's folder only) or taken from embedded assets, legacy logo and
// watermark parameters turned into decals. The open's check does the product check.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/yaml/loader/doc_builder.h"
#include "design/yaml/open_report.h"
#include "document/settings/settings_schema.h"

namespace kolvo::design::yaml {

struct YamlItemContext {
  std::string product = "plate";          // the default product id
  document::ValueTree::Map params;                  // the default parameters (defaults without decals)
  document::ValueTree::List decal_templates;        // defaults.decals
  std::string folder;                     // the design's folder
  document::ValueTree::Map assets;                  // the embedded files, nulls dropped
  const Catalog* catalog = nullptr;
  double thickness = 5.0;                 // mm: the stock's T, for the legacy logo decals
  std::span<const std::string> roots;     // where named files may lie
};

// Where a row's values are written: its file, the places of its document and
// the path of its parameters' mapping in it ("/items/0/params").
struct ValuePlaces {
  std::string file;
  const YamlPlaces* places = nullptr;
  std::string path;

  // "{file} line {l} column {c}: " for the value under `key`, or "{file}: "
  // when its place is not known.
  std::string at(std::string_view key) const;
};

// Why `value` cannot stand for the setting `entry` ("{place}{key} takes a
// number, not the list [1, 2]"), or none when it can or there is no entry.
std::optional<std::string> unfit_value_finding(const document::SettingEntry* entry, std::string_view key,
                                               const document::ValueTree& value, const ValuePlaces* places);

// The entry of `form` for `key`; none without a form or such an entry.
const document::SettingEntry* find_form_entry(const document::SettingsSchema* form, std::string_view key);

// Whether the setting takes the scalar as the file writes it ("0098", not 98):
// a text, a list of texts, and a choice written as a number ("30").
bool takes_as_written(const document::SettingEntry* entry, const document::ValueTree& value);

// The row's `params` over the defaults; a value that does not convert goes
// aside (INVALID_VALUE). Against the item's form (`form`, none: nothing is
// checked): a text or choice takes its scalar as written; a value of a kind
// its setting cannot take (a list or mapping for a number or a text, a text
// for a number, a number no choice is written as) goes aside with a finding
// naming the key, what it takes, and, with `places`, its file, line and
// column, so nothing is taken as something else or lost.
document::ParamSet build_item_params(const document::ValueTree* params, const document::ValueTree::Map& defaults, std::uint32_t item,
                                     OpenReport& report, const document::SettingsSchema* form = nullptr,
                                     const ValuePlaces* places = nullptr);

// A present key keeps its place.
void merge_param_maps(document::ValueTree::Map& target, const document::ValueTree::Map& source);

// Single-brace placeholders {NAME} replaced by the parameter's value text (an
// unknown name by nothing); {{double}} ones, empty braces and anything else
// left as written.
std::string fill_param_placeholders(std::string_view text, const document::ParamSet& params);

// Numbers by format_plain_number, texts as they are, lists "[a, b]".
std::string placeholder_value_text(const document::ParamValue& value);

// The templates as decal mappings, `font`, `part` and `block` filled.
document::ValueTree fill_decal_templates(const document::ValueTree::List& templates, const document::ParamSet& params, std::uint32_t item,
                               OpenReport& report);

std::vector<document::Decal> read_yaml_decals(const document::ValueTree* decals, const YamlItemContext& context, std::uint32_t item,
                                    OpenReport& report);

// "asset:NAME" as the design's embedded file: svg markup, or a font as a
// "data:font/ttf;base64," URL; none for a missing entry or another type.
std::optional<std::string> resolve_design_asset(std::string_view text, const document::ValueTree::Map& assets);

// The row is taken through params_from_map by the caller. Fails only with the
// product's failure to give its settings schema or make the legacy art decals.
Result<document::CutListItem> read_yaml_item(const document::ValueTree::Map& row, const YamlItemContext& context, OpenReport& report,
                                   std::uint32_t item, const ValuePlaces* places = nullptr);

}  // namespace kolvo::design::yaml
