// Checks on a manual layout as the design file holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "document/design_document.h"

namespace kolvo::design::store {

// Fails with "piece placed more than once: " and the first piece name that
// occurs a second time, in layout order.
Status check_pieces_placed_once(std::span<const document::PiecePose> layout);

// The piece given to another item place: a name that reads as item "/" part
// "#" copy (both numbers ASCII digits fitting 32 bits, the part everything
// between the first "/" and the last "#") becomes the new number, "/", the
// part, "#" and the copy, numbers without leading zeros; any other name is
// kept. Board, position and rotation are copied.
document::PiecePose renumber_piece(const document::PiecePose& piece, std::uint64_t item_number);

// The item number of a name that reads as renumber_piece reads it; none for
// any other name.
std::optional<std::uint32_t> piece_item_number(std::string_view piece);

}  // namespace kolvo::design::store
