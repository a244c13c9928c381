/*
 * Builds checked settings entries, turns their defaults into settings, and evaluates the
 * conditions that refer to them. The builders take a definition by value and return either a
 * complete entry or a message that starts with its key, and the count and one-line builders work
 * by altering an entry made by another builder. Defaults leave an entry as setting values, and
 * expr_value_of converts those for use in expressions. Conditions are parsed afresh on each call
 * and read names only through the caller's lookup.
 */
#include "document/settings/settings_schema.h"

#include <cmath>
#include <utility>

#include "base/float_text.h"
#include "definition/expr/eval.h"
#include "definition/expr/expr.h"

namespace kolvo::document {

namespace {

constexpr SettingsGroup kGroups[] = {
    {"Board", "board"},         {"Machining", "machining"},   {"Joint fit", "joint"},
    {"Nesting", "nesting"},     {"Marking", "marking"},       {"Production", "production"},
    {"Branding", "branding"},
};

bool is_whole(double value) { return value == std::trunc(value); }  // false for NaN

// Answers every name through the caller's lookup.
class LookupResolver final : public definition::NameResolver {
 public:
  // Borrows the lookup, so a resolver must not outlive the one it was given.
  explicit LookupResolver(const NameLookup& lookup) : lookup_(lookup) {}
  Result<ExprValue> resolve(std::string_view name) override {
    std::optional<ExprValue> value = lookup_(name);
    // An unknown name is a failure rather than a blank value, so a condition that asks for one
    // fails instead of reading as false.
    if (!value) return fail("no value for " + std::string(name));
    return std::move(*value);
  }

 private:
  const NameLookup& lookup_;
};

}  // namespace

std::span<const SettingsGroup> settings_groups() { return kGroups; }

SettingDef setting_def(std::string_view key, std::string_view group, std::string_view label, std::string_view help) {
  // The condition starts out absent; a caller that wants one sets it on the result before passing
  // it to a builder.
  return SettingDef{std::string(key), std::string(group), std::string(label), std::string(help), std::nullopt};
}

Result<SettingEntry> number_setting(SettingDef def, double default_value, double min, double max) {
  // Written so that a NaN anywhere fails: a NaN bound would make every range
  // check pass, and a NaN default could never be entered again.
  if (!(min <= max)) {
    return fail(def.key + ": min (" + format_display(min) + ") > max (" + format_display(max) + ")");
  }
  // Both bounds are inclusive: a default of 0 passes for [0, 10] and -1 does not. When min equals
  // max, only that one value is accepted.
  if (!(default_value >= min && default_value <= max)) {
    return fail(def.key + ": default " + format_display(default_value) + " outside [" + format_display(min) +
                ", " + format_display(max) + "]");
  }
  // Starts without a named zero and as a plain number; count_setting is what turns it into an
  // integer.
  return SettingEntry{std::move(def), NumberSetting{std::nullopt, default_value, min, max, false}};
}

// Expects an entry already made as a number setting and checks wholeness only, leaving the range
// to number_setting. The entry is taken by value, so a failure leaves the caller's copy as it was.
Result<SettingEntry> count_setting(SettingEntry entry) {
  NumberSetting* number = std::get_if<NumberSetting>(&entry.data);
  if (number == nullptr) return fail(entry.def.key + ": a count must be a number setting");
  const std::pair<const char*, double> checked[] = {
      {"default", number->default_value}, {"min", number->min}, {"max", number->max}};
  // The default is checked first, then min, then max, and the first that is not whole is named.
  // With default 2.5 the message ends "a count's default 2.5 is not whole". An infinite bound
  // passes, since truncation leaves it unchanged.
  for (const auto& [which, value] : checked) {
    if (!is_whole(value)) {
      return fail(entry.def.key + ": a count's " + which + " " + format_display(value) + " is not whole");
    }
  }
  number->integer = true;
  return entry;
}

SettingEntry text_setting(SettingDef def, std::string_view default_value, std::string_view widget,
                          std::optional<std::size_t> max_chars) {
  // A limit the caller gives wins, even 0; otherwise the "file" widget gets the art limit and
  // every other widget the text limit.
  const std::size_t most = max_chars.value_or(widget == "file" ? kSettingArtChars : kSettingTextChars);
  return SettingEntry{std::move(def), TextSetting{std::string(default_value), std::string(widget), most}};
}

SettingEntry one_line_text_setting(SettingDef def, std::string_view default_value,
                                   std::optional<std::size_t> max_chars) {
  SettingEntry entry = text_setting(std::move(def), default_value, "text", max_chars);
  // std::get cannot throw here, because text_setting always stores a TextSetting.
  std::get<TextSetting>(entry.data).one_line = true;
  return entry;
}

Result<SettingEntry> int_list_setting(SettingDef def, std::vector<std::int32_t> default_value, std::int32_t min,
                                      std::int32_t max, std::size_t max_items) {
  if (min > max) return fail(def.key + ": min (" + std::to_string(min) + ") > max (" + std::to_string(max) + ")");
  // With bounds 1 and 9, a default of {3, 12} fails on 12. An empty default passes.
  for (std::int32_t element : default_value) {
    if (element < min || element > max) {
      return fail(def.key + ": default element " + std::to_string(element) + " outside [" + std::to_string(min) +
                  ", " + std::to_string(max) + "]");
    }
  }
  return SettingEntry{std::move(def), IntListSetting{std::move(default_value), min, max, max_items}};
}

std::string bracketed_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out + "]";
}

Result<SettingEntry> choice_setting_def(SettingDef def, std::vector<std::string> options,
                                        std::vector<std::string> labels, std::string_view default_value) {
  // Options and labels are matched by index wherever they are used, so the sizes must agree before
  // anything else is looked at.
  if (labels.size() != options.size()) return fail(def.key + ": options and labels differ in size");
  bool known = false;
  for (const std::string& option : options) {
    if (option == default_value) {
      known = true;
      break;
    }
  }
  // An empty option list always ends here, because no default can match; its message then ends in
  // [].
  if (!known) {
    return fail(def.key + ": default '" + std::string(default_value) + "' is not one of " + bracketed_list(options));
  }
  return SettingEntry{std::move(def), ChoiceSetting{std::move(options), std::move(labels), std::string(default_value)}};
}

// Picks the conversion by the entry's kind, which must agree with the accessor used in each case
// because the pointer is dereferenced unchecked. Integers are widened to double, which holds every
// 32-bit value exactly.
mark_base::SettingValue setting_default_value(const SettingEntry& entry) {
  auto texts = [](const std::vector<std::string>& list) {
    mark_base::SettingValue::List out;
    out.reserve(list.size());
    for (const std::string& text : list) out.emplace_back(text);
    return mark_base::SettingValue(std::move(out));
  };
  switch (entry.kind()) {
    case SettingKind::Number:
      return mark_base::SettingValue(entry.number()->default_value);
    case SettingKind::Choice:
      return mark_base::SettingValue(entry.choice()->default_value);
    case SettingKind::Text:
      return mark_base::SettingValue(entry.text()->default_value);
    case SettingKind::IntList: {
      mark_base::SettingValue::List out;
      for (std::int32_t element : entry.int_list()->default_value) out.emplace_back(static_cast<double>(element));
      return mark_base::SettingValue(std::move(out));
    }
    case SettingKind::ChoiceList:
      return texts(entry.choice_list()->default_value);
    case SettingKind::TextList:
      return texts(entry.text_list()->default_value);
  }
  // Reached only by a kind outside the cases above; a new kind needs its own case or it ends up
  // with this blank value.
  return mark_base::SettingValue();
}

mark_base::Settings default_settings(std::span<const SettingEntry> entries) {
  mark_base::Settings settings;
  for (const SettingEntry& entry : entries) settings.set(entry.def.key, setting_default_value(entry));
  return settings;
}

ExprValue expr_value_of(const mark_base::SettingValue& value) {
  if (const double* number = value.number_if()) return ExprValue::num(*number);
  if (const std::string* text = value.text_if()) return ExprValue::text(*text);
  ExprValue::List out;
  // Whatever is neither number nor text is taken to be a list, and the pointer is used without a
  // check. Elements are converted by the same function, so nested lists keep their shape.
  const mark_base::SettingValue::List& list = *value.list_if();
  out.reserve(list.size());
  for (const mark_base::SettingValue& element : list) out.push_back(expr_value_of(element));
  return ExprValue::list(std::move(out));
}

// Fails when the text does not parse, when evaluation fails, for instance on a name without a
// value, and when the result is not a truth value. Numbers are not read as truth: a condition that
// yields 1 is a failure, not true.
Result<bool> when_holds(std::string_view condition, const NameLookup& lookup) {
  KOLVO_TRY(definition::Expr expr, definition::parse_expr(condition));
  LookupResolver resolver(lookup);
  KOLVO_TRY(ExprValue value, definition::eval_expr(expr, resolver));
  if (!value.is_bool()) return fail("expected true or false, got " + value.to_text());
  return value.as_bool();
}

}  // namespace kolvo::document
