// Kind builders of the cantilever shelf and the 10-inch mini rack. Here: the
// shelf's face (seat slots or notch, hook slots, optional opening) and the mini
// rack sides' rail slots and handle holes; the other pieces come from the kind
// geometry. Millimetres.
#pragma once

#include <string_view>

#include "base/result.h"
#include "mark_base/settings.h"
#include "product/builders/kinds/rack_cantilever_layout.h"
#include "product/builders/kinds/rack_mini_layout.h"
#include "definition/expr/eval_scope.h"
#include "part/part_geometry.h"

namespace kolvo::product {

// A rack panel of the face's units with ear and hook slots; `opening` "notch"
// cuts a notch to the deck, fingered into it, else seat slots for the deck's
// tabs; "yes" adds the rounded "opening" hole. Fails with the deck rectangle's
// failures for "notch" and "yes".
Result<part::PartGeometry> cantilever_face(const CantileverLayout& layout, std::string name, std::string_view opening);

// By role (face, deck, side, back), then maker's marks. Fails with
// "{} is not part of a cantilever shelf", the layout's failures, "no shelf role {}".
Result<part::PartGeometry> build_rack_cantilever(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

// The ring board with front rail slots, rear ones with rear rails, and with
// handles a handle hole (also a window).
Result<part::PartGeometry> mini_rack_side(const RackMiniLayout& layout, std::string name);

// By role (top_bottom, side, rail, face), then maker's marks. Fails with
// "{} is not part of a mini rack", the layout's failures, "no mini rack role {}".
Result<part::PartGeometry> build_rack_mini(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings);

}  // namespace kolvo::product
