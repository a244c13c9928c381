// The decal card's form of one decal, its code tables shared with the
// server's texts, the conversions, the placement rule.
//
// Lengths are mm in the part's local frame: origin bottom-left, y up.
// Anchors name a point of the fit box (width by height around the centre x,
// y); placements name the part's spot where it goes. Pure functions; failures
// are values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "client/forms/form_schema.h"

namespace kolvo::ui {

// The card lists the kinds in code order: its list index is the code.
enum class DecalKind : std::uint8_t { Qr = 0, DataMatrix = 1, Text = 2, FilledText = 3, Svg = 4, Rect = 5 };

enum class DecalAnchor : std::uint8_t {
  Center = 0,
  TopLeft = 1,
  TopCenter = 2,
  TopRight = 3,
  MiddleLeft = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};

// None (the centre x, y set directly) is the byte 255; the card lists it
// first, so its list index is the code plus 1 and 0 for none.
enum class DecalPlacement : std::uint8_t {
  Center = 0,
  CenterH = 1,
  CenterV = 2,
  TopLeft = 3,
  TopRight = 4,
  BottomLeft = 5,
  BottomRight = 6,
  None = 255,
};

struct DecalCodeName {
  std::string_view text;
  std::string_view label;
};

inline constexpr std::array<DecalCodeName, 6> kDecalKinds{{
    {"qr", "QR code"},
    {"datamatrix", "Data Matrix"},
    {"text", "Engraved Text"},
    {"filledtext", "Text"},
    {"svg", "SVG file"},
    {"rect", "Rectangle"},
}};

inline constexpr std::array<DecalCodeName, 9> kDecalAnchors{{
    {"center", "Centre"},
    {"top_left", "Top left"},
    {"top_center", "Top centre"},
    {"top_right", "Top right"},
    {"middle_left", "Middle left"},
    {"middle_right", "Middle right"},
    {"bottom_left", "Bottom left"},
    {"bottom_center", "Bottom centre"},
    {"bottom_right", "Bottom right"},
}};

// In card list order: none first, then the codes 0 to 6.
inline constexpr std::array<DecalCodeName, 8> kDecalPlacements{{
    {"", "None (centre x, y)"},
    {"center", "Centre"},
    {"center_h", "Centre across"},
    {"center_v", "Centre up and down"},
    {"top_left", "Top left"},
    {"top_right", "Top right"},
    {"bottom_left", "Bottom left"},
    {"bottom_right", "Bottom right"},
}};

std::string_view decal_kind_text(DecalKind kind);
std::string_view decal_anchor_text(DecalAnchor anchor);
// "" for none.
std::string_view decal_placement_text(DecalPlacement placement);
// The card's list index (0 for none) and back; past the list is none.
std::size_t placement_card_index(DecalPlacement placement);
DecalPlacement placement_from_card_index(std::size_t index);

// Exact match (no case folding): "unknown decal kind: {text}" otherwise.
Result<DecalKind> parse_decal_kind(std::string_view text);
// ASCII lower-cased first; "" is none; else "unknown placement: {text}", the
// text as it came.
Result<DecalPlacement> parse_decal_placement(std::string_view text);
// ASCII lower-cased first; else "unknown anchor: {text}", "" included.
Result<DecalAnchor> parse_decal_anchor(std::string_view text);

struct DecalForm {
  std::string part;
  DecalKind kind = DecalKind::Qr;
  std::string payload;  // text to encode or engrave, or the SVG document; "" for rect
  double x = 0.0;       // centre of the fit box
  double y = 0.0;
  double width = 0.0;  // the fit box; both stay greater than 0
  double height = 0.0;
  std::uint32_t quarter_turns = 0;  // 0 to 3
  std::string block;                // the CAM block token
  std::string font;                 // engraving font name (text) or font file (filledtext)
  DecalPlacement placement = DecalPlacement::None;
  double placement_margin = 0.0;
  DecalAnchor anchor = DecalAnchor::Center;
  double offset_x = 0.0;
  double offset_y = 0.0;
  std::optional<std::string> qr_level;
  std::optional<std::string> qr_encoding;
  bool back = false;
  std::optional<std::string> fill_finish;  // none: as its item

  DecalForm with_qr(std::string level, std::string encoding) const;
  friend bool operator==(const DecalForm&, const DecalForm&) = default;
};

struct DecalEdit {
  std::string part_name;     // the part it was selected under
  double part_width = 0.0;   // 0 when the part is not among the placed parts
  double part_height = 0.0;
  DecalForm form;            // as last edited
  client::Decal decal;       // decal_from_form of the form: the next edit's baseline
  friend bool operator==(const DecalEdit&, const DecalEdit&) = default;
};

struct FitBoxError {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const FitBoxError&, const FitBoxError&) = default;
};
// The card words a fit-box failure itself.
using DecalFormError = std::variant<Error, FitBoxError>;

// "fit box must be positive: {w}x{h}", numbers in their shortest plain form.
std::string fit_box_error_text(const FitBoxError& error);
std::string decal_form_error_text(const DecalFormError& error);

// Checks kind, fit box, placement and anchor in that order, reporting the
// first failure. The id is not kept (the selection's key holds it).
Result<DecalEdit, DecalFormError> decal_edit_from_decal(std::string part_name, double part_width,
                                                        double part_height, const client::Decal& decal);

// Part, payload, block, kind always; face "back" only for the back; no id.
client::Decal decal_from_form(const DecalForm& form);

// The anchor point goes to the placement's spot (a kept coordinate stays),
// the centre follows; placement none leaves it.
struct DecalCentre {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const DecalCentre&, const DecalCentre&) = default;
};
DecalCentre placed_decal_centre(const DecalForm& form, double part_width, double part_height);

// `SHEET_SIDES`, else the first stock form row of that key, is the JSON
// string "two"; false when neither exists.
bool stock_is_two_sided(const std::optional<client::DesignView>& design,
                        std::span<const client::FormFieldSpec> stock_form);

}  // namespace kolvo::ui
