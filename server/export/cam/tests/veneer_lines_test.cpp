// The veneer line pattern: which elements it takes, the same matches as
// Python's re over the same texts, one compilation shared by threads that
// ask at once, and a text that exhausts the match limit failing with a
// sentence rather than reading as "no veneer lines".
#include "server/export/cam/veneer_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server {
namespace veneer_lines_test {

namespace fs = std::filesystem;

std::vector<std::string> matches(std::string_view text) {
  Result<std::vector<std::string_view>> found = veneer_lines(text);
  EXPECT_TRUE(found) << (found ? "" : found.error().message);
  std::vector<std::string> out;
  if (found)
    for (std::string_view m : *found) out.emplace_back(m);
  return out;
}

TEST(VeneerLines, WhichElementsMatch) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {R"(<path class="veneer back" d="M0 0"/>)", {R"(<path class="veneer back" d="M0 0"/>)"}},
      {R"(<path d="M0 0" class="veneer"/>)", {R"(<path d="M0 0" class="veneer"/>)"}},
      {R"(<path class="veneers" d="M0 0"/>)", {}},
      {R"(<path class="myveneer" d="M0 0"/>)", {}},
      {R"(<path class="veneer-x"/>)", {R"(<path class="veneer-x"/>)"}},  // "-" ends the word
      {R"(<path class="veneer"></path>)", {}},                           // not self-closing
      {R"(<pathx class="veneer"/>)", {}},
      {R"(<path dataclass="veneer"/>)", {}},  // no word boundary before class
      {R"(<path data-class="veneer"/>)", {R"(<path data-class="veneer"/>)"}},  // "-" is a boundary
      {R"(<path id="a>b" class="veneer"/>)", {}},
      {"<path\nclass=\"veneer\"\n/>", {"<path\nclass=\"veneer\"\n/>"}},  // line ends inside are fine
      {R"(<path class="veneer"/><path class="cut"/><path class="veneer a"/>)",
       {R"(<path class="veneer"/>)", R"(<path class="veneer a"/>)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(matches(c.text), c.expected) << c.text;
}

// The same texts through Python's re, one match per line (escaped with repr).
TEST(VeneerLines, AgreesWithPythonsRe) {
  if (!test_support::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
  std::vector<std::string> texts = {
      "<svg>\n<g>\n<path id=\"v1\" class=\"veneer back\" d=\"M0 0 L1 1\"/>\n<path class=\"veneers\"/>\n"
      "<path class=\"veneer\" d=\"M2 2\" />\n<path class=\"veneer\">x</path>\n<path class=\"veneer\"\n"
      "  d=\"M1 1\"/>\n</g>\n</svg>\n",
      "<path class=\"veneer\" <path class=\"veneer\"/> <path class=\"veneer x\" title=\"a\"b\"/>",
      "<path class=\"veneer>x\" d=\"M0\"/><path class=\"veneer\"d=\"\"/>",
  };
  // Random mixtures of the pattern's own pieces.
  const char* pieces[] = {"<path ", "class=\"veneer", "\"", " x", "/>", ">", "\n", "-", "s", " d=\"M0\"", "<path",
                          "class=\""};
  unsigned seed = 7;
  for (int t = 0; t < 400; ++t) {
    std::string text;
    for (int k = 0; k < 16; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    texts.push_back(text);
  }
  const test_support::TempFolder temp;
  const fs::path dir = temp.path();
  const fs::path script = dir / "match.py";
  // One run over every text: a line "{index} {match as hex}" per match.
  std::ofstream(script) << "import re, sys\n"
                           "pattern = re.compile(open(sys.argv[1], 'rb').read())\n"
                           "for i in range(int(sys.argv[3])):\n"
                           "    for m in pattern.finditer(open(sys.argv[2] + str(i), 'rb').read()):\n"
                           "        print(i, m.group(0).hex())\n";
  std::ofstream(dir / "pattern") << veneer_line_pattern_text();
  for (std::size_t i = 0; i < texts.size(); ++i)
    std::ofstream(dir / ("text" + std::to_string(i)), std::ios::binary) << texts[i];
  using test_support::shell_quoted;
  const test_support::CommandRun python_run =
      test_support::run_command("python3 " + shell_quoted(script.string()) + " " +
                                shell_quoted((dir / "pattern").string()) + " " + shell_quoted((dir / "text").string()) +
                                " " + std::to_string(texts.size()) + " > " + shell_quoted((dir / "out").string()));
  ASSERT_EQ(python_run.status, 0);
  std::vector<std::vector<std::string>> python(texts.size());
  std::ifstream in(dir / "out");
  std::size_t index = 0;
  std::string hex;
  std::size_t total = 0;
  while (in >> index >> hex) {
    ASSERT_LT(index, texts.size());
    std::string bytes;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
      bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    python[index].push_back(bytes);
    ++total;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(matches(texts[i]), python[i]) << texts[i];
  EXPECT_GT(total, 10u);  // the mixtures do hold matches
}

TEST(VeneerLines, ThreadsShareOneCompilation) {
  const std::string text = "<path class=\"veneer\"/>\n<path class=\"veneer b\"/>\n";
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(8, 0);
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        auto found = veneer_lines(text);
        if (found) counts[t] += found->size();
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t count : counts) EXPECT_EQ(count, 400u);
}

TEST(VeneerLines, TheMatchLimitFailsWithASentence) {
  // Many "<path" openings with no ">" after them: every one backtracks over
  // the whole rest of the text.
  std::string text;
  for (int k = 0; k < 40000; ++k) text += "<path class=\"veneer x";
  Result<std::vector<std::string_view>> found = veneer_lines(text);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message.rfind("the veneer lines could not be searched: ", 0), 0u) << found.error().message;
  // A long but ordinary drawing stays well inside the limit.
  std::string drawing = "<svg>\n";
  for (int k = 0; k < 20000; ++k) drawing += "<path class=\"veneer\" d=\"M0 0 L1 1\"/>\n<path class=\"cut\" d=\"M0 0\"/>\n";
  auto lines = veneer_lines(drawing + "</svg>\n");
  ASSERT_TRUE(lines) << lines.error().message;
  EXPECT_EQ(lines->size(), 20000u);
}

}  // namespace veneer_lines_test
}  // namespace kolvo::server
