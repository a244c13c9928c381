/*
 * Maps a style's name to its code and a code to its tracer. Both tables are indexed by the same
 * stored code, so their order must match the constants in fretwork_style.
 */
#include "product/builders/patterns/fretwork_style.h"

#include <array>
#include <string>

#include "base/ascii.h"
#include "product/builders/patterns/fretwork_tracers.h"

namespace kolvo::product {

namespace {

constexpr std::array<std::string_view, 15> kStyleNames{
    "sunburst", "skyline",        "chevrons", "starfield", "waves",   "harlequin", "eight_stars", "shippo",
    "deco_fans", "slatted_cubes", "striped_blocks", "halftone", "pebbles", "network",  "circuit"};

}  // namespace

std::optional<FretworkStyle> fretwork_style_from_name(std::string_view name) {
  // The longest name has 14 characters, so this turns away no valid one.
  if (name.size() > 15) return std::nullopt;
  for (std::size_t code = 0; code < kStyleNames.size(); ++code) {
    if (equals_ignoring_ascii_case(name, kStyleNames[code])) return static_cast<FretworkStyle>(code);
  }
  return std::nullopt;
}

Result<std::vector<geometry::Polygon>> trace_fretwork(FretworkStyle style, const FretworkField& field) {
  using Tracer = Result<std::vector<geometry::Polygon>> (*)(const FretworkField&);
  // In code order: the stored codes index this table.
  static constexpr std::array<Tracer, 15> kTracers{
      trace_sunburst,  trace_skyline,       trace_chevrons,       trace_starfield, trace_waves,
      trace_harlequin, trace_eight_stars,   trace_shippo,         trace_deco_fans, trace_slatted_cubes,
      trace_striped_blocks, trace_halftone, trace_pebbles,        trace_network,   trace_circuit};
  // The code is unsigned, so one upper bound guards the table: 14 runs trace_circuit, 15 fails. A
  // new style needs kLast, both tables and their sizes changed together.
  if (style > fretwork_style::kLast) return fail("no fretwork style " + std::to_string(style));
  return kTracers[style](field);
}

}  // namespace kolvo::product
