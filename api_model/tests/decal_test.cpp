// The API's decal record: its member names, how each member reads (null as
// absent, numbers of either JSON kind, 32-bit quarter turns, texts only), and
// its default form.
#include "api_model/decal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvo::api_model {
namespace decal_test {

// Reads a record straight from a reader. Only the read itself is tested, as finish() isn't called
// here.
Result<RawDecal> read_decal(std::string_view text) {
  JsonReader in(text);
  return read_json_record(raw_decal_spec(), in);
}

// The order is part of the wire form as well as the names: a record may also be given as an array,
// whose elements are matched to fields by position.
TEST(RawDecal, NamesItsTwentyMembersInRecordOrder) {
  std::vector<std::string> names;
  for (const auto& field : raw_decal_spec().fields) names.emplace_back(field.key);
  EXPECT_EQ(names, (std::vector<std::string>{"part", "kind", "payload", "x", "y", "width", "height", "quarter_turns",
                                             "block", "font", "placement", "placement_margin", "anchor", "offset_x",
                                             "offset_y", "id", "qr_level", "qr_encoding", "face", "fill_finish"}));
}

TEST(RawDecal, ReadsEachMemberByItsKind) {
  // Reading checks the kind of a member, not its content, so mixed letter case and a level of "Z"
  // come through as written.
  const Result<RawDecal> full = read_decal(
      R"({"part":"lid","kind":"text","payload":"Hi","x":12,"y":-1.5,"width":30,"height":10,"quarter_turns":-1,)"
      R"("block":"logo","font":"","placement":"Top_Left","placement_margin":2,"anchor":"BOTTOM_CENTER",)"
      R"("offset_x":1,"offset_y":0.5,"id":"d1","qr_level":"Z","qr_encoding":"verbatim","face":"back",)"
      R"("fill_finish":"outline"})");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->part, "lid");
  EXPECT_EQ(full->x, 12.0);
  EXPECT_EQ(full->y, -1.5);
  EXPECT_EQ(full->quarter_turns, -1);
  EXPECT_EQ(full->placement, "Top_Left");
  EXPECT_EQ(full->anchor, "BOTTOM_CENTER");
  EXPECT_EQ(full->qr_level, "Z");
  EXPECT_EQ(full->face, "back");
  EXPECT_EQ(full->fill_finish, "outline");

  // Null is absent for every member.
  const Result<RawDecal> nulls = read_decal(
      R"({"part":null,"x":null,"quarter_turns":null,"font":null,"anchor":null,"face":null,"fill_finish":null})");
  ASSERT_TRUE(nulls) << nulls.error().message;
  // Comparing with a whole RawDecal{} also shows that members the text doesn't name stay at their
  // defaults.
  EXPECT_EQ(*nulls, RawDecal{});
  EXPECT_EQ(read_decal(R"({"x":12})").value(), read_decal(R"({"x":12.0})").value());
  EXPECT_EQ(read_decal(R"({"quarter_turns":7})").value().quarter_turns, 7);
  // The lowest 32-bit value is spelt as a difference because 2147483648 doesn't fit a 32-bit int,
  // so negating it would not be an int expression.
  EXPECT_EQ(read_decal(R"({"quarter_turns":-2147483648})").value().quarter_turns, -2147483647 - 1);

  // A quarter turn must be written as an integer, so 1.0 is refused although x takes either kind,
  // and 2147483648 is one past the 32-bit maximum.
  for (const char* refused : {R"({"x":"12"})", R"({"part":3})", R"({"block":true})", R"({"quarter_turns":1.0})",
                              R"({"quarter_turns":2147483648})", R"({"font":[]})", R"({"x":false})"}) {
    SCOPED_TRACE(refused);
    const Result<RawDecal> read = read_decal(refused);
    ASSERT_FALSE(read);
    // The shared word covers both a wrong kind ("invalid type") and a right kind out of range
    // ("invalid value").
    EXPECT_NE(read.error().message.find("invalid"), std::string::npos) << read.error().message;
  }
}

TEST(NormalizeDecal, GivesTheFrontAndTheInheritedFinishOneForm) {
  RawDecal decal;
  decal.face = "front";
  decal.fill_finish = "inherit";
  // Normalizing works in two directions: an unset anchor is filled in, while the face "front" and
  // the finish "inherit" are cleared to unset.
  const RawDecal normal = normalize_decal(decal);
  EXPECT_EQ(normal.anchor, "center");
  EXPECT_FALSE(normal.face);
  EXPECT_FALSE(normal.fill_finish);

  decal.anchor = "top_left";
  decal.face = "Front";  // another letter case is another text
  decal.fill_finish = "outline";
  const RawDecal kept = normalize_decal(decal);
  EXPECT_EQ(kept.anchor, "top_left");
  EXPECT_EQ(kept.face, "Front");
  EXPECT_EQ(kept.fill_finish, "outline");
  decal.face = "back";
  EXPECT_EQ(normalize_decal(decal).face, "back");
}

}  // namespace
}  // namespace kolvo::api_model
