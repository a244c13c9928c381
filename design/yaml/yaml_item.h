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
#include "design/yaml/open_report.h"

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

// The row's `params` over the defaults; a value that does not convert goes
// aside (INVALID_VALUE). A key of `text_keys` takes its scalar as written.
document::ParamSet build_item_params(const document::ValueTree* params, const document::ValueTree::Map& defaults, std::uint32_t item,
                                     OpenReport& report, const std::set<std::string, std::less<>>& text_keys = {});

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
                                   std::uint32_t item);

}  // namespace kolvo::design::yaml
