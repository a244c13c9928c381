// The settings of a product's decorations (an engraved pattern and a logo on
// a face) and vents (fields of holes in a tiling), keyed by each declaration's
// prefix, with the conditions that switch entries on and off.
#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "document/settings/settings_schema.h"
#include "definition/definition.h"

namespace kolvo::document {

// P DECOR, PATTERN, PATTERN_SIZE, PATTERN_LOOK, LOGO_ART, LOGO, LOGO_SIZE,
// BORDER, in the decoration's group. A decoration `when` W turns each
// condition C into "(W) and (C)" and becomes DECOR's own condition. Fails
// with the first entry's message (a style that is not a decoration choice).
Result<std::vector<SettingEntry>> decoration_settings(const definition::DecorationDef& decoration);

// Per vent, in order: P VENT_PATTERN (only with `pattern`), VENT_SIZE,
// VENT_WEB, VENT_EDGE, VENT_BORDER (only with `border`), in the vent's group
// or "Vents". Fails with the first entry's message.
Result<std::vector<SettingEntry>> vent_settings(std::span<const definition::VentDef> vents);

}  // namespace kolvo::document
