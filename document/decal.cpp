/*
 * Holds the spellings of the decal enumerations, the parsers that turn text back into them, and
 * the small builders of a decal. Names are found by using the enumerator's value as a table index,
 * and most parsers search the same tables in reverse. Anchors are parsed by the mark layer instead
 * and cast across. The parsers differ in how they treat letter case and outer white space, so
 * callers must prepare text accordingly.
 */
#include "document/decal.h"

#include <array>
#include <cstddef>

#include "base/ascii.h"
#include "base/unicode.h"
#include "mark_base/anchor_point.h"

namespace kolvo::document {
namespace {

// Table order must follow the enumerators' order: TopLeft is 3 and reads entry 3, "top_left". A
// new enumerator needs its name at the same position, here and in the tables below.
constexpr std::array<std::string_view, 7> kSpotNames{"center",    "center_h",    "center_v",    "top_left",
                                                     "top_right", "bottom_left", "bottom_right"};
constexpr std::array<std::string_view, 9> kAnchorNames{"center",      "top_left",    "top_center",
                                                       "top_right",   "middle_left", "middle_right",
                                                       "bottom_left", "bottom_center", "bottom_right"};
constexpr std::array<std::string_view, 3> kAlignNames{"left", "centre", "right"};
constexpr std::array<std::string_view, 3> kFinishNames{"inherit", "fill", "outline"};
constexpr std::array<std::string_view, 2> kFaceNames{"front", "back"};

// The index of the first match becomes the enumerator, so E must count from 0 without gaps.
template <class E, std::size_t N>
std::optional<E> find_name(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (equals_ignoring_ascii_case(names[i], text)) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

// This and the name functions below index without a range check, so the argument must be a
// declared enumerator.
std::string_view placement_spot_name(PlacementSpot spot) { return kSpotNames[static_cast<std::size_t>(spot)]; }
std::span<const std::string_view> placement_names() { return kSpotNames; }
std::span<const std::string_view> anchor_names() { return kAnchorNames; }
std::string_view anchor_name(Anchor anchor) { return kAnchorNames[static_cast<std::size_t>(anchor)]; }
std::string_view text_align_name(TextAlign align) { return kAlignNames[static_cast<std::size_t>(align)]; }
std::string_view fill_finish_name(FillFinish finish) { return kFinishNames[static_cast<std::size_t>(finish)]; }
std::string_view face_name(Face face) { return kFaceNames[static_cast<std::size_t>(face)]; }

std::optional<PlacementSpot> parse_placement(std::string_view text) {
  return find_name<PlacementSpot>(kSpotNames, text);
}

// The mark layer's reader holds the rule; the two enumerations share their order.
static_assert(static_cast<int>(Anchor::Center) == static_cast<int>(mark_base::AnchorPoint::Center));
// With its neighbours this pins positions 0, 5 and 8; the cast in the parser below relies on all
// nine agreeing.
static_assert(static_cast<int>(Anchor::MiddleRight) == static_cast<int>(mark_base::AnchorPoint::MiddleRight));
static_assert(static_cast<int>(Anchor::BottomRight) == static_cast<int>(mark_base::AnchorPoint::BottomRight));
std::optional<Anchor> parse_anchor_point(std::string_view text) {
  const mark_base::AnchorPoint point = mark_base::parse_anchor_point(text);
  // Unknown has no counterpart in Anchor, so it must be sorted out before the cast.
  if (point == mark_base::AnchorPoint::Unknown) return std::nullopt;
  return static_cast<Anchor>(static_cast<std::uint8_t>(point));
}

std::optional<TextAlign> parse_text_align(std::string_view text) {
  std::string_view trimmed = unicode::trim_white_space(text);
  // The table holds only "centre", the spelling written out, so the other spelling is accepted
  // here.
  if (equals_ignoring_ascii_case(trimmed, "center")) return TextAlign::Centre;
  return find_name<TextAlign>(kAlignNames, trimmed);
}

std::optional<FillFinish> parse_fill_finish(std::string_view text) {
  // Compares byte for byte, unlike find_name: "fill" matches, "Fill" and " fill" do not.
  for (std::size_t i = 0; i < kFinishNames.size(); ++i) {
    if (kFinishNames[i] == text) return static_cast<FillFinish>(i);
  }
  return std::nullopt;
}

Decal Decal::create(std::string_view part, std::string_view kind, std::string_view payload, double x, double y,
                    double width, double height, std::int32_t quarter_turns, std::string_view block) {
  Decal decal;
  decal.part = std::string(part);
  decal.kind = std::string(kind);
  decal.payload = std::string(payload);
  decal.block = std::string(block);
  decal.x = x;
  decal.y = y;
  decal.width = width;
  decal.height = height;
  decal.quarter_turns = quarter_turns;
  return decal;
}

// Callable only on a temporary or moved-from decal, so it chains after create and moves the
// strings along without copying them.
Decal Decal::with_font(std::string_view new_font) && {
  font = std::string(new_font);
  return std::move(*this);
}

Decal Decal::with_qr(std::string_view level, std::string_view encoding) && {
  qr_level = std::string(level);
  qr_encoding = std::string(encoding);
  return std::move(*this);
}

// Works on a copy, so one decal holding placeholders can serve for several filled payloads.
Decal Decal::with_payload(std::string_view new_payload) const {
  Decal copy = *this;
  copy.payload = std::string(new_payload);
  return copy;
}

}  // namespace kolvo::document
