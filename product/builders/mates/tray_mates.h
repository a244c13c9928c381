// The joints of an organiser tray: its finger-jointed box, the cross
// dividers slotted into the bottom, the row-divider boards slotted into the
// bottom and half-lapped with the cross dividers they meet, and, when the
// walls are tall enough for mortises, every divider's ends tabbed into the
// walls. Coordinates are each part's own drawing (see kinds/tray.h), mm.
#pragma once

#include "base/result.h"
#include "product/builders/mates/mate_answer.h"
#include "product/builders/kinds/tray.h"

namespace kolvo::product {

// The mates in the order the tray is put together; never declines. Fails
// with the box's, a stretch's or a mate check's sentence.
Result<Mates> tray_mates(const TrayLayout& layout);

}  // namespace kolvo::product
