/*
 * Turns the job's settings, the stock's setup and its pieces into the plan a nest is laid out on,
 * and gathers the job's warnings. plan_board takes the board marks' rectangles first, because the
 * pin pair is chosen to stay clear of them, then adds the pin-hole squares and the border strips
 * to the same list. Pin and border problems become sentences in the plan and do not stop it.
 * job_warnings takes those sentences as an argument and puts them after the items' own, so the
 * plan has to be made first.
 */
#include "job/board_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>

#include "base/float_text.h"
#include "base/parallel_map.h"
#include "document/decal.h"
#include "document/settings/machining_settings.h"
#include "document/settings/pin_row_checks.h"
#include "job/assemble_job.h"
#include "job/nest_parts.h"
#include "mark/engraving_font.h"
#include "mark/lettering_gaps.h"

namespace kolvo::job {

namespace {

// Opens with a colon because it is joined straight onto the end of a pin-row sentence, with no
// space of its own.
constexpr const char* kNoPairSuffix =
    ": the board takes no pair, so its back cannot be lined up on the pins; use a longer board, or line it up by "
    "its datum corner with no pin row";

// The fit is added to the diameter, not the radius: d 6 with fit 0.2 gives 3.1.
double hole_radius(const document::PinRow& row) { return (row.d + row.fit) / 2.0; }

// Half the side of the square kept clear round a pin hole: the hole's radius,
// a millimetre of slack and three either side of it.
double square_half(const document::PinRow& row) { return ((hole_radius(row) + 3.0) + 1.0) + 3.0; }

// The board's borders as the stock form names them, when they leave no room
// for a part across the board or along it: the clamping border on both sides
// and the extra borders on each of its edges.
std::optional<std::string> border_room_warning(const mark_base::Settings& settings, double w, double l, double clamp) {
  // A negative border counts as zero here, so it cannot make up for room that another border
  // takes.
  const auto border = [&](const char* key) { return std::max(settings.number(key, 0.0), 0.0); };
  const double left = border("BORDER_LEFT"), right = border("BORDER_RIGHT");
  const double top = border("BORDER_TOP"), bottom = border("BORDER_BOTTOM");
  const double across = 2 * clamp + left + right;
  const double along = 2 * clamp + top + bottom;
  const auto say = [&](std::string_view extent, double taken, double size, const char* one, double a, const char* two,
                       double b) {
    return "the borders leave no room for parts on the board: the " + format_display(clamp) +
           " mm clamping border on both sides and the extra borders (" + one + " " + format_display(a) + " mm, " +
           two + " " + format_display(b) + " mm) take " + format_display(taken) + " mm of its " +
           format_display(size) + " mm " + std::string(extent) +
           "; narrow the borders or use a larger board";
  };
  // Borders that take exactly the whole size also count as no room. With a 10 mm clamp, left 50
  // and right 40, 20 + 90 = 110 mm is taken, so a 100 mm wide board is reported. Width is tested
  // first, so a board short both ways gets only the width sentence.
  if (across >= w) return say("width", across, w, "left", left, "right", right);
  if (along >= l) return say("length", along, l, "top", top, "bottom", bottom);
  return std::nullopt;
}

// The square and the keep-out stay at least `spacing` apart along x or y.
bool in_conflict(const nest::KeepOut& square, const nest::KeepOut& k, double spacing) {
  // A gap of at least the spacing on one axis is enough, and exactly the spacing is clear. With a
  // square from x 0 to 20 and spacing 5, a keep-out at x 25 is clear whatever its y, while one at
  // x 24 conflicts if y does not separate them.
  return !(k.x >= square.x + square.width + spacing || square.x >= k.x + k.width + spacing ||
           k.y >= square.y + square.length + spacing || square.y >= k.y + k.length + spacing);
}

// Every spacing between two dowels, each value once, widest first.
std::vector<double> candidate_spacings(const std::vector<double>& holes) {
  std::vector<double> spacings;
  for (std::size_t i = 0; i < holes.size(); ++i) {
    for (std::size_t j = i + 1; j < holes.size(); ++j) {
      const double d = holes[j] - holes[i];
      // Equality is by bits, so two spacings that differ only by rounding both stay in the list;
      // that costs one more trial and does not change which is widest.
      const bool seen = std::any_of(spacings.begin(), spacings.end(), [&](double s) {
        return std::bit_cast<std::uint64_t>(s) == std::bit_cast<std::uint64_t>(d);
      });
      if (!seen) spacings.push_back(d);
    }
  }
  // std::strong_order is a total order on doubles, NaN included, which std::sort needs; a plain >
  // would break its ordering rule on a NaN. Holes at 0, 100 and 300 give 300, 200, 100.
  std::sort(spacings.begin(), spacings.end(),
            [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::greater; });
  return spacings;
}

// Half the widest usable dowel spacing, or none.
std::optional<double> choose_half_spacing(const document::PinRow& row, double width, double spacing,
                                          const std::vector<nest::KeepOut>& marks) {
  // The list runs widest first, so the first spacing to pass every test is the answer and the
  // narrower ones are not tried.
  for (const double d : candidate_spacings(row.holes)) {
    const double half = d / 2.0;
    // The pair is centred on the width, so one side's distance stands for both: width 600 and
    // spacing 500 leave 300 - 250 = 50 mm to compare with the edge. The negated test also turns
    // down a NaN.
    if (!(width / 2.0 - half >= row.edge)) continue;
    if (!marks.empty()) {
      bool clear = true;
      for (const nest::KeepOut& square : pin_hole_squares(row, width, half)) {
        for (const nest::KeepOut& k : marks) {
          if (in_conflict(square, k, spacing)) {
            clear = false;
            break;
          }
        }
        if (!clear) break;
      }
      if (!clear) continue;
    }
    if (document::seat_pin_pair(row.holes, width, half)) return half;
  }
  return std::nullopt;
}

}  // namespace

std::vector<nest::KeepOut> board_mark_keep_outs(const SheetSetup& setup, std::size_t piece_count) {
  switch (setup.furniture) {
    case 1: return {{0, 0, 10, 10}};
    case 2: return {};
    default: {
      // The larger count sizes the strip, so a job of one piece still gets the counter's room when
      // the design's bound is higher: 1 piece with a bound of 12 reserves for 12. With one piece,
      // no higher bound and no label, the first argument is false.
      const std::uint64_t n = std::max<std::uint64_t>(piece_count, setup.counter_bound);
      return datum_label_keep_outs(n >= 2 || !setup.widest_label.empty(), n, setup.widest_label);
    }
  }
}

std::vector<nest::KeepOut> pin_hole_squares(const document::PinRow& row, double width, double half_spacing) {
  const double h = square_half(row);
  const double z = 2.0 * h;
  // The edge is used as the holes' height up the board, so both squares share one y. Width 600,
  // half spacing 200 and h 10 put the left square at x 90 to 110 and the right at 490 to 510. An
  // edge smaller than h gives a negative y, a square reaching past the board's end.
  return {{width / 2.0 - half_spacing - h, row.edge - h, z, z}, {width / 2.0 + half_spacing - h, row.edge - h, z, z}};
}

Result<SheetLayout> plan_board(const mark_base::Settings& settings, const SheetSetup& setup,
                               std::span<const part::JobPart> pieces) {
  SheetLayout plan;
  const std::vector<nest::KeepOut> marks = board_mark_keep_outs(setup, pieces.size());
  const double W = setup.width;
  const double L = setup.length;
  const bool scored_both_faces = document::machining_settings(settings) == document::ScoreEdges::FrontBack;
  // A piece with no geometry counts as having no back face; the pointer is tested before it is
  // read.
  const bool two_sided = scored_both_faces || std::any_of(pieces.begin(), pieces.end(), [](const part::JobPart& p) {
                           return p.geometry && p.geometry->back;
                         });
  const double clamp = document::clamp_border_setting(settings);
  if (two_sided) {
    KOLVO_TRY(document::PinRow row, document::pin_row_settings(settings));
    const double spacing = document::keep_stock_setting(settings);
    const double r = hole_radius(row);
    const Status accepted = document::check_pin_row(row);
    // The tolerance lets a board that ends exactly at the hole's far side count as reaching
    // despite rounding: radius 3 and edge 12 need 15 mm.
    const bool reaches = !(L + 1e-9 < r + row.edge);
    std::optional<double> half;
    // The search runs only on an accepted row the board reaches; otherwise half stays empty and an
    // earlier branch below gives the reason.
    if (accepted && reaches) half = choose_half_spacing(row, W, spacing, marks);
    // Tested before the row's own refusal, so a row with fewer than two dowels gets the
    // datum-corner sentence and not an error about its values. The branches go from the general
    // cause to the particular one, and only the last sets the pin row.
    if (row.holes.size() < 2) {
      plan.pin_row_warnings.push_back(
          "two-sided job with no alignment pin row: each board is registered by its datum corner, so the back "
          "face's alignment is not guaranteed");
    } else if (!accepted) {
      plan.pin_row_warnings.push_back("the alignment pin row is not possible: " + accepted.error().message +
                                      kNoPairSuffix);
    } else if (!reaches) {
      plan.pin_row_warnings.push_back("the " + format_fixed(L, 0) + " mm board does not reach the pin row, its holes " +
                                      format_fixed(row.edge, 1) + " mm up it" + kNoPairSuffix);
    } else if (!half) {
      plan.pin_row_warnings.push_back("the " + format_fixed(W, 0) +
                                      " mm board is too short for the innermost alignment pin pair clear of its "
                                      "ends and marks" +
                                      kNoPairSuffix);
    } else {
      const double tool = settings.number("TOOL", 3.175);
      // This warning and the trim one below leave the pin row in the plan. A 6 mm hole passes with
      // a 3.175 mm cutter; d 3 with fit 0.1 gives 3.1 and warns. A laser job skips the test.
      if (settings.text("MACHINING", "router_laser") != "laser" && !(row.d + row.fit >= tool)) {
        plan.pin_row_warnings.push_back("the " + format_fixed(tool, 3) + " mm cutter is wider than the pin hole (" +
                                        format_fixed(row.d + row.fit, 3) +
                                        " mm): cut the pin holes on the laser or with a smaller cutter");
      }
      const auto trim = document::trim_corner_settings(settings);
      if (trim && trim->first > clamp) {
        plan.pin_row_warnings.push_back("the reference corner's " + format_fixed(trim->first, 1) +
                                        " mm trim is wider than the " + format_fixed(clamp, 1) +
                                        " mm clamping border: widen the border to at least the trim, so nothing on "
                                        "the board reaches into the trimmed strip");
      }
      plan.pin_row = SheetPinRow{row, W, *half, scored_both_faces};
    }
  }

  plan.keep_outs = marks;
  if (plan.pin_row) {
    for (const nest::KeepOut& square : pin_hole_squares(plan.pin_row->row, W, plan.pin_row->half_spacing))
      plan.keep_outs.push_back(square);
  }
  // Both counts are taken before the border strips are added. They mark the parts of the list:
  // marks first, then the pin squares (two or none), then the strips, so a new kind of keep-out
  // must not be put in between.
  plan.mark_keep_outs = marks.size();
  plan.pin_keep_outs = plan.keep_outs.size() - marks.size();
  const double cut = document::cut_width_setting(settings);
  const double c = cut + clamp;
  const auto strip = [&](const char* key) {
    const double b = settings.number(key, 0.0);
    // The spacing is taken off so that strip plus spacing comes to border, cut and clamp together.
    // Border 20, cut 0.2, clamp 5 and spacing 3 give 22.2, and 22.2 + 3 = 25.2. A border of zero
    // or less gives no strip, and neither does a result that is not positive.
    return b > 0 ? b + c - setup.spacing : 0.0;
  };
  // Checked for one-sided jobs too, so the pin-row warnings can hold a sentence that has nothing
  // to do with pins.
  if (std::optional<std::string> no_room = border_room_warning(settings, W, L, clamp))
    plan.pin_row_warnings.push_back(std::move(*no_room));
  if (const double t = strip("BORDER_LEFT"); t > 0) plan.keep_outs.push_back({0, 0, t, L});
  if (const double t = strip("BORDER_RIGHT"); t > 0) plan.keep_outs.push_back({W - t, 0, t, L});
  if (const double t = strip("BORDER_TOP"); t > 0) plan.keep_outs.push_back({0, L - t, W, t});
  if (const double t = strip("BORDER_BOTTOM"); t > 0) plan.keep_outs.push_back({0, 0, W, t});

  plan.width = W;
  plan.length = L;
  // The same maximum board_mark_keep_outs sized the label strip with; the two must stay equal for
  // the widest counter to fit its reserved room.
  plan.counter_bound = std::max<std::uint64_t>(pieces.size(), setup.counter_bound);
  plan.keep_stock = setup.spacing;
  plan.cut_width = cut;
  plan.cut_plus_edge = c;
  plan.edge_stock = clamp;
  plan.edge_stock_on = settings.text("SHEET_EDGE_STOCK", "no") == "yes";
  const std::string marks_mode = settings.text_or_number("ITEM_MARKS", "no");
  // Any value other than "yes" and "order" turns the item marks off.
  plan.item_marks = marks_mode == "yes" ? 1 : marks_mode == "order" ? 2 : 0;
  const double part_spacing = document::keep_stock_setting(settings);
  const std::string web = settings.text("WEB_REMOVAL", "off");
  // With "off" both gaps are the part spacing, and with "arrays" both are 1.1 cuts. Any other
  // value narrows only the part gap: a cut of 0.2 gives 0.22 there, while the array gap keeps the
  // spacing.
  plan.part_gap = web == "off" ? part_spacing : 1.1 * cut;
  plan.array_gap = web == "arrays" ? 1.1 * cut : part_spacing;
  return plan;
}

Result<std::vector<std::string>> job_warnings(const std::vector<std::string>& plan_warnings,
                                              const mark_base::Settings& settings,
                                              std::span<const design::JobItem> items, std::size_t max_workers) {
  // A product's warnings may build its pieces, so the items are asked side by
  // side on the program's workers; their answers are read in item order.
  using Warnings = Result<std::vector<std::string>>;
  KOLVO_TRY(std::vector<Warnings> asked, parallel_map(items, max_workers, [&](const design::JobItem& item) -> Warnings {
              // A disabled item answers with an empty list without being asked, which keeps the
              // answers lined up with the items by position.
              if (!item.enabled) return std::vector<std::string>{};
              return item_warnings(item, settings);
            }));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const design::JobItem& item = items[i];
    if (!item.enabled) continue;
    // Failures are read in item order, so the one returned is that of the first failing item by
    // position, whichever thread ended first.
    KOLVO_TRY(std::vector<std::string> warnings, std::move(asked[i]));
    // An item without a product gets an empty title, so its sentences begin "item 3, : ".
    const std::string title = item.product ? item.product->title() : std::string();
    for (const std::string& w : warnings) out.push_back("item " + std::to_string(i + 1) + ", " + title + ": " + w);
    // A text decal is lettered in the line font it names, which the maker
    // picks among the line fonts; a name the font does not know is the
    // decal's own refusal.
    for (std::size_t k = 0; k < item.decals.size(); ++k) {
      const document::Decal& decal = item.decals[k];
      if (decal.kind != "text") continue;
      const Result<const mark_base::LineFont*> font = mark::lookup_engraving_font(decal.font);
      if (!font) continue;
      if (std::optional<std::string> gaps = mark::line_font_gaps(**font, decal.payload, true))
        out.push_back("item " + std::to_string(i + 1) + ", " + title + ": decal " + std::to_string(k + 1) + " (" +
                      decal.kind + " on " + decal.part + "): " + *gaps);
    }
    // A one-sided stock has no back face to engrave: its back-face decals
    // are left off the parts, which the operator must hear of.
    if (settings.text_or_number("SHEET_SIDES", "one") == "two") continue;
    // A second pass, so an item's lettering warnings all come before its back-face ones. A text
    // decal on the back can give one of each, both with the same decal number.
    for (std::size_t k = 0; k < item.decals.size(); ++k) {
      const document::Decal& decal = item.decals[k];
      if (decal.face != document::Face::Back) continue;
      out.push_back("item " + std::to_string(i + 1) + ", " + title + ": decal " + std::to_string(k + 1) + " (" +
                    decal.kind + " on " + decal.part +
                    ") is on the back face, but the stock has one side, so it is left off; set Board sides to two "
                    "to engrave it");
    }
  }
  // The plan's sentences go last and without an item prefix, as they concern the board.
  out.insert(out.end(), plan_warnings.begin(), plan_warnings.end());
  return out;
}

}  // namespace kolvo::job
