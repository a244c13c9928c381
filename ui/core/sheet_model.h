// What the sheet window is handed to draw (`SheetModel`), the layout pane's
// overlay of hand-placed pieces, the two interfaces through which pointer
// input on the sheet reaches other panes, and the selection arrow that shows
// which way a selected part lies on its board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/calls_sheet.h"
#include "ui/core/path_data.h"
#include "ui/core/sheet_drawing.h"

namespace kolvo::ui {

inline constexpr std::uint32_t kHighlightColour = 0x00B0FF;

using SheetPoint = std::pair<double, double>;

struct SheetItem {
  std::vector<PathPolyline> polylines;  // drawing millimetres
  std::uint32_t colour = kWorkColour;
  bool filled = false;
  friend bool operator==(const SheetItem&, const SheetItem&) = default;
};

struct SheetModel {
  std::vector<DrawnBoard> boards;
  std::vector<SheetItem> items;  // one per path in order, then the selection arrow
  std::vector<SheetPoint> tabs;
  std::pair<double, double> tab_marker{1.8, 0.5};  // radius, stroke (mm)
  friend bool operator==(const SheetModel&, const SheetModel&) = default;
};

// How sheet millimetres map to the window's pixels: (offset_x + scale·x,
// offset_y + scale·y).
struct SheetTransform {
  double scale = 1.0;
  double offset_x = 0.0;
  double offset_y = 0.0;
  friend bool operator==(const SheetTransform&, const SheetTransform&) = default;
};

// A piece placed by hand, as the layout pane hands it to the sheet window.
struct PlacedOverlay {
  std::string piece_id;
  std::vector<PathPolyline> polylines;  // drawing millimetres, y down
  bool valid = true;
  bool selected = false;
  friend bool operator==(const PlacedOverlay&, const PlacedOverlay&) = default;
};

// Where the drawn boards lie, for a handler that maps pointer points to boards.
struct BoardFrames {
  std::vector<SheetPoint> board_origins;
  double board_width = 0;
  double board_length = 0;
  friend bool operator==(const BoardFrames&, const BoardFrames&) = default;
};

// Pointer input in drawing millimetres (manual placement implements it).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // True when the handler took the press.
  virtual bool press(SheetPoint point) = 0;
  virtual void drag_to(SheetPoint point) = 0;
  virtual void release(SheetPoint point) = 0;
  virtual void set_board_frames(const BoardFrames& frames) = 0;
  virtual void set_zoom(double zoom) = 0;
};

// A click on the sheet not taken by the pointer handler, in the sheet SVG's
// frame (the decal pick implements it). While it waits for its click (an
// armed pick), the next press is its own: the pointer handler does not take
// it, so a hand-placed piece under the click is not grabbed instead.
class SheetClickHandler {
 public:
  virtual ~SheetClickHandler() = default;
  virtual void sheet_clicked(SheetPoint point) = 0;
  virtual bool waits_for_click() const { return false; }
};

// The item number of the first class word beginning with "item-": an
// optional "+" and decimal digits, nothing else; none otherwise.
std::optional<std::uint64_t> item_number_in_classes(std::string_view classes);

// Two polylines per placement of `part` of item `item` (shaft, then head),
// in the sheet SVG's frame.
std::vector<PathPolyline> selection_arrows(const std::vector<client::PartPlacement>& placements,
                                           std::string_view part, std::uint64_t item);

// The polylines moved from the sheet SVG's frame onto the drawn boards
// (mirrored across each board for the back face); a polyline with a point
// outside every board is dropped whole.
std::vector<PathPolyline> to_board_frames(const std::vector<PathPolyline>& polylines,
                                          const std::vector<BoardShift>& frames, double board_width,
                                          double board_length, bool mirror);

// True when the class words hold "item-{item}" and, with a part, "part-{part}".
bool classes_select(std::string_view classes, std::uint64_t item, const std::optional<std::string>& part);

}  // namespace kolvo::ui
