// The repairs tried when the product refuses an item's values together, from
// the smallest change to the largest: one number the failure names moved
// toward its default to the nearest tenth that builds, one value reset, every
// value reset. Each proves its change with trial builds, records one finding
// and hands back new values, or records nothing and gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/design_document.h"
#include "design/repair/item_repair.h"
#include "design/repair/trial_build.h"
#include "document/settings/settings_schema.h"

namespace kolvo::design::repair {

// The one shape of the three repairs: the trial context, the item's values,
// the first trial's failure text, the report and the item's place.
using TrialRepair = std::optional<document::ParamSet> (*)(const TrialContext& trial, const document::ParamSet& values,
                                                const std::string& failure, RepairReport& report,
                                                std::uint32_t place);

// The number entries, in form order, whose key the values hold as a Number
// and the failure text names as a whole word: neither a Unicode letter or
// digit nor an underscore on either side (the text's ends count as bounds).
std::vector<document::SettingEntry> named_number_params(std::span<const document::SettingEntry> entries, const document::ParamSet& values,
                                              const std::string& failure);

// "{failure}. {key} is moved to {new}, the nearest value it accepts; the
// saved value, {old}, is kept aside." (the failure given a full stop).
// The search of each entry runs in tenths from the current number toward the
// default, past it up to the bound when the default does not build; it draws
// on the trial budget and gives nothing once that is spent.
std::optional<document::ParamSet> nearest_accepted_value(const TrialContext& trial, const document::ParamSet& values,
                                               const std::string& failure, RepairReport& report, std::uint32_t place);

// "{failure}. {key} is reset to its default, {default}; the saved value,
// {value}, is kept aside." (the default named where it is one value): the first value
// the product declares whose removal builds.
std::optional<document::ParamSet> reset_one_param(const TrialContext& trial, const document::ParamSet& values, const std::string& failure,
                                        RepairReport& report, std::uint32_t place);

// "{failure}. Every setting is reset to its default; the saved values are
// kept aside."
// (subject the product id): every declared value removed, the others kept.
std::optional<document::ParamSet> reset_all_params(const TrialContext& trial, const document::ParamSet& values,
                                         const std::string& failure, RepairReport& report, std::uint32_t place);

// The three, in the order they are tried.
std::span<const TrialRepair> trial_repairs();

}  // namespace kolvo::design::repair
