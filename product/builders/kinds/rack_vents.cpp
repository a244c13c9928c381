/*
 * Reads vent and fan settings and turns them into hole outlines or fan centres on a rack panel's
 * face. Vents go from a bordered face rectangle, narrowed by a baffle if one stands behind,
 * through read_vent_spec to rack_vent_cells, which other builders can call with a field and
 * keep-outs of their own. Fans take two steps: rack_panel_fans checks the settings and stores the
 * panel layout, and rack_fan_positions places the centres from that result alone.
 */
#include "product/builders/kinds/rack_vents.h"

#include <cmath>
#include <string>

#include "base/float_text.h"
#include "base/numeric.h"
#include "mark/mark_readers.h"
#include "product/builders/kinds/rack_baffle.h"
#include "product/builders/kinds/rack_constants.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/patterns/vent_openings.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "definition/kind_records/whole_number.h"

namespace kolvo::product {

using geometry::Polygon;
using geometry::Rect;

namespace {

std::string key_of(std::string_view prefix, std::string_view key) { return std::string(prefix) + std::string(key); }

}  // namespace

// The prefix goes in front of each key, so one section can hold the settings of more than one
// vent. Keys are read in a fixed order, which decides the failure reported when several are wrong.
Result<RackVentSpec> read_vent_spec(definition::EvalScope& scope, const definition::SpecTable& section, std::string_view prefix) {
  RackVentSpec spec;
  KOLVO_TRY(spec.web, definition::spec_table_require_number(scope, section, key_of(prefix, "web")));
  KOLVO_TRY(spec.size, definition::spec_table_require_number(scope, section, key_of(prefix, "size")));
  KOLVO_TRY(std::string edge, section_text(scope, section, key_of(prefix, "edge")));
  // Only the exact text "whole" turns clipping off; other text leaves it on.
  spec.clip = edge != "whole";
  KOLVO_TRY(std::string pattern, section_text(scope, section, key_of(prefix, "pattern")));
  spec.pattern = tile_pattern_from_name(pattern);
  return spec;
}

Result<std::vector<Polygon>> rack_vent_cells(const RackVentSpec& spec, const Rect& field, double tool,
                                             const std::vector<Rect>& keep_outs) {
  // A field without area gives no holes and no failure; the negated tests also catch NaN sizes.
  if (!(field.max_x - field.min_x > 0) || !(field.max_y - field.min_y > 0)) return std::vector<Polygon>{};
  VentSpec generator;
  generator.sizing = VentSizing::size(spec.size);
  generator.keep_outs = keep_outs;
  generator.min_web = spec.web;
  generator.clip_edges = spec.clip;
  generator.pattern = spec.pattern;
  // Every hole is rounded for the bit.
  return vent_pattern(field, generator, tool / 2 + 0.05);
}

Result<std::vector<Polygon>> rack_panel_vents(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& section) {
  KOLVO_TRY(RackPanelLayout layout, rack_panel_layout(scope, part));
  KOLVO_TRY(double border, definition::spec_table_require_number(scope, section, "border"));
  const double face_w = rack::standard(layout.ten_inch).opening;
  const double h = rack::panel_h(layout.units);
  // Borders that meet leave nothing to cut: a face 88 high with a border of 44 returns here,
  // before the vent settings are read.
  if (2 * border >= std::fmin(h, face_w)) return std::vector<Polygon>{};
  KOLVO_TRY(Rect field, rack_panel_face_rect(layout, border));
  if (const definition::TomlValue* with_baffle = section.arg("with_baffle")) {
    // The flag may be an expression and is evaluated, while the baffle's name below must be a
    // plain string naming a part in the definition.
    KOLVO_TRY(definition::ExprValue value, definition::eval_toml_value(scope, *with_baffle));
    KOLVO_TRY(bool behind, mark::expect_bool(std::move(value)));
    if (behind) {
      const definition::TomlValue* name = section.arg("baffle");
      if (name == nullptr || !name->is_string() || definition::part_def(scope.definition(), name->as_string()) == nullptr) {
        return fail("a vent grille behind a baffle names it");
      }
      KOLVO_TRY(RackBaffle baffle, rack_baffle_face(scope, name->as_string()));
      // Replaces the field, so the holes keep to what the baffle leaves of the bordered face.
      KOLVO_TRY(field, rack_baffle_vent_field(baffle, field));
    }
  }
  KOLVO_TRY(RackVentSpec spec, read_vent_spec(scope, section, ""));
  return rack_vent_cells(spec, field, layout.tool, {});
}

Result<RackFans> rack_panel_fans(definition::EvalScope& scope, std::string_view part, const definition::SpecTable& section) {
  KOLVO_TRY(std::string size, section_text(scope, section, "size"));
  RackFans fans;
  bool standard = false;
  for (std::size_t i = 0; i < kFanSizes.size() && !standard; ++i) {
    // Sizes are compared as displayed text, not as numbers, so the setting must be written the way
    // format_display writes it.
    if (size == format_display(kFanSizes[i])) {
      fans.size_index = static_cast<std::uint8_t>(i);
      standard = true;
    }
  }
  if (!standard) return fail("no standard fan size " + size);
  KOLVO_TRY(double count, definition::spec_table_require_number(scope, section, "count"));
  // A count of 0 is accepted and means as many as fit, settled in rack_fan_positions.
  KOLVO_TRY(fans.count, definition::whole_count(count));
  KOLVO_TRY(fans.layout, rack_panel_layout(scope, part));
  return fans;
}

Result<std::vector<FanPosition>> rack_fan_positions(const RackFans& fans) {
  const double m = fans.layout.cut_web;
  KOLVO_TRY(Rect field, rack_panel_face_rect(fans.layout, m));
  const double field_w = field.max_x - field.min_x;
  std::uint32_t n = fans.count;
  if (n == 0) {
    // n fans with a web of m between neighbours need n * size + (n - 1) * m, which rearranges to
    // this quotient. For a field of 430, m = 4 and size 80 it is 434 / 84, so 5 fans.
    const double fit = std::floor((m + field_w) / (m + kFanSizes[fans.size_index]));
    n = saturating_cast<std::uint32_t>(fit > 0 ? fit : 0.0);
  }
  std::vector<FanPosition> positions;
  // Returns before the pitch is divided by n.
  if (n == 0) return positions;
  const double pitch = field_w / n;
  const double y = rack::panel_h(fans.layout.units) / 2;
  positions.reserve(n);
  // Each fan is centred in an equal share of the field: 5 fans across 430 have a pitch of 86 and
  // centres at 43, 129 and so on from its left edge.
  for (std::uint32_t i = 0; i < n; ++i) positions.push_back({field.min_x + pitch * (i + 0.5), y, fans.size_index});
  return positions;
}

}  // namespace kolvo::product
