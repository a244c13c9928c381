// Short texts of YAML values and open reports for the tests' tables.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "document/value_tree_text.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/open_report.h"

namespace kolvo::design::yaml::testing {

// The one document of a YAML text.
inline document::ValueTree yaml(std::string_view text) {
  auto documents = load_yaml_documents(text, "t");
  EXPECT_TRUE(documents && documents->size() == 1) << text;
  return documents && !documents->empty() ? documents->front() : document::ValueTree();
}

// "KIND subject: message | ...", with the item place ("-" for none) after the
// kind when asked.
inline std::string issues_text(const OpenReport& report, bool with_item) {
  std::string out;
  for (const auto& issue : report.issues) {
    if (!out.empty()) out += " | ";
    out += std::string(store::issue_kind_name(issue.kind)) + " ";
    if (with_item) out += (issue.item ? std::to_string(*issue.item) : "-") + " ";
    out += issue.subject + ": " + issue.message;
  }
  return out;
}

inline std::string trees_text(const OpenReport& report) {
  std::string out;
  for (const document::ValueTree& tree : report.unreadable) {
    if (!out.empty()) out += " | ";
    out += document::to_text(tree);
  }
  return out;
}

}  // namespace kolvo::design::yaml::testing
