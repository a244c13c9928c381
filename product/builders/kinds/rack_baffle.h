// The acoustic baffle: a plate a gap behind a rack face, on two cheeks tabbed
// through both; the face vented in its upper half, the plate in its lower, so
// sound has no straight path. Plate x = face x - (ear width + 1); y shared. Mm.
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
  std::string face;        // part name
  RackVentSpec vents;      // the plate's, keys under "vent_"
  double joint_allowance = 0.0;
  double mortise_w = 0.0;  // takes a tab of the stock
  double tab_len = 0.0;
  double gap = 0.0;  // between the face and the plate
};

enum class CheekSide { Left, Right };

// For a baffle or cheek: "{} is not part of a baffle", "a baffle names its face"
// (a plain part name), then the face's layout, gap and vent failures.
Result<RackBaffle> rack_baffle_face(definition::EvalScope& scope, std::string_view part);

// Literal; "" unless a plain text.
Result<std::string> rack_baffle_role(const definition::Definition& definition, std::string_view part);

// Face x of the cheek's centre plane: its mortise inside the work field, a
// cut web and 2 mm in from the ears.
Result<double> rack_baffle_cheek_x(const RackBaffle& baffle, CheekSide side);

// `field` above the mid-height by half a cut web, a cut web clear of the
// cheeks' mortises.
Result<geometry::Rect> rack_baffle_vent_field(const RackBaffle& baffle, const geometry::Rect& field);

// Plate coordinates, below the mid-height; none when there is no room.
Result<std::vector<geometry::Polygon>> rack_baffle_vents(const RackBaffle& baffle);

// Where a cheek meets the plate (min x = max x, plate coordinates), a cut web
// short of its bottom and top.
Result<geometry::Rect> rack_baffle_cheek_line(const RackBaffle& baffle, CheekSide side);

}  // namespace kolvo::product
