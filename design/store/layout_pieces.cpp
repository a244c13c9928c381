/*
 * Reads and rewrites the piece names of a manual layout: one check refuses a name placed twice,
 * and the other two functions share part::parse_piece_id, so they agree on which names carry an
 * item number.
 */
#include "design/store/layout_pieces.h"

#include <optional>
#include <set>
#include <string>

#include "part/piece_name.h"

namespace kolvo::design::store {

Status check_pieces_placed_once(std::span<const document::PiecePose> layout) {
  std::set<std::string, std::less<>> seen;
  for (const document::PiecePose& pose : layout) {
    if (!seen.insert(pose.piece).second) return fail("piece placed more than once: " + pose.piece);
  }
  return ok();
}

document::PiecePose renumber_piece(const document::PiecePose& piece, std::uint64_t item_number) {
  document::PiecePose renamed = piece;
  std::optional<part::PieceName> name = part::parse_piece_id(piece.piece);
  if (!name) return renamed;
  // Only the item number changes: "3/lid#2" given to place 7 becomes "7/lid#2".
  renamed.piece = part::format_piece_name(item_number, name->part, name->copy);
  return renamed;
}

std::optional<std::uint32_t> piece_item_number(std::string_view piece) {
  std::optional<part::PieceName> name = part::parse_piece_id(piece);
  if (!name) return std::nullopt;
  return name->item;
}

}  // namespace kolvo::design::store
