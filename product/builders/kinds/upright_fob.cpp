/*
 * Draws the outline of an upright fob and engraves its faces. engrave_upright_face picks the route
 * by the face's mode: foot text along the bottom, text turned to read upward, or else a logo with
 * a QR code. The last two are laid out in the column that upright_fob_face gives, while foot text
 * measures its own band at the foot. Foot text that is too long is left off with a note and the
 * part still succeeds, but upward text or a QR code that does not fit fails the build.
 */
#include "product/builders/kinds/upright_fob.h"

#include <cmath>
#include <utility>

#include "base/float_text.h"
#include "base/unicode.h"
#include "mark_base/art_transform.h"
#include "mark_base/maker_identity.h"
#include "mark/engraving_font.h"
#include "mark/logo_art.h"
#include "mark/mark_template.h"
#include "mark/outline_steps.h"
#include "mark/part_art.h"
#include "mark/text_room.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_text.h"
#include "product/builders/readers/spec_readers.h"
#include "definition/expr/definition_values.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using definition::SpecTable;

namespace {

using geometry::Point;
using geometry::Polygon;
using part::ContourBuilder;
using part::PartGeometry;

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kModuleFloor = 0.5;
constexpr double kQrGap = 1.5;  // between the logo's box and the QR below it

Result<Polygon> leaf_outline(double l, double w) {
  // The radius of the arc that spans the length l and rises w / 2 over it. With l 40 and w 20 it
  // is 2000 / 80 = 25, so the lower arc is centred at (20, 25) and the upper one at (20, −5).
  const double r = (l * l + w * w) / (4 * w);
  ContourBuilder b(Point{0, w / 2});
  // The leaf is drawn lying along x, each side as two arcs about one centre that meet at the
  // side's widest point.
  b = ContourBuilder::arc_to(std::move(b), {l / 2, 0}, {l / 2, r});
  b = ContourBuilder::arc_to(std::move(b), {l, w / 2}, {l / 2, r});
  b = ContourBuilder::arc_to(std::move(b), {l / 2, w}, {l / 2, w - r});
  KOLVO_TRY(Polygon lying, ContourBuilder::close(std::move(b), geometry::EdgeArc::arc({l / 2, w - r}, false)));
  // A quarter turn counter-clockwise would leave the leaf at x from −w to 0; the shift by w brings
  // it back to 0 to w, with the length upright.
  return mark_base::transform_polygon(lying, mark_base::Affine{0, -1, 1, 0, w, 0});
}

Result<Polygon> bone_outline(double l, double w) {
  // Four knuckles of radius w / 4 sit in the corners, two abreast filling the width. e is the
  // height from a knuckle's centre to the middle of the bone.
  const double r = w / 4;
  const double e = l / 2 - r;
  // How far the waist lies outside the line through the knuckle centres. The waist is 2r + 2f
  // wide, which is 0.6 of w.
  const double f = 0.2 * r;
  // Sets the centre of the waist arc g beyond the knuckle centres, so that an arc of radius g − f
  // touches both knuckles on its side. With w 20 and l 50: r 5, e 20, f 1 and g = 384 / 8 = 48,
  // and the two centres are 52 apart, which is 5 + 47.
  const double g = (e * e - (r - f) * (r - f)) / (2 * (r - f));
  // The share of the way from a knuckle's centre to the waist arc's centre at which the two arcs
  // touch. The joints below use it for both x and y, so the outline has no kink there.
  const double s = r / (r + g - f);
  // The notch between two knuckles is an arc of the same radius r touching both; the touching
  // points lie this far above or below the knuckle centres.
  const double h = kSqrt3 / 2 * r;
  ContourBuilder b(Point{1.5 * r, r - h});
  // The ring goes counter-clockwise from the lower notch: notch, right knuckle, right waist, upper
  // right knuckle, and so back down the left. Each arc starts where the last one ended, so the
  // order cannot change.
  b = ContourBuilder::arc_to(std::move(b), {2.5 * r, r - h}, {2 * r, r - kSqrt3 * r});
  b = ContourBuilder::arc_to(std::move(b), {3 * r + g * s, r + e * s}, {3 * r, r});
  b = ContourBuilder::arc_to(std::move(b), {3 * r + g * s, l - r - e * s}, {3 * r + g, l / 2});
  b = ContourBuilder::arc_to(std::move(b), {2.5 * r, l - r + h}, {3 * r, l - r});
  b = ContourBuilder::arc_to(std::move(b), {1.5 * r, l - r + h}, {2 * r, l - r + kSqrt3 * r});
  b = ContourBuilder::arc_to(std::move(b), {r - g * s, l - r - e * s}, {r, l - r});
  b = ContourBuilder::arc_to(std::move(b), {r - g * s, r + e * s}, {r - g, l / 2});
  // The closing arc about the lower-left knuckle turns counter-clockwise, as
  // every knuckle arc of the ring does.
  return ContourBuilder::close(std::move(b), geometry::EdgeArc::arc({r, r}, false));
}

// The value of an optional key as text: none when absent.
Result<std::optional<std::string>> optional_text(definition::EvalScope& scope, const SpecTable& face, std::string_view key) {
  if (face.arg(key) == nullptr) return std::optional<std::string>{};
  KOLVO_TRY(std::string text, definition::spec_text(scope, face, key));
  return std::optional<std::string>{std::move(text)};
}

Result<PartGeometry> add_strokes(PartGeometry part, const mark_base::ArtRecord& art) {
  return mark::add_part_art(art, std::move(part), "text", "text");
}

Result<PartGeometry> engrave_foot_text(PartGeometry part, const definition::LineText& line, const UprightFobShape& shape,
                                       std::string_view key) {
  const double margin = fob_foot_margin(shape);
  const double h = line.height();
  // The room is asked for over the band the letters will fill, from the margin up to margin + h,
  // since an outline may narrow towards its foot.
  KOLVO_TRY(double room, fob_column_width(shape, margin, margin + h));
  const double width = line.advance_width(1.0);
  if (width > room) {
    // Left off, and said: a fob whose foot text is missing looks finished.
    part.text_notes.push_back(mark::text_left_off(
        key, line.text(),
        "it runs " + format_fixed(width, 1) + " mm at " + format_fixed(h, 1) + " mm tall, and the foot holds " +
            format_fixed(std::max(room, 0.0), 1) + " mm",
        "shorten it, lower its height, or enlarge the part"));
    return part;
  }
  return add_strokes(std::move(part), line.stroke_paths(shape.w / 2 - width / 2, margin + h, 1.0));
}

Result<PartGeometry> engrave_logo_and_qr(PartGeometry part, definition::EvalScope& scope, const SpecTable& face,
                                         const UprightFobShape& shape, const mark_base::Settings& settings) {
  KOLVO_TRY(UprightFobFace column, upright_fob_face(shape));
  std::shared_ptr<const mark::Art> logo;
  // A logo key that is absent or not a plain string means no logo, not a failure.
  if (const definition::TomlValue* key = face.arg("logo"); key != nullptr && key->is_string()) {
    KOLVO_TRY(logo, mark::resolve_logo_art(settings, key->as_string(), "lettermark"));
  }
  // The logo has to be resolved first, because its presence limits how much of the column the QR
  // may take.
  KOLVO_TRY(std::optional<UprightFaceQr> qr, upright_face_qr(scope, face, column, logo != nullptr, settings));
  const double height = column.top - column.bottom;
  // The logo gets the height the QR and the gap leave. In a column 20 wide and 30 tall the QR
  // takes 16.5, so the logo has 30 − 18 = 12.
  const double room = height - (qr ? qr->side + kQrGap : 0.0);
  if (logo != nullptr && room >= 3) {
    KOLVO_TRY(part, mark::place_art(std::move(part), logo, column.cx, column.top - room / 2, column.width, room,
                                    mark::ArtPlacement{0, "logo"}));
  }
  if (qr) {
    // With a logo above it, the QR ends up with its lower edge on column.bottom; alone it starts
    // at the column's top.
    const double qr_top = logo != nullptr ? column.top - room - kQrGap : column.top;
    KOLVO_TRY(mark_base::ArtRecord code, qr_block(qr->symbol, qr->side, column.cx - qr->side / 2, qr_top));
    KOLVO_TRY(part, mark::add_part_art(code, std::move(part), "qr", "qr"));
  }
  return part;
}

}  // namespace

Result<Polygon> upright_fob_outline(const UprightFobShape& shape) {
  const double l = shape.l;
  const double w = shape.w;
  if (shape.shape == "house") return mark::house_outline(w, l, 0.4 * w);
  if (shape.shape == "oval") {
    // The stadium's ring runs clockwise; outlines run counter-clockwise.
    KOLVO_TRY(Polygon stadium, mark::obround_any_orientation(w, l));
    return stadium.reversed();
  }
  if (shape.shape == "leaf") return leaf_outline(l, w);
  if (shape.shape == "bone") {
    // Checked first, so a size that bone_check refuses never reaches the arc formulas.
    KOLVO_TRY_STATUS(bone_check(w, l));
    return bone_outline(l, w);
  }
  // Also takes any other shape word. corner_r is used here alone; the other outlines are set by w
  // and l.
  return mark::rounded_rect(0, 0, w, l, shape.corner_r);
}

Result<std::vector<SpecTable>> active_upright_faces(definition::EvalScope& scope, std::string_view part) {
  std::vector<SpecTable> faces;
  const definition::PartDef* def = scope.definition().parts.find(part);
  // An unknown part has no faces; that is an empty list, not a failure.
  if (def == nullptr) return faces;
  for (const SpecTable& mark : def->marks) {
    if (mark.name != "upright_face") continue;
    KOLVO_TRY(bool active, definition::eval_condition(scope, mark.when));
    if (active) faces.push_back(mark);
  }
  return faces;
}

Result<std::optional<definition::LineText>> upright_text_line(definition::EvalScope& scope, const SpecTable& face) {
  KOLVO_TRY(std::optional<std::string> text, optional_text(scope, face, "text"));
  // Absent or blank text ends here, before text_h and font are read, so such a face needs neither.
  if (!text || unicode::trim_white_space(*text).empty()) return std::optional<definition::LineText>{};
  KOLVO_TRY(double text_h, definition::spec_table_require_number(scope, face, "text_h"));
  KOLVO_TRY(std::optional<std::string> font_name, optional_text(scope, face, "font"));
  KOLVO_TRY(const mark_base::LineFont* font, mark::lookup_engraving_font(font_name.value_or("")));
  // The text is passed on untrimmed; the trimming above only decides whether it is blank.
  return std::optional<definition::LineText>{definition::LineText(*text, text_h, *font)};
}

Result<std::optional<UprightFaceQr>> upright_face_qr(definition::EvalScope& scope, const SpecTable& face,
                                                     const UprightFobFace& column, bool with_logo,
                                                     const mark_base::Settings& settings) {
  // When maker_qr is true the face's own qr key is not read at all.
  bool maker = false;
  if (face.arg("maker_qr") != nullptr) {
    KOLVO_TRY(maker, spec_bool(scope, face, "maker_qr"));
  }
  std::string payload;
  if (maker) {
    payload = mark::url_with_scheme(mark_base::maker_identity(settings).web_address);
  } else {
    KOLVO_TRY(std::optional<std::string> qr, optional_text(scope, face, "qr"));
    if (!qr) return std::optional<UprightFaceQr>{};
    payload = std::move(*qr);
  }
  payload = std::string(unicode::trim_white_space(payload));
  // A payload that is blank once trimmed means no QR code, not an error.
  if (payload.empty()) return std::optional<UprightFaceQr>{};
  KOLVO_TRY(std::optional<std::string> ec, optional_text(scope, face, "ec"));
  KOLVO_TRY(std::optional<std::string> encoding, optional_text(scope, face, "encoding"));
  const mark_base::QrOptions options = mark::qr_plate_options(ec.value_or(""), encoding.value_or(""));
  KOLVO_TRY(mark::QrSymbol symbol, mark::encode_qr(payload, options.verbatim, options.level));
  const double height = column.top - column.bottom;
  // A square held by the column's width and height, with 0.55 of the height when a logo shares it:
  // 20 by 30 gives 20 alone and 16.5 with a logo. The outer max turns a negative field into zero
  // for the test below.
  const double side = std::max(0.0, std::min(column.width, (with_logo ? 0.55 : 1.0) * height));
  const double module = side / symbol.size();
  const std::string key = literal_text(face, "qr_key", "QR");
  // Tested before the module size, so that a face with no field gets its own message and not one
  // about modules of 0 mm.
  if (!(side > 0)) {
    // The hole and the text band already take the whole face.
    return fail(key + ": the face has no room left for a QR code beside its hole and text — clear " + key +
                ", or enlarge the part");
  }
  // The small slack lets a module that should be exactly at the floor pass despite rounding: a
  // 33-module code 16.5 mm wide has 0.5 mm modules.
  if (module < kModuleFloor - 1e-9) {
    return fail(key + ": the QR would engrave at " + format_fixed(module, 2) + " mm modules, under the " +
                format_display(kModuleFloor) + " mm floor in a " + format_fixed(column.width, 1) + " mm wide, " +
                format_fixed(height, 1) + " mm tall field — clear " + key + ", or enlarge the part");
  }
  return std::optional<UprightFaceQr>{UprightFaceQr{std::move(symbol), side, module}};
}

Result<PartGeometry> engrave_up_text(PartGeometry part, const definition::LineText& line, const UprightFobFace& column) {
  const double width = line.advance_width(1.0);
  const double height = line.scaled_height(1.0);
  const double room = column.top - column.bottom;
  // A hole low on a short outline leaves no column under it at all; its
  // figures would read as negative room.
  if (!(room > 0) || !(column.width > 0)) {
    return fail("TEXT (\"" + line.text() +
                "\"): the face has no room left for text under its hole — clear TEXT, or enlarge the part");
  }
  // The line is turned on its side, so its length is held against the column's height and its
  // height against the column's width. Text 30 long and 5 tall fits a column 8 wide and 35 tall,
  // though it would not fit lying flat.
  if (width > room || height > column.width) {
    return fail("TEXT (\"" + line.text() + "\") runs " + format_fixed(width, 1) + " mm long and " +
                format_fixed(height, 1) + " mm across at TEXT_H " + format_fixed(line.height(), 1) +
                " mm; the pull holds " + format_fixed(room, 1) + " mm by " + format_fixed(column.width, 1) +
                " mm — shorten it, lower TEXT_H, or grow the pull");
  }
  const double mid = safe_midpoint(column.top, column.bottom);
  // Laid centred on the origin, then a quarter turn counter-clockwise onto
  // the column's centre, so that the line reads upward.
  const mark_base::ArtRecord flat = line.stroke_paths(-width / 2, height / 2, 1.0);
  KOLVO_TRY(mark_base::ArtRecord turned, mark_base::transform_path_set(flat, mark_base::Affine{0, -1, 1, 0, column.cx, mid}));
  return add_strokes(std::move(part), turned);
}

Result<PartGeometry> engrave_upright_face(PartGeometry part, definition::EvalScope& scope, const SpecTable& face,
                                          const UprightFobShape& shape, const mark_base::Settings& settings) {
  // The mode is read as a literal. A missing mode, or a word other than the two text modes, goes
  // to the logo and QR route.
  const std::string mode = literal_text(face, "mode", "");
  if (mode == "foot_text" || mode == "up_text") {
    KOLVO_TRY(std::optional<definition::LineText> line, upright_text_line(scope, face));
    if (!line) return part;
    if (mode == "foot_text")
      return engrave_foot_text(std::move(part), *line, shape, mark::text_parameter_name(scope, face.arg("text"), "the text"));
    // Worked out only once there is text to place, so a blank face returns unchanged without
    // needing a column.
    KOLVO_TRY(UprightFobFace column, upright_fob_face(shape));
    return engrave_up_text(std::move(part), *line, column);
  }
  return engrave_logo_and_qr(std::move(part), scope, face, shape, settings);
}

}  // namespace kolvo::product
