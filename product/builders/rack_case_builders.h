// The kind builders of the shelves that hang from one rack face plate and of
// the free-standing 10-inch mini rack. The cantilever shelf's face is built
// here (seat slots or a notch, the sides' hook slots, an optional opening);
// its deck, sides and back, and the mini rack's boards, rails and 19-inch
// faceplate, come from their kind geometry; the mini rack's sides get their
// rail slots and handle holes here. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// The face plate of a cantilever shelf, named `name`: a rack panel of the
// face's units with its ear slots; `opening` "notch" cuts a notch down to
// the deck, fingered into it, any other text a row of seat slots for the
// deck's tabs; "yes" adds the rounded "opening" hole; both get the sides'
// hook slots. The deck rectangle's failures for "notch" and "yes".
Result<part::PartGeometry> cantilever_face(const CantileverLayout& layout, std::string name, std::string_view opening);

// The cantilever shelf piece of the section's role (face, deck, side, back),
// then its maker's marks: "{} is not part of a cantilever shelf", the
// layout's failures, "no shelf role {}".
Result<part::PartGeometry> build_rack_cantilever(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// A mini rack's side, `name`: its ring board with the front rail slots, the
// rear ones with rear rails, and a handle hole (also a window) with handles.
Result<part::PartGeometry> mini_rack_side(const RackMiniLayout& layout, std::string name);

// The mini rack piece of the section's role (top_bottom, side, rail, face),
// then its maker's marks: "{} is not part of a mini rack", the layout's
// failures, "no mini rack role {}".
Result<part::PartGeometry> build_rack_mini(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
