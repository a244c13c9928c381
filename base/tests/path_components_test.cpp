/*
 * Pins down how path_components splits a path: slashes separate and empty names vanish, so "a//b/"
 * gives a and b, but dots are not resolved and spaces and UTF-8 bytes stay.
 */
#include "base/path_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo {
namespace {

TEST(PathComponents, NamesBetweenSlashesWithEmptyOnesLeftOut) {
  const struct {
    const char* path;
    std::vector<std::string> parts;
  } cases[] = {
      {"", {}},
      {"/", {}},
      {"//", {}},
      {"a", {"a"}},
      {"/srv/jobs/7", {"srv", "jobs", "7"}},
      {"a//b/", {"a", "b"}},
      {"./../x", {".", "..", "x"}},
      {"a//b/./c", {"a", "b", ".", "c"}},
      {"caf\xC3\xA9/ x ", {"caf\xC3\xA9", " x "}},
  };
  for (const auto& c : cases) EXPECT_EQ(path_components(c.path), c.parts) << '"' << c.path << '"';
}

}  // namespace
}  // namespace kolvo
