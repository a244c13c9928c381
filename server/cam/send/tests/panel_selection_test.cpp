// A panel written by the project's panel SVG writer, its paths' classes and
// ids read back, and the operations of its cut step: each selects exactly the
// intended paths, under PCRE2 and under Python's re.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/cam/nested/nested_shapes.h"
#include "server/cam/nested/tests/panel_fixture.h"
#include "server/cam/nested/tests/python_regex.h"
#include "server/cam/nested/text_patterns.h"
#include "server/cam/send/operation_kinds.h"
#include "server/cam/send/pocket_clear.h"
#include "server/cam/send/tab_contours.h"
#include "server/cam/send/tests/pcre2_start.h"

namespace kolvo::server {
namespace panel_selection_test {

struct SvgPath {
  std::string class_text;
  std::string id;
};

// Every path element's class and id, as the import keeps them as attributes.
std::vector<SvgPath> svg_paths(std::string_view svg) {
  // The search yields one element at a time, and its first group holds the attribute text. Class
  // and id are then looked up separately in that text, so their order inside the element does not
  // matter, and a missing one is kept as an empty string.
  std::vector<SvgPath> out;
  PatternSearch elements(path_element_pattern(), svg);
  while (const auto element = elements.next()) {
    const std::string_view attributes = element->groups[1].value_or("");
    const auto class_text = class_attribute_pattern().first_match(attributes);
    const auto id = id_attribute_pattern().first_match(attributes);
    out.push_back({class_text ? std::string(*class_text->groups[1]) : "", id ? std::string(*id->groups[1]) : ""});
  }
  return out;
}

TEST(PanelSelection, CutStepOperationsSelectTheIntendedPaths) {
  const std::string svg = testing::writer_panel_svg();
  ASSERT_FALSE(svg.empty());
  const std::vector<SvgPath> paths = svg_paths(svg);
  // The exact count guards the rest of the test: a path that the patterns failed to read could not
  // be selected by mistake either, and a selector that takes too much would go unnoticed.
  ASSERT_EQ(paths.size(), 8u);
  // p0-cut-0 is the cutout with p1 inside it. The list is passed on below as the ids a pocket must
  // leave out, which is why the whole-cutout case is tried with it and without it.
  const std::vector<std::string> enclosing = enclosing_cutout_ids(read_nested_shapes(svg));
  ASSERT_EQ(enclosing, std::vector<std::string>{"p0-cut-0"});

  SendSettings settings;
  settings.cut_depth = 6;
  settings.depth_per_pass = 3;
  settings.cut_tool_preset_id = "cut";
  const PanelLayer outline{"Cut", "contour", "cut", "contour_outside", "OUTSIDE"};
  const std::vector<std::string> no_auto = {"holdtabs-auto"};
  // Builds the specification shared by the inside-contour cases; only the owner and the required
  // first word vary. With nullopt for the first word, any inside contour of the owner qualifies.
  const auto inside = [](std::string_view key, std::optional<std::string_view> first) {
    SelectorSpec wanted;
    wanted.class_word = "cut";
    wanted.token = "contour_inside";
    wanted.owner_key = key;
    wanted.required_first = first;
    return wanted;
  };
  SelectorSpec held = inside("p0", "holdtabs");
  SelectorSpec held_only = held;
  // held_only was copied before this line, so the exclusion applies to the copy alone and held
  // still shows what happens without it.
  held_only.excluded = no_auto;

  // The wanted ids are a set because only membership counts, not the order of the paths. An empty
  // set still demands an operation with a selector, one that matches none of the eight paths.
  const struct {
    const char* what;
    NewOperation operation;
    std::set<std::string> want;
  } cases[] = {
      {"p0's outline", layer_operation(outline, {"p0", {}, std::nullopt, std::nullopt}, settings, false, {}),
       {"p0-outline"}},
      {"p1's outline", layer_operation(outline, {"p1", {}, std::nullopt, std::nullopt}, settings, false, {}),
       {"p1-outline"}},
      {"the board has no outline here", layer_operation(outline, {"board", {}, std::nullopt, std::nullopt}, settings,
                                                         false, {}),
       {}},
      {"p0's whole cutouts but the one around p1",
       pocket_operation("n", inside("p0", "pocket-fully"), enclosing, std::nullopt, settings), {"p0-cut-1"}},
      {"p0's whole cutouts without exclusions", pocket_operation("n", inside("p0", "pocket-fully"), {}, std::nullopt, settings),
       {"p0-cut-0", "p0-cut-1"}},
      {"p0's automatic-tab slugs", auto_tab_contour("p0", std::nullopt, settings, false, std::nullopt), {"p0-cut-2"}},
      // \b stops at "-": the word holdtabs also takes holdtabs-auto unless it is excluded.
      {"holdtabs", pocket_operation("n", held, {}, std::nullopt, settings), {"p0-cut-2", "p0-cut-3"}},
      {"holdtabs without holdtabs-auto", pocket_operation("n", held_only, {}, std::nullopt, settings), {"p0-cut-3"}},
      {"p1 has no inside contours", pocket_operation("n", inside("p1", std::nullopt), {}, std::nullopt, settings), {}},
  };
  nlohmann::ordered_json python = nlohmann::ordered_json::array();
  for (const auto& c : cases) {
    ASSERT_TRUE(c.operation.selector && c.operation.selector->include_tags) << c.what;
    std::set<std::string> selected;
    for (const SvgPath& path : paths) {
      // The tags are combined with "and": one that does not match drops the path. A selector with
      // an empty tag list would select every path.
      bool all = true;
      for (const auto& [attribute, value] : *c.operation.selector->include_tags) {
        // Any attribute other than class is compared with the id, so a selector on a third
        // attribute would need a new branch here.
        const std::string& text = attribute == "class" ? path.class_text : path.id;
        const bool matched = testing::pcre2_matches_start(testing::unslashed(value), text);
        // Each pattern and text pair is recorded with PCRE2's result as the wanted one, also when
        // an earlier tag has already ruled the path out, so Python is asked about refusals as well
        // as matches.
        python.push_back({{"pattern", testing::unslashed(value)}, {"text", text}, {"mode", "start"}, {"want", matched}});
        all = all && matched;
      }
      if (all) selected.insert(path.id);
    }
    EXPECT_EQ(selected, c.want) << c.what;
  }
  // All pairs are checked in one go after the loop. The expectation is agreement between the two
  // engines; whether the selection is right was decided above.
  EXPECT_EQ(testing::python_disagreements(python), "");
}

}  // namespace panel_selection_test
}  // namespace kolvo::server
