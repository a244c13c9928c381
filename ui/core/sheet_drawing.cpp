/*
 * Turns a sheet laid out as a grid of boards into a single strip of the boards in use. A path
 * belongs to the grid cell of its first two numbers, which next_path_number reads. The occupied
 * cells are then walked row by row, and the shift from a cell's old corner to its new one moves
 * its board, paths and tab points together. layer_style decides colour and fill both here and for
 * previews, which skip the grid and are flattened at once.
 */
#include "ui/core/sheet_drawing.h"

#include <charconv>
#include <cmath>
#include <map>

#include "base/unicode.h"
#include "ui/core/class_words.h"
#include "ui/core/decimal_text.h"

namespace kolvo::ui {
namespace {

constexpr double kMaxCells = 4096;

bool has_word(std::string_view text, std::string_view word) {
  bool found = false;
  // The callback's answer says whether to go on, so the walk ends at the first match.
  for_each_class_word(text, [&](std::string_view w) { return !(found = found || w == word); });
  return found;
}

// floor(value + 1e-6) as a whole number from 0 to 4096 (NaN gives 0).
std::size_t whole_cells(double value) {
  // The small addend lifts a quotient that rounding left just short: 2.9999999 counts as 3 cells,
  // not 2.
  const double floored = std::floor(value + 1e-6);
  // Written as a negation because NaN fails every comparison; it must not reach the cast.
  if (!(floored > 0)) return 0;
  return static_cast<std::size_t>(std::min(floored, kMaxCells));
}

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

LayerStyle layer_style(std::string_view class_text) {
  bool datum = false, skeleton = false, filled = false;
  // Every word is visited, since a later datum or skeleton outranks an earlier filled: "filled
  // datum" comes out grey and unfilled.
  for_each_class_word(class_text, [&](std::string_view w) {
    datum = datum || w == "datum";
    skeleton = skeleton || w == "skeleton";
    filled = filled || w == "filled" || w == "solid";
    return true;
  });
  if (datum) return {kDatumColour, false};
  if (skeleton) return {kSkeletonColour, true};
  return {kWorkColour, filled};
}

std::vector<LayerPaths> preview_layer_paths(const std::vector<SvgPath>& paths, double tolerance) {
  std::vector<LayerPaths> out;
  for (const SvgPath& path : paths) {
    auto polylines = parse_path_data(path.d, tolerance);
    if (!polylines) continue;
    const LayerStyle style = layer_style(path.class_text);
    out.push_back({std::move(*polylines), style.colour, style.filled});
  }
  return out;
}

// A round that finds no number still consumes at least one character, so the loop ends. From 0,
// "M10-5" gives 10 and position 3; a call from there gives -5.
std::optional<std::pair<double, std::size_t>> next_path_number(std::string_view text, std::size_t position) {
  std::size_t i = position;
  while (true) {
    while (i < text.size() && !is_number_char(text[i]) && text[i] != '-') ++i;
    if (i >= text.size()) return std::nullopt;
    bool negative = false;
    if (text[i] == '-') {
      negative = true;
      ++i;
    }
    const std::size_t start = i;
    std::size_t points = 0;
    while (i < text.size() && is_number_char(text[i])) points += text[i++] == '.';
    const std::string_view run = text.substr(start, i - start);
    const bool has_digit = run.find_first_of("0123456789") != std::string_view::npos;
    // A lone point or minus, or a run with two points such as 1.2.3, is passed over whole and the
    // search goes on behind it.
    if (!run.empty() && points <= 1 && has_digit) {
      const double value = decimal_value(run);
      return std::pair{negative ? -value : value, i};
    }
  }
}

SheetDrawing build_sheet_drawing(const SvgSheet& sheet, const SheetDrawingOptions& options) {
  const double vx = sheet.min_x, vy = sheet.min_y;
  double bw = options.board_width, bl = options.board_length;
  double gap = 0;
  std::size_t last_column = 0, last_row = 0;
  // Unless both board sizes are positive, the whole sheet counts as one board, cell (0, 0).
  const bool gridded = bw > 0 && bl > 0;
  if (gridded) {
    const std::size_t columns = whole_cells(sheet.width / bw);
    const std::size_t rows = whole_cells(sheet.height / bl);
    if (columns >= 2) {
      // What the boards leave over is shared among the gaps between them: a sheet 620 wide with
      // boards of 200 has 3 columns and gaps of (620 - 600) / 2 = 10.
      gap = (sheet.width - bw * static_cast<double>(columns)) / static_cast<double>(columns - 1);
    } else if (rows >= 2) {
      // The rows tell the gap only when there is a single column; either way one gap serves both
      // directions.
      gap = (sheet.height - bl * static_cast<double>(rows)) / static_cast<double>(rows - 1);
    }
    last_column = columns > 0 ? columns - 1 : 0;
    last_row = rows > 0 ? rows - 1 : 0;
  } else {
    bw = sheet.width;
    bl = sheet.height;
  }
  using Cell = std::pair<std::size_t, std::size_t>;  // (row, column): cell order
  const auto cell_of = [&](double x, double y) -> Cell {
    if (!gridded) return {0, 0};
    // A point in a gap belongs to the board before it: with a pitch of 210, x = 205 gives column 0
    // and x = 430 column 2. Points outside the grid go to the nearest end column.
    const std::size_t column = std::min(whole_cells((x - vx) / (bw + gap)), last_column);
    const std::size_t row = std::min(whole_cells((y - vy) / (bl + gap)), last_row);
    return {row, column};
  };

  // The map's order becomes the board numbering. The pointers refer into sheet.paths.
  std::map<Cell, std::vector<const SvgPath*>> cell_paths;
  for (const SvgPath& path : sheet.paths) {
    // A number not found stays 0, so a path without any goes to the cell of the point (0, 0).
    double start[2] = {0, 0};
    std::size_t position = 0;
    for (double& value : start) {
      const auto number = next_path_number(path.d, position);
      if (!number) break;
      value = number->first;
      position = number->second;
    }
    cell_paths[cell_of(start[0], start[1])].push_back(&path);
  }
  std::map<Cell, std::vector<std::pair<double, double>>> cell_tabs;
  for (const auto& point : options.tab_points) cell_tabs[cell_of(point.first, point.second)].push_back(point);

  SheetDrawing drawing;
  drawing.board_width = bw;
  drawing.board_length = bl;
  drawing.render_sizes = options.render_sizes;
  const bool stacked = bl <= bw;
  std::size_t index = 0;
  for (const auto& [cell, paths] : cell_paths) {
    const double i = static_cast<double>(index);
    const double new_x = stacked ? 0 : i * (bw + options.board_spacing);
    const double new_y = stacked ? i * (bl + options.board_spacing) : 0;
    const double old_x = vx + static_cast<double>(cell.second) * (bw + gap);
    const double old_y = vy + static_cast<double>(cell.first) * (bl + gap);
    drawing.shifts.push_back({new_x, new_y, old_x, old_y});
    // Flags count drawn boards, not grid cells. The bound keeps index + 1 within a signed 32-bit
    // number.
    const bool flagged = index < 0x7FFFFFFF && options.flagged_boards.contains(static_cast<std::int32_t>(index + 1));
    drawing.boards.push_back({new_x, new_y, bw, bl, flagged});
    const double dx = new_x - old_x, dy = new_y - old_y;

    const auto styled = [&](std::string d, std::string class_text) {
      LayerStyle style = layer_style(class_text);
      // Only work lines turn to the laser colour; datum and skeleton paths keep their greys.
      if (style.colour == kWorkColour) {
        const bool laser = has_word(class_text, "engrave") ? options.engrave_on_laser : options.cut_on_laser;
        if (laser) style.colour = kLaserColour;
      }
      drawing.paths.push_back({std::move(d), std::move(class_text), style.colour, style.filled, dx, dy});
    };
    std::size_t skeleton_bytes = 0, skeleton_count = 0;
    for (const SvgPath* path : paths) {
      // Only paths whose class text is exactly "skeleton" are joined into one; others stay
      // separate, in sheet order, even if styled as skeleton.
      if (path->class_text == "skeleton") skeleton_bytes += path->d.size() + 1, ++skeleton_count;
    }
    if (skeleton_count > 0) {
      std::string joined;
      joined.reserve(skeleton_bytes);
      std::size_t joined_count = 0;
      for (const SvgPath* path : paths) {
        if (path->class_text != "skeleton") continue;
        if (joined_count++ > 0) joined += ' ';
        joined += path->d;
      }
      styled(std::move(joined), "skeleton");
    }
    for (const SvgPath* path : paths) {
      if (path->class_text != "skeleton") styled(path->d, path->class_text);
    }
    if (const auto tabs = cell_tabs.find(cell); tabs != cell_tabs.end()) {
      for (const auto& [x, y] : tabs->second) drawing.tab_points.emplace_back(x + dx, y + dy);
    }
    ++index;
  }
  const double n = static_cast<double>(std::min<std::size_t>(index, 4294967295u));
  // Without boards n - 1 would be negative, hence the floor of 0. Three stacked boards 100 long
  // with spacing 5 give 3 * 100 + 2 * 5 = 310.
  const double gaps = std::max(n - 1, 0.0) * options.board_spacing;
  drawing.total_width = stacked ? bw : bw * n + gaps;
  drawing.total_length = stacked ? bl * n + gaps : bl;
  return drawing;
}

}  // namespace kolvo::ui
