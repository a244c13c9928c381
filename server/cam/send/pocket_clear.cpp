/*
 * Builds the name, selector and properties of an operation that clears a cutout. pocket_operation
 * turns the wanted selector into tags, runs them through exclude_ids to bar certain paths, and
 * returns the operation for the caller to queue; nothing is sent from here.
 */
#include "server/cam/send/pocket_clear.h"

namespace kolvo::server {
namespace {

std::string replaced(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

}  // namespace

// Kind "round-hole", key "a.1" and size word "small" give "Cut-pocket-round_hole-a-1-small".
std::string pocket_operation_name(std::string_view owner_key, std::string_view kind,
                                  const std::optional<std::string_view>& size_word) {
  std::string name = "Cut-pocket-" + replaced(kind, '-', '_') + "-" + replaced(owner_key, '.', '-');
  if (size_word) name += "-" + std::string(*size_word);
  return name;
}

cam_client::TextMap exclude_ids(cam_client::TextMap tags, std::span<const std::string> ids) {
  const auto entry = tags.find("id");
  if (ids.empty() || entry == tags.end()) return tags;
  std::string prefix;
  for (const std::string& id : ids) prefix += "(?!" + regex_literal(id) + "\\b)";
  std::string_view rest = entry->second;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  entry->second = "/" + prefix + std::string(rest);
  return tags;
}

NewOperation pocket_operation(std::string_view name, const SelectorSpec& wanted, std::span<const std::string> excluded_ids,
                              const std::optional<std::string_view>& parent_group_id, const SendSettings& settings) {
  NewOperation op;
  op.type = "pocket";
  op.name = std::string(name);
  if (parent_group_id) op.parent_group_id = std::string(*parent_group_id);
  op.tool_preset_id = settings.cut_tool_preset_id;
  cam_client::ordered_json properties = cam_client::ordered_json::object();
  properties["endDepth"] = finite_number(-settings.cut_depth);
  add_inside_out_clearing(properties);
  properties["wallLast"] = true;
  properties["depthOfCut"] = finite_number(pass_depth(settings.cut_depth, settings.depth_per_pass));
  op.properties = std::move(properties);
  op.enabled = true;
  op.selector = panel_selector(exclude_ids(selector_tags(wanted), excluded_ids));
  return op;
}

}  // namespace kolvo::server
