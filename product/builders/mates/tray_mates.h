// An organiser tray's joints: the finger box, cross and row dividers slotted
// into the bottom and half-lapped, and (walls tall enough for mortises) divider
// ends tabbed into the walls. Each part's drawing (kinds/tray.h), mm.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/tray.h"

namespace kolvo::product {

// In assembly order. Fails with the box's, a stretch's or a mate check's sentence.
Result<Mates> tray_mates(const TrayLayout& layout);

}  // namespace kolvo::product
