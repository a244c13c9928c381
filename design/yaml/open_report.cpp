/*
 * Records a part of the text that could not be used as a finding in `issues` and a tree in
 * `unreadable`, and builds the one-entry maps that keep a value's key with it.
 */
#include "design/yaml/open_report.h"

#include <utility>

namespace kolvo::design::yaml {

void OpenReport::keep_unreadable(IssueKind kind, std::optional<std::uint32_t> item, std::string_view subject,
                                 std::string_view issue, document::ValueTree tree) {
  store::push_repair_issue(issues, kind, item, subject, std::string(issue) + "; kept as written");
  unreadable.push_back(std::move(tree));
}

document::ValueTree wrap_in_map(std::string key, document::ValueTree value) {
  document::ValueTree::Map map;
  map.insert_or_assign(std::move(key), std::move(value));
  return document::ValueTree::map(std::move(map));
}

}  // namespace kolvo::design::yaml
