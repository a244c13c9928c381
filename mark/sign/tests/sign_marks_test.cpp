/*
 * Marks written as small text tables are evaluated against one fixed definition, and the outcome
 * is compared with an expected value, an exact error text or art drawn from a record filled in by
 * hand. The reader tests call one reader on a parsed table through read(). The mark tests go
 * through marked(), which runs the whole path from table to engraved plate. Entries are
 * expressions: a bare 'W' is looked up and gives a number, while text needs its own quotes inside
 * the string, as in "'W004'". Several tables leave keys out on purpose, so the error that comes
 * back also shows the order in which keys are read.
 */
#include "mark/sign/sign_marks.h"

#include <gtest/gtest.h>

#include <string>

#include "mark/lettering_marks.h"
#include "mark/part_art.h"
#include "mark/sign/award_face.h"
#include "mark/sign/safety_signs.h"
#include "mark/tests/mark_test_support.h"

namespace kolvo::mark {
namespace sign_marks_test {

using mark_base::ArtRecord;
using mark_base::SettingValue;
using mark_base::Settings;
using definition::EvalScope;
using part::PartGeometry;

// Built once, on first use, and shared by the scopes below. With W = 120 and H = 60, a bare 'W'
// where text is expected yields messages such as "word is 120, not text".
const definition::Definition& definition() {
  static const definition::Definition d = test::definition_with({{"W", "120"}, {"H", "60"}});
  return d;
}

// Runs one reader in a fresh scope, so nothing evaluated for one table can carry over to the next.
// The return type follows the lambda, which lets the same helper serve readers of pairs, texts,
// lists, finishes and art.
template <class F>
auto read(const std::string& node, F reader) {
  EvalScope scope(definition(), {}, definition::CutParams{});
  return reader(scope, test::mark_of(node));
}

// The plate is 120 × 170 whatever size the table states, so expected geometry has to start from
// the same plate. Settings matter only to the award face test, which passes a maker name.
Result<PartGeometry> marked(const std::string& node, const Settings& settings = {}) {
  EvalScope scope(definition(), {}, definition::CutParams{});
  return add_lettering_mark(scope, test::plate(120, 170), test::mark_of(node), settings);
}

// Gives "(built)" for a success, so a mark that should have failed shows up as a plain text
// mismatch and error() is not called on a value.
std::string failure(const Result<PartGeometry>& made) { return made ? "(built)" : made.error().message; }

TEST(SafetySignByCode, TrimmedAndCaseBlind) {
  EXPECT_EQ((*safety_sign_by_code("  w004 "))->code, "W004");
  EXPECT_EQ((*safety_sign_by_code("e003"))->title, "First aid");
  EXPECT_EQ(safety_sign_by_code("W002").error().message,
            "no ISO 7010 symbol W002; the symbols drawn are W001, W004, W012, P001, P010, M001, M004, E003");
}

TEST(SignReaders, PairsTextsAndLists) {
  auto pair = [](EvalScope& s, const definition::SpecTable& m) { return require_number_pair(s, m, "size"); };
  // Both entries are names, so the list evaluates to 120 and 60 before the count and type checks
  // pass.
  EXPECT_EQ(*read("{ safety_sign = { size = ['W', 'H'] } }", pair), (std::array<double, 2>{120, 60}));
  EXPECT_EQ(read("{ safety_sign = {} }", pair).error().message, "safety_sign has no size");
  EXPECT_EQ(read("{ safety_sign = { size = 3 } }", pair).error().message, "expected a list of numbers, got 3");
  EXPECT_EQ(read("{ safety_sign = { size = [1, 2, 3] } }", pair).error().message, "size is 2 numbers");
  EXPECT_EQ(read("{ safety_sign = { size = [1, \"'a'\"] } }", pair).error().message, "expected a number, got a");

  auto text = [](EvalScope& s, const definition::SpecTable& m) { return require_text(s, m, "word"); };
  // Text is trimmed here, unlike the entries of a sign's lines, which keep their blanks.
  EXPECT_EQ(*read("{ warning_sign = { word = \"'  DANGER '\" } }", text), "DANGER");
  EXPECT_EQ(read("{ warning_sign = { word = 'W' } }", text).error().message, "word is 120, not text");

  auto list = [](EvalScope& s, const definition::SpecTable& m) { return require_list(s, m, "sizes"); };
  EXPECT_EQ(read("{ warning_sign = { sizes = 'W' } }", list).error().message, "sizes is 120, not a list");
}

TEST(SignReaders, SizedLines) {
  auto lines = [](EvalScope& s, const definition::SpecTable& m) { return require_sized_lines(s, m); };
  const std::string texts = "lines = [\"'A'\", \"'B'\", \"'C'\"]";
  auto heights = [&](const std::string& sizes) {
    std::vector<double> out;
    auto read_lines = read("{ safety_sign = { sizes = " + sizes + ", " + texts + " } }", lines);
    for (const MessageLine& line : *read_lines) out.push_back(line.height);
    return out;
  };
  // Sizes pair with lines by position and the last one repeats: [10, 6] over A, B, C gives 10, 6,
  // 6. An empty list is accepted and gives height 0.
  EXPECT_EQ(heights("[10]"), (std::vector<double>{10, 10, 10}));
  EXPECT_EQ(heights("[10, 6]"), (std::vector<double>{10, 6, 6}));
  EXPECT_EQ(heights("[]"), (std::vector<double>{0, 0, 0}));
  // Numbers are accepted as line texts and written without padding, 42 as "42" and 2.5 as "2.5"; a
  // boolean is refused.
  auto numbers = read("{ safety_sign = { sizes = [5], lines = [42, 2.5, \"' x '\"] } }", lines);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ((*numbers)[0].text, "42");
  EXPECT_EQ((*numbers)[1].text, "2.5");
  EXPECT_EQ((*numbers)[2].text, " x ");  // as evaluated, not trimmed
  EXPECT_EQ(read("{ safety_sign = { sizes = [5], lines = [true] } }", lines).error().message,
            "lines holds true, not text");
  // Sizes are read first.
  EXPECT_EQ(read("{ safety_sign = { lines = [] } }", lines).error().message, "safety_sign has no sizes");
}

TEST(SignReaders, Finishes) {
  auto finish = [](EvalScope& s, const definition::SpecTable& m) { return read_finish(s, m); };
  // The word is matched by exact case, so "Outline" is no error but falls through to the solid
  // finish.
  const Finish capital = *read("{ safety_sign = { finish = \"'Outline'\", groove = 1 } }", finish);
  EXPECT_FALSE(capital.outline);
  // A negative groove is raised to 0, which keeps the outline finish but leaves no groove width.
  const Finish clamped = *read("{ safety_sign = { finish = \"'outline'\", groove = -1 } }", finish);
  EXPECT_TRUE(clamped.outline);
  EXPECT_EQ(clamped.groove, 0);
  // The groove is required even for a solid finish, which has no use for its value.
  EXPECT_EQ(read("{ safety_sign = { finish = \"'solid'\" } }", finish).error().message, "safety_sign has no groove");

  auto message = [](EvalScope& s, const definition::SpecTable& m) {
    // The third argument is the sign's own finish. It is returned whole when message_finish is
    // absent, and then no groove is needed; once message_finish is given, the table must supply
    // the groove too.
    return read_message_finish(s, m, Finish::outlined(0.8));
  };
  const Finish same = *read("{ safety_sign = {} }", message);
  EXPECT_TRUE(same.outline);
  EXPECT_EQ(same.groove, 0.8);
  const Finish own = *read("{ safety_sign = { message_finish = \"'solid'\", groove = 0.5 } }", message);
  EXPECT_FALSE(own.outline);
  EXPECT_EQ(read("{ safety_sign = { message_finish = \"'outline'\" } }", message).error().message,
            "safety_sign has no groove");
}

TEST(SignReaders, MarkArt) {
  auto art = [](EvalScope& s, const definition::SpecTable& m) { return read_mark_art(s, m); };
  // Blank art is a success holding a null pointer, so callers must test the pointer as well as the
  // result.
  EXPECT_EQ(*read("{ warning_sign = { art = \"' '\" } }", art), nullptr);
  auto svg = read("{ warning_sign = { art = \"'<svg xmlns=\\\"http://www.w3.org/2000/svg\\\"><rect width=\\\"4\\\" "
                  "height=\\\"2\\\"/></svg>'\" } }",
                  art);
  ASSERT_TRUE(svg.has_value()) << svg.error().message;
  ASSERT_NE(*svg, nullptr);
  EXPECT_EQ((*svg)->geometry().areas.size(), 1u);
  // Any other text is a file path, none included; the checked reader refuses
  // it, naming where it was typed (here a literal, no parameter: "art").
  auto none = read("{ warning_sign = { art = \"'none'\" } }", art);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().message.starts_with("art: cannot read SVG artwork: none")) << none.error().message;
}

// The padded lower-case code and the single size for two lines make the full path depend on the
// trimming and repeating rules tested above.
const std::string kSafety =
    "size = [120, 60], clear = [0, 0], corner = 4, code = \"' w004 '\", sizes = [8], "
    "lines = [\"'LASER'\", \"'AVOID EXPOSURE'\"], finish = \"'solid'\", groove = 0.8";

// The expected record leaves clear at its default, which must therefore draw the same as the
// table's [0, 0]. With no message_finish in the table, the message takes the sign's solid finish,
// hence solid twice.
TEST(SafetySignMark, DrawsTheSpecOntoThePart) {
  auto made = marked("{ safety_sign = { " + kSafety + " } }");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  SafetySignSpec record;
  record.sign = *safety_sign_by_code("W004");
  record.lines = {{"LASER", 8}, {"AVOID EXPOSURE", 8}};
  record.size = {120, 60};
  record.corner = 4;
  const ArtRecord art = *draw_safety_sign(record, Finish::solid(), Finish::solid());
  ASSERT_FALSE(art.areas.empty());
  PartGeometry expected = test::plate(120, 170);
  EXPECT_EQ(*made, *add_part_art(art, std::move(expected), "", "sign"));
  // Sizes, lines and finish are missing as well, yet the code is what gets reported, so it is read
  // before them.
  EXPECT_EQ(failure(marked("{ safety_sign = { size = [120, 60], clear = [0, 0], corner = 4, code = 'W' } }")),
            "code is 120, not text");
}

// Holds no symbol, art or code, so each case adds just the keys its symbol choice needs.
const std::string kWarning =
    "size = [120, 72], clear = [0, 0], sizes = [10], lines = [\"'DO NOT TOUCH'\"], corner = 4, border = 2.5, "
    "band = 24, word = \"'WARNING'\", finish = \"'outline'\", groove = 0.8";

TEST(WarningSignMark, SymbolChoices) {
  // "warning" never reads art or code.
  auto triangle = marked("{ warning_sign = { symbol = \"'warning'\", " + kWarning + " } }");
  ASSERT_TRUE(triangle.has_value()) << triangle.error().message;
  // "own" with an empty art text draws no symbol and is no error.
  auto own = marked("{ warning_sign = { symbol = \"'own'\", art = \"''\", " + kWarning + " } }");
  auto none = marked("{ warning_sign = { symbol = \"'none'\", " + kWarning + " } }");
  ASSERT_TRUE(own.has_value()) << own.error().message;
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*own, *none);
  EXPECT_NE(*triangle, *none);
  // Only this choice looks the code up; an unknown one fails the whole mark instead of leaving the
  // symbol out.
  auto iso = marked("{ warning_sign = { symbol = \"'iso'\", code = \"'P010'\", " + kWarning + " } }");
  ASSERT_TRUE(iso.has_value()) << iso.error().message;
  EXPECT_EQ(failure(marked("{ warning_sign = { symbol = \"'iso'\", code = \"'X1'\", " + kWarning + " } }")),
            "no ISO 7010 symbol X1; the symbols drawn are W001, W004, W012, P001, P010, M001, M004, E003");
  // Letter case matters: "Own" is the triangle.
  auto capital = marked("{ warning_sign = { symbol = \"'Own'\", " + kWarning + " } }");
  ASSERT_TRUE(capital.has_value());
  EXPECT_EQ(*capital, *triangle);
}

// Ends in a comma so that the lines can be appended directly.
const std::string kAward =
    "size = [120, 170], corner = 6, frame = 0, finish = \"'solid'\", groove = 0, badge = \"'play'\", ";

// Title, citation and footnote repeat the fixed texts of award_lines, and the two must be changed
// together.
AwardFaceSpec award_record(const std::string& recipient, const std::string& milestone) {
  AwardFaceSpec record;
  record.badge.kind = AwardBadge::Kind::Play;
  record.title = "AWARD";
  record.recipient = recipient;
  record.citation = "FOR";
  record.milestone = milestone;
  record.footnote = "2026";
  record.size = {120, 170};
  record.corner = 6;
  return record;
}

PartGeometry expected_award(const AwardFaceSpec& record) {
  return *add_part_art(*draw_award_face(record, Finish::solid()), test::plate(120, 170), "", "sign");
}

// Six entries, of which count and unit become one milestone. The last is a bare number, so the
// footnote "2026" also relies on numbers being turned into text.
std::string award_lines(const std::string& recipient, const std::string& count, const std::string& unit) {
  return "lines = [\"'AWARD'\", \"'" + recipient + "'\", \"'FOR'\", \"'" + count + "'\", \"'" + unit +
         "'\", 2026]";
}

TEST(AwardFaceMark, RecipientAndMilestone) {
  Settings settings;
  settings.set("MAKER_NAME", SettingValue(std::string("  Ada  ")));
  struct Case {
    std::string recipient, count, unit, name, milestone;
  };
  // Exactly "none" leaves the recipient out, "None" is taken as a name, and a blank one falls back
  // to the trimmed MAKER_NAME, "Ada". Count and unit are trimmed, then joined by one blank only if
  // both remain: " 5 " and " SUBSCRIBERS" give "5 SUBSCRIBERS", while "5" and "" give "5".
  for (const Case& c : {Case{"none", "5", "SUBSCRIBERS", "", "5 SUBSCRIBERS"},
                        Case{"None", " 5 ", " SUBSCRIBERS", "None", "5 SUBSCRIBERS"},
                        Case{"  ", "", "SUBSCRIBERS", "Ada", "SUBSCRIBERS"},
                        Case{" Bo ", "5", "", "Bo", "5"}}) {
    auto made = marked("{ award_face = { " + kAward + award_lines(c.recipient, c.count, c.unit) + " } }", settings);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    EXPECT_EQ(*made, expected_award(award_record(c.name, c.milestone))) << c.recipient << "|" << c.count;
  }
}

TEST(AwardFaceMark, SixLinesBeforeTheBadge) {
  // Five lines and no badge: the count is reported first. With six lines the missing badge is
  // reached, ahead of the equally missing finish.
  EXPECT_EQ(failure(marked("{ award_face = { size = [120, 170], lines = [\"'A'\", \"'B'\", \"'C'\", \"'D'\", "
                           "\"'E'\"] } }")),
            "award_face lines are six texts");
  EXPECT_EQ(failure(marked("{ award_face = { size = [120, 170], " + award_lines("x", "1", "Y") + " } }")),
            "award_face has no badge");
  // An award face has one finish: message_finish is never read.
  auto made = marked("{ award_face = { " + kAward + award_lines("x", "1", "Y") + ", message_finish = 3 } }");
  EXPECT_TRUE(made.has_value()) << failure(made);
}

}  // namespace
}  // namespace kolvo::mark
