/*
 * Draws a logo, a QR code and text lines into the gaps of the slot lattice, or returns empty art
 * when the mark is off or the panel has no slots. One MarkPlacer runs through the whole job,
 * gathering the art drawn so far and the boxes already taken. Each piece is built near the origin,
 * measured, and tried against candidate boxes in a fixed order; the first box clear of screws and
 * earlier pieces wins. The search works in front coordinates for both faces, and only the final
 * move differs on the back. A piece that finds no place fails the whole mark.
 */
#include "product/builders/kinds/skadis_maker_mark.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark/maker_mode.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_lines.h"
#include "product/builders/elements/maker_qr_fit.h"
#include "product/builders/elements/maker_text.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using skadis::kHalfH;
using skadis::kHalfW;
using skadis::kPitch;

// Slack in millimetres, because the logo and QR code are scaled to fill a pocket exactly and
// rounding alone could otherwise reject them.
constexpr double kTolerance = 1e-9;
// How far a piece in a pocket may reach from the empty site's centre, before
// the margin: to the slots left and right of it, and above and below it.
constexpr double kPocketReachX = 17.5;
constexpr double kPocketReachY = 12.5;
// Clear width between the slots of two neighbouring columns: the 20 mm pitch less one 5 mm slot.
constexpr double kChannelWidth = 15.0;
constexpr double kLineSize = 4.0;

bool mark_on(const mark_base::Settings& settings) { return settings.text("MAKER_MARK", "yes") == "yes"; }

// Callers add half a slot themselves where they need the slots' outer edges.
struct SlotExtent {
  double min_x, min_y, max_x, max_y;  // of the slot centres
};

// The list must not be empty, since the first slot seeds all four limits. place_in_pocket tests
// for that itself; place_line relies on draw_skadis_maker_mark having returned early.
SlotExtent slot_extent(const std::vector<Point>& slots) {
  SlotExtent e{slots.front().x, slots.front().y, slots.front().x, slots.front().y};
  for (const Point& p : slots) {
    e.min_x = std::fmin(e.min_x, p.x), e.min_y = std::fmin(e.min_y, p.y);
    e.max_x = std::fmax(e.max_x, p.x), e.max_y = std::fmax(e.max_y, p.y);
  }
  return e;
}

// Each axis gives 0 while the point lies within the box's span, so a point inside the box is at
// distance 0. For the box (0, 0, 10, 10) and the point (13, 14) the parts are 3 and 4, giving 5.
double distance_to_box(Point p, const MarkPieceBox& box) {
  const double dx = std::fmax(std::fmax(box[0] - p.x, 0.0), p.x - box[2]);
  const double dy = std::fmax(std::fmax(box[1] - p.y, 0.0), p.y - box[3]);
  return std::hypot(dx, dy);
}

bool clear_of_screws(const SkadisMarkContext& context, const MarkPieceBox& box) {
  // Measured from the screw's centre, hence the radius on top of the margin.
  const double least = context.screw_r + context.margin - kTolerance;
  return std::all_of(context.mounts.begin(), context.mounts.end(),
                     [&](Point p) { return distance_to_box(p, box) >= least; });
}

// The comparisons are strict, so boxes that only touch do not overlap.
bool overlaps(const MarkPieceBox& a, const MarkPieceBox& b) {
  return a[2] > b[0] && b[2] > a[0] && a[3] > b[1] && b[3] > a[1];
}

bool clear_of_placed(const MarkPlacer& placer, const MarkPieceBox& box) {
  const double m = placer.context.margin;
  // Only the new box is grown; growing both would demand twice the margin between two pieces.
  const MarkPieceBox grown{box[0] - m, box[1] - m, box[2] + m, box[3] + m};
  return std::none_of(placer.placed.begin(), placer.placed.end(),
                      [&](const MarkPieceBox& other) { return overlaps(grown, other); });
}

// Placement needs a real box to measure, so a piece without bounds is an error here and not an
// empty success.
Result<geometry::Rect> drawn_bounds(const mark_base::ArtRecord& piece) {
  std::optional<geometry::Rect> bounds = mark::paths_bounds(piece);
  if (!bounds) return fail("a maker's mark drew nothing");
  return *bounds;
}

// One text line upright in the first free channel between two lattice columns.
Status place_line(MarkPlacer& placer, const std::string& text) {
  const SkadisMarkContext& context = placer.context;
  const SlotLattice& lattice = context.layout->lattice;
  const double margin = context.margin;
  // The text size shrinks with the channel and is capped at kLineSize: a 2 mm margin gives
  // min(6.6, 4) = 4, a 5 mm margin min(3, 4) = 3.
  const double size = std::fmin((kChannelWidth - 2 * margin) * 0.6, kLineSize);
  const mark_base::ArtRecord flat = mark_base::flatten_glyph_paths(mark_base::stroke_text(mark_base::line_font(), text, 0, 0, size));
  // After this quarter turn the text's length runs along y. Where the turned drawing ends up does
  // not matter, because place_mark_piece moves it by its bounds' min corner.
  KOLVO_TRY(mark_base::ArtRecord upright, mark_base::transform_path_set(flat, mark_base::Affine{0, -1, 1, 0, 0, 0}));
  KOLVO_TRY(geometry::Rect bounds, drawn_bounds(upright));
  const double w = bounds.max_x - bounds.min_x;
  const double length = bounds.max_y - bounds.min_y;
  const SlotExtent slots = slot_extent(lattice.slots);
  // The line starts level with the lowest slots' bottom edge, or at the margin if that edge is
  // nearer to the panel's edge; top is found the same way from the highest slots.
  const double ys = std::fmax(slots.min_y - kHalfH, margin);
  const double top = lattice.height - std::fmax(lattice.height - slots.max_y - kHalfH, margin);
  // A channel needs a column on either side. Keeping the width inside the channel less both
  // margins is what keeps the text clear of the slots, since the loop tests only screws and placed
  // pieces.
  const bool may_fit = lattice.columns >= 2 && w <= kChannelWidth - 2 * margin && ys + length <= top;
  for (std::int32_t i = 0; may_fit && i + 1 < lattice.columns; ++i) {
    const double cx = ((lattice.x0 + kPitch * i) + (lattice.x0 + kPitch * (i + 1))) / 2;
    // The box sits at the same height in every channel: a screw in the way moves the line on to
    // the next channel, never further up.
    const MarkPieceBox box{cx - w / 2, ys, cx + w / 2, ys + length};
    if (clear_of_screws(context, box) && clear_of_placed(placer, box)) {
      return place_mark_piece(placer, upright, bounds.min_x, bounds.min_y, box);
    }
  }
  return fail("MAKER_MARK: the line \"" + text + "\" (" + format_fixed(length, 0) +
              " mm long) fits no free channel between the slots and screw holes — shorten it, turn the maker's text "
              "off or make the panel taller");
}

Status place_logo(MarkPlacer& placer, const mark_base::Settings& settings) {
  KOLVO_TRY(std::optional<MarkArtRef> art, maker_mark_art(settings));
  // Having no logo art is not a failure; the mark goes on without it.
  if (!art) return ok();
  const double m = placer.context.margin;
  const double a = art_aspect(**art);
  // The largest height at which both the width, a times the height, and the height itself fit the
  // pocket. With a 2 mm margin and an aspect of 2 that is min(15.5, 21), so the logo becomes 31 x
  // 15.5.
  const double height = std::fmin((kPocketReachX - m) * 2 / a, (kPocketReachY - m) * 2);
  KOLVO_TRY(mark_base::ArtRecord logo, fit_logo_in_box(*art, 0, 0, a * height, height));
  return place_in_pocket(placer, logo, "logo");
}

Status place_qr(MarkPlacer& placer, const mark_base::Settings& settings) {
  const SkadisMarkContext& context = placer.context;
  KOLVO_TRY(std::optional<SkadisMakerQr> qr, skadis_maker_qr(settings, context.layout->lattice.slots.size(),
                                                             context.margin));
  if (!qr) return ok();
  KOLVO_TRY(mark_base::ArtRecord code, qr_block(qr->code, qr->side, 0, qr->side));
  return place_in_pocket(placer, code, "QR");
}

}  // namespace

SkadisMarkContext skadis_mark_context(const SkadisPanelLayout& layout) {
  return SkadisMarkContext{&layout, skadis_mount_points(layout), layout.screw_d / 2, layout.mark_margin};
}

Result<mark_base::ArtRecord> skadis_maker_mark(const SkadisPanelLayout& layout, const mark_base::Settings& settings) {
  return draw_skadis_maker_mark(settings, skadis_mark_context(layout), false, 0.0);
}

Result<mark_base::ArtRecord> skadis_maker_mark_back(const SkadisPanelLayout& layout, const mark_base::Settings& settings,
                                               double mirror_x) {
  return draw_skadis_maker_mark(settings, skadis_mark_context(layout), true, mirror_x);
}

Result<mark_base::ArtRecord> draw_skadis_maker_mark(const mark_base::Settings& settings, const SkadisMarkContext& context,
                                               bool back, double mirror_x) {
  if (!mark_on(settings) || context.layout->lattice.slots.empty()) return mark_base::ArtRecord{};
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  MarkPlacer placer{back, mirror_x, {}, {}, context};
  // The order decides who gets which place, since each piece avoids those before it. The logo and
  // QR code compete for the same pockets, so swapping them moves both.
  if (mode.with_logo) KOLVO_TRY_STATUS(place_logo(placer, settings));
  if (mode.with_qr) KOLVO_TRY_STATUS(place_qr(placer, settings));
  if (mode.with_text) {
    // The name comes first, then the serial lines. Each is placed as a piece of its own and may
    // land in a different channel.
    std::vector<std::string> lines{mark_base::maker_identity(settings).name};
    for (std::string& line : order_serial_lines(settings)) lines.push_back(std::move(line));
    for (const std::string& line : lines) KOLVO_TRY_STATUS(place_line(placer, line));
  }
  return std::move(placer.art);
}

Result<std::optional<SkadisMakerQr>> skadis_maker_qr(const mark_base::Settings& settings, std::size_t slot_count,
                                                     double margin) {
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  if (!mark_on(settings) || !mode.with_qr || slot_count == 0) return std::optional<SkadisMakerQr>();
  KOLVO_TRY(mark::QrSymbol code, encode_maker_qr(mark_base::maker_identity(settings)));
  // The code is square, so the smaller reach sets its side: with a 2 mm margin 2 * min(15.5, 10.5)
  // = 21 mm.
  const double side = 2 * std::fmin(kPocketReachX - margin, kPocketReachY - margin);
  const double module = qr_module_size(side, code);
  // Written as a negated comparison so that a NaN module size fails as well.
  if (!(module >= kMakerQrModuleFloor)) {
    // The mode is named as set: "only", "logo_qr" and "qr_logo" reach here too.
    return fail("MAKER_QR=" + maker_qr_mode_name(mode) + ": the maker QR would engrave at " + format_fixed(module, 2) +
                " mm modules, under the 0.5 mm floor in a " + format_fixed(side, 1) +
                " mm pocket between the slots — turn the QR off or lower MAKER_QR_EC");
  }
  return std::optional<SkadisMakerQr>(SkadisMakerQr{std::move(code), side});
}

Status place_in_pocket(MarkPlacer& placer, const mark_base::ArtRecord& piece, std::string_view label) {
  KOLVO_TRY(geometry::Rect bounds, drawn_bounds(piece));
  // Half the piece's width and height, as it is centred on the site.
  const double t = (bounds.max_x - bounds.min_x) / 2;
  const double u = (bounds.max_y - bounds.min_y) / 2;
  const SkadisMarkContext& context = placer.context;
  const SlotLattice& lattice = context.layout->lattice;
  const double reach_x = kPocketReachX - context.margin;
  const double reach_y = kPocketReachY - context.margin;
  if (!lattice.slots.empty() && t <= reach_x + kTolerance && u <= reach_y + kTolerance) {
    const SlotExtent slots = slot_extent(lattice.slots);
    for (std::int32_t j = 0; j < lattice.rows; ++j) {
      // Slots sit where i + j is even, so row 0 starts at column 1 and row 1 at column 0.
      for (std::int32_t i = (j + 1) % 2; i < lattice.columns; i += 2) {  // the empty sites, i + j odd
        const double px = lattice.x0 + kPitch * i;
        const double py = lattice.y0 + kPitch * j;
        // The whole pocket must lie within the slots' outer edges, not just the piece. With a 2 mm
        // margin the pocket reaches 15.5 mm sideways but a slot only 2.5, so sites in the
        // outermost columns are refused even for a small piece.
        const bool within_pattern = px - reach_x >= slots.min_x - kHalfW - kTolerance &&
                                    py - reach_y >= slots.min_y - kHalfH - kTolerance &&
                                    px + reach_x <= slots.max_x + kHalfW + kTolerance &&
                                    py + reach_y <= slots.max_y + kHalfH + kTolerance;
        const MarkPieceBox box{px - t, py - u, px + t, py + u};
        if (within_pattern && clear_of_screws(context, box) && clear_of_placed(placer, box)) {
          return place_mark_piece(placer, piece, bounds.min_x, bounds.min_y, box);
        }
      }
    }
  }
  return fail("MAKER_MARK: the maker's " + std::string(label) +
              " fits no free pocket between the slots and screw holes — turn it off or make the panel larger");
}

Status place_mark_piece(MarkPlacer& placer, const mark_base::ArtRecord& piece, double min_x, double min_y,
                        const MarkPieceBox& box) {
  // Reflecting swaps the box's sides, so its right edge gives the new left one. With the mirror
  // line at x = 100, a box from 20 to 51 lands at 149 to 180.
  const double left = placer.back ? 2 * placer.mirror_x - box[2] : box[0];
  KOLVO_TRY(mark_base::ArtRecord moved, mark_base::transform_path_set(piece, mark_base::Affine{1, 0, 0, 1, left - min_x, box[1] - min_y}));
  placer.art = mark_base::append_path_set(placer.art, moved);
  // The front box is recorded even on the back, because later pieces are compared in front
  // coordinates.
  placer.placed.push_back(box);
  return ok();
}

}  // namespace kolvo::product
