/*
 * Resolves names for expressions, trying the scope's own values, cut parameters, stock roles, let
 * entries and derived values in turn. resolve wraps lookup with a memo of finished results and a
 * stack of names in progress, which catches cycles and overlong chains. Evaluating a let entry
 * calls back into resolve for the names it reads, so memo and stack are shared by the whole nested
 * evaluation, and each level whose lookup fails puts its name in front of the message.
 */
#include "definition/expr/eval_scope.h"

#include <algorithm>
#include <cmath>

#include "definition/message_excerpt.h"
#include "definition/expr/definition_values.h"

namespace kolvo::definition {

namespace {

// Keeps `stack` balanced however a resolution ends.
class StackEntry {
 public:
  StackEntry(std::vector<std::string>& stack, std::string_view name) : stack_(stack) {
    stack_.emplace_back(name);
  }
  ~StackEntry() { stack_.pop_back(); }
  StackEntry(const StackEntry&) = delete;
  StackEntry& operator=(const StackEntry&) = delete;

 private:
  std::vector<std::string>& stack_;
};

// Lists the whole stack, outermost name first. If a reads b and b reads a, the text is 'a reads
// itself: a -> b', and the levels unwinding turn it into 'a: b: a reads itself: a -> b'.
std::string self_reference(std::string_view name, const std::vector<std::string>& stack) {
  std::string message = message_excerpt(name) + " reads itself: ";
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) message += " -> ";
    append_excerpt(message, stack[i]);
  }
  return message;
}

}  // namespace

Result<EvalScope> EvalScope::create(const Definition& definition, ValueMap values) {
  KOLVO_TRY(CutParams cut, CutParams::from_settings(copy_stock_setting_values(values)));
  return EvalScope(definition, std::move(values), cut);
}

// The definition is kept by address, so it must outlive the scope; the values are owned.
EvalScope::EvalScope(const Definition& definition, ValueMap values, CutParams cut_params)
    : cut_params_(cut_params), definition_(&definition), values_(std::move(values)) {}

Result<ExprValue> EvalScope::resolve(std::string_view name) {
  if (const ExprValue* known = memo_.find(name)) return *known;
  if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
    return fail(self_reference(name, stack_));
  }
  // Each name resolves through a few nested calls, so a long chain of let
  // values would exhaust the stack; it fails like a cycle, with the chain
  // named by the prefixes of the levels above.
  if (stack_.size() >= kMaxNameChain) {
    return fail(message_excerpt(name) + ": values depend on each other more than " +
                std::to_string(kMaxNameChain) + " levels deep");
  }
  Result<ExprValue> result = [&] {
    StackEntry entry(stack_, name);
    return lookup(name);
  }();
  if (!result) {
    Error error = std::move(result).error();
    error.message = message_excerpt(name) + ": " + error.message;
    return fail(std::move(error));
  }
  // Only successes are remembered, so a name that failed is looked up again at its next use.
  memo_.insert_or_assign(std::string(name), *result);
  return result;
}

Result<ExprValue> EvalScope::lookup(std::string_view name) {
  if (const ExprValue* value = values_.find(name)) return *value;
  // Cut names come before let entries, so a let entry called t is never reached. An error here
  // ends the search too: the name was recognised, but its value could not be had.
  if (auto cut = cut_value(name, cut_params_, values_)) return std::move(*cut);
  if (name.starts_with("stock.")) return stock_value(name);
  if (const Scalar* let = definition_->let.find(name)) return eval_scalar(*this, *let);
  return derived_value(name);
}

Result<double> EvalScope::number(std::string_view name) {
  KOLVO_TRY(ExprValue value, resolve(name));
  if (!value.is_num()) return fail(expected_number(value));
  return value.as_num();
}

// stock.{role}.{key}: the key's cut-parameter value for the role's own
// settings, in which {role}:X entries replace X.
Result<ExprValue> EvalScope::stock_value(std::string_view name) {
  const std::string_view rest = name.substr(std::string_view("stock.").size());
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return fail(message_excerpt(name) + " names no stock value");
  const std::string_view role = rest.substr(0, dot);
  const std::string_view key = rest.substr(dot + 1);
  if (!definition_->stock_roles.contains(role)) {
    return fail("the product has no stock role " + message_excerpt(role));
  }
  // Works on a copy, so the overrides stay within this role. With TOOL at 6 and base:TOOL at 3,
  // the role base sees TOOL as 3, and a role without an entry of its own still sees 6.
  ValueMap role_values = values_;
  const std::string prefix = std::string(role) + ":";
  for (const auto& [entry, value] : values_) {
    if (entry.starts_with(prefix)) role_values.insert_or_assign(entry.substr(prefix.size()), value);
  }
  KOLVO_TRY(CutParams role_cut, CutParams::from_settings(copy_stock_setting_values(role_values)));
  if (auto cut = cut_value(key, role_cut, role_values)) return std::move(*cut);
  return fail(message_excerpt(key) + " is not a stock value");
}

Result<double> EvalScope::part_thickness(std::string_view part) {
  const auto& roles = definition_->stock_roles;
  std::size_t position = 0;
  for (; position < roles.size(); ++position) {
    const std::vector<std::string>& parts = roles[position].second.parts;
    if (std::find(parts.begin(), parts.end(), part) != parts.end()) break;
  }
  // The first role and parts in no role use the plain t; only a part in a later role reads its
  // role's thickness, as stock.{role}.t.
  if (position > 0 && position < roles.size()) return number("stock." + roles[position].first + ".t");
  return number("t");
}

std::optional<Result<ExprValue>> cut_value(std::string_view name, const CutParams& cut, const ValueMap& values) {
  auto num = [](double v) { return std::optional<Result<ExprValue>>(ExprValue::num(v)); };
  // Reads the tool only for names that depend on it, so a bad tool setting leaves t or fit.slide
  // readable.
  auto with_tool = [&](auto f) -> std::optional<Result<ExprValue>> {
    Result<double> tool = stock_tool(values);
    if (!tool) return Result<ExprValue>(fail(std::move(tool).error()));
    return Result<ExprValue>(ExprValue::num(f(*tool)));
  };
  if (name == "t") return num(cut.material_thickness);
  // A NaN TOOL leaves web at t; a NaN fit on one side of fit.slide gives the
  // other side.
  if (name == "web") return with_tool([&](double tool) { return cut_web(cut, tool); });
  if (name == "tool") return with_tool([](double tool) { return tool; });
  if (name == "strain") return num(0.008);
  if (name == "fit.lift") return num(slide_gap(cut));
  // With a clearance of 0.1 and a kerf of 0.2 this is -0.3 on a laser and -0.1 otherwise, where
  // the kerf is left out.
  if (name == "fit.grip") return num(-cut.fit_clearance - (cut.laser ? cut.kerf : 0.0));
  if (name == "fit.joint") return num(effective_joint_fit(cut));
  if (name == "fit.slide") return num(slide_allowance(cut));
  if (name == "bit_radius") return with_tool([](double tool) { return tool * 0.5 + 0.05; });
  if (name == "window_gap") return with_tool([](double tool) { return tool * 1.1; });
  if (name == "corner_radius") return num(cut.corner_radius);
  return std::nullopt;
}

}  // namespace kolvo::definition
