// The repair of one saved value against the settings schema entry that governs
// it: the value the open design uses instead (or none: the entry's default
// applies) and, when the user is to be told, a note. Pure and total: every
// input gives an outcome, nothing but the two arguments is read.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/design_document.h"
#include "document/settings/settings_schema.h"

namespace kolvo::design::repair {

struct ValueRepair {
  std::optional<document::ParamValue> value;  // none: remove the value so the default applies
  std::optional<std::string> note;  // present exactly when the user is to be told
  friend bool operator==(const ValueRepair&, const ValueRepair&) = default;
};

// The option equal byte for byte to the text, else the first whose full
// Unicode lower-casing equals that of the text trimmed of Unicode white space;
// the option's own spelling, or none.
std::optional<std::string> match_option(std::span<const std::string> options, std::string_view text);

// A number as one element, a list's elements, a text split at commas with each
// piece trimmed and empty pieces dropped (each a text element).
std::vector<document::ParamValue> value_as_elements(const document::ParamValue& value);

// Notes: "{v} is not a number; reset to the default", "{v} is below {min};
// clamped", "{v} is above {max}; clamped", "'{v}' is not one of [{options}];
// reset to the default", "{v} is not text; reset to the default", "{v} is not
// a list of whole numbers; reset to the default", "{v} has entries outside
// [{min}, {max}]; clamped", "[{rejected}] are not among [{options}]; left them
// out of the list in use" (or "; reset to the default" when none is kept).
ValueRepair repair_value(const document::SettingEntry& entry, const document::ParamValue& value);

}  // namespace kolvo::design::repair
