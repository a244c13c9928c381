// Art placed on a named part of a cut-list item, and the placement record that
// decals and mounting holes share. Nothing here validates a decal: an unknown
// kind or a missing part surfaces when it is drawn or its item is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::document {

// In code points, for a "text" or "filledtext" decal: engraving is read by eye
// and each character becomes strokes or outlines, so a longer text is refused
// before anything is drawn.
inline constexpr std::size_t kTextDecalMaxChars = 10'000;

// Where on the part the placement point sits.
enum class PlacementSpot : std::uint8_t { Center, CenterH, CenterV, TopLeft, TopRight, BottomLeft, BottomRight };

// Which point of the decal's own fit box sits on the placement point.
enum class Anchor : std::uint8_t {
  Center,
  TopLeft,
  TopCenter,
  TopRight,
  MiddleLeft,
  MiddleRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

enum class TextAlign : std::uint8_t { Left, Centre, Right };

// Filled areas: as the item or job says, cleared all over, or outlined.
enum class FillFinish : std::uint8_t { Inherit, Fill, Outline };

enum class Face : std::uint8_t { Front, Back };

// The names files and the API spell: "center", "center_h", ...; "top_left", ...;
// "left", "centre", "right"; "inherit", "fill", "outline"; "front", "back".
std::string_view placement_spot_name(PlacementSpot spot);
std::string_view anchor_name(Anchor anchor);
std::string_view text_align_name(TextAlign align);
std::string_view fill_finish_name(FillFinish finish);
std::string_view face_name(Face face);

// Every spot's and every anchor's name, in enumeration order.
std::span<const std::string_view> placement_names();
std::span<const std::string_view> anchor_names();

// Spot and anchor names are read without regard to ASCII letter case; none for
// any other text (no white space is trimmed).
std::optional<PlacementSpot> parse_placement(std::string_view text);
std::optional<Anchor> parse_anchor_point(std::string_view text);

// Trimmed; "left", "center" or "centre", "right" in any letter case.
std::optional<TextAlign> parse_text_align(std::string_view text);

// Exact names only.
std::optional<FillFinish> parse_fill_finish(std::string_view text);

// No spot means a blank placement: the owner's x/y are absolute and the other
// fields are ignored.
struct Placement {
  std::optional<PlacementSpot> spot;
  Anchor anchor = Anchor::Center;
  double placement_margin = 0.0;  // mm, the inset a corner spot uses
  double offset_x = 0.0;          // mm, added to the spot's point before the anchor applies
  double offset_y = 0.0;

  bool is_blank() const { return !spot.has_value(); }
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct Decal {
  std::string part;     // of the item's product
  std::string kind;     // "qr", "datamatrix", "text", "filledtext", "svg", "raster"; kept as free text
  std::string payload;  // code text, text, SVG markup or path, PNG data URL or path; may hold {{placeholders}}
  std::string block;    // CAM block token of the engraving
  std::string font;     // "text": a built-in engraving font; "filledtext": a path or font data URL
  std::string qr_level = "L";
  std::string qr_encoding = "compact";
  Placement placement;
  double x = 0.0;  // mm, the placement centre in the part's (or back face's) frame
  double y = 0.0;
  double width = 0.0;  // mm, the artifact's upright fit box
  double height = 0.0;
  double line_spacing = 1.2;  // "filledtext": cap-top distance in cap heights
  double pitch = 0.0;         // "raster": dot pitch in mm, 0 for the machine's own
  std::int32_t quarter_turns = 0;
  Face face = Face::Front;
  TextAlign text_align = TextAlign::Centre;
  FillFinish fill_finish = FillFinish::Inherit;

  // Every other field its default.
  static Decal create(std::string_view part, std::string_view kind, std::string_view payload, double x, double y,
                      double width, double height, std::int32_t quarter_turns, std::string_view block);
  Decal with_font(std::string_view new_font) &&;
  Decal with_qr(std::string_view level, std::string_view encoding) &&;
  Decal with_payload(std::string_view new_payload) const;

  friend bool operator==(const Decal&, const Decal&) = default;
};

}  // namespace kolvo::document
