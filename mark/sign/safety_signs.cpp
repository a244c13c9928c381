/*
 * Turns a sign record into closed rings on a SignCanvas, then hands the canvas to finish_sign for
 * engraving. A symbol is built in two stages: sign_class_form gives the outline of its class, and
 * symbol_areas combines that outline with the pictogram into dark areas. On the canvas these areas
 * only join a list read by the even-odd rule, so what a ring means depends on how many rings lie
 * around it. The warning sign relies on this: panel, halo and symbol each flip the ground they lie
 * on.
 */
#include "mark/sign/safety_signs.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/float_text.h"
#include "base/given_number.h"
#include "geometry/offset.h"
#include "geometry/stroke.h"
#include "mark/shapes.h"
#include "mark/sign/pictograms.h"
#include "mark/sign/sign_finish.h"
#include "mark/sign/sign_geometry.h"

namespace kolvo::mark {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using sign_detail::texted;

constexpr double kTriangleRatio = 1.1547005383792517;   // 2 ÷ √3
// Half the side of an equilateral triangle of height 1: how far each foot corner lies from the
// axis.
constexpr double kHalfTriangleSide = 0.5773502691896258;  // 1 ÷ √3
constexpr double kEdgeMargin = 1.5;                       // bare plate round every sign
constexpr double kSafetyMargin = 3.5;                     // a safety sign's room starts this far in

void append_rings(SignCanvas& canvas, std::vector<Polygon> rings) {
  canvas.dark.insert(canvas.dark.end(), std::make_move_iterator(rings.begin()), std::make_move_iterator(rings.end()));
}

Result<PolygonSet> pictogram_in(SymbolKind kind, double x, double y, double size) {
  return symbol_pictogram(kind, SymbolFrame{x, y, size});
}

// The symbol's dark areas inside its class form F, by class.
Result<PolygonSet> symbol_areas(const Polygon& form, SymbolKind kind, SignClass sign_class, double x, double y,
                                double d) {
  const PolygonSet f({form});
  const double l = d / 2.0;
  switch (sign_class) {
    case SignClass::Warning: {
      // For d = 100 the border is 8 thick and the pictogram, 48 to the unit, is centred 12 below
      // the middle, where the triangle is wider. A pictogram reaching half a unit spans y - 36 to
      // y + 12, clear of the border's inner edge at y - 42.
      KOLVO_TRY(PolygonSet inside, texted(geometry::offset_polygon_set(f, -0.08 * d, geometry::OffsetOptions{})));
      KOLVO_TRY(PolygonSet border, sign_detail::subtract(f, inside.polygons()));
      KOLVO_TRY(PolygonSet picture, pictogram_in(kind, x, y - 0.12 * d, 0.48 * d));
      return sign_detail::unite(border.polygons(), picture.polygons());
    }
    case SignClass::Prohibition: {
      KOLVO_TRY(Polygon inner, texted(Polygon::circle(x, y, 0.8 * l)));
      KOLVO_TRY(PolygonSet ring, sign_detail::subtract(f, {inner}));
      // Puts both ends of the axis on the inner circle, upper left to lower right: for l = 50,
      // reach is 28.28 and each end lies 40 from the centre. The bar is then cut to the inner
      // disc, so it meets the ring without running into it.
      const double reach = 0.8 * l / std::sqrt(2.0);
      const std::vector<Point> axis{{x - reach, y + reach}, {x + reach, y - reach}};
      KOLVO_TRY(PolygonSet pen, texted(geometry::stroke_polyline(axis, 0.16 * l / 2.0)));
      KOLVO_TRY(PolygonSet bar, sign_detail::intersect(pen, PolygonSet({inner})));
      // Wider than the bar (0.13 l against 0.08 l in the same argument) and cut from the pictogram
      // alone, so a bare strip parts the pictogram from the bar on both sides.
      KOLVO_TRY(PolygonSet clearance, texted(geometry::stroke_polyline(axis, 0.13 * l)));
      KOLVO_TRY(PolygonSet picture, pictogram_in(kind, x, y, 1.15 * l));
      KOLVO_TRY(PolygonSet kept, sign_detail::subtract(picture, clearance.polygons()));
      KOLVO_TRY(PolygonSet ring_and_bar, sign_detail::unite(ring.polygons(), bar.polygons()));
      return sign_detail::unite(ring_and_bar.polygons(), kept.polygons());
    }
    case SignClass::Mandatory: {
      KOLVO_TRY(PolygonSet picture, pictogram_in(kind, x, y, 1.25 * l));
      // Figure and ground swap: the form is dark and the pictogram is the bare part.
      return sign_detail::subtract(f, picture.polygons());
    }
    case SignClass::SafeCondition: break;
  }
  // The safe-condition case breaks out to here. At 0.75 d to the unit, a pictogram reaching half a
  // unit ends 0.125 d inside the square's sides.
  KOLVO_TRY(PolygonSet picture, pictogram_in(kind, x, y, 1.5 * l));
  return sign_detail::subtract(f, picture.polygons());
}

// The general warning triangle in a dark band: a bare triangle holding a dark
// exclamation bar and dot.
Status draw_band_triangle(SignCanvas& canvas, double cx, double yc, double s, double y_half) {
  // In the dark band the triangle is the second ring, so bare, and the bar and dot are the third,
  // so dark again. They must not overlap, or the shared part would turn bare: for s = 20 the dot
  // ends 4.54 below yc and the bar starts 3.06 below it.
  KOLVO_TRY(Polygon triangle, texted(Polygon::create({{cx, yc + s / 2.0},
                                                      {cx - y_half, yc - s / 2.0},
                                                      {cx + y_half, yc - s / 2.0}})));
  KOLVO_TRY(Polygon bar, rounded_box_shape(cx - 0.0665 * s, yc - 0.153 * s, 0.133 * s, 0.387 * s, 0.4 * 0.133 * s));
  KOLVO_TRY(Polygon dot, texted(Polygon::circle(cx, yc - 0.3 * s, 0.073 * s)));
  append_rings(canvas, {std::move(triangle), std::move(bar), std::move(dot)});
  return ok();
}

}  // namespace

double sign_class_ratio(SignClass sign_class) { return sign_class == SignClass::Warning ? kTriangleRatio : 1.0; }

Result<Polygon> sign_class_form(SignClass sign_class, double x, double y, double s) {
  // Written as a negated comparison so that NaN fails too.
  if (!(s > 0.0)) return fail("a symbol's size must be above zero, got " + format_given(s));
  // The rounded square is the safe-condition form; the other classes replace it below.
  Result<Polygon> form = rounded_box_shape(x - s / 2.0, y - s / 2.0, s, s, 0.06 * s);
  if (sign_class == SignClass::Warning) {
    form = texted(Polygon::create(
        {{x, y + s / 2.0}, {x - kHalfTriangleSide * s, y - s / 2.0}, {x + kHalfTriangleSide * s, y - s / 2.0}}));
  } else if (sign_class == SignClass::Prohibition || sign_class == SignClass::Mandatory) {
    form = texted(Polygon::circle(x, y, s / 2.0));
  }
  KOLVO_TRY(Polygon ring, std::move(form));
  return sign_detail::counter_clockwise(std::move(ring));
}

Status draw_sign_symbol(SignCanvas& canvas, SymbolKind kind, SignClass sign_class, double x, double y, double size,
                        bool halo, double halo_width) {
  KOLVO_TRY(Polygon form, sign_class_form(sign_class, x, y, size));
  if (halo) {
    // The grown form makes a bare field in the dark, and the symbol's areas inside it are dark
    // again. Without it, areas appended over a dark band would come out inverted.
    KOLVO_TRY(PolygonSet grown,
              texted(geometry::offset_polygon_set(PolygonSet({form}), halo_width, geometry::OffsetOptions{})));
    append_rings(canvas, std::move(grown).take_polygons());
  }
  KOLVO_TRY(PolygonSet areas, symbol_areas(form, kind, sign_class, x, y, size));
  append_rings(canvas, std::move(areas).take_polygons());
  return ok();
}

Result<mark_base::ArtRecord> draw_safety_sign(const SafetySignSpec& record, const Finish& finish, const Finish& message_finish,
                                              std::vector<DrawnLine>* drawn) {
  KOLVO_TRY(SignCanvas canvas, SignCanvas::create());
  canvas.drawn = drawn;
  const auto [width, height] = record.size;
  // Makes left the larger of the corner radius and clear[0] + 3.5, so the room starts past the
  // rounded corners.
  const double m = std::max(record.clear[0], record.corner - kSafetyMargin);
  const double left = m + kSafetyMargin;
  const double right = width - kSafetyMargin - m;
  const double top = height - kSafetyMargin - record.clear[1];
  const double centre_y = (top + kSafetyMargin) / 2.0;
  const bool has_message =
      std::any_of(record.lines.begin(), record.lines.end(), [](const MessageLine& line) { return !line.text.empty(); });

  const double ratio = sign_class_ratio(record.sign->sign_class);
  const double room = right - left;
  // With a message the symbol may take half the room. For a room of 190 from left = 5, 93 high, a
  // warning triangle gets s = 95 ÷ 1.1547 = 82.3 and x = 52.5, and the message starts at 102. A
  // plate too small for any symbol gives s of 0 or less, which sign_class_form turns into a
  // failure.
  const double s = std::min((has_message ? room / 2.0 : room) / ratio, top - kSafetyMargin);
  const double x = has_message ? left + ratio * s / 2.0 : (left + right) / 2.0;
  KOLVO_TRY_STATUS(draw_sign_symbol(canvas, record.sign->kind, record.sign->sign_class, x, centre_y, s, false, 0.0));
  if (has_message) {
    KOLVO_TRY_STATUS(draw_message_block(canvas, record.lines, x + ratio * s / 2.0 + 2.0, right, kSafetyMargin, top));
  }
  return finish_sign(canvas, finish, message_finish);
}

Result<mark_base::ArtRecord> draw_warning_sign(const WarningSignSpec& record, const Finish& finish,
                                               const Finish& message_finish, std::vector<DrawnLine>* drawn) {
  KOLVO_TRY(SignCanvas canvas, SignCanvas::create());
  canvas.drawn = drawn;
  const auto [w, h] = record.size;
  const double c = record.corner;
  KOLVO_TRY(Polygon outer, rounded_box_shape(kEdgeMargin, kEdgeMargin, w - 2.0 * kEdgeMargin, h - 2.0 * kEdgeMargin,
                                             std::max(c - kEdgeMargin, 0.0)));
  canvas.dark.push_back(std::move(outer));
  // The panel keeps a radius of at least 1.5 even on a square plate.
  const double e = kEdgeMargin + record.border;
  // The panel's top edge is at h - band, the same height as foot below; what stays dark above it
  // is the header band.
  KOLVO_TRY(Polygon panel, rounded_box_shape(e, e, w - 2.0 * e, (h - record.band) - e, std::max(c - e, 1.5)));
  canvas.dark.push_back(std::move(panel));

  const double f = std::max(record.clear[0], c - e);
  const double x0 = e + f;
  const double x1 = w - e - f;
  const double foot = h - record.band;
  const double band_top = h - e - record.clear[1];
  // A band with no height left loses its symbol and word, but the message is still drawn.
  if (band_top - foot > 0.0) {
    const double yc = (foot + band_top) / 2.0;
    // The triangle's width, ratio × s, is held to 35% of the room, its height to three quarters of
    // the band.
    const double s = std::min(0.35 * (x1 - x0) / kTriangleRatio, 0.75 * (band_top - foot));
    const double g = 0.2 * s;
    const double y_half = kHalfTriangleSide * s;
    // The symbol slot is one triangle wide with g on either side; an Own symbol without art keeps
    // the slot empty.
    double start = x0 + 2.0 * g + 2.0 * y_half;
    switch (record.symbol.kind) {
      case WarningSymbol::Kind::None: start = x0; break;
      case WarningSymbol::Kind::Triangle:
        KOLVO_TRY_STATUS(draw_band_triangle(canvas, x0 + g + y_half, yc, s, y_half));
        break;
      case WarningSymbol::Kind::Own:
        if (record.symbol.art) {
          KOLVO_TRY_STATUS(place_art_in_box(canvas, *record.symbol.art, x0 + g + y_half, yc, 2.0 * y_half, s));
        }
        break;
      case WarningSymbol::Kind::Iso: {
        const double r = sign_class_ratio(record.symbol.iso->sign_class);
        const double size = std::min(2.0 * y_half / r, s);
        KOLVO_TRY_STATUS(draw_sign_symbol(canvas, record.symbol.iso->kind, record.symbol.iso->sign_class,
                                          x0 + g + r * size / 2.0, yc, size, true, g / 2.0));
        // A form of ratio 1 is narrower than the triangle, so the word's space starts earlier. The
        // halo takes up half of the g on each side.
        start = x0 + 2.0 * g + r * size;
        break;
      }
    }
    // Leaves at least g free at both ends of the centred word.
    const double room = x1 - start - 2.0 * g;
    if (room > 0.0) {
      double cap = 0.55 * (band_top - foot);
      KOLVO_TRY(double word_w, outline_line_width(*canvas.font, record.word, cap));
      // Width grows in proportion to cap height, so one scaling fits: a word 200 wide in a room of
      // 100 gets half the cap.
      if (word_w > room && word_w > 0.0) cap = cap * room / word_w;
      KOLVO_TRY_STATUS(draw_centred_line(canvas, record.word, (start + x1) / 2.0, yc + cap / 2.0, cap));
    }
  }
  KOLVO_TRY_STATUS(draw_message_block(canvas, record.lines, x0, x1, e, foot));
  return finish_sign(canvas, finish, message_finish);
}

}  // namespace kolvo::mark
