/*
 * Draws the marks a nested board carries besides its pieces: the datum and label line, the borders
 * of order blocks, the alignment pins with their check marks, and the item numbers.
 * board_layout_marks builds one list a board in that order and hands all lists to add_item_marks
 * last. Mark ids tie the code together, since renumber_board_label finds the label line's parts by
 * the prefixes furniture gave them. The line's spacing is worked out in order_label_start,
 * furniture and renumber_board_label alike, so a change to one must be made in all three. The
 * remaining functions word labels and warnings.
 */
#include "job/board_layout_marks.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "base/cancellation.h"
#include "base/float_text.h"
#include "geometry/polygon.h"
#include "job/item_marks.h"
#include "job/order_block.h"
#include "mark/text_room.h"
#include "part/board_marks.h"
#include "part/part_geometry.h"

namespace kolvo::job {

using document::BoardMark;
using geometry::Point;

namespace {

// Where the datum coordinate starts, in millimetres from the board's left edge; the counter and
// the order label follow it, each after kFurnitureTextGap.
constexpr double kFurnitureTextX = 12.0;
constexpr double kFurnitureTextGap = 6.0;
constexpr std::string_view kDatumText = "(5,5)";
constexpr double kCheckRingPastPin = 3.0;
// The check ring lies 3 mm past the hole's radius, so the ticks start 1 mm outside it and are 3 mm
// long.
constexpr double kTickFrom = 4.0;  // past the pin hole's radius
constexpr double kTickTo = 7.0;
// The order gives the tick numbers in the mark ids: 0 right, 1 up, 2 left, 3 down.
constexpr std::array<Point, 4> kTickDirections = {Point{1, 0}, Point{0, 1}, Point{-1, 0}, Point{0, -1}};
// Used only in the text of unmarked_piece_warnings. The marks themselves are placed by
// add_item_marks, so changing this value alters the wording and not the marks.
constexpr double kSmallestItemMarkHeight = 1.5;

// The descenders of the line font's "(", "/" and "#" reach 2.003 mm below
// the baseline, 0.003 mm past the board's bottom edge for a line whose cap
// line is 8 mm up: moved onto the edge, so that every mark lies on its board
// and the check that guards each drawing and export passes.
void keep_on_board_edge(std::vector<BoardMark>& marks, std::size_t from) {
  // Only points below the edge move, and only in y, so the widths that place the next text stay
  // right. Marks before `from` are left as they are.
  for (std::size_t i = from; i < marks.size(); ++i)
    for (Point& p : marks[i].path.vertices)
      if (p.y < 0) p.y = 0;
}

// Where the order label starts at the latest: after the datum coordinate and
// the widest counter "{n}/{n}" a renumbering across stocks can give the
// board (every digit taken at the widest digit's advance).
double order_label_start(std::uint64_t counter_bound) {
  double x = kFurnitureTextX + part::stroke_text_width(kDatumText) + kFurnitureTextGap;
  // Below two pieces furniture draws no counter, so the order label follows the datum coordinate
  // directly.
  if (counter_bound < 2) return x;
  double widest_digit = 0.0;
  for (char d = '0'; d <= '9'; ++d) widest_digit = std::max(widest_digit, part::stroke_text_width(std::string(1, d)));
  const double digits = static_cast<double>(std::to_string(counter_bound).size());
  // Both numbers are taken as long as the bound itself: for 120 that is room for six widest
  // digits, the slash and a gap, as "120/120" needs.
  return x + 2 * digits * widest_digit + part::stroke_text_width("/") + kFurnitureTextGap;
}

// The order's label as the furniture line engraves it: whole, or shortened
// with "..." to end on the board, so that no order name typed can push the
// line off the board and stop the export.
std::string furniture_order_label(const std::string& label, const SheetLayout& sheet) {
  if (label.empty()) return {};
  // Fitting to the latest start rather than this board's own makes the text the same on each board
  // of the sheet, and leaves room for renumber_board_label to move it right without fitting it
  // again. With a 600 mm board and a start at 70, the text may be 530 mm long.
  return part::fitted_stroke_text(order_label_text(label), sheet.width - order_label_start(sheet.counter_bound));
}

std::vector<BoardMark> furniture(std::uint8_t mode, std::size_t B, std::size_t n, std::size_t piece_count,
                                 const std::string& order_label) {
  // Mode 0 draws the datum marks and the label line, mode 1 the datum marks alone, and other modes
  // nothing.
  if (mode != 0 && mode != 1) return {};
  std::vector<BoardMark> marks = part::datum_test_marks();
  if (mode == 1) return marks;
  // Remembers where the text begins, so that the datum marks are not touched when the text is
  // moved onto the edge.
  const std::size_t text_from = marks.size();
  // item_text_marks appends the strokes and returns where the text ends; x carries that along the
  // line, so the calls have to stay in reading order.
  double x = part::item_text_marks(marks, kDatumText, "datum-coord", kFurnitureTextX) + kFurnitureTextGap;
  // The test is on the job's pieces, not its boards: two pieces on a single board already get
  // "1/1". order_label_start reserves the counter's room by the same limit of two.
  if (piece_count >= 2)
    x = part::item_text_marks(marks, std::to_string(B) + "/" + std::to_string(n),
                                 "panel-" + std::to_string(B) + "-label", x) +
        kFurnitureTextGap;
  if (!order_label.empty()) part::item_text_marks(marks, order_label, "panel-" + std::to_string(B) + "-order", x);
  keep_on_board_edge(marks, text_from);
  return marks;
}

// Board and region numbers in the ids count from 1, label strokes from 0, as in
// "panel-2-region-1-label-0". A block with an empty label gets its border alone, which
// order_border_warnings reports.
std::vector<BoardMark> order_block_marks(std::size_t B, const std::vector<OrderBlock>& blocks) {
  std::vector<BoardMark> marks;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const OrderBlock& block = blocks[k];
    const std::string region = "panel-" + std::to_string(B) + "-region-" + std::to_string(k + 1);
    const geometry::Path outline{block.outline.vertices(), block.outline.edge_arcs()};
    marks.push_back(BoardMark::create(document::close_path(outline), 1, region, "engrave", "engrave score"));
    for (std::size_t j = 0; j < block.label.size(); ++j)
      marks.push_back(
          BoardMark::create(block.label[j], 0, region + "-label-" + std::to_string(j), "engrave", "engrave score"));
  }
  return marks;
}

// One placed piece with a back face is enough. Placements whose part index is negative or past the
// list are passed over.
bool has_back_face_piece(const nest::NestBoard& board, std::span<const part::JobPart> parts) {
  for (const nest::Placement& p : board.placements)
    if (p.part >= 0 && static_cast<std::size_t>(p.part) < parts.size()) {
      const auto& geometry = parts[static_cast<std::size_t>(p.part)].geometry;
      if (geometry && geometry->back) return true;
    }
  return false;
}

void add_circle(std::vector<BoardMark>& marks, Point c, double r, std::string id, std::string_view layer,
                std::string_view classes) {
  auto circle = geometry::Polygon::circle(c.x, c.y, r);
  // A circle the geometry refuses adds no mark, and the board's other marks are still drawn.
  if (!circle) return;
  const geometry::Path ring{circle->vertices(), circle->edge_arcs()};
  marks.push_back(BoardMark::create(document::close_path(ring), 1, id, layer, classes));
}

std::vector<BoardMark> pin_marks(const SheetPinRow& pins) {
  // Half of d and fit together: 6 and 0.2 give a hole of radius 3.1, a check ring of radius 6.1
  // and ticks from 7.1 to 10.1 mm off the centre.
  const double r = (pins.row.d + pins.row.fit) / 2;
  const double y = pins.row.edge;
  std::vector<BoardMark> marks;
  for (int i = 0; i < 2; ++i) {
    // The two centres mirror each other about the middle of the board's width, so a board turned
    // over side to side brings each hole to the other's place. At 600 mm width and a half spacing
    // of 200 they lie at x 100 and 500.
    const Point c{pins.board_width / 2 + (i == 0 ? -pins.half_spacing : pins.half_spacing), y};
    const std::string n = std::to_string(i);
    add_circle(marks, c, r, "pin-" + n, "pin", "pin");
    add_circle(marks, c, r + kCheckRingPastPin, "pincheck-" + n + "-ring", "pincheck", "pincheck ring");
    for (std::size_t j = 0; j < kTickDirections.size(); ++j) {
      const Point u = kTickDirections[j];
      const Point from{c.x + (r + kTickFrom) * u.x, c.y + (r + kTickFrom) * u.y};
      const Point to{c.x + (r + kTickTo) * u.x, c.y + (r + kTickTo) * u.y};
      marks.push_back(BoardMark::create(part::path_from_points({from, to}), 0,
                                        "pincheck-" + n + "-tick-" + std::to_string(j), "pincheck", "pincheck tick"));
    }
  }
  return marks;
}

}  // namespace

Result<BoardLayoutMarks, nest::NestError> board_layout_marks(const SheetLayout& sheet, const OrderNestResult& layout,
                                                             std::uint8_t sheet_furniture,
                                                             std::span<const part::JobPart> parts,
                                                             const std::vector<PartOrder>& part_orders,
                                                             const std::vector<std::string>& board_labels) {
  const std::size_t n = layout.boards.size();
  // Gives `label` something to refer to on boards past the end of board_labels; an empty label
  // engraves no order.
  static const std::string kNoLabel;
  std::vector<std::string> shortened;  // each order said once, on its first board
  std::vector<std::string> label_warnings;
  std::vector<std::vector<BoardMark>> lists;
  lists.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (current_token_cancelled()) return nest::fail(nest::NestError::cancelled());
    const std::size_t B = i + 1;
    const std::string& label = i < board_labels.size() ? board_labels[i] : kNoLabel;
    const std::string engraved = sheet_furniture == 0 ? furniture_order_label(label, sheet) : std::string();
    // Compared with order_label_text's result and not the raw label, because that is what the line
    // engraves when nothing is cut off; any difference therefore comes from the shortening.
    if (sheet_furniture == 0 && engraved != order_label_text(label) && !label.empty() &&
        std::find(shortened.begin(), shortened.end(), label) == shortened.end()) {
      shortened.push_back(label);
      label_warnings.push_back("the order " + mark::quoted_user_text(label) +
                               " is too long for the boards' label line: panel " + std::to_string(B) +
                               " engraves " + mark::quoted_user_text(engraved) +
                               " \u2014 shorten the item's order, or widen the board");
    }
    // parts.size() is the piece count of the whole job, which decides on the counter, while n is
    // the number of boards it shows.
    std::vector<BoardMark> marks = furniture(sheet_furniture, B, n, parts.size(), engraved);
    if (i < layout.order_blocks.size())
      marks = document::concat_board_marks(marks, order_block_marks(B, layout.order_blocks[i]));
    // A sheet with a pin row can still have boards without pin marks: those with no back-face
    // piece, unless the row is scored on both faces.
    if (sheet.pin_row && (sheet.pin_row->scored_both_faces || has_back_face_piece(layout.boards[i], parts)))
      marks = document::concat_board_marks(marks, pin_marks(*sheet.pin_row));
    lists.push_back(std::move(marks));
  }
  // Without item marks the lists are complete, no piece counts as unmarked, and the label warnings
  // still go out.
  if (sheet.item_marks == 0) return BoardLayoutMarks{std::move(lists), {}, std::move(label_warnings)};

  // Two label sets go to add_item_marks: `full` follows the sheet's mode, with the order's number
  // in mode 2, and `plain` leaves it out. In mode 1 the two are the same.
  const std::vector<std::string> full = item_mark_labels(parts, part_orders, sheet.item_marks);
  const std::vector<std::string> plain = item_mark_labels(parts, part_orders, 1);
  // Comes after all other marks, because the lists passed in tell it what already lies on each
  // board. The lists it returns take the place of these.
  auto marked = add_item_marks(lists, layout.boards, parts, full, plain, part_orders, sheet.keep_outs, sheet.width,
                               sheet.length, sheet.cut_width, sheet.edge_stock, layout.order_blocks);
  if (!marked) return nest::fail(marked.error());
  return BoardLayoutMarks{std::move(marked->board_marks), std::move(marked->unmarked_pieces), std::move(label_warnings)};
}

std::vector<BoardMark> renumber_board_label(std::span<const BoardMark> marks, std::size_t board, std::size_t boards,
                                           std::uint64_t panel, std::uint64_t panels) {
  const auto has_prefix = [](const BoardMark& mark, const std::string& prefix) { return mark.id.starts_with(prefix); };
  const bool has_line = std::any_of(marks.begin(), marks.end(),
                                    [&](const BoardMark& m) { return has_prefix(m, "datum-coord-"); });
  // The datum coordinate is drawn only with the full label line, so without it there is no counter
  // to change and the marks go back as they came.
  if (!has_line) return {marks.begin(), marks.end()};
  // The dashes round the number and after the word keep board 1 from matching the marks of board
  // 12.
  const std::string old_label = "panel-" + std::to_string(board) + "-label-";
  const std::string old_order = "panel-" + std::to_string(board) + "-order-";
  const bool had_label =
      std::any_of(marks.begin(), marks.end(), [&](const BoardMark& m) { return has_prefix(m, old_label); });

  // The same arithmetic as the furniture line itself.
  std::vector<BoardMark> scratch;
  // The strokes drawn into scratch are thrown away; only the end positions are wanted, to learn
  // where the order label stands now.
  const double x = part::item_text_marks(scratch, kDatumText, "datum-coord", kFurnitureTextX) + kFurnitureTextGap;
  const double old_end =
      had_label ? part::item_text_marks(scratch, std::to_string(board) + "/" + std::to_string(boards),
                                           "panel-" + std::to_string(board) + "-label", x) +
                      kFurnitureTextGap
                : x;
  std::vector<BoardMark> label;
  double new_end = x;
  // A board that had a counter keeps one even when `panels` is 1, and a board without one gains it
  // once there are two panels or more.
  if (had_label || panels >= 2) {
    new_end = part::item_text_marks(label, std::to_string(panel) + "/" + std::to_string(panels),
                                       "panel-" + std::to_string(panel) + "-label", x) +
              kFurnitureTextGap;
    keep_on_board_edge(label, 0);
  }
  // The order label moves by the difference in the counters' widths: an old end at 60 and a new
  // one at 68 move it 8 mm right, and a shorter counter moves it left.
  const double shift = new_end - old_end;
  const std::string new_order = "panel-" + std::to_string(panel) + "-order-";

  std::vector<BoardMark> out;
  out.reserve(marks.size() + label.size());
  std::size_t insert_at = 0;
  for (const BoardMark& mark : marks) {
    if (has_prefix(mark, old_label)) continue;
    BoardMark copy = mark;
    if (has_prefix(mark, old_order)) {
      // Only the board number changes; the rest of the id stays, so "panel-2-order-7" becomes
      // "panel-5-order-7" for panel 5.
      copy.id = new_order + mark.id.substr(old_order.size());
      for (Point& p : copy.path.vertices) p.x += shift;
      // Arc centres are stored apart from the vertices and have to move with them, or the curved
      // strokes would bend about their old centres.
      for (geometry::EdgeArc& arc : copy.path.arcs) arc.centre.x += shift;
    }
    out.push_back(std::move(copy));
    // Ends up just behind the last datum coordinate mark, so the new counter goes between it and
    // the order label, the order in which furniture draws them.
    if (has_prefix(mark, "datum-coord-")) insert_at = out.size();
  }
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(insert_at), label.begin(), label.end());
  return out;
}

std::vector<std::string> item_mark_labels(std::span<const part::JobPart> parts,
                                          const std::vector<PartOrder>& part_orders, std::uint8_t mode) {
  std::vector<std::optional<PieceName>> names;
  names.reserve(parts.size());
  // The copy count of each part of an item. The first pass has to finish before any label is made,
  // since the highest copy may come last in the list.
  std::map<std::pair<std::uint32_t, std::string>, std::uint64_t> copies;
  for (const part::JobPart& part : parts) {
    names.push_back(part::parse_piece_id(part.label));
    if (const auto& name = names.back()) {
      std::uint64_t& count = copies[{name->item, name->part}];
      // Taken from the highest copy number, not from how many are listed: copies 0 and 4 alone
      // give 5. Widening before adding 1 keeps a 32-bit copy number from wrapping to 0.
      count = std::max(count, std::uint64_t{name->copy} + 1);
    }
  }
  std::vector<std::string> labels;
  labels.reserve(parts.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& name = names[i];
    // A part whose label is no piece id is marked "1".
    std::string text = "1";
    if (name) {
      const std::uint64_t count = copies[{name->item, name->part}];
      text = part::piece_label(name->item, name->copy, count);
    }
    // Mode 2 puts the order's text and a space in front. Parts past the end of part_orders, or
    // whose order has no number, keep the plain label.
    if (mode == 2 && i < part_orders.size() && !part_orders[i].number.empty())
      text = order_label_text(part_orders[i].number) + " " + text;
    labels.push_back(std::move(text));
  }
  return labels;
}

// Reports blocks that have an order number but no label strokes; a block without a number is meant
// to be bare and gives no warning.
std::vector<std::string> order_border_warnings(const std::vector<std::vector<OrderBlock>>& order_blocks) {
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < order_blocks.size(); ++i)
    for (const OrderBlock& block : order_blocks[i])
      if (!block.number.empty() && block.label.empty())
        warnings.push_back("panel " + std::to_string(i + 1) + ": order " + block.number +
                           " has no room for its number inside its border; it is bordered unnumbered");
  return warnings;
}

std::vector<std::string> unmarked_piece_warnings(const std::vector<std::string>& texts) {
  std::vector<std::string> warnings;
  warnings.reserve(texts.size());
  for (const std::string& text : texts)
    warnings.push_back(text +
                       ": no room on the skeleton, clear of the clamp border, for the item number and arrow beside "
                       "any side or end of the part, down to " +
                       format_display(kSmallestItemMarkHeight) + " mm high; widen the keep-stock to mark it");
  return warnings;
}

}  // namespace kolvo::job
