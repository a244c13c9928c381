/*
 * Lays out an award plate in order: frame, badge, lettering, then the finish over the whole
 * canvas. The frame comes first because its width decides the margin and the grid that the badge
 * and lettering are placed on. Each line is then narrowed to the room left between the plate's
 * corners at its own height. An error at any step ends the drawing, and no record is returned.
 */
#include "mark/sign/award_face.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "mark/shapes.h"
#include "mark/sign/sign_canvas.h"
#include "mark/sign/sign_finish.h"
#include "mark/sign/sign_geometry.h"

namespace kolvo::mark {
namespace {

using geometry::Polygon;

constexpr double kEdgeMargin = 1.5;
constexpr double kSideMargin = 6.0;  // grid units of bare face beside every line

struct Slot {
  const std::string AwardFaceSpec::*text;
  double offset;  // centre above the plate's middle, grid units (× height ÷ 170)
  double height;  // cap height, grid units (× the size unit)
};

constexpr std::array<Slot, 5> kSlots{{
    {&AwardFaceSpec::title, 70, 5},
    {&AwardFaceSpec::recipient, 2, 8},
    {&AwardFaceSpec::citation, -16, 5},
    {&AwardFaceSpec::milestone, -34, 10},
    {&AwardFaceSpec::footnote, -54, 4},
}};

Status draw_frame(SignCanvas& canvas, double w, double h, double c, double fw) {
  // Each inner radius shrinks by the distance moved in, which keeps the band equally wide round
  // the corners. With corner 10 and frame 3, the outer ring has radius 8.5 and the face, 4.5 mm
  // in, has 5.5; a sharper plate stops at 0.
  const double r1 = std::max(c - kEdgeMargin, 0.0);
  KOLVO_TRY(Polygon outer, rounded_box_shape(kEdgeMargin, kEdgeMargin, w - 2.0 * kEdgeMargin, h - 2.0 * kEdgeMargin, r1));
  const double i = fw + kEdgeMargin;
  KOLVO_TRY(Polygon face, rounded_box_shape(i, i, w - 2.0 * i, h - 2.0 * i, std::max(r1 - fw, 0.0)));
  canvas.dark.push_back(std::move(outer));
  canvas.dark.push_back(std::move(face));
  return ok();
}

// The play button: a dark rounded box with a bare right-pointing triangle.
Status draw_play_badge(SignCanvas& canvas, double cx, double yb, double u) {
  KOLVO_TRY(Polygon box, rounded_box_shape(cx - 36.0 * u, yb - 25.0 * u, 72.0 * u, 50.0 * u, 14.0 * u));
  KOLVO_TRY(Polygon triangle, sign_detail::texted(Polygon::create(
                                  {{cx - 8.4 * u, yb + 10.5 * u}, {cx - 8.4 * u, yb - 10.5 * u}, {cx + 10.5 * u, yb}})));
  canvas.dark.push_back(std::move(box));
  canvas.dark.push_back(std::move(triangle));
  return ok();
}

}  // namespace

double award_side_inset(double plate_height, double corner, double margin, double y_c, double h) {
  if (corner <= margin) return margin;
  // Clearance from the line's nearer extreme to the plate's edge, allowing a quarter of the cap
  // height below the baseline. With height 170, corner 20, margin 1.5, y_c 160 and h 8, t is 6, k
  // is 14 and r is 18.5, so the inset is about 7.9.
  const double t = std::fmin(y_c - 0.75 * h, plate_height - (y_c + h / 2.0));
  if (corner <= t) return margin;
  const double k = corner - std::max(t, 0.0);
  const double r = corner - margin;
  return corner - std::sqrt(std::max(r * r - k * k, 0.0));
}

Result<mark_base::ArtRecord> draw_award_face(const AwardFaceSpec& record, const Finish& finish,
                                             std::vector<DrawnLine>* drawn) {
  KOLVO_TRY(SignCanvas canvas, SignCanvas::create());
  canvas.drawn = drawn;
  const auto [w, h] = record.size;
  double margin = kEdgeMargin;
  // The grid spans the whole plate, or with a frame only the face inside it,
  // so that nothing of the badge or the lettering reaches into the frame.
  double grid_in = 0.0;
  if (record.frame > 0.0) {
    KOLVO_TRY_STATUS(draw_frame(canvas, w, h, record.corner, record.frame));
    margin = record.frame + kEdgeMargin;
    grid_in = margin;
  }
  const double sy = (h - 2.0 * grid_in) / 170.0;
  // Never larger than sy, so sizes cannot outgrow the vertical spacing and run neighbouring items
  // together on a narrow plate.
  const double u = std::fmin((w - 2.0 * grid_in) / 120.0, sy);
  const double cx = w / 2.0;

  const double yb = h / 2.0 + 40.0 * sy;
  if (record.badge.kind == AwardBadge::Kind::Play) {
    KOLVO_TRY_STATUS(draw_play_badge(canvas, cx, yb, u));
  } else if (record.badge.kind == AwardBadge::Kind::Own && record.badge.art) {
    KOLVO_TRY_STATUS(place_art_in_box(canvas, *record.badge.art, cx, yb, 72.0 * u, 50.0 * u));
  }

  for (const Slot& slot : kSlots) {
    const std::string& text = record.*slot.text;
    const double y_c = h / 2.0 + slot.offset * sy;
    double cap = slot.height * u;
    // Measured with the full cap height; a line shrunk later only draws away from the corner, so
    // the inset still holds.
    const double inset = award_side_inset(h, record.corner, margin, y_c, cap);
    const double room = w - 2.0 * (kSideMargin * u + inset);
    // A line without room is skipped like an empty one, not reported as a failure.
    if (!(room > 0.0) || text.empty()) continue;
    KOLVO_TRY(double text_w, outline_line_width(*canvas.font, text, cap));
    if (text_w > room && text_w > 0.0) cap = cap * room / text_w;
    KOLVO_TRY_STATUS(draw_centred_line(canvas, text, cx, y_c + cap / 2.0, cap));
  }
  return finish_sign(canvas, finish, finish);
}

}  // namespace kolvo::mark
