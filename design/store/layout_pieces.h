// Checks on a manual layout as the design file holds it.
#pragma once

#include <span>

#include "base/result.h"
#include "design/document/design_document.h"

namespace kolvo::design::store {

// Fails with "piece placed more than once: " and the first piece name that
// occurs a second time, in layout order.
Status check_pieces_placed_once(std::span<const PiecePose> layout);

}  // namespace kolvo::design::store
