/*
 * Composes one panel's setup text in memory, appending line by line to a single Sheet, so the
 * order of calls is the order the operator reads. write_setup_sheet writes the heading, stock and
 * any veneer or pin-row paragraph, then looks the panel up among the plan's pinned boards. A match
 * goes to pinned_steps and anything else to unpinned_steps, and both append to the same Sheet.
 * Reference files, pockets and the tab report follow. File names here are plain text put together
 * from the panel number; no file is opened or checked.
 */
#include "export/panel_svg/setup_sheet.h"

#include <optional>
#include <utility>

#include "base/float_text.h"
#include "document/settings/machining_settings.h"
#include "document/settings/pin_row_checks.h"
#include "document/settings/stock_settings.h"

namespace kolvo::exporting {
namespace {

// Used by both turn-over steps of an unpinned board, so the veneer and engraving backs are turned
// about the same axis.
constexpr const char* kTurnEndForEnd = "end for end (about its short axis)";
// The five leading spaces line the text up under a step's wording, since "  3. " is five
// characters wide.
constexpr const char* kRingLine =
    "     The laser first traces a ring round each pin hole and pauses: each ring must sit evenly round its hole. If "
    "one does not, re-zero the laser and restart the file.";

std::string f(double value, int decimals) { return format_fixed(value, decimals); }

// Collects the text; line() ends each entry with a newline, so callers pass text without one.
class Sheet {
 public:
  void line(const std::string& text) { text_ += text + "\n"; }
  void blank() { text_ += "\n"; }
  // Callable on an rvalue alone, because it moves the text out and leaves the Sheet spent.
  std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

// What the pocket file asks of the machine: a router clears each area to its
// depth; a laser cannot clear a pocket to a depth, so a laser-only stock's
// pockets need a router or are left out.
std::string pocket_note(bool laser_only) {
  // Both notes begin in lower case because callers put them straight after "pocket: ".
  if (laser_only)
    return "the laser cannot clear a pocket to a depth: clear each blue area on a router, to its depth (listed "
           "under Pockets), before the cut file, or leave the pockets out; never cut them through. The cut file "
           "holds no pockets.";
  return "clear each blue area to its depth (listed under Pockets), with the cut file's tool and zero, before the "
         "cut file; never cut them through. The cut file holds no pockets.";
}

// An unpinned board's files in the order they are run: the veneer lines
// first (the laser scores before the router tears), the engraving and the
// back while the board is whole, the pockets while every part is still held,
// and the cut last.
void unpinned_steps(Sheet& s, const std::string& n, std::uint8_t score, std::uint8_t plan_score, bool back,
                    bool pockets, bool laser_only) {
  // With n "4" and step "cut" this gives "panel-4-cut.svg".
  const auto file = [&](const char* step) { return "panel-" + n + "-" + step + ".svg"; };
  s.line("Run order (the board front up in the datum corner unless a step says otherwise):");
  // Numbers are given as steps are written, so skipped steps leave no gap: with pockets but no
  // veneer or back, engrave is 1, pocket 2 and cut 3. All six steps together still number in one
  // digit, which keeps the indent true.
  std::size_t k = 0;
  const auto step = [&](const std::string& name, const std::string& what) {
    s.line("  " + std::to_string(++k) + ". " + name);
    s.line("     " + what);
  };
  // Two scores are consulted: the context's decides whether there is any veneer step, the plan's
  // whether the back gets one. A plan score of 2 therefore adds nothing when the context's score
  // is 0.
  if (score != 0) {
    step(file("veneer"), "veneer: laser line 0.1 mm inside each cut edge, run first at cutting power; do not route.");
    if (plan_score == 2)
      step(file("veneer-back"), std::string("veneer back: turn the board over ") + kTurnEndForEnd +
                                    ", butt it into the same datum corner and run this file at cutting power (with "
                                    "the back engrave, if any); turn it back before cutting.");
  }
  step(file("engrave"), "engrave: score/fill the branding + panel marks; do not cut through.");
  if (back)
    step(file("back"), std::string("back: after engraving the front, turn the board over ") + kTurnEndForEnd +
                           ", butt it into the same datum corner and engrave this file; turn it back before cutting.");
  if (pockets) step(file("pocket"), "pocket: " + pocket_note(laser_only));
  step(file("cut"),
       "cut: last, once everything above is done: profile-cut the outlines (contour_outside) + interior features "
       "(contour_inside).");
}

// Writes a pinned board's five steps. The board is cut loose, seated on dowels, worked, turned and
// turned back, so each zero is taken again or kept according to whether that machine has been
// zeroed since the board was seated.
void pinned_steps(Sheet& s, const std::string& n, const PinnedBoard& p, const BoardExportContext& plan) {
  std::optional<std::pair<double, double>> seat;
  double d = 0.0;
  // A board without pins leaves seat empty and ends in the same message as one the row cannot
  // seat; front() must not be reached on an empty list.
  if (!p.pins.empty()) {
    // Distance from the board's centre to its first pin: a 1200 mm wide board with that pin at X
    // 100 gives 600 - 100 = 500, printed as 500.0 mm either side.
    d = p.sheet_w / 2 - p.pins.front().x;
    seat = document::seat_pin_pair(plan.pin_row.holes, p.sheet_w, d);
  }
  if (!seat) {
    // Nothing could be cut on a board the row cannot seat; say so rather than list no step.
    s.line("panel-" + n + ": pinned, but no two holes of the pin row seat it; re-plan the pin row before cutting.");
    return;
  }
  const auto [xa, xb] = *seat;
  // Reading the first pin again is valid here because seat can be set only when pins is not empty.
  const geometry::Point c0 = p.pins.front();
  s.line("panel-" + n + ": pinned — pin holes " + f(d, 1) + " mm either side of the board's centre, " + f(c0.y, 1) +
         " mm up from its bottom edge, seated on the spoilboard's holes at X " + f(xa, 1) + " and " + f(xb, 1) +
         ". Reference corner: the board's bottom-left with the front up, bottom-right with the back up.");
  // The overcut carries the hole past the underside: 5 mm stock with 0.5 mm overcut is listed as
  // 5.5 mm deep.
  const double depth = plan.thickness + plan.pin_row.overcut;
  const std::string machine = p.laser_only ? "laser" : "router";
  const std::string corner = p.laser_only ? "zero the laser on the reference corner" : "touch off the reference corner";
  const std::string trim = p.trim.on ? ", then trim the reference corner square, " + f(p.trim.width, 1) +
                                           " mm off each edge for " + f(p.trim.length, 0) + " mm along it, in the same zero"
                                     : "";
  // Trimming moves the corner inwards by the trim width, so the new corner is set to that width
  // instead of zero. After a 3 mm trim it reads X 3, Y 3, and the board's original coordinates
  // still hold.
  const std::string router_zero =
      p.trim.on ? "touch off the trimmed reference corner, then set X and Y to " + f(p.trim.width, 1)
                : "touch off the reference corner";
  const std::string laser_zero =
      p.trim.on ? "zero the laser on the trimmed reference corner, then set X and Y to " + f(p.trim.width, 1)
                : "zero the laser on the reference corner";
  const std::string file = "panel-" + n + "-";
  s.line("  1. " + file + "pins.svg on the " + machine + ": lay the board front up anywhere on the bed, " + corner +
         ", and cut the pin holes through it (" + f(depth, 1) + " mm deep)" + trim + ".");
  s.line("  2. Lift the board, put dowels in the spoilboard's holes at X " + f(xa, 1) + " and " + f(xb, 1) +
         ", seat the board on them front up, clamp it, and pull the dowels.");
  // Steps 4 and 5 carry fixed numbers, which works because each branch below writes exactly one
  // step 3. A further numbered step in either branch would need these changed.
  const std::string turn_over =
      "  4. Unclamp, turn the board over end for end onto the dowels, clamp it, and pull the dowels.";
  const std::string turn_back = "  5. Turn the board back onto the dowels, front up, clamp it, and pull the dowels.";
  // The router engraves and cuts here, and the laser is called on just for veneer lines. If both
  // flags are set, laser_only wins and the other branch is taken.
  if (!p.laser_only && p.router_only) {
    s.line("  3. On the router, with the board front up, " + router_zero + ".");
    // Both zeros are taken in step 3 with the front up, since the later lines of this branch tell
    // the operator to keep them.
    if (p.score_edges != 0) s.line("     On the laser, with the board front up, " + laser_zero + ".");
    s.line(turn_over);
    // With both faces scored, the one back file is run on two machines: its veneer lines on the
    // laser first, then its marks on the router.
    if (p.score_edges == 2) {
      s.line("     " + file +
             "back.svg: score its veneer lines on the laser at cutting power, keeping the laser's zero, then on the "
             "router, keeping the router's zero, engrave its marks.");
      s.line(kRingLine);
    } else {
      s.line("     " + file + "back.svg on the router: keep the router's zero, then engrave its marks.");
    }
    s.line(turn_back);
    // In this branch the front is scored and engraved after the board is turned back, still ahead
    // of the cut.
    if (p.score_edges != 0) {
      s.line("     " + file + "veneer.svg on the laser: keep the laser's zero, then score the veneer at cutting power.");
      s.line(kRingLine);
    }
    s.line("     " + file + "engrave.svg on the router: keep the router's zero, then engrave the front.");
    s.line("     " + file +
           "cut.svg on the router: keep the router's zero, then cut the outlines (contour_outside) and interior "
           "features (contour_inside).");
    return;
  }
  // Here the laser does the engraving, and the front is finished before the turn, leaving just the
  // cut for step 5. Whichever file comes first takes the laser's zero; the ones after it keep it.
  if (p.score_edges == 0) {
    s.line("  3. " + file + "engrave.svg on the laser: " + laser_zero + ", then engrave the front.");
    s.line(kRingLine);
  } else {
    s.line("  3. " + file + "veneer.svg on the laser: " + laser_zero + ", then score the veneer at cutting power.");
    s.line(kRingLine);
    s.line("     " + file + "engrave.svg on the laser: keep the laser's zero, then engrave the front.");
  }
  s.line(turn_over);
  if (p.score_edges == 2) {
    s.line("     " + file +
           "back.svg: score its veneer lines on the laser at cutting power, keeping the laser's zero, then engrave "
           "its marks.");
  } else {
    s.line("     " + file + "back.svg on the laser: keep the laser's zero, then engrave its marks.");
  }
  // The ring check is repeated because the board has been lifted and seated again since the front
  // was done.
  s.line(kRingLine);
  s.line(turn_back);
  // A laser keeps the zero from step 3. A router has not been zeroed since the board was seated,
  // its earlier zero having belonged to the loose board of step 1, so it takes a new one here.
  s.line("     " + file + "cut.svg on the " + (p.laser_only ? "laser: keep the laser's zero" : "router: " + router_zero) +
         ", then cut the outlines (contour_outside) and interior features (contour_inside).");
}

}  // namespace

std::string write_setup_sheet(const SheetContext& context, const BoardExportContext& plan, std::uint64_t board_index,
                              const TabReports& report, std::span<const PocketLine> pockets) {
  // Static, so the reference below stays valid when the context has no settings; the fallbacks
  // then apply, such as 5 for T and 3.175 for TOOL.
  static const mark_base::Settings kNoSettings;
  const mark_base::Settings& settings = context.settings != nullptr ? *context.settings : kNoSettings;
  // Counts from 1 across stocks: with 3 panels exported before, board index 0 is panel 4.
  const std::string n = std::to_string(context.panel_offset + board_index + 1);
  Sheet s;
  const std::string title = "Panel " + n;
  s.line(title);
  // The underline follows the title's length, so "Panel 12" gets eight signs.
  s.line(std::string(title.size(), '='));
  s.blank();

  s.line("Stock: " + document::stock_material(settings) + ", " + f(settings.number("T", 5), 1) + " mm, board " +
         f(document::sheet_width_setting(settings), 0) + " x " + f(document::sheet_length_setting(settings), 0) + " mm");
  // A laser has no cutter to fit: only a stock the router works names one.
  if (!plan.laser_only) s.line("Cutter: " + f(settings.number("TOOL", 3.175), 3) + " mm");
  s.blank();

  // Worded for the whole job and decided by the context's score, so it appears whether or not this
  // board is pinned.
  if (context.score != 0) {
    s.line(std::string("Veneered board: a router tears the veneer at a cut edge. Run each panel's veneer file on the "
                       "laser first, at cutting power") +
           (context.score == 2 ? ", on both faces" : "") + ", then route the cut file. (Or cut the whole job on a laser.)");
    s.blank();
  }
  // Shown as soon as the plan has any pinned board, even if this panel is not one of them.
  if (!plan.pinned_boards.empty()) {
    const document::PinRow& row = plan.pin_row;
    std::string xs;
    for (const double x : row.holes) xs += (xs.empty() ? "" : ", ") + f(x, 1);
    // Hole size is dowel plus fit: a 6 mm dowel with 0.1 mm fit reads 6.10 mm here, while the
    // dowel itself is given as 6.0 mm further on.
    s.line("Pinned boards register on the spoilboard's pin row: " + std::to_string(row.holes.size()) + " holes of " +
           f(row.d + row.fit, 2) + " mm, " + f(row.depth, 1) + " mm deep, at X " + xs + " on the line Y " +
           f(row.row_y, 1) +
           ", drilled once from spoilboard-pins.svg (at the top of the job folder) on the router and never drilled into again. A board's pin holes "
           "need only the row's spacing, not its position: the board is cut anywhere, then seated on the dowels. The " +
           f(row.d, 1) + " mm dowels only register a board: take them out before any cutting or engraving.");
    s.blank();
  }

  const PinnedBoard* pinned = nullptr;
  for (const PinnedBoard& p : plan.pinned_boards) {
    // Compared with the number counted from 0, without the 1 that n adds: offset 3 and index 0
    // match panel 3, printed as 4. The first match is taken.
    if (p.panel == context.panel_offset + board_index) {
      pinned = &p;
      break;
    }
  }
  // back_boards is asked by the index within this stock, unlike the pinned lookup, which includes
  // the offset.
  if (pinned == nullptr) {
    unpinned_steps(s, n, context.score, plan.score_edges, plan.back_boards.contains(board_index), !pockets.empty(),
                   plan.laser_only);
    s.line("Also in the folder:");
  } else {
    pinned_steps(s, n, *pinned, plan);
    // pinned_steps knows nothing of pockets, so a pinned board's pocket file is named here, after
    // its steps, even when the row could not seat it.
    if (!pockets.empty()) {
      s.line("panel-" + n + "-pocket.svg");
      s.line("  pocket: " + pocket_note(plan.laser_only));
    }
  }
  s.line("panel-" + n + "-combined.svg");
  s.line("  combined: every layer in one file for a CAM program that takes one: through cuts (class cut), pockets "
         "(cut pocket, cut countersink), engraving (engrave) and veneer scoring (veneer), told apart by those class words; the run "
         "order above still holds.");
  s.line("panel-" + n + "-skeleton.svg");
  s.line("  skeleton: the strips the holding tabs hang the parts from; reference only, do not machine.");
  s.blank();

  if (!pockets.empty()) {
    s.line("Pockets");
    s.line(std::string(7, '-'));
    for (const PocketLine& pocket : pockets) {
      std::string line = "  " + pocket.piece + ": ";
      // A countersink gives its own size before the depth, as in "countersink 8.00 mm, 2.00 mm
      // deep"; a plain pocket gives the depth alone.
      line += pocket.countersink ? "countersink " + f(*pocket.countersink, 2) + " mm, " : std::string("pocket ");
      line += f(pocket.depth, 2) + " mm deep, from the " + (pocket.from_front ? "front" : "back");
      s.line(line);
    }
    s.blank();
  }

  s.line("Holding tabs");
  s.line(std::string(12, '-'));
  // An empty list of notes is reported as a good result in words, so the section is never left
  // blank.
  if (report.notes.empty()) {
    s.line("Every part is held on at least two opposed sides.");
  } else {
    s.line("Weakly held — add a manual tab or re-nest before cutting:");
    for (const std::string& entry : report.notes) s.line("  " + entry);
  }
  // Left out altogether when no part is tabbed this way.
  if (!report.scale_edge_pieces.empty()) {
    s.blank();
    s.line("Parts tabbed on a scale edge, having no other — sand the nib flush after cutting:");
    for (const std::string& entry : report.scale_edge_pieces) s.line("  " + entry);
  }
  return std::move(s).take();
}

}  // namespace kolvo::exporting
