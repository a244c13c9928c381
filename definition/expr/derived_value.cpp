// The derived-value hub: the scope's last source. A derived name is always
// dotted; its head says which structure of the definition answers the rest:
// the walls, a joint, or a part (its name, an opening or feature of it, its
// builder-kind section, or its plate). Nothing is cached here; the scope
// memoises what comes back and prefixes the errors.

#include <string>

#include "definition/builder_kinds.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/feature_values.h"
#include "definition/expr/eval_scope.h"
#include "definition/expr/joint_values.h"
#include "definition/expr/part_sections.h"
#include "definition/expr/plate_values.h"
#include "definition/expr/t_slide.h"
#include "definition/expr/walls.h"

namespace kolvo::definition {

namespace {

// Whether the kind's layouts answer {part}.{x} (the other kinds leave the
// part to its plate section).
bool is_handled_kind(std::string_view kind) {
  const BuilderKind* row = builder_kind(kind);
  return row != nullptr && row->values == KindValues::Layout;
}

Result<ExprValue> joint_value(EvalScope& scope, std::string_view head, const SpecTable& joint,
                              std::string_view rest) {
  KOLVO_TRY(bool made, eval_condition(scope, joint.when));
  if (!made) return fail("joint " + std::string(head) + " is not made here");
  const std::string& kind = joint.name;
  if (kind == "captured_bottom") {
    KOLVO_TRY(bool rabbet, is_rabbet_style(scope, joint));
    return rabbet ? rabbet_bottom_value(scope, joint, rest) : slotted_bottom_value(scope, joint, rest);
  }
  if (kind == "tab_mortise") return tab_mortise_value(scope, joint, rest);
  if (kind == "pivot") return pivot_value(scope, joint, rest);
  if (kind == "edge_notch") return edge_notch_value(scope, joint, rest);
  if (kind == "t_slide") return t_slide_value(scope, joint, rest);
  return fail(gives_no_error(kind, rest));
}

// {part}.{entry}.{key}: an opening by its id, else a feature or mark.
Result<ExprValue> part_entry_value(EvalScope& scope, std::string_view head, const PartDef& part,
                                   std::string_view rest) {
  const std::size_t dot = rest.find('.');
  const std::string_view entry = rest.substr(0, dot);
  const std::string_view key = rest.substr(dot + 1);
  for (const TomlTable& opening : part.openings) {
    // An opening without a text id is named "opening".
    const TomlValue* id = table_entry(opening, "id");
    const std::string_view name = id != nullptr && id->is_string() ? std::string_view(id->as_string()) : "opening";
    if (name == entry) return plate_section_value(scope, opening, key);
  }
  if (const SpecTable* feature = find_feature_or_mark(part, entry)) return feature_value(scope, head, *feature, key);
  return fail(std::string(head) + " has no " + std::string(entry));
}

// {part}.{x}: the first section of a handled kind, else the plate.
Result<ExprValue> part_section_value(EvalScope& scope, std::string_view head, const PartDef& part,
                                     std::string_view rest) {
  for (const KindSection& section : kind_sections(part)) {
    if (!is_handled_kind(section.kind)) continue;
    const auto services = derived_services();
    auto handler = services->kinds.find(section.kind);
    if (handler == services->kinds.end()) return fail(not_available(section.kind));
    return handler->second(scope, head, rest);
  }
  if (part.plate) return plate_section_value(scope, *part.plate, rest);
  return fail(std::string(head) + " is not a plate");
}

}  // namespace

Result<ExprValue> EvalScope::derived_value(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return fail("no such value");
  const std::string_view head = name.substr(0, dot);
  const std::string_view rest = name.substr(dot + 1);
  if (head == "walls") return walls_value(*this, rest);
  if (const SpecTable* joint = spec_table(*definition_, head)) return joint_value(*this, head, *joint, rest);
  if (!part_and_side_names(*definition_).contains(head)) return fail("no such value");
  const PartDef* part = part_def(*definition_, head);
  if (rest == "name") {
    if (part != nullptr && part->name) return eval_scalar(*this, *part->name);
    return ExprValue::text(std::string(head));
  }
  if (part == nullptr) return fail(std::string(head) + " has no " + std::string(rest));
  if (rest.find('.') != std::string_view::npos) return part_entry_value(*this, head, *part, rest);
  return part_section_value(*this, head, *part, rest);
}

}  // namespace kolvo::definition
