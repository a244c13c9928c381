// The job pipeline's answer to the design check's trial of an item's decals
// and mounts: the parts of a one-item job under the item's order settings,
// onto which each decal is drawn and each mount cut as the job would, so that
// what the job would refuse is set aside when a design opens.
#pragma once

#include <memory>

#include "design/repair/item_parts_probe.h"

namespace kolvo::job {

// Its parts keep every decal and mount that succeeded, so a later mount meets
// the earlier ones as "another cut".
std::shared_ptr<const design::repair::ItemPartsProbe> make_item_parts_probe();

// Installs the probe for the design check (at start-up, before any open).
void install_item_parts_probe();

}  // namespace kolvo::job
