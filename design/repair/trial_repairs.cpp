/*
 * Tries to rescue an item whose values the product refuses, by changing as little as possible.
 * Each repair takes the refused values and the first trial's failure text, builds changed copies
 * and tests them with trial_build. On success it records one finding and returns the changed copy;
 * otherwise it returns nothing and leaves the report alone, so the next repair can start from the
 * same values. Only the nearest-value search draws on the trial budget.
 */
#include "design/repair/trial_repairs.h"

#include <unicode/uchar.h>

#include <cmath>

#include "base/numeric.h"
#include "base/unicode.h"
#include "design/repair/unknown_params.h"
#include "design/repair/value_text.h"

namespace kolvo::design::repair {
namespace {

bool is_word_char(char32_t c) { return c == U'_' || u_isalpha(static_cast<UChar32>(c)) || u_isdigit(static_cast<UChar32>(c)); }

// The code point that ends just before `at`, or none at the text's start.
std::optional<char32_t> code_point_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the lead byte, taking at most
  // four bytes, the longest a code point can be. Reading just the last byte would misjudge a
  // letter outside ASCII.
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::u32string decoded = unicode::decode_utf8(text.substr(start, at - start));
  if (decoded.empty()) return std::nullopt;
  return decoded.back();
}

std::optional<char32_t> code_point_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  std::size_t end = at + 1;
  while (end < text.size() && end - at < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  std::u32string decoded = unicode::decode_utf8(text.substr(at, end - at));
  if (decoded.empty()) return std::nullopt;
  return decoded.front();
}

bool names_as_word(std::string_view text, std::string_view key) {
  // An empty key would be found at every position.
  if (key.empty()) return false;
  // A hit inside a longer word does not end the search: for key "T" in "TAB T" the first hit is
  // followed by A and rejected, the second stands alone and counts.
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    std::optional<char32_t> before = code_point_before(text, at);
    std::optional<char32_t> after = code_point_at(text, at + key.size());
    if ((!before || !is_word_char(*before)) && (!after || !is_word_char(*after))) return true;
  }
  return false;
}

// Saturates, so a huge setting value cannot overflow the conversion to an integer.
std::int64_t step_index(double x) { return saturating_cast<std::int64_t>(std::floor(x)); }

// One trial of the search, or none once the budget is spent.
std::optional<bool> search_builds(const TrialContext& trial, TrialBudget& budget, const document::ParamSet& values) {
  if (!budget.spend()) return std::nullopt;
  return !trial_build(trial, values).has_value();
}

// The failure as a sentence of its own, the repair's sentence to follow it.
std::string as_sentence(const std::string& failure) {
  if (failure.empty() || failure.back() == '.' || failure.back() == '!' || failure.back() == '?') return failure;
  return failure + ".";
}

// The default the product gives a setting, as a person reads a value; none
// for a kind whose default is no single value.
std::optional<std::string> default_text(const TrialContext& trial, const std::string& key) {
  Result<std::shared_ptr<const document::SettingsSchema>> schema = trial.product->item_settings_schema();
  if (!schema || !*schema) return std::nullopt;
  for (const document::SettingEntry& entry : (*schema)->entries) {
    if (entry.key() != key) continue;
    if (const document::NumberSetting* number = entry.number()) return param_value_text(document::ParamValue(number->default_value));
    if (const document::ChoiceSetting* choice = entry.choice()) return choice->default_value;
    // An empty default is left out, as the finding would otherwise name nothing after its comma.
    if (const document::TextSetting* text = entry.text()) return text->default_value.empty() ? std::nullopt
                                                                                    : std::optional(text->default_value);
    return std::nullopt;
  }
  return std::nullopt;
}

document::ParamSet with_number(const document::ParamSet& values, const std::string& key, double number) {
  document::ParamSet changed = values;
  changed.insert_or_assign(key, document::ParamValue(number));
  return changed;
}

}  // namespace

std::vector<document::SettingEntry> named_number_params(std::span<const document::SettingEntry> entries, const document::ParamSet& values,
                                              const std::string& failure) {
  std::vector<document::SettingEntry> named;
  for (const document::SettingEntry& entry : entries) {
    if (entry.number() == nullptr) continue;
    const document::ParamValue* held = values.find(entry.key());
    // A number saved as text is passed over, which lets the search read number_if without a
    // further check.
    if (held == nullptr || held->number_if() == nullptr) continue;
    if (names_as_word(failure, entry.key())) named.push_back(entry);
  }
  return named;
}

std::optional<document::ParamSet> nearest_accepted_value(const TrialContext& trial, const document::ParamSet& values,
                                               const std::string& failure, RepairReport& report,
                                               std::uint32_t place) {
  Result<std::shared_ptr<const document::SettingsSchema>> schema = trial.product->item_settings_schema();
  if (!schema || !*schema) return std::nullopt;
  // Used when the context brings no budget; all parameters searched in this call share it.
  TrialBudget own;
  TrialBudget& budget = trial.budget != nullptr ? *trial.budget : own;
  for (const document::SettingEntry& entry : named_number_params((*schema)->entries, values, failure)) {
    const document::NumberSetting& number = *entry.number();
    const double c = *values.find(entry.key())->number_if();
    const double d = number.default_value;
    // The direction from the saved value c to the default d. Multiplying by b mirrors a downward
    // search, so the loop below can always count upward.
    const double b = d > c ? 1.0 : (d < c ? -1.0 : 0.0);
    // A value already at its default has no direction to move in.
    if (b == 0.0) continue;
    // The tenth at or before the saved value, seen in the search direction. With c = 12.34 and d =
    // 10, b is -1 and floor(-123.4) is -124, so the loop starts at -123, which is 12.3. The 1e-9
    // absorbs rounding error, so that a value lying on a tenth is not tried again.
    const std::int64_t s = step_index(b * c * 10 + 1e-9);
    // Tested first because the answer decides how far the search may go.
    std::optional<bool> default_builds = search_builds(trial, budget, with_number(values, entry.key(), d));
    // A spent budget ends the whole search, not just this parameter's.
    if (!default_builds) return std::nullopt;
    std::int64_t h = 0;
    if (*default_builds) {
      // Stops one tenth short of the default, which is already known to build: for d = 10 searched
      // downward, ceil(-100) - 1 is -101, so 10.1 is the last candidate. If none of them builds,
      // the next named parameter is tried.
      h = saturating_cast<std::int64_t>(std::ceil(b * d * 10 - 1e-9)) - 1;
    } else {
      // The default does not build either, so the search runs past it to the bound on that side:
      // max when going up, min when going down.
      const double bound = b > 0 ? number.max : number.min;
      h = step_index(b * bound * 10 + 1e-9);
    }
    for (std::int64_t i = s + 1; i <= h; ++i) {
      // Computed afresh from the whole index, since adding 0.1 repeatedly would pile up rounding
      // error.
      const double candidate = b * static_cast<double>(i) / 10;
      document::ParamSet changed = with_number(values, entry.key(), candidate);
      std::optional<bool> builds = search_builds(trial, budget, changed);
      if (!builds) return std::nullopt;
      if (!*builds) continue;
      store::push_repair_issue(report, IssueKind::INVALID_ITEM, place, entry.key(),
                               as_sentence(failure) + " " + entry.key() + " is moved to " +
                                   param_value_text(candidate) + ", the nearest value it accepts; the saved value, " +
                                   param_value_text(c) + ", is kept aside.");
      // Candidates move away from the saved value, so the first that builds is the nearest tenth.
      return changed;
    }
  }
  return std::nullopt;
}

std::optional<document::ParamSet> reset_one_param(const TrialContext& trial, const document::ParamSet& values, const std::string& failure,
                                        RepairReport& report, std::uint32_t place) {
  const std::set<std::string> keys = product_param_keys(*trial.product);
  for (const auto& [key, value] : values) {
    // Values the product does not declare, such as names read by decals, are not candidates for a
    // reset.
    if (!keys.contains(key)) continue;
    document::ParamSet reduced = without_key(values, key);
    // A returned text means the item is still refused without this value, so the next one is tried
    // with this one back in place.
    if (trial_build(trial, reduced)) continue;
    const std::optional<std::string> fallback = default_text(trial, key);
    store::push_repair_issue(report, IssueKind::INVALID_ITEM, place, key,
                             as_sentence(failure) + " " + key + " is reset to its default" +
                                 (fallback ? ", " + *fallback : std::string()) + "; the saved value, " +
                                 param_value_text(value) + ", is kept aside.");
    return reduced;
  }
  return std::nullopt;
}

std::optional<document::ParamSet> reset_all_params(const TrialContext& trial, const document::ParamSet& values,
                                         const std::string& failure, RepairReport& report, std::uint32_t place) {
  const std::set<std::string> keys = product_param_keys(*trial.product);
  document::ParamSet reduced;
  for (const auto& [key, value] : values) {
    if (!keys.contains(key)) reduced.insert_or_assign(key, value);
  }
  // Even the defaults are refused, so nothing is recorded and the caller keeps its values.
  if (trial_build(trial, reduced)) return std::nullopt;
  store::push_repair_issue(report, IssueKind::INVALID_ITEM, place, std::string(trial.product->id()),
                           as_sentence(failure) +
                               " Every setting is reset to its default; the saved values are kept aside.");
  return reduced;
}

std::span<const TrialRepair> trial_repairs() {
  // Static, because the returned span only points at the array and must outlive the call.
  static constexpr TrialRepair repairs[] = {nearest_accepted_value, reset_one_param, reset_all_params};
  return repairs;
}

}  // namespace kolvo::design::repair
