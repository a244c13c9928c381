#include "design/store/layout_pieces.h"

#include <limits>
#include <optional>
#include <set>
#include <string>

namespace kolvo::design::store {

Status check_pieces_placed_once(std::span<const PiecePose> layout) {
  std::set<std::string, std::less<>> seen;
  for (const PiecePose& pose : layout) {
    if (!seen.insert(pose.piece).second) return fail("piece placed more than once: " + pose.piece);
  }
  return ok();
}

namespace {

// Non-empty ASCII digits that fit a signed 32-bit integer.
std::optional<std::int64_t> piece_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return value;
}

// The item number, the part and the copy number of a piece name.
struct PieceName {
  std::int64_t item = 0;
  std::string_view part;
  std::int64_t copy = 0;
};

std::optional<PieceName> read_piece_name(std::string_view name) {
  std::size_t slash = name.find('/');
  std::size_t hash = name.rfind('#');
  if (slash == std::string_view::npos || hash == std::string_view::npos || hash < slash) return std::nullopt;
  std::optional<std::int64_t> item = piece_number(name.substr(0, slash));
  std::optional<std::int64_t> copy = piece_number(name.substr(hash + 1));
  if (!item || !copy) return std::nullopt;
  return PieceName{*item, name.substr(slash + 1, hash - slash - 1), *copy};
}

}  // namespace

PiecePose renumber_piece(const PiecePose& piece, std::uint64_t item_number) {
  PiecePose renamed = piece;
  std::optional<PieceName> name = read_piece_name(piece.piece);
  if (!name) return renamed;
  renamed.piece = std::to_string(item_number) + "/" + std::string(name->part) + "#" + std::to_string(name->copy);
  return renamed;
}

std::optional<std::uint32_t> piece_item_number(std::string_view piece) {
  std::optional<PieceName> name = read_piece_name(piece);
  if (!name) return std::nullopt;
  return static_cast<std::uint32_t>(name->item);
}

}  // namespace kolvo::design::store
