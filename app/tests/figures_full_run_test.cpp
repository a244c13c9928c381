// The figures mode over the whole catalogue, as the documentation build runs
// it: `kolvo --figures` on a fixtures folder holding the example design.
// Slow (every product at its defaults, presets and choices), so it runs only
// under `ctest -C Full -L figures`.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/figures/reference_page.h"
#include "app/figures/tests/figure_checks.h"
#include "app/tests/subprocess.h"
#include "tests/support/source_dir.h"

namespace kolvo::app {
namespace {

namespace fs = std::filesystem;
using test_support::file_text;

// A final newline adds no empty entry, so lines.back() is the last line printed; blank lines in
// between are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FiguresMode, EveryFixtureEveryProductAndThePage) {
  testing::TempFolder home;
  testing::TempFolder work;
  const fs::path fixtures = fs::path(work.path()) / "fixtures";
  fs::create_directories(fixtures);
  fs::copy_file(fs::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", fixtures / "workshop.kolvo");
  const fs::path out = fs::path(work.path()) / "images" / "generated";
  const fs::path page = fs::path(work.path()) / "reference" / "products.md";

  testing::Launch launch;
  launch.args = {"--figures", fixtures.string(), out.string(), page.string()};
  launch.env = {{"HOME", home.path()}, {"USERPROFILE", std::nullopt}, {"KOLVO_LOG", std::nullopt},
                {"KOLVO_HOST", std::nullopt}, {"KOLVO_LIBRARY", std::nullopt}, {"KOLVO_CONFIG", std::nullopt}};
  launch.limit = std::chrono::minutes(40);
  const testing::Finished done = testing::run_kolvo(launch);
  ASSERT_EQ(done.status, 0) << done.err;

  const std::vector<std::string> lines = lines_of(done.out);
  // Four is the least that can hold the fixture line, one product line and the two closing
  // summaries; the indexing below relies on it.
  ASSERT_GE(lines.size(), 4U) << done.out;
  EXPECT_TRUE(lines[0].starts_with("  workshop")) << lines[0];
  std::set<std::string> products;
  // Product lines lie between the fixture line and the last two. Writing i + 2 < size avoids
  // subtracting from an unsigned size.
  for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_TRUE(line.starts_with("  ")) << line;
    // The search starts past the indentation, which would itself match. For "  shelf  12
    // variant(s)" the gap is at 7, the name is the 5 characters from 2, and the tail starts at 9.
    const std::size_t gap = line.find("  ", 2);
    ASSERT_NE(gap, std::string::npos) << line;
    const std::string tail = line.substr(gap + 2);
    // The first character that is not a digit has to be the first space: "12 variant(s)" gives 2
    // and 2, while "1x variant(s)" gives 1 and 2 and fails.
    EXPECT_TRUE(tail == "WARNING: does not build at its defaults" ||
                (tail.ends_with(" variant(s)") && tail.find_first_not_of("0123456789") == tail.find(' ')))
        << line;
    EXPECT_TRUE(products.insert(line.substr(2, gap - 2)).second) << line;
  }
  EXPECT_GT(products.size(), 30U);
  EXPECT_EQ(lines[lines.size() - 2], "Rendered 1 figure set(s) to " + out.string());
  const std::string& summary = lines.back();
  ASSERT_TRUE(summary.starts_with("Rendered ")) << summary;
  const std::size_t counted_end = summary.find(" catalogue figure(s); wrote ");
  ASSERT_NE(counted_end, std::string::npos) << summary;
  // 9 is the length of "Rendered " and the 28 below that of the searched phrase. With "Rendered
  // 412 catalogue figure(s); wrote ..." counted_end is 12 and counted is "412".
  const std::string counted = summary.substr(9, counted_end - 9);
  EXPECT_EQ(summary.substr(counted_end + 28), page.string());

  // Every figure the page shows exists; the count is theirs.
  const std::string text = file_text(page);
  ASSERT_TRUE(text.starts_with(kReferencePageHead));
  // Relative to the page's own folder, this prefix leads to the out folder, so the rest of a link
  // is a path under out.
  const std::string link = "](../images/generated/";
  std::size_t shown = 0;
  // Counts links, not distinct files: a figure shown twice counts twice.
  for (std::size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + 1)) {
    ++shown;
    const std::size_t start = at + link.size();
    const fs::path file = out / text.substr(start, text.find(')', start) - start);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    if (file.extension() == ".svg") {
      EXPECT_TRUE(figure_checks::xml_reads(file)) << file;
    } else {
      EXPECT_TRUE(figure_checks::png_size(file_text(file))) << file;
    }
  }
  // Compared as text, so a count printed with padding or separators fails too.
  EXPECT_EQ(std::to_string(shown), counted);
  EXPECT_GT(shown, products.size());  // most products build, each with a figure or more
  EXPECT_TRUE(fs::is_regular_file(out / "workshop-cut.svg"));
  EXPECT_TRUE(fs::is_regular_file(out / "workshop-marked.svg"));
  EXPECT_FALSE(fs::exists(out / ".figures-server"));
  EXPECT_FALSE(fs::exists(out / ".work-workshop"));
  // Left for a look when KOLVO_KEEP_FIGURES names a folder.
  if (const char* keep = std::getenv("KOLVO_KEEP_FIGURES"); keep != nullptr && *keep != '\0') {
    // Reached after failed EXPECTs, but a failed ASSERT above returns first and copies nothing.
    // Overwriting lets repeated runs use the same folder.
    fs::copy(work.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace kolvo::app
