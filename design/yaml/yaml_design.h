// The YAML text form of a design (`.kolvo.yaml`): the design mapping's stock,
// defaults, items, data file, embedded assets, component libraries, inline
// components, includes and manual layout made into a design in the first
// schema's conventions, which the design file store then imports. What cannot
// be used is kept aside as written with one finding; only an unreadable file,
// a text that is not a design, a failure of the item reader and a design past
// the item cap fail the reading. Every file it names must lie inside the
// opened design's folder or a folder the caller trusts.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/store/open_design.h"
#include "design/yaml/open_report.h"

namespace kolvo::design::yaml {

// Caps of one open, its includes included: a chain of at most this many
// designs, this many designs opened by includes, this many items in all.
inline constexpr std::size_t kMaxIncludeDepth = 16;
inline constexpr std::size_t kMaxIncludedDesigns = 64;
inline constexpr std::size_t kMaxDesignItems = 10'000;

// The design of the YAML file at `canonical_path` (the last path of the chain).
// Findings and the trees kept aside are appended to `report`; the trees are
// not moved into the design (the caller decides).
Result<document::Design> read_yaml_design(const std::string& canonical_path, const Catalog& catalog,
                                const store::IncludeChain& chain, OpenReport& report);

// Fills the design file store's YAML slot with read_yaml_design (at start-up).
void install_yaml_design_reader();

}  // namespace kolvo::design::yaml
