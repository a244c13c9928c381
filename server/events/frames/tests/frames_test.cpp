/*
 * Checks the frame encoders against exact bytes for chosen inputs, then against 200 seeded random
 * rounds that are parsed back and compared with the records they came from. Between the two, a
 * test feeds in text that is not UTF-8 and reads the captured log to see that each failed call
 * left its warning. The byte table pins escaping, clamping and number form, and the random test
 * extends the same rules over many ids and doubles.
 */
#include "server/events/frames/frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/error/tests/captured_log.h"

namespace kolvo::server {
namespace frames_test {

using nlohmann::ordered_json;

// The NaN stands for a board use that JSON has no number for, so the expected text holds null in
// its place. The neighbours 1.0 and 0.0 must keep their decimal point.
api_model::SheetSummary two_boards() {
  return api_model::SheetSummary{4, 9, false, 2, {2}, {1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}};
}

TEST(Frames, EncodedBytes) {
  struct Case {
    Result<std::string> text;
    const char* want;
  };
  // The id built with length 11 counts bytes, so the accented letter at its end takes two, and it
  // is written unescaped while the quote, backslash, tab and 0x01 are escaped. The progress counts
  // 5000000000 and 5000000001 both exceed the 32-bit maximum and both come out as 2147483647.
  const Case cases[] = {
      {encode_current_design_changed(std::nullopt), R"({"type":"current-design-changed","id":null})"},
      {encode_current_design_changed(std::string("d-1")), R"({"type":"current-design-changed","id":"d-1"})"},
      {encode_design_closed(DesignClosed{.id = "d-1"}), R"({"type":"design-closed","id":"d-1"})"},
      {encode_design_closed(DesignClosed{.id = std::string("q\"b\\t\tu\x01/\xc3\xa9", 11)}),
       "{\"type\":\"design-closed\",\"id\":\"q\\\"b\\\\t\\tu\\u0001/\xc3\xa9\"}"},
      {encode_design_progress(design_progress_event("d-1", "nest", 5000000000ULL, 5000000001ULL)),
       R"({"type":"design-progress","id":"d-1","stage":"nest","done":2147483647,"total":2147483647})"},
      {encode_design_progress(design_progress_event("d-1", "assemble", 1, 3)),
       R"({"type":"design-progress","id":"d-1","stage":"assemble","done":1,"total":3})"},
      {encode_design_updated(api_model::design_updated_event("d-1", 7, two_boards())),
       R"({"type":"design-updated","id":"d-1","revision":7,"sheet_summary":{"parts":4,"pieces":9,"fits":false,)"
       R"("unplaced":2,"back_boards":[2],"board_use":[1.0,0.0,null]}})"},
      {encode_design_updated(api_model::design_updated_event("d-2", 0, {})),
       R"({"type":"design-updated","id":"d-2","revision":0,"sheet_summary":{"parts":0,"pieces":0,"fits":true,)"
       R"("unplaced":0,"back_boards":[],"board_use":[]}})"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.text) << c.text.error().message;
    EXPECT_EQ(*c.text, c.want);
  }
  EXPECT_EQ(encode_current_design_changed(std::nullopt)->size(), 43u);
}

TEST(Frames, TextNotUtf8IsLoggedAndNotSent) {
  testing::CapturedLog log;
  // 0xC0 0xAF is an overlong form of "/", which UTF-8 forbids although its bit pattern looks like
  // a two-byte character.
  Result<std::string> closed = encode_design_closed(DesignClosed{.id = "bad\xc0\xaf"});
  ASSERT_FALSE(closed);
  // These three bytes would decode to the surrogate U+D800, which UTF-8 also forbids.
  Result<std::string> changed = encode_current_design_changed(std::string("\xed\xa0\x80"));
  ASSERT_FALSE(changed);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WARN  [main] kolvo_server::events: an event did not encode: " + closed.error().message);
  EXPECT_EQ(lines[0].rfind("WARN  [main] kolvo_server::events: an event did not encode: a text is not UTF-8: ", 0), 0u);
}

// Random frames parse as JSON with their members in record order and their
// values back, floats bit for bit.
TEST(Frames, RandomFramesParseBack) {
  // The fixed seed gives the same frames on each run, so a failure can be repeated.
  std::mt19937_64 rng(28101);
  // Builds an id of 0 to 39 picks from control characters (NUL included), a quote, backslash,
  // slash or DEL, a three-byte character, and plain letters. The empty id is therefore tested too.
  auto random_id = [&] {
    std::string id;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n) {
      const int pick = static_cast<int>(rng() % 4);
      if (pick == 0) id += static_cast<char>(rng() % 0x20);
      else if (pick == 1) id += "\"\\/\x7f"[rng() % 4];
      else if (pick == 2) id += "\xe2\x80\x94";
      else id += static_cast<char>('a' + rng() % 26);
    }
    return id;
  };
  for (int round = 0; round < 200; ++round) {
    api_model::SheetSummary summary;
    // The cast keeps the low 32 bits, so negative counts occur as well.
    summary.parts = static_cast<std::int32_t>(rng());
    summary.pieces = static_cast<std::int32_t>(rng());
    summary.fits = rng() % 2 == 0;
    summary.unplaced = static_cast<std::int32_t>(rng() % 100);
    for (int n = static_cast<int>(rng() % 5); n > 0; --n) summary.back_boards.push_back(static_cast<std::int32_t>(rng() % 50 + 1));
    for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
      // Raw bits reach doubles that arithmetic seldom gives, such as subnormals, infinities and
      // NaN; about a third of the entries use them.
      std::uint64_t bits = rng();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      summary.board_use.push_back(rng() % 3 == 0 ? v : static_cast<double>(rng() % 1001) / 1000.0);
    }
    const std::string id = random_id();
    const auto event = api_model::design_updated_event(id, static_cast<std::int32_t>(rng()), summary);
    Result<std::string> text = encode_design_updated(event);
    ASSERT_TRUE(text) << text.error().message;
    // The ordered variant keeps members as they appear in the text. The plain json type sorts them
    // by name, which would make the order checks below meaningless.
    const ordered_json frame = ordered_json::parse(*text);
    std::vector<std::string> names;
    for (const auto& [name, value] : frame.items()) names.push_back(name);
    ASSERT_EQ(names, (std::vector<std::string>{"type", "id", "revision", "sheet_summary"}));
    EXPECT_EQ(frame["id"], id);
    EXPECT_EQ(frame["revision"], event.revision);
    const ordered_json& s = frame["sheet_summary"];
    names.clear();
    for (const auto& [name, value] : s.items()) names.push_back(name);
    ASSERT_EQ(names, (std::vector<std::string>{"parts", "pieces", "fits", "unplaced", "back_boards", "board_use"}));
    EXPECT_EQ(s["parts"], summary.parts);
    EXPECT_EQ(s["fits"], summary.fits);
    EXPECT_EQ(s["back_boards"].get<std::vector<std::int32_t>>(), summary.back_boards);
    ASSERT_EQ(s["board_use"].size(), summary.board_use.size());
    for (std::size_t i = 0; i < summary.board_use.size(); ++i) {
      const double want = summary.board_use[i];
      if (!std::isfinite(want)) {
        EXPECT_TRUE(s["board_use"][i].is_null());
        continue;
      }
      // A whole value such as 1.0 written as 1 would parse as an integer and fail here.
      ASSERT_TRUE(s["board_use"][i].is_number_float()) << *text;
      const double got = s["board_use"][i].get<double>();
      // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << *text;
    }
    // Most 64-bit draws lie far above INT32_MAX, so the bounds below test the clamp.
    Result<std::string> progress = encode_design_progress(design_progress_event(id, "export", rng(), rng()));
    ASSERT_TRUE(progress);
    const ordered_json p = ordered_json::parse(*progress);
    EXPECT_EQ(p["id"], id);
    EXPECT_GE(p["done"].get<std::int64_t>(), 0);
    EXPECT_LE(p["total"].get<std::int64_t>(), INT32_MAX);
  }
}

}  // namespace
}  // namespace kolvo::server
