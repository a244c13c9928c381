// The sheet as the window draws it: the server lays a stock job's boards out
// in a grid in one SVG; the window shows them as one strip (one under another
// for boards at least as wide as tall, else side by side), every path moved
// with its board and coloured by its class words. Pure functions of their
// inputs; nothing here draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/path_data.h"
#include "ui/core/sheet_svg.h"

namespace kolvo::ui {

inline constexpr std::uint32_t kDatumColour = 0x9E9E9E;
inline constexpr std::uint32_t kSkeletonColour = 0xE0E0E0;
inline constexpr std::uint32_t kWorkColour = 0xD32F2F;
inline constexpr std::uint32_t kLaserColour = 0x1565C0;

struct LayerStyle {
  std::uint32_t colour = kWorkColour;
  bool filled = false;
  friend bool operator==(const LayerStyle&, const LayerStyle&) = default;
};

// The colour and fill of a path from its class words (split at Unicode white
// space, matched whole and case-sensitively): datum, then skeleton, then
// filled or solid, else plain red lines.
LayerStyle layer_style(std::string_view class_text);

// A preview's paths, flattened and styled. Paths whose data cannot be read
// are left out without a word.
struct LayerPaths {
  std::vector<PathPolyline> polylines;
  std::uint32_t colour = kWorkColour;
  bool filled = false;
};
std::vector<LayerPaths> preview_layer_paths(const std::vector<SvgPath>& paths, double tolerance);

struct SheetDrawingOptions {
  std::vector<std::pair<double, double>> tab_points;  // in the sheet's frame
  double board_width = 0;
  double board_length = 0;
  std::set<std::int32_t> flagged_boards;  // board numbers from 1
  double board_spacing = 5;
  std::pair<double, double> render_sizes{1.8, 0.5};  // carried to the renderer unchanged
  bool cut_on_laser = false;
  bool engrave_on_laser = false;
};

struct DrawnPath {
  std::string d;
  std::string class_text;
  std::uint32_t colour = kWorkColour;
  bool filled = false;
  double dx = 0, dy = 0;  // added to every coordinate of `d`
  friend bool operator==(const DrawnPath&, const DrawnPath&) = default;
};

struct DrawnBoard {
  double x = 0, y = 0, width = 0, length = 0;
  bool flagged = false;
  friend bool operator==(const DrawnBoard&, const DrawnBoard&) = default;
};

// A drawn board's top-left corner in the strip and in the sheet.
struct BoardShift {
  double new_x = 0, new_y = 0, old_x = 0, old_y = 0;
  friend bool operator==(const BoardShift&, const BoardShift&) = default;
};

struct SheetDrawing {
  std::vector<DrawnPath> paths;  // board by board; a board's skeleton first
  std::vector<DrawnBoard> boards;
  std::vector<BoardShift> shifts;
  std::vector<std::pair<double, double>> tab_points;  // moved with their boards
  double total_width = 0, total_length = 0;
  double board_width = 0, board_length = 0;
  std::pair<double, double> render_sizes{1.8, 0.5};
};

// Never fails. Only boards holding a path are drawn and numbered.
SheetDrawing build_sheet_drawing(const SvgSheet& sheet, const SheetDrawingOptions& options);

// The next number of a path's data from `position`, and the position after
// it: minus signs, digits and points make numbers, everything else (the
// exponent letter and plus signs included) separates them.
std::optional<std::pair<double, std::size_t>> next_path_number(std::string_view text, std::size_t position);

}  // namespace kolvo::ui
