// Class words of imported paths: the white-space rule, the part key, the
// path filters of the cut step and the id split, also on the class texts the
// panel SVG writer writes.
#include "server/cam/setup/class_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/unicode.h"
#include "export/panel_svg/cam_paths.h"
#include "geometry/polygon.h"

namespace kolvo::server {
namespace class_filters_test {

using cam_client::PathDto;

// The id is stored twice: the filters read the attribute, while the ids() helper reads the field.
// The field must be assigned first, because the next line moves the string away.
PathDto path(std::string id, std::string class_text) {
  PathDto p;
  p.id = id;
  p.attributes["id"] = std::move(id);
  p.attributes["class"] = std::move(class_text);
  return p;
}

// Reading the field rather than the attribute keeps a path visible in the results even when it has
// no id attribute.
std::vector<std::string> ids(const std::vector<PathDto>& paths) {
  std::vector<std::string> out;
  for (const PathDto& p : paths) out.push_back(p.id);
  return out;
}

TEST(ClassTokens, WhiteSpaceIsExactlyTheListedSet) {
  // The splitting rule's set: U+0009–000D, U+0020, U+0085, U+00A0, U+1680,
  // U+2000–200A, U+2028, U+2029, U+202F, U+205F, U+3000.
  const auto listed = [](char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
  };
  // The loop covers the whole Unicode range except the surrogates, which have no valid UTF-8 form.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    // ASSERT ends the test at the first mismatch, so a wrong table does not print a failure for
    // each of a great many code points.
    ASSERT_EQ(unicode::is_white_space(c), listed(c)) << std::hex << static_cast<std::uint32_t>(c);
    if (!listed(c)) continue;
    // For each listed character the word splitter is tried as well, so the classification and the
    // actual splitting are tied together.
    std::string text = "cut";
    unicode::append_utf8(text, c);
    text += "pocket";
    EXPECT_TRUE(class_has_token(text, "pocket")) << std::hex << static_cast<std::uint32_t>(c);
  }
  // U+200B (zero-width space) and U+FEFF are not white space.
  EXPECT_FALSE(class_has_token("cut\u200bpocket", "pocket"));
}

TEST(ClassTokens, TokenTests) {
  // An empty text has no words, so even an empty token is not found in it. Matching is
  // case-sensitive and takes whole words: "holdtabs" is not found in "holdtabs-auto", unlike in a
  // regex with word boundaries.
  const struct {
    const char* class_text;
    const char* token;
    bool has;
  } cases[] = {
      {"cut\tcontour_inside", "cut", true},
      {"cut\tcontour_inside", "contour_inside", true},
      {"cutter", "cut", false},
      {"CUT", "cut", false},
      {"cut holdtabs-auto", "holdtabs-auto", true},
      {"cut holdtabs-auto", "holdtabs", false},
      {"  cut  ", "cut", true},
      {"", "", false},
      {"cut\xff pocket", "pocket", true},  // an invalid byte belongs to its piece
      {"cut\xff pocket", "cut\xff", true},
  };
  for (const auto& c : cases) EXPECT_EQ(class_has_token(c.class_text, c.token), c.has) << c.class_text << " / " << c.token;
  // The first matching word wins, so depth@3 is never returned. The next two checks show that a
  // word equal to the prefix counts and that the prefix must start the word.
  EXPECT_EQ(token_with_prefix("cut depth@6.5 depth@3", "depth@"), "depth@6.5");
  EXPECT_EQ(token_with_prefix("cut depth@", "depth@"), "depth@");
  EXPECT_EQ(token_with_prefix("cut xdepth@3", "depth@"), std::nullopt);
}

// The class says "part-A" but the key is "A1", which shows that the class only decides whether
// there is a part and the id supplies its name. With an empty id the key is empty rather than
// "board".
TEST(PartKey, FromTheIdWhenTheClassNamesAPart) {
  const struct {
    ClassAndId path;
    const char* key;
  } cases[] = {
      {{"cut part-A", "A1-7"}, "A1"},
      {{"cut part-A", "B2"}, "B2"},
      {{"cut", "A1-7"}, "board"},
      {{"cut part-", "A1-7"}, "board"},
      {{"cut xpart-A", "A1-7"}, "board"},
      {{"part-x", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(part_key(c.path), c.key) << c.path.class_text << " / " << c.path.id;
  PathDto bare;
  EXPECT_EQ(class_and_id(bare), (ClassAndId{"", ""}));
}

TEST(PathFilters, CutStepFilters) {
  // Each id names the group the path should land in. "auto" has its words in another order,
  // "outside" uses a longer word, and "engraved" lacks "cut", so no filter may return it.
  const std::vector<PathDto> paths = {
      path("handle", "cut contour_inside holdtabs blk-handle"),
      path("held", "cut contour_inside holdtabs"),
      path("full", "cut contour_inside pocket-fully"),
      path("auto", "cut holdtabs-auto contour_inside"),
      path("plain", "cut contour_inside"),
      path("outside", "cut contour_outside-extra"),
      path("engraved", "engrave contour_inside holdtabs"),
  };
  // "handle" drops out through its blk-handle word, and "auto" because holdtabs-auto is a
  // different word from holdtabs.
  EXPECT_EQ(ids(held_inside_contours(paths)), (std::vector<std::string>{"held"}));
  EXPECT_EQ(ids(held_or_handle_contours(paths, false)), (std::vector<std::string>{"handle", "held"}));
  EXPECT_EQ(ids(held_or_handle_contours(paths, true)), (std::vector<std::string>{"handle"}));
  EXPECT_EQ(ids(pocket_fully_cutouts(paths)), (std::vector<std::string>{"full"}));
  EXPECT_EQ(ids(plain_inside_contours(paths, false)), (std::vector<std::string>{"plain"}));
  // Results keep the input order, so "full" comes before "plain".
  EXPECT_EQ(ids(plain_inside_contours(paths, true)), (std::vector<std::string>{"full", "plain"}));
  EXPECT_EQ(ids(auto_tab_cutouts(paths)), (std::vector<std::string>{"auto"}));
  EXPECT_EQ(ids(outside_contours(paths)), (std::vector<std::string>{"outside"}));
}

// Runs the filters on class texts made by the real writer, so a change of its words that the
// filters do not follow fails here instead of leaving paths unselected.
TEST(PathFilters, WriterClassTexts) {
  using geometry::Polygon;
  exporting::CamPathOptions router;
  router.tool_radius = 3;
  router.slug_small_mm2 = 1000;
  // The holes use a reversed rectangle, so they run opposite to the outline that the lambda below
  // picks for "contour_outside".
  const Polygon hole = Polygon::rect(0, 0, 20, 20).value().reversed();
  const auto text = [&](exporting::ContourSpec wanted) {
    return exporting::contour_class_text(wanted, "n", "side", wanted.operation == "contour_outside"
                                                                 ? Polygon::rect(0, 0, 100, 60).value()
                                                                 : hole,
                                         100, router);
  };
  const std::vector<PathDto> paths = {
      path("p7-outline", text({"contour_outside", "", {}, {}, false})),
      path("p7-cut-0", text({"contour_inside", "handle", {{1, 0.5}}, {}, false})),
      path("p7-cut-1", text({"contour_inside", "", {}, {}, true})),
      path("p7-cut-2", text({"contour_inside", "", {}, {}, false})),
  };
  EXPECT_EQ(ids(outside_contours(paths)), (std::vector<std::string>{"p7-outline"}));
  EXPECT_EQ(ids(held_or_handle_contours(paths, true)), (std::vector<std::string>{"p7-cut-0"}));
  // The only path with holdtabs is the handle one, which this filter leaves out, so nothing
  // remains.
  EXPECT_EQ(ids(held_inside_contours(paths)), std::vector<std::string>{});
  EXPECT_EQ(ids(auto_tab_cutouts(paths)), (std::vector<std::string>{"p7-cut-1"}));
  EXPECT_EQ(ids(pocket_fully_cutouts(paths)), (std::vector<std::string>{"p7-cut-2"}));
  // The key "p7" proves that the writer put a "part-" word with a name into each class; otherwise
  // the result would be "board".
  for (const PathDto& p : paths) EXPECT_EQ(part_key(class_and_id(p)), "p7") << p.attributes.at("class");
}

TEST(SplitByIds, MovesTheNamedPathsInOrder) {
  // This path has the id field but no id attribute, so the split sees an empty id while ids()
  // still prints "none".
  PathDto nameless;
  nameless.id = "none";
  const std::vector<PathDto> paths = {path("a", "cut"), nameless, path("b", "cut"), path("c", "cut")};
  // The list starts with an entry to show that moved paths are appended and earlier ones stay.
  std::vector<PathDto> moved = {path("x", "cut")};
  EXPECT_EQ(ids(split_by_ids(paths, {}, moved)), (std::vector<std::string>{"a", "none", "b", "c"}));
  EXPECT_EQ(ids(moved), (std::vector<std::string>{"x"}));
  // The set names c and a, yet a is moved first: the order comes from the paths. `paths` is copied
  // into each call, so each split starts from all four.
  EXPECT_EQ(ids(split_by_ids(paths, {"c", "a"}, moved)), (std::vector<std::string>{"none", "b"}));
  EXPECT_EQ(ids(moved), (std::vector<std::string>{"x", "a", "c"}));
  moved.clear();
  // An empty string in the set takes exactly the path without an id attribute.
  EXPECT_EQ(ids(split_by_ids(paths, {""}, moved)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(moved), (std::vector<std::string>{"none"}));
}

TEST(NameSafeToken, PointsAndAtsBecomeUnderscores) {
  // The "@" and the point are both replaced, while the hyphen in the next check stays.
  EXPECT_EQ(name_safe_token("csk@6.5"), "csk_6_5");
  EXPECT_EQ(name_safe_token("depth@12-x"), "depth_12-x");
}

}  // namespace class_filters_test
}  // namespace kolvo::server
