// The repairs tried when the product refuses an item's values, smallest first:
// a number the failure names moved toward its default to the nearest tenth that
// builds, one value reset, every value reset. Each proves its change with
// trial builds and records one finding, or records and gives nothing.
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

// `failure` is the first trial's text.
using TrialRepair = std::optional<document::ParamSet> (*)(const TrialContext& trial, const document::ParamSet& values,
                                                const std::string& failure, RepairReport& report,
                                                std::uint32_t place);

// In form order, keys the values hold as a Number and the failure names as a
// whole word (no Unicode letter, digit or underscore on either side).
std::vector<document::SettingEntry> named_number_params(std::span<const document::SettingEntry> entries, const document::ParamSet& values,
                                              const std::string& failure);

// "{failure}. {key} is moved to {new}, the nearest value it accepts; the
// saved value, {old}, is kept aside." (the failure given a full stop).
// Each search runs in tenths toward the default, past it up to the bound when
// the default does not build, and gives nothing once the trial budget is spent.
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

std::span<const TrialRepair> trial_repairs();

}  // namespace kolvo::design::repair
