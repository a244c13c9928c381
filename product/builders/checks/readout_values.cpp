/*
 * Works out the figures shown to the user about a product, chiefly how large the squares of its QR
 * codes come out, by running the same layout code that places the marks. The maker QR routines
 * find the part's kind, lay its mark out in that kind's box and pass the module size to
 * maker_qr_modules_row, which words it through qr_module_rating. The joint readers instead find
 * the first joint of a kind and read its values from the scope. An absent mark gives an empty
 * result, while a layout that cannot be made is returned as a failure.
 */
#include "product/builders/checks/readout_values.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_text.h"
#include "base/not_built.h"
#include "mark_base/maker_identity.h"
#include "mark/maker_mode.h"
#include "mark/mark_template.h"
#include "mark/qr/qr_code.h"
#include "mark/qr/qr_plate.h"
#include "product/builders/checks/kind_checks.h"
#include "product/builders/elements/bottom_branding.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_mark.h"
#include "mark/logo_art.h"
#include "product/builders/elements/maker_layout.h"
#include "product/builders/kinds/dice_tower.h"
#include "product/builders/kinds/dice_tower_layout.h"
#include "product/builders/kinds/divider_layouts.h"
#include "product/builders/kinds/divider_tray.h"
#include "product/builders/kinds/kind_maker_mark.h"
#include "product/builders/kinds/qr_plate_layout.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/stackable_bin.h"
#include "product/builders/kinds/upright_fob.h"
#include "product/builders/kinds/upright_fob_shape.h"
#include "product/builders/kinds/ur_box_geometry.h"
#include "product/builders/kinds/ur_box_layout.h"
#include "definition/expr/eval.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {
namespace {

// The result points into the definition's own joint list, so it must not outlive the definition.
// The pair holds the joint's name first, which callers use to build scope names, and its table
// second. Later joints of the same kind are ignored.
const std::pair<std::string, definition::SpecTable>* first_joint_of_kind(const definition::Definition& definition,
                                                             std::string_view kind) {
  for (const auto& joint : definition.joints) {
    if (joint.second.name == kind) return &joint;
  }
  return nullptr;
}

// An absent layout means there is no mark, which gives no rows rather than a failure.
std::vector<ReadoutRow> rows_of_mark(const std::optional<MakerMarkLayout>& laid) {
  if (!laid) return {};
  return maker_qr_modules_row(laid->module_size);
}

}  // namespace

std::string qr_module_rating(double module_size) {
  // The word is chosen from the unrounded size while the text is rounded to two decimals, so 0.996
  // reads as 1.00 mm modules but is rated good, not best.
  const char* word = module_size >= 0.999999999   ? "best"
                     : module_size >= 0.749999999 ? "good"
                     : module_size >= 0.499999999 ? "marginal"
                                                  : "below the 0.5 mm floor";
  return format_fixed(module_size, 2) + " mm modules (" + word + ")";
}

std::vector<ReadoutRow> maker_qr_modules_row(double module_size) {
  // The negated comparison also turns away NaN, which would otherwise be printed as a size.
  if (!(module_size > 0)) return {};
  return {ReadoutRow{"Maker QR modules", qr_module_rating(module_size)}};
}

ReadoutRow text_height_row(double height) { return {"Text height", format_fixed(height, 1) + " mm"}; }

std::string format_size_triple(double a, double b, double c) {
  return format_fixed_decimals(a, 0) + " × " + format_fixed_decimals(b, 0) + " × " + format_fixed_decimals(c, 0) +
         " mm";
}

Result<double> captured_bottom_cavity_height(definition::EvalScope& scope) {
  const auto* joint = first_joint_of_kind(scope.definition(), "captured_bottom");
  if (joint == nullptr) return fail("no captured bottom");
  // Values are looked up under the joint's own name, not its kind: a joint called floor is read as
  // floor.cavity_height.
  return scope.number(joint->first + ".cavity_height");
}

Result<double> captured_bottom_slots_top(definition::EvalScope& scope) {
  const auto* joint = first_joint_of_kind(scope.definition(), "captured_bottom");
  if (joint == nullptr) return fail("no captured bottom");
  return scope.number(joint->first + ".band_top");
}

Result<std::optional<double>> edge_notch_depth(definition::EvalScope& scope, double height) {
  const auto* joint = first_joint_of_kind(scope.definition(), "edge_notch");
  if (joint == nullptr) return std::optional<double>();
  KOLVO_TRY(bool holds, definition::eval_condition(scope, joint->second.when));
  // Only the first edge_notch joint counts: if its condition is false, a later one that holds is
  // not tried.
  if (!holds) return std::optional<double>();
  KOLVO_TRY(double t, scope.number("t"));
  // With a height of 60 and 3 mm stock this gives 57.
  return std::optional<double>(height - t);
}

// Repeats the sizing of the bottom branding without engraving anything. The settings are tried
// first, so a box without a mark or without a code never reaches the encoder or the logo lookup.
Result<std::vector<ReadoutRow>> bottom_maker_mark_readouts(double a, double b, const mark_base::Settings& settings) {
  if (settings.text("MAKER_MARK", "yes") != "yes") return std::vector<ReadoutRow>{};
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  if (!mode.with_qr) return std::vector<ReadoutRow>{};
  // Stays 0 when there is no logo, which removes both the logo's width and the gap from the sizing
  // below.
  double aspect = 0.0;
  if (mode.with_logo) {
    KOLVO_TRY(std::optional<MarkArtRef> art, maker_mark_art(settings));
    if (art) aspect = art_aspect(**art);
  }
  const mark_base::MakerIdentity maker = mark_base::maker_identity(settings);
  // Encoded as the bottom branding engraves it: the address as written.
  KOLVO_TRY(mark::QrSymbol symbol, mark::encode_qr(mark::url_with_scheme(maker.web_address), true, maker.qr.level));
  // Logo, gap and code together may take 40% of the length, and the code 70% of the width, up to
  // 40 mm. On a 100 × 80 bottom with a logo of aspect 1.5, the limits are 56, (40 − 2) / 2.5 =
  // 15.2 and 40, so the side is 15.2 mm: 22.8 of logo, 2 of gap and 15.2 of code fill the 40 mm.
  const double gap = aspect > 0 ? 2.0 : 0.0;
  const double side = std::fmin(std::fmin(0.7 * b, (0.4 * a - gap) / (aspect + 1)), 40.0);
  // A longer address can need a symbol with more modules, which makes each one smaller: 15.2 mm
  // over 29 modules is 0.52 mm, rated marginal.
  const double module = side / symbol.size();
  // Must come before the row is returned, so that modules this check refuses end in a failure and
  // not in a rating.
  KOLVO_TRY_STATUS(check_panel_qr_modules(mode, module, a, b));
  return maker_qr_modules_row(module);
}

Result<std::optional<MakerMarkLayout>> dice_tower_back_mark(definition::EvalScope& scope, std::string_view part,
                                                            const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "dice_tower",
                                                 std::string(part) + " is not part of a dice tower"));
  KOLVO_TRY(DiceTowerLayout layout, dice_tower_layout(scope, section));
  return kind_maker_mark_layout(dice_tower_mark_box(layout), settings);
}

// Tries the kinds in turn and returns from the first that matches, so the order of the tests
// decides for a part that carries more than one. Each branch lays the mark out in the box its own
// kind provides, so the rating follows the size the mark gets on that part.
Result<std::vector<ReadoutRow>> maker_qr_modules_rows(definition::EvalScope& scope, std::string_view part,
                                                     const mark_base::Settings& settings) {
  using Rows = std::vector<ReadoutRow>;
  const definition::PartDef* def = definition::part_def(scope.definition(), part);
  if (def != nullptr && def->ur_box) {
    KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "ur_box",
                                                   std::string(part) + " is not part of the Royal Game of Ur"));
    KOLVO_TRY(UrBoxLayout layout, ur_box_layout(scope, section));
    const UrTextFrame frame = ur_text_frame(layout);
    // The text frame itself says whether the game box has a maker's mark, so that is settled
    // before any layout is attempted.
    if (!frame.maker_mark) return Rows{};
    KOLVO_TRY(MakerMarkLayout laid, layout_maker_mark(mark_base::maker_identity(settings), settings, ur_box_mark_box(frame)));
    return maker_qr_modules_row(laid.module_size);
  }
  if (def != nullptr && def->dice_tower) {
    KOLVO_TRY(std::optional<MakerMarkLayout> laid, dice_tower_back_mark(scope, part, settings));
    return rows_of_mark(laid);
  }
  if (def != nullptr && def->stackable_bin) {
    KOLVO_TRY(StackableBinLayout layout, part_stackable_bin_layout(scope, part));
    KOLVO_TRY(std::optional<MakerMarkLayout> laid, kind_maker_mark_layout(stackable_bin_mark_box(layout), settings));
    return rows_of_mark(laid);
  }
  // Takes every part that is not a divider tray, including one without a definition. The part's
  // own mark entry comes first; without one it is treated as part of a walled box and rated by the
  // box's inside length and width, so the walls values must then be in the scope.
  if (def == nullptr || !def->divider_tray) {
    KOLVO_TRY(std::optional<definition::SpecTable> entry, part_maker_mark_entry(scope, part));
    if (entry) {
      KOLVO_TRY(std::optional<MakerMarkLayout> laid, maker_mark_layout(scope, part, *entry, settings));
      return rows_of_mark(laid);
    }
    KOLVO_TRY(double length, scope.number("walls.inside_length"));
    KOLVO_TRY(double width, scope.number("walls.inside_width"));
    return bottom_maker_mark_readouts(length, width, settings);
  }
  // Only divider trays get this far.
  KOLVO_TRY(DividerTrayLayout layout, part_divider_tray_layout(scope, part));
  KOLVO_TRY(std::optional<MakerMarkLayout> laid, kind_maker_mark_layout(divider_tray_mark_box(layout), settings));
  return laid ? maker_qr_modules_row(laid->module_size) : Rows{};
}

Result<std::string> qr_plate_module_text(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(QrPlateLayout layout, qr_plate_layout(scope, part, settings));
  // The plate is really built, because the code's side and its symbol are known only from the
  // finished layout.
  KOLVO_TRY(mark::QrPlateLayout plate, mark::build_qr_plate(qr_plate_of(layout)));
  return qr_module_rating(qr_module_size(plate.side, plate.symbol));
}

// Walks the active faces and collects one rating for each QR code. Faces without a code add no
// entry, so positions in the result do not match positions in the face list. Any face that cannot
// be laid out ends the whole call with its failure.
Result<std::vector<std::string>> upright_fob_qr_readouts(definition::EvalScope& scope, std::string_view part,
                                                        const mark_base::Settings& settings) {
  KOLVO_TRY(UprightFobShape shape, upright_fob_shape(scope, part));
  KOLVO_TRY(geometry::Polygon outline, upright_fob_outline(shape));
  KOLVO_TRY(std::vector<definition::SpecTable> faces, active_upright_faces(scope, part));
  KOLVO_TRY(double t, scope.number("t"));
  std::vector<std::string> ratings;
  for (const definition::SpecTable& face : faces) {
    const std::string mode = literal_text(face, "mode", "");
    // Foot text is neither rated nor tested for fit here.
    if (mode == "foot_text") continue;
    KOLVO_TRY(UprightFobFace column, upright_fob_face(shape));
    if (mode == "up_text") {
      // Laid up the face only to learn whether it fits; the piece is dropped.
      KOLVO_TRY(std::optional<definition::LineText> line, upright_text_line(scope, face));
      // The outline is cloned because the same one is used again for each later face with up_text.
      if (line) KOLVO_TRY_STATUS(engrave_up_text(part::PartGeometry(std::string(part), outline.clone(), t), *line, column));
      continue;
    }
    bool with_logo = false;
    if (const definition::TomlValue* logo = face.arg("logo"); logo != nullptr && logo->is_string()) {
      KOLVO_TRY(std::shared_ptr<const mark::Art> art, mark::resolve_logo_art(settings, logo->as_string(), "lettermark"));
      // Set only when art was really found, so a logo setting that resolves to nothing leaves the
      // code laid out as if there were no logo.
      with_logo = art != nullptr;
    }
    // An empty result means the face has no code to rate, which is not a failure.
    KOLVO_TRY(std::optional<UprightFaceQr> qr, upright_face_qr(scope, face, column, with_logo, settings));
    if (qr) ratings.push_back(qr_module_rating(qr->module));
  }
  return ratings;
}

}  // namespace kolvo::product
