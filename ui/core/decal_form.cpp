/*
 * Converts decals between the client's record, which holds kinds, placements and anchors as text,
 * and the form, which holds them as enum values. Both directions use the same tables, where a
 * row's position follows from the enum value, so enum and table order must change together.
 * decal_edit_from_decal parses and checks a record, then rebuilds it through decal_from_form, so
 * the edit starts with form and record in agreement. placed_decal_centre works out where a form's
 * decal lands on its part without changing the form.
 */
#include "ui/core/decal_form.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/float_text.h"
#include "ui/core/card_choices.h"

namespace kolvo::ui {

namespace {

constexpr std::string_view kSheetSides = "SHEET_SIDES";

// The anchor point's offset from the box centre, y upwards.
struct AnchorOffset {
  double x = 0.0;
  double y = 0.0;
};

// With a 40 by 20 box, TopLeft gives (-20, 10). Subtracting the result from the anchor point's
// position gives the box centre.
AnchorOffset anchor_offset(DecalAnchor anchor, double w, double h) {
  switch (anchor) {
    case DecalAnchor::Center: return {0.0, 0.0};
    case DecalAnchor::TopLeft: return {-w / 2, h / 2};
    case DecalAnchor::TopCenter: return {0.0, h / 2};
    case DecalAnchor::TopRight: return {w / 2, h / 2};
    case DecalAnchor::MiddleLeft: return {-w / 2, 0.0};
    case DecalAnchor::MiddleRight: return {w / 2, 0.0};
    case DecalAnchor::BottomLeft: return {-w / 2, -h / 2};
    case DecalAnchor::BottomCenter: return {0.0, -h / 2};
    case DecalAnchor::BottomRight: return {w / 2, -h / 2};
  }
  // Reached only by a value outside the enum, which then counts as the centre.
  return {0.0, 0.0};
}

}  // namespace

std::string_view decal_kind_text(DecalKind kind) {
  const auto code = static_cast<std::size_t>(kind);
  // A value past the table gives empty text, whereas decal_anchor_text falls back to its first
  // row.
  return code < kDecalKinds.size() ? kDecalKinds[code].text : std::string_view{};
}

std::string_view decal_anchor_text(DecalAnchor anchor) {
  const auto code = static_cast<std::size_t>(anchor);
  return code < kDecalAnchors.size() ? kDecalAnchors[code].text : kDecalAnchors[0].text;
}

std::size_t placement_card_index(DecalPlacement placement) {
  const auto code = static_cast<std::size_t>(placement);
  // Row 0 of the placement table stands for no placement, so the other rows sit one above their
  // enum value: value 0 is row 1. A value with no row of its own gives 0.
  // placement_from_card_index undoes the shift.
  return code + 1 < kDecalPlacements.size() ? code + 1 : 0;
}

DecalPlacement placement_from_card_index(std::size_t index) {
  if (index == 0 || index >= kDecalPlacements.size()) return DecalPlacement::None;
  return static_cast<DecalPlacement>(index - 1);
}

std::string_view decal_placement_text(DecalPlacement placement) {
  return kDecalPlacements[placement_card_index(placement)].text;
}

Result<DecalKind> parse_decal_kind(std::string_view text) {
  // Kinds must match exactly, including case; placements and anchors are lowered first.
  for (std::size_t code = 0; code < kDecalKinds.size(); ++code) {
    if (kDecalKinds[code].text == text) return static_cast<DecalKind>(code);
  }
  return fail("unknown decal kind: " + std::string(text));
}

Result<DecalPlacement> parse_decal_placement(std::string_view text) {
  if (text.empty()) return DecalPlacement::None;
  const std::string lower = ascii_lower(text);
  // Starts past row 0, as empty text has already answered None.
  for (std::size_t index = 1; index < kDecalPlacements.size(); ++index) {
    if (kDecalPlacements[index].text == lower) return placement_from_card_index(index);
  }
  return fail("unknown placement: " + std::string(text));
}

Result<DecalAnchor> parse_decal_anchor(std::string_view text) {
  const std::string lower = ascii_lower(text);
  for (std::size_t code = 0; code < kDecalAnchors.size(); ++code) {
    if (kDecalAnchors[code].text == lower) return static_cast<DecalAnchor>(code);
  }
  return fail("unknown anchor: " + std::string(text));
}

// Returns a changed copy and leaves this form as it was; neither text is checked here.
DecalForm DecalForm::with_qr(std::string level, std::string encoding) const {
  DecalForm copy = *this;
  copy.qr_level = std::move(level);
  copy.qr_encoding = std::move(encoding);
  return copy;
}

std::string fit_box_error_text(const FitBoxError& error) {
  return "fit box must be positive: " + format_display(error.width) + "x" + format_display(error.height);
}

std::string decal_form_error_text(const DecalFormError& error) {
  if (const auto* box = std::get_if<FitBoxError>(&error)) return fit_box_error_text(*box);
  return std::get<Error>(error).message;
}

// Stops at the first failure, in the order kind, box size, placement, anchor, so a record with
// several faults reports just one. The part's size is stored unchecked.
Result<DecalEdit, DecalFormError> decal_edit_from_decal(std::string part_name, double part_width,
                                                        double part_height, const client::Decal& decal) {
  using Failure = Unexpected<DecalFormError>;
  DecalForm form;
  form.part = decal.part.value_or("");
  Result<DecalKind> kind = parse_decal_kind(decal.kind.value_or(""));
  if (!kind) return Failure{kind.error()};
  form.kind = *kind;
  form.payload = decal.payload.value_or("");
  // Written as negations so that a NaN side fails too.
  if (!(decal.width > 0.0) || !(decal.height > 0.0)) return Failure{FitBoxError{decal.width, decal.height}};
  form.block = decal.block.value_or("");
  form.font = decal.font;
  Result<DecalPlacement> placement = parse_decal_placement(decal.placement);
  if (!placement) return Failure{placement.error()};
  form.placement = *placement;
  Result<DecalAnchor> anchor = parse_decal_anchor(decal.anchor);
  if (!anchor) return Failure{anchor.error()};
  form.anchor = *anchor;
  form.x = decal.x;
  form.y = decal.y;
  form.width = decal.width;
  form.height = decal.height;
  form.placement_margin = decal.placement_margin;
  form.offset_x = decal.offset_x;
  form.offset_y = decal.offset_y;
  // The record keeps the turns as given, possibly negative: -1 is 3 turns.
  form.quarter_turns = static_cast<std::uint32_t>(((decal.quarter_turns % 4) + 4) % 4);
  form.qr_level = decal.qr_level;
  form.qr_encoding = decal.qr_encoding;
  form.fill_finish = decal.fill_finish;
  // Any face text other than exactly "back" counts as the front.
  form.back = decal.face == "back";

  DecalEdit edit;
  edit.part_name = std::move(part_name);
  edit.part_width = part_width;
  edit.part_height = part_height;
  // Must come before the form is moved from. The rebuilt record is normalised: absent part,
  // payload and block become empty texts, turns lie in 0 to 3, and placement and anchor take the
  // table's spelling.
  edit.decal = decal_from_form(form);
  edit.form = std::move(form);
  return edit;
}

client::Decal decal_from_form(const DecalForm& form) {
  client::Decal decal;
  decal.part = form.part;
  decal.kind = std::string(decal_kind_text(form.kind));
  decal.payload = form.payload;
  // The form's own x and y, not the centre that placed_decal_centre works out; placement, margin
  // and offsets travel beside them.
  decal.x = form.x;
  decal.y = form.y;
  decal.width = form.width;
  decal.height = form.height;
  decal.quarter_turns = static_cast<std::int32_t>(form.quarter_turns);
  decal.block = form.block;
  decal.font = form.font;
  decal.placement = std::string(decal_placement_text(form.placement));
  decal.placement_margin = form.placement_margin;
  decal.anchor = std::string(decal_anchor_text(form.anchor));
  decal.offset_x = form.offset_x;
  decal.offset_y = form.offset_y;
  decal.qr_level = form.qr_level;
  decal.qr_encoding = form.qr_encoding;
  // For the front, the face keeps the default of a new record.
  if (form.back) decal.face = "back";
  decal.fill_finish = form.fill_finish;
  return decal;
}

// A placement positions the anchor point, and the centre follows from it. On a 400 by 600 part, a
// 40 by 20 decal with placement and anchor both TopLeft, margin 10 and no offsets has its anchor
// at (10, 590) and its centre at (30, 580). With a Center anchor the centre itself would sit at
// (10, 590), as the margin is measured to the anchor point and not to the decal's edge.
DecalCentre placed_decal_centre(const DecalForm& form, double part_width, double part_height) {
  if (form.placement == DecalPlacement::None) return {form.x, form.y};
  const AnchorOffset a = anchor_offset(form.anchor, form.width, form.height);
  // Starting from the anchor point's present position lets an axis the placement leaves alone come
  // back as form.x or form.y once the offset is subtracted again.
  double px = form.x + a.x;
  double py = form.y + a.y;
  const double m = form.placement_margin;
  const double ox = form.offset_x;
  const double oy = form.offset_y;
  switch (form.placement) {
    case DecalPlacement::Center:
      px = part_width / 2 + ox;
      py = part_height / 2 + oy;
      break;
    // Only x is placed, so offset_y and the margin have no effect. The anchor point is what gets
    // centred: on a 400 wide part, a 40 wide decal anchored TopLeft has its centre at 220.
    case DecalPlacement::CenterH: px = part_width / 2 + ox; break;
    case DecalPlacement::CenterV: py = part_height / 2 + oy; break;
    case DecalPlacement::TopLeft:
      px = m + ox;
      py = part_height - m + oy;
      break;
    case DecalPlacement::TopRight:
      px = part_width - m + ox;
      py = part_height - m + oy;
      break;
    case DecalPlacement::BottomLeft:
      px = m + ox;
      py = m + oy;
      break;
    case DecalPlacement::BottomRight:
      px = part_width - m + ox;
      py = m + oy;
      break;
    case DecalPlacement::None: break;
  }
  return {px - a.x, py - a.y};
}

bool stock_is_two_sided(const std::optional<client::DesignView>& design,
                        std::span<const client::FormFieldSpec> stock_form) {
  const nlohmann::ordered_json* sides = nullptr;
  // Declared out here because `sides` may point to it until the return.
  nlohmann::ordered_json from_form;
  if (design && design->stock.is_object()) {
    const auto found = design->stock.find(kSheetSides);
    if (found != design->stock.end()) sides = &*found;
  }
  // The form's default counts only when the design has no such key. A design value of another type
  // is not replaced by the default and answers false.
  if (sides == nullptr) {
    const auto field = std::ranges::find(stock_form, kSheetSides, &client::FormFieldSpec::key);
    if (field == stock_form.end()) return false;
    from_form = form_field_json(*field);
    sides = &from_form;
  }
  // The type test comes first because get_ref throws on a value that is not a string.
  return sides->is_string() && sides->get_ref<const std::string&>() == "two";
}

}  // namespace kolvo::ui
