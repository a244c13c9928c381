/*
 * Turns a fretwork style's name into its numeric code and a code into a list of cut-out polygons.
 * The code links the two halves: the lookup returns a name's index in one table, and
 * trace_fretwork switches on that number and uses it to find the name again for a message. The
 * field is passed on to the tracers unchanged.
 */
#include "product/build/patterns/fretwork_style.h"

#include <array>
#include <string>

#include "base/not_built.h"
#include "product/build/patterns/fretwork_tracers.h"

namespace kolvo::product {

namespace {

// The position is the style's code, so the order must agree with the fretwork_style constants.
constexpr std::array<std::string_view, 15> kStyleNames{
    "sunburst", "skyline",        "chevrons", "starfield", "waves",   "harlequin", "eight_stars", "shippo",
    "deco_fans", "slatted_cubes", "striped_blocks", "halftone", "pebbles", "network",  "circuit"};

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<FretworkStyle> fretwork_style_from_name(std::string_view name) {
  // The longest name has 14 characters, so this early exit loses none.
  if (name.size() > 15) return std::nullopt;
  for (std::size_t code = 0; code < kStyleNames.size(); ++code) {
    if (same_ignoring_ascii_case(name, kStyleNames[code])) return static_cast<FretworkStyle>(code);
  }
  return std::nullopt;
}

Result<std::vector<geometry::Polygon>> trace_fretwork(FretworkStyle style, const FretworkField& field) {
  switch (style) {
    case fretwork_style::kSunburst:
      return trace_sunburst(field);
    case fretwork_style::kSkyline:
      return trace_skyline(field);
    case fretwork_style::kChevrons:
      return trace_chevrons(field);
    default:
      break;
  }
  // Must come before the name lookup, which would index past the table.
  if (style > fretwork_style::kLast) return fail("no fretwork style " + std::to_string(style));
  return not_built_yet("the tracer of fretwork style \"" + std::string(kStyleNames[style]) + "\"");
}

}  // namespace kolvo::product
