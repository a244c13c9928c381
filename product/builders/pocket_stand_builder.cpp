/*
 * Makes one piece of the pocket stand from its role, then takes it through marking steps that are
 * the same for all roles. The layout and role are read first; they select a tabbed board or a
 * cheek, the right cheek being the left one turned over. Face marks and the maker's mark follow,
 * and the part's own vent_field and text_block entries come last. That order matters, since a vent
 * field can look up groups that are already on the piece and hold a keep-out around them.
 */
#include "product/builders/pocket_stand_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "base/unicode.h"
#include "mark_base/line_font.h"
#include "mark/mark_readers.h"
#include "mark/part_art.h"
#include "mark/text_room.h"
#include "product/builders/elements/engraved_patterns.h"
#include "product/builders/kinds/pocket_stand_cheek.h"
#include "product/builders/joinery/tabbed_panel.h"
#include "product/builders/kinds/face_vent.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/text_block_fit.h"
#include "product/builders/part_builder.h"
#include "product/builders/patterns/tile_pattern.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/part_sections.h"
#include "part/part_faces.h"

namespace kolvo::product {

using part::PartGeometry;
using part::turned_over;

namespace {

// Back, front and floor all come from here and differ just in `span`; tabs, thickness and recess
// are taken from the shared layout.
Result<PartGeometry> board(const PocketStandLayout& layout, std::string_view name, double span) {
  KOLVO_TRY(TabbedPanelSpec tabs, pocket_floor_tabs(layout, span));
  return tabbed_rect_panel(name, tabs, layout.t, layout.cut.tab_recess);
}

// x of the frame point R(pocket / 2, −(t + margin)), about which the right
// cheek mirrors the left.
double cheek_middle(const PocketStandLayout& layout) {
  // Equal to (t + margin + pocket / 2) · cos_a. With t 3, margin 5, pocket 30 and cos_a 1 it is
  // 0.5 · (16 + 30) = 23.
  return 0.5 * (2 * (layout.t + layout.margin) + layout.pocket) * layout.cos_a;
}

// Reads the rectangle to fill and an optional keep-out, then leaves the openings to cut_face_vent,
// which receives the whole entry along with them.
Result<PartGeometry> vent_field(PartGeometry piece, definition::EvalScope& scope, const definition::SpecTable& entry,
                                const mark_base::Settings& settings) {
  const definition::TomlValue* field_value = entry.arg("field");
  if (field_value == nullptr) return fail("vent_field has no field");
  KOLVO_TRY(definition::ExprValue field_list, definition::eval_toml_value(scope, *field_value));
  KOLVO_TRY(std::vector<double> corners, mark::number_list(field_list));
  if (corners.size() != 4) return fail("a field is x0, y0, x1, y1");
  // Four numbers need not make a rectangle; a refusal by create is passed on as this build's
  // error.
  auto field = geometry::Rect::create(corners[0], corners[1], corners[2], corners[3]);
  if (!field) return fail(field.error().to_error());
  std::optional<geometry::Rect> keep;
  const std::vector<std::string> groups = spec_name_list(entry, "keep_group");
  if (!groups.empty()) {
    // With no box found for the named groups, `keep` stays empty and `clear` is not evaluated.
    if (std::optional<geometry::Rect> box = named_bounds(piece, groups)) {
      double clear = 0.0;
      if (entry.arg("clear") != nullptr) {
        KOLVO_TRY(clear, definition::spec_table_require_number(scope, entry, "clear"));
      }
      // Grown by `clear` on all four sides: a box of 10 to 30 by 5 to 15 with clear 2 becomes 8 to
      // 32 by 3 to 17.
      keep = geometry::Rect{box->min_x - clear, box->min_y - clear, box->max_x + clear, box->max_y + clear};
    }
  }
  KOLVO_TRY(std::string pattern, definition::spec_text(scope, entry, "pattern"));
  KOLVO_TRY(double tool, scope.number("tool"));
  // The request points at the entry and the settings, so both must outlive the call below; as this
  // function's reference parameters they do.
  const FaceVentRequest request{&entry, &settings, tile_pattern_from_name(pattern), single_rect_list(keep)};
  return cut_face_vent(scope, std::move(piece), *field, 0.05 + tool / 2, request);
}

// Fits the text into the field, strokes it line by line from the top down and adds the result to
// the piece as one "text" art.
Result<PartGeometry> text_block(PartGeometry piece, definition::EvalScope& scope, const definition::SpecTable& entry) {
  KOLVO_TRY(std::string raw, definition::spec_text(scope, entry, "text"));
  const std::string text(unicode::trim_white_space(raw));
  // Text of nothing but white space ends here, before `at`, `size` and the heights are read, so
  // those keys are not needed for an empty block.
  if (text.empty()) return piece;
  KOLVO_TRY(auto at, mark::require_point(scope, entry, "at"));
  KOLVO_TRY(auto size, mark::require_point(scope, entry, "size"));
  KOLVO_TRY(double text_h, definition::spec_table_require_number(scope, entry, "text_h"));
  KOLVO_TRY(double min_h, definition::spec_table_require_number(scope, entry, "min_h"));
  // The entry can raise the least height but not lower it past the letter limit: min_h 2 against a
  // limit of 2.5 gives 2.5.
  const double least = std::max(min_h, mark::least_letter_height(scope));
  std::optional<TextBlockFit> fit = fit_text_block({text}, size[0], size[1], text_h, least);
  // Text that does not fit is no failure: the piece goes on without it and carries a note giving
  // the reason and what would help.
  if (!fit) {
    piece.text_notes.push_back(mark::text_left_off(
        mark::text_parameter_name(scope, entry.arg("text"), "the text"), text,
        "it does not fit the " + format_fixed(size[0], 1) + " \u00d7 " + format_fixed(size[1], 1) + " mm field at " +
            format_fixed(least, 1) + " mm tall or more",
        "shorten it, or enlarge the part"));
    return piece;
  }
  const double h = fit->height;
  const double block = text_block_height(fit->paragraph_starts, h);
  // The block's left edge at at.x, its middle at at.y + block / 2: it stands
  // on `at` and reaches up by its height.
  double cap = at[1] + block;
  std::vector<mark_base::GlyphGroup> groups;
  mark_base::TextWork work;  // the block's lines together, bounded as one text
  for (std::size_t i = 0; i < fit->lines.size(); ++i) {
    // The first line keeps the starting height; later ones step down by 1.5 h, or 2 h where a
    // paragraph starts. With h 4 that is 6 mm or 8 mm.
    if (i > 0) cap -= (fit->paragraph_starts[i] ? 2.0 : 1.5) * h;
    KOLVO_TRY(std::vector<mark_base::GlyphGroup> line,
              mark_base::stroke_text_within(mark_base::line_font(), fit->lines[i], at[0], cap, h, work));
    for (mark_base::GlyphGroup& g : line) groups.push_back(std::move(g));
  }
  return mark::add_part_art(mark_base::flatten_glyph_paths(std::move(groups)), std::move(piece), "text", "");
}

}  // namespace

Result<PartGeometry> pocket_stand_cheek_piece(const PocketStandLayout& layout, std::string_view name) {
  return pocket_stand_cheek(layout, std::string(name));
}

// Works through the entries in written order on the same piece, so a vent_field sees what earlier
// entries added. A part without a definition comes back unchanged.
Result<PartGeometry> finish_pocket_stand_marks(PartGeometry piece, definition::EvalScope& scope, std::string_view part,
                                               const mark_base::Settings& settings) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def == nullptr) return piece;
  for (const definition::SpecTable& entry : def->marks) {
    // The name is tested before `when`, so the conditions of other kinds of entry are not
    // evaluated here.
    if (entry.name != "vent_field" && entry.name != "text_block") continue;
    KOLVO_TRY(bool wanted, definition::eval_condition(scope, entry.when));
    if (!wanted) continue;
    if (entry.name == "vent_field") {
      KOLVO_TRY(piece, vent_field(std::move(piece), scope, entry, settings));
    } else {
      KOLVO_TRY(piece, text_block(std::move(piece), scope, entry));
    }
  }
  return piece;
}

Result<PartGeometry> build_pocket_stand_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(PocketStandLayout layout, pocket_stand_layout(scope, part));
  KOLVO_TRY(std::string role, pocket_stand_part_role(scope.definition(), part));
  // Starts as the failure for an unknown role. A role that matches no branch leaves it in place,
  // and it is reported where `built` is unwrapped.
  Result<PartGeometry> built = fail("no pocket role " + role);
  if (role == "back") {
    // The span includes one board thickness: t 3 with back_h 120 gives 123.
    built = board(layout, part, layout.t + layout.back_h);
  } else if (role == "front") {
    built = board(layout, part, layout.t + layout.front_h);
  } else if (role == "floor") {
    built = board(layout, part, layout.pocket);
  } else if (role == "cheek") {
    built = pocket_stand_cheek_piece(layout, part);
  } else if (role == "right_cheek") {
    KOLVO_TRY(PartGeometry cheek, pocket_stand_cheek_piece(layout, part));
    built = turned_over(cheek, cheek_middle(layout));
    // The name is set just when the turn succeeded, since a failed Result holds no piece; the
    // failure itself passes on below.
    if (built) built->name = std::string(part);
  }
  KOLVO_TRY(PartGeometry piece, std::move(built));
  const PartElementSteps& steps = default_part_element_steps();
  KOLVO_TRY(piece, steps.add_face_marks(std::move(piece), scope, part, settings));
  KOLVO_TRY(piece, steps.place_part_maker_mark(std::move(piece), scope, part, settings));
  return finish_pocket_stand_marks(std::move(piece), scope, part, settings);
}

}  // namespace kolvo::product
