// The records of one board made ready for the router: the stock that stays and
// holds the pieces, every piece's holding tabs with its hold report, the web
// pocketed away and the waste nothing holds. Plain values, built once per
// board and never changed after; a panel owns all its geometry.
//
// Conventions: millimetres in board coordinates, the board's lower-left corner
// at the origin, x along its width, y along its length. Edge i of a contour
// runs from vertex i to vertex (i + 1) mod n.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_set.h"

namespace kolvo::exporting {

// A position on a closed contour: the edge that holds it and the fraction along
// that edge (of its length; of its sweep on an arc edge).
struct OutlineSpot {
  std::uint64_t edge = 0;
  double t = 0.0;

  friend bool operator==(const OutlineSpot&, const OutlineSpot&) = default;
};

// The holding tabs of one placed piece.
struct PieceTabs {
  std::vector<OutlineSpot> tabs;  // on the placed outline, sorted by edge, then t
  // Exactly one list per hole of the piece, in hole order; a list may be empty.
  std::vector<std::vector<OutlineSpot>> inner_tabs;
  std::string note;  // empty, or why the piece is weakly held or not held
  bool well_held = false;  // held, and its tabs pass the hold test
  bool held = false;  // has tabs joined to the stock, directly or through other pieces

  friend bool operator==(const PieceTabs&, const PieceTabs&) = default;
};

// What the holding-tab planner reads of a board: computed before it runs.
struct PanelContext {
  geometry::PolygonSet stock;  // the uncut board that can hold pieces by tabs, one region set
  std::vector<geometry::PolygonSet> enclosed_waste;  // uncut regions between pieces
  geometry::PolygonSet window_hosts;  // the solid area of the pieces that own a web window
  double board_w = 0.0;
  double board_l = 0.0;
  double twice_cutter = 0.0;  // how far the stock reach test looks out from a tab
  bool edge_stock = false;    // the real panel continues past the board edge
};

// One board of a router job: its context, then what the planner and the panel
// builder add.
struct TabbedPanel : PanelContext {
  std::vector<PieceTabs> holders;  // one per placement, in placement order
  std::vector<geometry::Polygon> web_cuts;  // web to pocket away, grown by the cutter radius
  std::vector<geometry::PolygonSet> loose_waste;  // enclosed waste that no bridge holds
};

}  // namespace kolvo::exporting
