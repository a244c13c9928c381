// The acoustic baffle behind a rack faceplate: a plate a gap behind the face
// held by two cheeks tabbed through both; the face is vented across its upper
// half, the plate across its lower half, so sound has no straight path. Face
// x is the faceplate's x; the plate's own x is face x - (ear width + 1). y is
// the same on both. Millimetres.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "geometry/rect.h"
#include "product/builders/kinds/rack_panel_layout.h"
#include "product/builders/kinds/rack_vents.h"
#include "definition/expr/eval_scope.h"

namespace kolvo::product {

struct RackBaffle {
  RackPanelLayout layout;  // the face's
  std::string face;        // the face part's name
  RackVentSpec vents;      // the plate's, keys under "vent_"
  double joint_allowance = 0.0;
  double mortise_w = 0.0;  // a slot taking a tab of the stock
  double tab_len = 0.0;
  double gap = 0.0;  // between the face and the plate
};

enum class CheekSide { Left, Right };

// Resolves a baffle or cheek part: "{} is not part of a baffle", "a baffle
// names its face" (face must be the plain name of a part), then the face's
// layout, gap and vent settings failures.
Result<RackBaffle> rack_baffle_face(definition::EvalScope& scope, std::string_view part);

// The section's literal role, "" when it has none that is a plain text.
Result<std::string> rack_baffle_role(const definition::Definition& definition, std::string_view part);

// The face x of a cheek's centre plane: its mortise inside the face's work
// field and at least a cut web and 2 mm in from the ears.
Result<double> rack_baffle_cheek_x(const RackBaffle& baffle, CheekSide side);

// The face's vent field behind the baffle: the part of `field` above the
// mid-height by half a cut web and a cut web clear of the cheeks' mortises.
Result<geometry::Rect> rack_baffle_vent_field(const RackBaffle& baffle, const geometry::Rect& field);

// The plate's vents (plate coordinates) below the mid-height; none when the
// cheeks or the panel leave no room.
Result<std::vector<geometry::Polygon>> rack_baffle_vents(const RackBaffle& baffle);

// The line (min x = max x) along which a cheek meets the plate, in plate
// coordinates, a cut web short of the plate's bottom and top.
Result<geometry::Rect> rack_baffle_cheek_line(const RackBaffle& baffle, CheekSide side);

}  // namespace kolvo::product
