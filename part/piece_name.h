// The name of one cut piece of a job, "{item}/{part}#{copy}": the item's
// number and the copy's number across the job, both from 0. Design files,
// layouts and the API carry the text; this is its only writer and reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::part {

struct PieceName {
  std::string part;  // may be empty or hold "/" and "#"
  std::uint32_t item = 0;
  std::uint32_t copy = 0;
  friend bool operator==(const PieceName&, const PieceName&) = default;
};

// "{item}/{part}#{copy}", the numbers in decimal without leading zeros.
std::string format_piece_name(std::uint64_t item, std::string_view part, std::uint64_t copy);
inline std::string format_piece_name(const PieceName& name) {
  return format_piece_name(name.item, name.part, name.copy);
}

// A name read back: the part is what lies between the first "/" and the last
// "#"; item and copy are non-empty ASCII digits (leading zeros allowed) within
// the signed 32-bit range. None for any other text.
std::optional<PieceName> parse_piece_id(std::string_view name);

// A part's name as people read it: each "_" a space, and trailing numbers of
// a generated key (counted from 0, as a tray's row dividers by the bays they
// span) counted from 1, a span's two joined by a dash: "row_divider_0_1" is
// "row divider 1-2", "left_side" is "left side". Layouts and files keep the key.
std::string shown_part_name(std::string_view name);

// shown_part_name, read among the other parts of one item: a bare key whose
// mirrored twin is keyed "right_{key}" (or "left_{key}") is the other hand,
// so a pocket stand's "cheek" beside its "right_cheek" is "left cheek".
std::string shown_part_name_among(std::string_view name, std::span<const std::string> item_parts);

}  // namespace kolvo::part
