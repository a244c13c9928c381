// The records of one board made ready for the router. Plain values, built
// once per board and never changed; a panel owns all its geometry.
//
// Millimetres in board coordinates, lower-left corner at the origin, x along
// the width, y along the length. Edge i runs from vertex i to (i + 1) mod n.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::exporting {

// `t` is the fraction along the edge (of its length; of its sweep on an arc).
struct OutlineSpot {
  std::uint64_t edge = 0;
  double t = 0.0;

  friend bool operator==(const OutlineSpot&, const OutlineSpot&) = default;
};

struct PieceTabs {
  std::vector<OutlineSpot> tabs;  // on the placed outline, sorted by edge, then t
  // Exactly one list per hole, in hole order; a list may be empty.
  std::vector<std::vector<OutlineSpot>> inner_tabs;
  std::string note;  // empty, or why the piece is weakly held or not held
  bool well_held = false;  // held, and its tabs pass the hold test
  bool held = false;  // has tabs joined to the stock, directly or through other pieces

  friend bool operator==(const PieceTabs&, const PieceTabs&) = default;
};

// Computed before the holding-tab planner runs.
struct PanelContext {
  geometry::PolygonSet stock;  // uncut board that can hold pieces by tabs
  std::vector<geometry::PolygonSet> enclosed_waste;  // uncut regions between pieces
  geometry::PolygonSet window_hosts;  // solid area of the pieces owning a web window
  double board_w = 0.0;
  double board_l = 0.0;
  double twice_cutter = 0.0;  // how far the stock reach test looks out from a tab
  bool edge_stock = false;    // the real panel continues past the board edge
};

struct TabbedPanel : PanelContext {
  std::vector<PieceTabs> holders;  // in placement order
  std::vector<geometry::Polygon> web_cuts;  // grown by the cutter radius
  std::vector<geometry::PolygonSet> loose_waste;  // enclosed waste no bridge holds
};

}  // namespace kolvo::exporting
