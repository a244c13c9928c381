// The machining paths of one placed piece in a panel SVG: a "cut" group of
// closed paths (pockets, outline, holes) whose class tokens the CAM export
// reads back: operation, block, depth, countersink, face, holding tabs, whole
// pocketing or round holes, and corner relief points. The token grammar is a
// contract with the CAM side.
//
// The placed piece's millimetres, y up; the SVG has y down, y' = flip_y - y.
// Tab spots are OutlineSpots (edge, fraction along it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formats/svg_writer.h"
#include "export/panels/tabbed_panel.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "nest/nest_error.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

struct PieceLabel {
  std::string id;    // the stem of every path id
  std::string name;  // the part entry's, written as a bare class token
  double flip_y = 0.0;
};

// Router options; the sheet view and previews leave every list empty and every number 0.
struct CamPathOptions {
  std::vector<OutlineSpot> outline_tabs;
  std::vector<std::vector<OutlineSpot>> inner_tabs;  // per hole; a missing entry means none
  double tool_radius = 0.0;     // half of TOOL; above 0: automatic tabs, "pocket-fully" and "round"
  double relief_radius = 0.0;   // the cutter radius for corner reliefs; 0 on a laser
  double slug_small_mm2 = 0.0;  // SLUG_SMALL_MM2; above 0 automatic tabs say "hta-large" or "hta-small"
  // So that a file of through cuts alone never shows a pocket as a cut to be
  // made through the board.
  bool through_cuts = true;
  bool pockets = true;
  // Per hole: another piece is nested in it. Such a ring is never written
  // "pocket-fully": clearing it whole would clear the piece inside.
  std::vector<bool> hole_holds_piece;
};

struct ContourSpec {
  std::string operation;  // "contour_outside", "contour_inside"
  std::string block;      // may be empty
  std::vector<OutlineSpot> tabs;
  std::vector<geometry::Point> relief_skip;
  bool auto_tabs = false;
  bool surrounds_piece = false;  // a piece lies inside: never "pocket-fully"
};

// Every white-space and control character as "_", so that a typed name
// cannot split into tokens the CAM side would act on.
std::string class_token(std::string_view text);

// "item-{n} product-{id}" stays two class tokens, so a reader (the sheet's
// highlight) finds the item's own word; any other text is one token.
std::string scope_class_words(std::string_view scope);

// "cut {operation}", the block, name and part tokens, then the automatic-tab,
// tab, pocket, round and relief tokens as the options and contour call for.
std::string contour_class_text(const ContourSpec& spec, std::string_view name, std::string_view part,
                               const geometry::Polygon& contour, double flip_y, const CamPathOptions& options);

// Whether every edge of the contour is an arc about one centre (within 1e-6),
// all turning one way, with every vertex at one distance (within 1e-6) above 0.
bool is_round_contour(const geometry::Polygon& contour);

// Pockets ("{id}-pocket-{n}", countersinks counted with them), the outline
// ("{id}-outline") when cut, the holes ("{id}-cut-{i}"); nothing for a piece
// with none of them. A writer's failure comes back at once (kind 1), the group
// left open: the caller abandons the document.
Result<void, nest::NestError> write_cam_paths(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                              const PieceLabel& label, const CamPathOptions& options);

}  // namespace kolvo::exporting
