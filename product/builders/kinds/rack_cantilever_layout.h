// The cantilever rack shelf: a face hung from the front rails, a deck running
// back from its foot, sides hooked through the face, an optional back (own
// height in units) hooked onto the sides; the drawer is the same with a notched
// face and an automatic back. Every part's rack_cantilever section resolves to
// this layout. Face and back seen from the rack's front, origin lower-left; mm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "geometry/rect.h"
#include "product/builders/joinery/t_slide/foot.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "definition/spec_table.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/expr_value.h"
#include "definition/kind_records/cut_params.h"

namespace kolvo::product {

struct CantileverLayout {
  RackPanelLayout face;
  std::string prefix;
  definition::CutParams cut;
  double t = 0.0;
  double joint_fit = 0.0;
  double slack = 0.0;   // max(joint fit, slide gap)
  double slot_w = 0.0;  // takes a stock-thick tab
  double cut_web = 0.0;
  double deck_w = 0.0;
  double deck_d = 0.0;
  double deck_x = 0.0;  // left edge on the face
  double drop = 0.0;    // of deck and sides as the hooks engage
  double deck_y = 0.0;  // mid-plane above the face's bottom edge
  double face_h = 0.0;
  double outer_w = 0.0;  // across the sides and clearance; the back's width
  double back_h = 0.0;
  double side_h = 0.0;  // the sides' rear edge
  std::uint32_t back_units = 0;
  bool notch = false;  // face opened at the top
};

// Fails with "{} is not part of a cantilever shelf".
Result<definition::SpecTable> rack_cantilever_section(const definition::Definition& definition, std::string_view part);

// With `automatic`, back_count is used and "back_u" not read. Fails with
// "a shelf part names its face", the face's rack panel sentences, then deck_w's,
// opening's, back_u's, deck_d's.
Result<CantileverLayout> resolve_cantilever(definition::EvalScope& scope, const definition::SpecTable& section, bool automatic,
                                            std::uint32_t back_count);

// An automatic back grows unit by unit from 1 until its hooks have room (at
// most the face's own units).
Result<CantileverLayout> rack_cantilever_layout(definition::EvalScope& scope, const definition::SpecTable& section);

// Head 14, hook 4, neck t + max(slack, 0), head t, ramp max(slack, 0), round
// cornerRadius, tip 0.
Result<HookProfile> cantilever_hook_profile(const CantileverLayout& layout);

// slack + 4 + cornerRadius.
double cantilever_hook_reach(const CantileverLayout& layout);

// Whether the sides' hooks fit on the face, and their rear hooks on the back.
Result<bool> cantilever_front_room(const CantileverLayout& layout);
Result<bool> cantilever_rear_room(const CantileverLayout& layout);

Result<geometry::Rect> cantilever_face_opening(const CantileverLayout& layout);

// On the deck: x across from its left edge, y back from its front edge.
Result<geometry::Rect> cantilever_brand_strip(const CantileverLayout& layout);

double cantilever_max_deck_w(const CantileverLayout& layout);

// "prefix"; empty when absent or not a text.
std::string cantilever_part_prefix(const definition::SpecTable& section);

// deck_w, deck_d, max_deck_w, min_deck_w, back_units, has_back, brand_w,
// brand_h, face_opening_room, back_opening_room, box_w, box_h, box_d,
// box_left, front_room, rear_room; "a cantilever shelf gives no {}".
Result<definition::ExprValue> rack_cantilever_value(const CantileverLayout& layout, std::string_view member);

}  // namespace kolvo::product
