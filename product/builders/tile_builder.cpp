/*
 * Builds a tile as one piece that is handed from step to step: the outline, a pocket for the face
 * when there is a rim, the text and pattern marks in list order, and the maker marks last. Text
 * and pattern share no state but the piece itself. A text is stored under the name "text", and a
 * later pattern looks up the bounds of that name to stay clear of it, so the order of the marks
 * changes the result. A failing step ends the build with its error, whereas a text that does not
 * fit leaves a note and the build goes on.
 */
#include "product/builders/tile_builder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/float_text.h"
#include "base/unicode.h"
#include "geometry/polygon_set.h"
#include "mark/part_art.h"
#include "mark/text_room.h"
#include "mark/shapes.h"
#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/kinds/face_vent.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/text_block_fit.h"
#include "product/builders/kinds/tile_layout.h"
#include "product/builders/patterns/part_patterns.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/expr/definition_values.h"
#include "part/part_edits.h"

namespace kolvo::product {

using part::PartGeometry;
using part::add_pocket;

namespace {

constexpr double kCos30 = 0.8660254037844386;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kLeastTextH = 2.0;
constexpr double kTextClearance = 1.5;

// Refuses NaN and infinity as well as zero and negative sizes, all of which the panel arithmetic
// could otherwise pass on to the text fitting.
bool positive_size(double v) { return std::isfinite(v) && v > 0; }

// The text panel w × h shrunk to fit the tile's face.
std::pair<double, double> fitted_panel(const TileLayout& layout, double w, double h) {
  const double half = layout.size / 2;
  if (layout.shape == "round") {
    // The panel is centred, so its corners touch the disc first. A 60 × 20 panel on a 40 mm disc
    // has a half diagonal of 31.6 against a radius of 20, so k is 0.632 and the panel becomes
    // about 37.9 × 12.6, with its proportions kept.
    const double diagonal = std::hypot(w / 2, h / 2);
    if (diagonal > half) {
      const double k = half / diagonal;
      return {w * k, h * k};
    }
    return {w, h};
  }
  if (layout.shape == "hexagon") {
    // Half the size, from the centre to a flat side, less the corner radius. The panel is fitted
    // into a hexagon of this smaller reach.
    const double room = half - layout.corner_r;
    // The limits are full size, the flat top and bottom, and the slanted sides that the panel's
    // corners meet. For size 40, corner_r 5 and a 60 × 20 panel, room is 15 and the limits are 1,
    // 1.5 and 0.484, giving about 29.1 × 9.7. A negative room makes k negative, which the caller
    // sorts out by size.
    const double k = std::min({1.0, room / (h / 2), (room / kCos30) / (w / 2 + (h / 2) / kSqrt3)});
    return {w * k, h * k};
  }
  // Width and height are cut separately here, so the proportions may change: size 98 with corner_r
  // 6 leaves 86, and a 100 × 20 panel becomes 86 × 20.
  const double side = layout.size - 2 * layout.corner_r;
  return {std::min(w, side), std::min(h, side)};
}

Result<PartGeometry> add_tile_text(PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& entry,
                                   const TileLayout& layout) {
  KOLVO_TRY(std::string raw, definition::spec_text(scope, entry, "text"));
  // Trimming turns a text of blanks into an empty one, which is skipped further down.
  const std::string text(unicode::trim_white_space(raw));
  KOLVO_TRY(double panel_w, definition::spec_table_require_number(scope, entry, "panel_w"));
  KOLVO_TRY(double panel_h, definition::spec_table_require_number(scope, entry, "panel_h"));
  const auto [w, h] = fitted_panel(layout, panel_w, panel_h);
  // A panel that comes out with no positive finite size (a hexagon whose
  // corners take the whole face divides 0 by 0) holds no text.
  if (text.empty() || !positive_size(w) || !positive_size(h)) return part;
  KOLVO_TRY(double text_h, definition::spec_table_require_number(scope, entry, "text_h"));
  // The larger of the two limits counts, so the scope can raise the least letter height above 2 mm
  // but not lower it.
  const double least = std::max(kLeastTextH, mark::least_letter_height(scope));
  const std::optional<TextBlockFit> fit = fit_text_block({text}, w, h, text_h, least);
  // Not an error: the piece is still built without the text, and the note tells the user why and
  // what to change.
  if (!fit) {
    part.text_notes.push_back(mark::text_left_off(
        mark::text_parameter_name(scope, entry.arg("text"), "the text"), text,
        "it does not fit the " + format_fixed(w, 1) + " \u00d7 " + format_fixed(h, 1) + " mm text panel at " +
            format_fixed(least, 1) + " mm tall or more",
        "shorten it, or enlarge the part"));
    return part;
  }
  // Starting half the block's height above 0 centres the text on the tile: a 10 mm block starts at
  // y = 5.
  const double block_h = text_block_height(fit->paragraph_starts, fit->height);
  const mark::StrokeTextBlock block{fit->lines, fit->paragraph_starts, fit->height};
  KOLVO_TRY(mark_base::ArtRecord lines, mark::stroke_text_lines(block, 0, block_h / 2));
  return mark::add_part_art(lines, std::move(part), "text", "text");
}

Result<PartGeometry> add_tile_pattern(PartGeometry part, definition::EvalScope& scope, const definition::SpecTable& entry,
                                      const TileLayout& layout, const mark_base::Settings& settings) {
  std::vector<geometry::Rect> keep_out;
  // Sees the texts already on the piece. Bounds from −20 to 20 become −21.5 to 21.5, and without
  // such a text the pattern has the whole face.
  if (std::optional<geometry::Rect> text = named_bounds(part, {"text"})) {
    keep_out.push_back(geometry::Rect{text->min_x - kTextClearance, text->min_y - kTextClearance,
                                      text->max_x + kTextClearance, text->max_y + kTextClearance});
  }
  KOLVO_TRY(std::string pattern_name, definition::spec_text(scope, entry, "pattern"));
  const TilePattern pattern = tile_pattern_from_name(pattern_name);
  KOLVO_TRY(std::string mode, definition::spec_text(scope, entry, "mode"));
  if (mode == "cut") {
    // Moving keep_out away is fine because this branch returns; the engraving below still has its
    // own use of it.
    FaceVentRequest request{&entry, &settings, pattern, std::move(keep_out)};
    return tile_cut_pattern(scope, std::move(part), layout, request);
  }
  if (mode != "engrave") return part;
  double inset = layout.rim;
  // Without a rim there is no pocket edge to stop at, so flat_inset sets the margin. It is read
  // just in this case, so a rimmed tile does not need it.
  if (!(layout.rim > 0)) {
    KOLVO_TRY(inset, definition::spec_table_require_number(scope, entry, "flat_inset"));
  }
  // Insetting an outline reduces its corner radius by the same amount, but not below the cutter's:
  // corner_r 6 with inset 5 leaves 1, raised to a bit_r of 1.5875.
  KOLVO_TRY(geometry::Polygon region,
            tile_outline(layout, inset, std::max(layout.corner_r - inset, layout.bit_r)));
  KOLVO_TRY(std::string look, definition::spec_text(scope, entry, "look"));
  KOLVO_TRY(double cell, definition::spec_table_require_number(scope, entry, "cell"));
  return apply_patterns(std::move(part), geometry::PolygonSet({std::move(region)}), pattern, cell, keep_out,
                        pattern_look_from_text(look));
}

}  // namespace

Result<PartGeometry> build_tile(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(TileLayout layout, tile_layout(scope, part));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(geometry::Polygon outline, tile_outline(layout, 0, layout.corner_r));
  PartGeometry piece(std::string(part), std::move(outline), t);
  if (layout.rim > 0) {
    KOLVO_TRY(geometry::Polygon face,
              tile_outline(layout, layout.rim, std::max(layout.corner_r - layout.rim, layout.bit_r)));
    KOLVO_TRY(piece, add_pocket(std::move(piece), std::move(face), layout.depth));
  }
  if (const definition::PartDef* def = scope.definition().parts.find(part); def != nullptr) {
    for (const definition::SpecTable& entry : def->marks) {
      // The condition comes first, so a mark that is switched off has none of its other values
      // evaluated and cannot fail the build through them.
      KOLVO_TRY(bool applies, definition::eval_condition(scope, entry.when));
      if (!applies) continue;
      if (entry.name == "tile_text") {
        KOLVO_TRY(TileLayout current, tile_layout(scope, part));
        KOLVO_TRY(piece, add_tile_text(std::move(piece), scope, entry, current));
      } else if (entry.name == "tile_pattern") {
        KOLVO_TRY(TileLayout current, tile_layout(scope, part));
        KOLVO_TRY(piece, add_tile_pattern(std::move(piece), scope, entry, current, settings));
      }
    }
  }
  return add_maker_marks(std::move(piece), scope, part, settings);
}

}  // namespace kolvo::product
