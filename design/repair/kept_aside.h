// The kept-aside copy of an item the open design cannot put on its cut list:
// the item as the file held it, so that every save writes it back unchanged.
#pragma once

#include "document/design_document.h"
#include "design/session_design.h"

namespace kolvo::design::repair {

// The saved item with its retained originals laid back over its values (a key
// the values hold takes the retained value in place, another is appended) and
// every other field copied; no manual placements yet. The item is not changed.
KeptAsideItem keep_item_aside(const document::CutListItem& saved);

}  // namespace kolvo::design::repair
