// The check of one saved item when a design is opened: the item either stays
// on the cut list, its values repaired where the product no longer accepts
// them and every changed original kept in its retained set, or it is kept
// aside whole, exactly as saved, when its product cannot be offered or refuses
// it even after every repair. Every repair and keeping aside is one finding.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "document/settings/settings_schema.h"
#include "design/store/open_budget.h"
#include "design/store/repair_report.h"
#include "mark_base/settings.h"

namespace kolvo::design::repair {

using store::IssueKind;
using store::RepairIssue;
using store::RepairReport;

// What the item pass hands the check with each item. The retained set gathers
// the originals the check takes off the item; an insertion never replaces a
// key already there.
struct ItemRepairContext {
  const Catalog& catalog;
  const mark_base::Settings& stock;  // the job stock as the design check settled it
  RepairReport& report;
  std::uint32_t position = 0;  // the item's index on the repaired cut list if it stays there
  document::ParamSet retained;
  long* open_budget = nullptr;  // trial builds the open's searches may still make; none: no open-wide limit
  store::OpenBudget* counts = nullptr;  // the open's counts (decal segments drawn); none: no design-wide limit
};

// Puts the value under the key unless the set already holds the key.
void retain(document::ParamSet& retained, const std::string& key, const document::ParamValue& value);

// Repairs the value under the entry's key, if the values hold one: a noted
// repair is reported as INVALID_VALUE at the place ("{note}; the original kept
// aside") and its original retained; the repaired value replaces the old in
// place, or the key is removed so that the default applies.
void repair_value_in_place(const document::SettingEntry& entry, document::ParamSet& values, document::ParamSet& retained, RepairReport& report,
                           std::optional<std::uint32_t> place);

struct OnCutList {
  JobItem item;
};
struct KeptAside {
  KeptAsideItem item;
};
using ItemRepairOutcome = std::variant<OnCutList, KeptAside>;

// Never fails: each problem becomes a finding and a repair or a keeping aside.
// Findings about an item kept aside carry no place (the item pass moves them
// onto the kept-aside item); the others carry the context's position.
ItemRepairOutcome repair_item(ItemRepairContext& context, document::CutListItem saved);

}  // namespace kolvo::design::repair
