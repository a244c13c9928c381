// What reading a YAML design yields beside the design: the findings, and the
// parts of the text that could not be used, kept exactly as written so a save
// carries them on. Every reading step only appends to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/design_document.h"
#include "design/store/repair_report.h"

namespace kolvo::design::yaml {

using store::IssueKind;

struct OpenReport {
  store::RepairReport issues;
  std::vector<document::ValueTree> unreadable;

  // One finding ("{issue}; kept as written", no kept-aside place) and the tree
  // it is about, usually the value wrapped under the keys that led to it.
  void keep_unreadable(IssueKind kind, std::optional<std::uint32_t> item, std::string_view subject,
                       std::string_view issue, document::ValueTree tree);
};

// A map of that one entry.
document::ValueTree wrap_in_map(std::string key, document::ValueTree value);

}  // namespace kolvo::design::yaml
