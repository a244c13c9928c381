// Where the server's design copy goes in a bug report, by its file name.
#include <gtest/gtest.h>

#include "ui/app/bug_report.h"

namespace kolvo::ui {
namespace {

TEST(DesignAttachmentName, TakesTheLastComponentOrProject) {
  struct Case {
    std::string file_name;
    std::string name;
  };
  const Case cases[] = {
      {"design.kolvo", "project/design.kolvo"},
      {"a/b.kolvo", "project/b.kolvo"},
      {"C:\\designs\\shelf.kolvo", "project/shelf.kolvo"},
      {"a/b.kolvo/", "project/b.kolvo"},
      {"a\\mixed/c.kolvo\\\\", "project/c.kolvo"},
      {"", "project/project"},
      {"/", "project/project"},
      {"\\\\", "project/project"},
      {"a/..", "project/project"},
      {"..", "project/project"},
      {"a/.", "project/project"},
      {"..kolvo", "project/..kolvo"},
  };
  for (const Case& c : cases) EXPECT_EQ(design_attachment_name(c.file_name), c.name) << c.file_name;
}

}  // namespace
}  // namespace kolvo::ui
