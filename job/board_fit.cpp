/*
 * Decides whether one piece can be nested alone on an empty board of a sheet, and puts the reason
 * into words when it cannot. board_fit tries the cheap answers first, then repeats the nest's
 * placing with fewer keep-outs, and what had to be dropped names the cause. board_fit_sentence
 * words that cause, fed either from a finished nest's unplaced list or from a board planned for
 * one item's pieces. The helpers rely on the order of sheet.keep_outs: mark_keep_outs rectangles
 * first, then pin_keep_outs pin squares, then the rest.
 */
#include "job/board_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <utility>
#include <variant>

#include "base/float_text.h"
#include "base/numeric.h"
#include "job/board_plan.h"
#include "job/half_turn.h"
#include "job/job_nest.h"
#include "job/sheet_setup.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"
#include "part/piece_name.h"
#include "product/product_checks.h"

namespace kolvo::job {

namespace {

// Rounding comes before formatting, halves going away from zero: 12.25 gives 122.5, then 123, then
// 12.3.
std::string tenths(double value) { return format_display(round_half_away(value * 10.0) / 10.0); }

// The piece as the nest takes it; its holes hold nothing on an empty board.
nest::NestPart nest_piece(const part::PartGeometry& piece) {
  return nest::nest_part_from_polygon(0, piece.outline.clone(), piece.may_quarter_turn());
}

// Whether the nest places the part alone on a board holding these keep-outs:
// the pass's own placing on a fresh board, and on a board nested half-turned,
// the same from the board's far corner.
Result<bool, nest::NestError> places_alone(const nest::NestPart& part, const std::vector<nest::KeepOut>& keep_outs,
                                           const SheetLayout& sheet, const nest::SearchSettings& search) {
  // Each trial has a board of its own, so a piece placed in one trial takes no room in the next.
  nest::OpenBoard board(keep_outs);
  KOLVO_TRY(bool placed, board.place(part, 0, search));
  if (placed || !sheet.pin_row) return placed;
  // The second search runs only when the first found nothing and the sheet has a pin row. The
  // keep-outs are turned, not the part, so the same search now works from the opposite corner.
  nest::OpenBoard turned(half_turned_keep_outs(keep_outs, sheet.width, sheet.length));
  return turned.place(part, 0, search);
}

// The sheet's keep-outs with the board marks' replaced by `marks` and, when
// `pins` is false, the pins' squares left out.
std::vector<nest::KeepOut> keep_outs_with(const SheetLayout& sheet, const std::vector<nest::KeepOut>& marks,
                                          bool pins) {
  // Both indices are clamped to the list, so the iterator ranges below stay valid even when the
  // counts exceed it. With 5 keep-outs, 2 of marks and 2 of pins, they are 2 and 4: marks [0, 2),
  // pins [2, 4), the rest [4, 5).
  const std::size_t first_pin = std::min(sheet.mark_keep_outs, sheet.keep_outs.size());
  const std::size_t after_pins = std::min(first_pin + sheet.pin_keep_outs, sheet.keep_outs.size());
  std::vector<nest::KeepOut> out = marks;
  if (pins) out.insert(out.end(), sheet.keep_outs.begin() + static_cast<std::ptrdiff_t>(first_pin),
                       sheet.keep_outs.begin() + static_cast<std::ptrdiff_t>(after_pins));
  // The keep-outs after the pins stay in every trial, so no answer of board_fit comes from
  // dropping them.
  out.insert(out.end(), sheet.keep_outs.begin() + static_cast<std::ptrdiff_t>(after_pins), sheet.keep_outs.end());
  return out;
}

// The bounds of the board marks' rectangles (none: all zero).
nest::Bounds marks_bounds(const SheetLayout& sheet) {
  const std::size_t n = std::min(sheet.mark_keep_outs, sheet.keep_outs.size());
  if (n == 0) return {};
  // Starts as a box without size at the first rectangle's lower corner. The loop therefore begins
  // at 0 again, to take in that rectangle's far corner too.
  nest::Bounds b{sheet.keep_outs[0].x, sheet.keep_outs[0].y, sheet.keep_outs[0].x, sheet.keep_outs[0].y};
  for (std::size_t i = 0; i < n; ++i) {
    const nest::KeepOut& k = sheet.keep_outs[i];
    b.min_x = std::min(b.min_x, k.x);
    b.min_y = std::min(b.min_y, k.y);
    b.max_x = std::max(b.max_x, k.x + k.width);
    b.max_y = std::max(b.max_y, k.y + k.length);
  }
  return b;
}

// "the {n} mm squares round the board's alignment pins, centred {m} mm up from its bottom edge".
std::string pin_squares_words(const SheetLayout& sheet) {
  const std::size_t first = std::min(sheet.mark_keep_outs, sheet.keep_outs.size());
  // Without a pin square to measure, the words leave the sizes out.
  if (first >= sheet.keep_outs.size() || sheet.pin_keep_outs == 0) return "the squares round the board's alignment pins";
  // The first square speaks for the whole row: one 30 mm wide and long with y at 5 reads as 30 mm
  // squares centred 20 mm up.
  const nest::KeepOut& square = sheet.keep_outs[first];
  return "the " + tenths(square.width) + " mm squares round the board's alignment pins, centred " +
         tenths(square.y + square.length / 2) + " mm up from its bottom edge";
}

// The piece in the room: "The part ... fits the {w} × {l} mm {board leaves} {within}, but".
std::string fits_room_words(const part::PartGeometry& piece, const document::BoardRoom& room) {
  return product::board_fit_part_words(piece) + " fits the " + tenths(room.width()) + " × " + tenths(room.length()) +
         " mm " + product::board_leaves_words(room) + " " + product::board_within_words(room) + ", but";
}

// How far the nest's straight pieces stand off a curve at most (nest_engine.h,
// polygon_points): a box this much larger holds the outline the nest places.
constexpr double kCurveReach = 0.1;

// Whether, as built or turned where it may turn, the piece's box (grown by the
// curves' reach) stands in a corner of the room the spacing clear of every
// keep-out: a place the nest takes, so no search need find it.
bool clear_in_a_corner(const part::PartGeometry& piece, const document::BoardRoom& room,
                       const std::vector<nest::KeepOut>& keep_outs, double spacing) {
  const geometry::Rect& box = piece.outline.bounds();
  // The reach counts once at each side, so a piece of 100 × 50 mm is tried as 100.2 × 50.2 mm.
  const double w = box.max_x - box.min_x + 2 * kCurveReach;
  const double h = box.max_y - box.min_y + 2 * kCurveReach;
  // A keep-out is clear when it lies wholly past one side of the box by at least the spacing;
  // exactly the spacing is enough. For a box from x 10, 100 wide, at spacing 5, a keep-out
  // starting at x 115 is clear, while one at 114.9 must be clear in y or on the other side
  // instead.
  const auto clear = [&](double x, double y, double a, double b) {
    return std::all_of(keep_outs.begin(), keep_outs.end(), [&](const nest::KeepOut& k) {
      return k.x >= x + a + spacing || k.x + k.width <= x - spacing || k.y >= y + b + spacing ||
             k.y + k.length <= y - spacing;
    });
  };
  const auto in_a_corner = [&](double a, double b) {
    if (!(a <= room.width() && b <= room.length())) return false;
    // Two x and two y positions give the four corners of the room; the far ones are measured back
    // from the board's right and top edges by the room's margin and the box's own size.
    const double xs[] = {room.left, room.board_width - room.right - a};
    const double ys[] = {room.bottom, room.board_length - room.top - b};
    for (const double x : xs)
      for (const double y : ys)
        if (clear(x, y, a, b)) return true;
    // False only says that no corner is free. A place elsewhere on the board may remain, so the
    // caller still has to search.
    return false;
  };
  // Swapping width and height stands for the quarter turn, which is tried only for a piece that
  // may take it.
  return in_a_corner(w, h) || (piece.may_quarter_turn() && in_a_corner(h, w));
}

}  // namespace

nest::SearchSettings sheet_search_settings(const SheetLayout& sheet) {
  return nest::search_settings_of(nest_options_of(order_nest_options(sheet), sheet.width, sheet.length));
}

Result<BoardFit, nest::NestError> board_fit(const part::PartGeometry& piece, const SheetLayout& sheet,
                                            const document::BoardRoom& room) {
  // Asked first because dropping keep-outs cannot help a piece whose box is larger than the room.
  if (product::board_fit_warning(piece, room)) return BoardFit::larger;
  const nest::SearchSettings search = sheet_search_settings(sheet);
  // A shortcut that can only say yes. Its spacing comes from the same search settings as the
  // trials below, so both judge by one distance.
  if (clear_in_a_corner(piece, room, sheet.keep_outs, search.spacing)) return BoardFit::fits;
  const nest::NestPart part = nest_piece(piece);
  KOLVO_TRY(bool placed, places_alone(part, sheet.keep_outs, sheet, search));
  if (placed) return BoardFit::fits;
  // The marks go first and alone, so BoardFit::marks means that the piece fits with the pin
  // squares still in place.
  if (sheet.mark_keep_outs > 0) {
    KOLVO_TRY(placed, places_alone(part, keep_outs_with(sheet, {}, true), sheet, search));
    if (placed) return BoardFit::marks;
  }
  // Here the marks are dropped together with the pins, so BoardFit::pins may mean that both stand
  // in the way. The sentence for it names the marks as well when the sheet has them.
  if (sheet.pin_keep_outs > 0) {
    KOLVO_TRY(placed, places_alone(part, keep_outs_with(sheet, {}, false), sheet, search));
    if (placed) return BoardFit::pins;
  }
  return BoardFit::outline;
}

Result<std::optional<std::string>, nest::NestError> board_fit_sentence(const part::PartGeometry& piece,
                                                                       const SheetLayout& sheet,
                                                                       const document::BoardRoom& room) {
  // This is the same test board_fit starts with, so the switch below does not meet
  // BoardFit::larger; that case is there to complete the enum.
  if (std::optional<std::string> larger = product::board_fit_warning(piece, room)) return larger;
  KOLVO_TRY(BoardFit fit, board_fit(piece, sheet, room));
  const nest::SearchSettings search = sheet_search_settings(sheet);
  const std::string kept = tenths(search.spacing) + " mm";
  switch (fit) {
    case BoardFit::fits:
    case BoardFit::larger: return std::optional<std::string>();
    case BoardFit::marks: {
      // The room beside the marks and above them, as boxes.
      const nest::Bounds marks = marks_bounds(sheet);
      // The strip to the right of the marks starts at their far edge plus the spacing, or at the
      // room's left side if that is further in. On a 600 mm board with margins of 10, marks up to
      // x 80 and spacing 5, it is 600 - 10 - 85 = 505 mm wide. The strip above is worked out the
      // same way in y. Either can come out negative, and is then worded as 0.
      const double beside = room.board_width - room.right - std::max(room.left, marks.max_x + search.spacing);
      const double above = room.board_length - room.top - std::max(room.bottom, marks.max_y + search.spacing);
      // Whether the datum mark alone would leave it room.
      SheetSetup align;
      // The piece is tried once more with the marks of furniture mode 1 in place of the sheet's
      // own, pins kept. The result only decides whether the advice offers “Alignment” beside
      // “None”; “None” always holds, since board_fit has just placed the piece without marks.
      align.furniture = 1;
      KOLVO_TRY(bool with_align,
                places_alone(nest_piece(piece), keep_outs_with(sheet, board_mark_keep_outs(align, 0), true), sheet,
                             search));
      return std::optional<std::string>(
          fits_room_words(piece, room) + " not clear of the board's datum corner and label (the first " +
          tenths(marks.max_x) + " mm of its bottom edge, " + tenths(marks.max_y) + " mm deep, kept " + kept +
          " from parts): beside them the board leaves " + tenths(std::max(beside, 0.0)) + " × " + tenths(room.length()) +
          " mm and above them " + tenths(room.width()) + " × " + tenths(std::max(above, 0.0)) +
          " mm; it will not nest on this stock: set Board marks to " +
          (with_align ? "\u201cAlignment\u201d or \u201cNone\u201d" : "\u201cNone\u201d") + ", or use a larger board.");
    }
    case BoardFit::pins:
      return std::optional<std::string>(fits_room_words(piece, room) + " not clear of " +
                                        (sheet.mark_keep_outs > 0 ? "the board's datum corner and label and " : "") +
                                        pin_squares_words(sheet) + ", kept " + kept +
                                        " from parts; it will not nest on this stock: use a larger board.");
    case BoardFit::outline:
      // The 0.1 mm is typed into the text, so it has to change together with kCurveReach.
      return std::optional<std::string>(
          fits_room_words(piece, room) +
          " its curves, which the nest keeps to straight pieces up to 0.1 mm outside them, reach past it; it will "
          "not nest on this stock: use a board a millimetre larger.");
  }
  // Each enumerator returns above; this return is for the compiler, which does not take a switch
  // over an enum as complete.
  return std::optional<std::string>();
}

Result<std::vector<std::string>, nest::NestError> not_cut_warnings(const JobNest& job,
                                                                   std::span<const design::JobItem> items,
                                                                   const mark_base::Settings& settings) {
  std::vector<std::string> texts;
  if (job.unplaced.empty() || std::holds_alternative<NoNestRunKey>(job.key)) return texts;
  const document::BoardRoom room = document::board_room(settings);
  // Ten unplaced copies of one part give one sentence. The same part name in another item is a
  // different key and gets its own.
  std::vector<std::pair<std::size_t, std::string>> said;  // item place and part
  for (const std::uint32_t p : job.unplaced) {
    // An index past the parts, a part without geometry, a label that is no piece id and an item
    // outside the list are passed over, because the sentence needs all of these.
    if (p >= job.parts.size() || job.parts[p].geometry == nullptr) continue;
    const std::optional<part::PieceName> piece = part::parse_piece_id(job.parts[p].label);
    if (!piece || piece->item >= items.size()) continue;
    std::pair<std::size_t, std::string> key{piece->item, piece->part};
    if (std::find(said.begin(), said.end(), key) != said.end()) continue;
    // Noted before the fit is asked, so the search runs once a part however many copies were left
    // out.
    said.push_back(std::move(key));
    const part::PartGeometry& geometry = *job.parts[p].geometry;
    KOLVO_TRY(std::optional<std::string> why, board_fit_sentence(geometry, job.sheet, room));
    const design::JobItem& item = items[piece->item];
    std::string sentence;
    // The reasons go from the narrowest to the widest: the piece does not fit even an empty board,
    // its order's fixed area is full, or the nest just ran out of places.
    if (why) {
      sentence = std::move(*why);
    } else if (item.placing.mode == document::OrderPlacing::Mode::Fixed) {
      sentence = product::board_fit_part_words(geometry) + " is not cut: its order's fixed " +
                 format_display(item.placing.width) + " \u00d7 " + format_display(item.placing.length) +
                 " mm area has no room left for it; make that area larger or let the order place itself.";
    } else {
      sentence = product::board_fit_part_words(geometry) + " is not cut: the nest found no place for it on a " +
                 format_display(job.sheet.width) + " \u00d7 " + format_display(job.sheet.length) + " mm board.";
    }
    const std::string title = item.product ? item.product->title() : std::string();
    // Item places count from 0 in the piece id and from 1 in the text. An item without a product
    // gets an empty title.
    texts.push_back("item " + std::to_string(piece->item + 1) + ", " + title + ": " + sentence);
  }
  return texts;
}

Result<std::vector<std::string>, nest::NestError> own_board_fit_warnings(
    std::span<const part::SharedCutListEntry> pieces, const mark_base::Settings& settings) {
  const document::BoardRoom room = document::board_room(settings);
  // One piece an entry (their back faces decide the pins), the counter wide
  // enough for all of them.
  std::vector<part::JobPart> job_pieces;
  std::uint64_t count = 0;
  for (const part::SharedCutListEntry& entry : pieces) {
    // An entry without geometry is still handed to the planning; the loop at the end passes over
    // it.
    job_pieces.push_back({"", "", entry.geometry, nullptr});
    // Quantities count in full although one piece stands for each entry: entries of 3 and 5 give
    // two job pieces and a counter bound of 8.
    count += entry.quantity;
  }
  const PartOrder order{document::OrderPlacing::automatic(), settings.text_or_number("ORDER_NO", "")};
  SheetSetup setup = sheet_setup(settings, std::span<const PartOrder>(&order, 1));
  // Has to be set before plan_board, which sizes the label's keep-out from the setup.
  setup.counter_bound = count;
  auto sheet = plan_board(settings, setup, job_pieces);
  if (!sheet) return fail(nest::error_from_display(sheet.error()));
  std::vector<std::string> texts;
  for (const part::SharedCutListEntry& entry : pieces) {
    if (entry.geometry == nullptr) continue;
    KOLVO_TRY(std::optional<std::string> text, board_fit_sentence(*entry.geometry, *sheet, room));
    // Entries whose sentences come out word for word the same are reported once, at the first of
    // them.
    if (text && std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(std::move(*text));
  }
  return texts;
}

}  // namespace kolvo::job
