// Texts from anyone: each hostile input ends in its message, quickly and
// within bounded memory (the sanitizers of the test build watch the rest).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "design/yaml/loader/doc_builder.h"
#include "design/yaml/loader/yaml_load.h"
#include "design/yaml/named_files.h"
#include "design/yaml/tests/gzip_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::yaml {
namespace hostile_input_test {

namespace fs = std::filesystem;

// Ten scalars under `a`, and nine more levels that each name the one before ten times: expanded,
// `j` alone would hold 10^10 scalars, from a text of less than a kilobyte.
std::string billion_laughs() {
  std::string text = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char name = 'b'; name <= 'j'; ++name) {
    text += std::string(1, name) + ": &" + name + " [";
    for (int i = 0; i < 10; ++i) text += std::string(i ? ", *" : "*") + static_cast<char>(name - 1);
    text += "]\n";
  }
  return text;
}

// Ten copies of one large text, then ten copies of those, ...: few values, much text.
std::string text_laughs() {
  // One MiB at `a` becomes 10,000 MiB at `e`, but `e` expands to only 11,111 values. The limit on
  // text therefore has to stop it, as the limit on values would not.
  std::string text = "a: &a " + std::string(1 << 20, 'x') + "\n";
  for (char name = 'b'; name <= 'e'; ++name) {
    text += std::string(1, name) + ": &" + name + " [";
    for (int i = 0; i < 10; ++i) text += std::string(i ? ", *" : "*") + static_cast<char>(name - 1);
    text += "]\n";
  }
  return text;
}

// Gives each test its own folder. `temp_` has to be declared before `dir_`, which is initialised
// from its path.
class HostileFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    test_support::write_whole_file(path, bytes);
    return path.string();
  }
  test_support::TempFolder temp_;
  const fs::path dir_{temp_.path()};
};

TEST_F(HostileFiles, EachEndsInItsMessage) {
  const std::string big = write("big.yaml", std::string(17 << 20, '#'));
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a reader
  // that did not refuse it by its kind could hang.
  const std::string fifo = (dir_ / "fifo.yaml").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    // The load is kept as a function so that the clock below times only the loading, not the
    // making of the input.
    std::function<Result<std::vector<document::ValueTree>>()> load;
    std::string message;
  };
  const auto text = [](std::string bytes) {
    return [bytes = std::move(bytes)] { return load_yaml_documents(bytes, "h.yaml"); };
  };
  const auto file = [](std::string path) { return [path] { return read_yaml_file(path); }; };
  // Texts holding zero bytes are given with their length, because a C string would end at the
  // first one. The UTF-16 literal is split since the `a` would otherwise be read as part of the
  // hex escape. Positions count bytes from 0, and lines and columns from 1: in the last case
  // "name: é" and its newline are 9 bytes, as é takes two, and "items:" with its newline is 7,
  // which puts the tab at byte 16.
  const Case cases[] = {
      {"billion laughs", text(billion_laughs()), "invalid YAML: h.yaml: more than 200000 values (aliases included)"},
      {"text laughs", text(text_laughs()),
       "invalid YAML: h.yaml: more than 67108864 bytes of text (aliases included)"},
      {"10^5 [", text(std::string(100000, '[')),
       "invalid YAML: h.yaml: nested deeper than 256 levels at byte 256 line 1 column 257"},
      {"300 nested block lists", text([] {
         // Line i, from 0, has 2i spaces, a dash and a newline. The first 256 lines take 65,792
         // bytes, and 512 spaces lead to the dash that opens level 257: byte 66304, column 513.
         std::string nested;
         for (int i = 0; i < 300; ++i) nested += std::string(static_cast<std::size_t>(i) * 2, ' ') + "-\n";
         return nested;
       }()),
       "invalid YAML: h.yaml: nested deeper than 256 levels at byte 66304 line 257 column 513"},
      {"an alias too deep for its place", text([] {
         std::string nested = "a: &d " + std::string(200, '[') + std::string(200, ']') + "\nb: " +
                              std::string(100, '[') + "*d" + std::string(100, ']') + "\n";
         return nested;
       }()),
       "invalid YAML: h.yaml: nested deeper than 256 levels at byte 510 line 2 column 104"},
      {"zero bomb", text(testing::gzip_zeros(65 << 20)), "invalid gzip framing: h.yaml: inflates to more than 64 MiB"},
      {"the signature alone", text(std::string("\x1F\x8B", 2)), "invalid gzip framing: h.yaml"},
      {"FNAME without its zero", text(std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03kolvo.yaml", 20)),
       "invalid gzip framing: h.yaml"},
      {"17 MiB", file(big), "cannot read " + big + ": the file is larger than 16777216 bytes"},
      {"/dev/zero", file("/dev/zero"), "cannot read /dev/zero: not a regular file"},
      {"a FIFO", file(fifo), "cannot read " + fifo + ": not a regular file"},
      {"a relative path", file("h.yaml"), "cannot read h.yaml: the path is not absolute"},
      {"Latin-1", text("caf\xE9 x"), "invalid YAML: h.yaml: invalid utf-8 sequence of 1 bytes from index 3"},
      {"Latin-1 at the end", text("caf\xE9"), "invalid YAML: h.yaml: incomplete utf-8 byte sequence from index 3"},
      {"overlong", text("\xC0\xAF"), "invalid YAML: h.yaml: invalid utf-8 sequence of 1 bytes from index 0"},
      {"surrogate", text("\xED\xA0\x80"), "invalid YAML: h.yaml: invalid utf-8 sequence of 1 bytes from index 0"},
      {"UTF-16 mark", text(std::string("\xFF\xFE" "a\0:\0", 6)),
       "invalid YAML: h.yaml: invalid utf-8 sequence of 1 bytes from index 0"},
      {"NUL", text(std::string("a: b\0c\n", 7)),
       "invalid YAML: h.yaml: control characters are not allowed at byte 4 line 1 column 5"},
      {"tab indent after é", text("name: é\nitems:\n\t- 1\n"),
       "invalid YAML: h.yaml: found character that cannot start any token at byte 16 line 3 column 1"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as all cases share the same checks.
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    Result<std::vector<document::ValueTree>> loaded = c.load();
    const auto took = std::chrono::steady_clock::now() - start;
    // A case that loads ends the test here, because there would be no error to read on the next
    // line.
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, c.message);
    // A guard against a hang, far above the fraction of a second each takes.
    EXPECT_LT(took, std::chrono::seconds(60));
  }
}

// Places are kept for the few levels a design's values stand at, and for short
// paths only: 200 levels of 200-letter keys over many values keep a handful,
// not a path of 40,000 bytes for each value.
TEST(HostileTexts, ValuePlacesStayFewUnderDeepLongKeys) {
  // The 200 maps and the list inside them stay below the 256 levels allowed, so the text loads and
  // only the keeping of places is tested.
  const std::string key(200, 'k');
  std::string text;
  for (int level = 0; level < 200; ++level) text += "{" + key + ": ";
  text += "[";
  for (int i = 0; i < 5000; ++i) text += "1, ";
  text += "1]";
  for (int level = 0; level < 200; ++level) text += "}";
  std::vector<YamlPlaces> places;
  Result<std::vector<document::ValueTree>> loaded =
      load_yaml_documents(text, "deep.yaml", nullptr, DuplicateKeys::LaterWins, &places);
  ASSERT_TRUE(loaded) << loaded.error().message;
  ASSERT_EQ(places.size(), 1u);
  std::size_t bytes = 0;
  for (const auto& [path, place] : places.front()) bytes += path.size();
  // A path one level down is a slash and the key, 201 bytes; two levels down it is 402. The 256
  // bytes allowed thus leave room for one such path and not for a second.
  EXPECT_LE(places.front().size(), 2u);
  EXPECT_LE(bytes, 256u);
  // A design's own depth is kept, at the place PyYAML gives too.
  ASSERT_TRUE(load_yaml_documents("items:\n  - params: {W: [1]}\n", "d.yaml", nullptr, DuplicateKeys::LaterWins, &places));
  // The same vector served the load before, so a size of 1 shows that its old contents were
  // replaced, not added to.
  ASSERT_EQ(places.size(), 1u);
  ASSERT_TRUE(places.front().contains("/items/0/params/W"));
  EXPECT_EQ(places.front().at("/items/0/params/W").line, 2u);
  // Column 17 is the opening bracket of the list, not its key `W`, which stands at column 14.
  EXPECT_EQ(places.front().at("/items/0/params/W").column, 17u);
}

TEST(HostileTexts, AtTheValueCapAllIsKept) {
  // A list of n scalars is n + 1 values; an anchored one is copied into the
  // anchor table too, and each alias copy counts again.
  const auto event = [](YamlEvent::Kind kind, std::uint64_t anchor = 0, std::string_view text = "") {
    YamlEvent made;
    made.kind = kind;
    made.anchor = anchor;
    made.text = text;
    return made;
  };
  // Feeds events straight to the builder, without a parser, so the counts are exact. Aliases refer
  // to anchor 1, so a call that asks for aliases must also set `anchored`.
  const auto build = [&event](std::size_t cap, std::size_t scalars, bool anchored, std::size_t aliases) {
    DocBuilder builder(cap);
    builder.on_event(event(YamlEvent::Kind::SequenceStart, anchored ? 1 : 0));
    for (std::size_t i = 0; i < scalars; ++i) builder.on_event(event(YamlEvent::Kind::Scalar, 0, "1"));
    builder.on_event(event(YamlEvent::Kind::SequenceEnd));
    builder.on_event(event(YamlEvent::Kind::SequenceStart));
    for (std::size_t i = 0; i < aliases; ++i) builder.on_event(event(YamlEvent::Kind::Alias, 1));
    builder.on_event(event(YamlEvent::Kind::SequenceEnd));
    return builder.stopped();
  };
  // Nine scalars and their list are 10 values, the second (empty) list the 11th.
  EXPECT_EQ(build(11, 9, false, 0), DocBuilder::Stop::None);
  // The same 11 values against a cap one lower: the cap is the largest count allowed, and going
  // one past it stops the builder.
  EXPECT_EQ(build(10, 9, false, 0), DocBuilder::Stop::TooManyValues);
  EXPECT_EQ(build(4 * 3 + 1, 2, true, 2), DocBuilder::Stop::None);  // list 3, its copy 3, two copies 6, list 1
  EXPECT_EQ(build(4 * 3, 2, true, 2), DocBuilder::Stop::TooManyValues);
  // The second argument caps the bytes of text. Ten bytes fill it without stopping the builder,
  // and the eleventh stops it, although only two values were given.
  DocBuilder text_capped(100, 10);
  text_capped.on_event(event(YamlEvent::Kind::Scalar, 0, "0123456789"));
  EXPECT_EQ(text_capped.stopped(), DocBuilder::Stop::None);
  text_capped.on_event(event(YamlEvent::Kind::Scalar, 0, "x"));
  EXPECT_EQ(text_capped.stopped(), DocBuilder::Stop::TooMuchText);
}

}  // namespace
}  // namespace kolvo::design::yaml
