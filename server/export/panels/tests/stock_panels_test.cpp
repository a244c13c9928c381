// One stock's panel sheets on real nests: which sheets the machining mode
// writes and which carry the pin-check marks, the panel offset in every name,
// a manual layout refused, cancellation, the slug threshold, and the pin and
// tool checks.
#include "server/export/panels/stock_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <sstream>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "formats/svg_writer.h"
#include "server/designs/lookups/lookups.h"
#include "server/export/panels/pin_checks.h"
#include "server/export/panels/tests/export_session.h"

namespace kolvo::server {
namespace stock_panels_test {

using testing::ExportSession;
using testing::item_of;
using testing::PlateProduct;

// The lid is the one plate flagged true, which gives it a back face. The pin check tests recognise
// a lid by that back geometry, and the two sides have none.
std::shared_ptr<const product::Product> engraved_box() {
  return std::make_shared<PlateProduct>(
      "box", "Box", std::vector<PlateProduct::Plate>{{"lid", 120, 80, 1, true}, {"side", 100, 40, 2, false}});
}
// Two equal sides without a back face: the product for tests that need a one-sided board or simple
// piece names such as 0/side#0.
std::shared_ptr<const product::Product> plain_box() {
  return std::make_shared<PlateProduct>("plain", "Plain", std::vector<PlateProduct::Plate>{{"side", 100, 40, 2}});
}

std::vector<std::string> names_of(const StockPanels& panels) {
  std::vector<std::string> names;
  for (const BundleFile& f : panels.files) names.push_back(f.name);
  return names;
}

// The pointer leads into the files of the given panels, so it is valid only as long as they live
// and stay unchanged. Null means that no file has the name.
const BundleFile* file_named(const StockPanels& panels, const std::string& name) {
  for (const BundleFile& f : panels.files)
    if (f.name == name) return &f;
  return nullptr;
}

// A missing file counts as having no marks, so a false answer does not prove that the file exists;
// the test compares the list of names for that. The searched text has no closing quote, so further
// classes after the word still match.
bool has_pin_checks(const BundleFile* file) {
  return file != nullptr && file->content.find("class=\"pincheck") != std::string::npos;
}

TEST(StockPanels, TheMachiningModeChoosesTheSheetsAndTheirPinChecks) {
  struct Case {
    const char* machining;
    const char* score;
    bool pins;  // the machine seats two-sided boards on pins
    std::vector<std::string> names;
    bool engrave_checks, combined_checks;
  };
  // Each row differs in what it brings in. The veneer sheet appears for router_laser with front
  // scoring, the pins sheet when the machine uses pins, and the check marks only when pins meet
  // router_laser: the plain router on pins has a pins sheet but no marks.
  const std::vector<Case> cases = {
      {"laser", "none", false, {"cut", "engrave", "combined", "skeleton", "back"}, false, false},
      {"laser", "front", false, {"cut", "engrave", "combined", "skeleton", "back"}, false, false},
      {"router_laser", "front", false, {"cut", "engrave", "veneer", "combined", "skeleton", "back"}, false, false},
      {"router", "none", true, {"cut", "engrave", "combined", "skeleton", "pins", "back"}, false, false},
      {"router_laser", "none", true, {"cut", "engrave", "combined", "skeleton", "pins", "back"}, true, true},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.machining) + "/" + c.score + (c.pins ? "/pins" : "");
    document::ParamSet params = testing::board_params(400, 300, c.machining);
    // Scoring and sides are set on the stock's parameters before the session is made, while pin
    // alignment is a setting of the machine and is set on the session afterwards.
    params.insert_or_assign("SCORE_EDGES", std::string(c.score));
    params.insert_or_assign("SHEET_SIDES", "two");
    ExportSession s(params);
    if (c.pins) s.machine->set("PIN_ALIGN", "yes");
    s.edit([](DesignState& state) { state.items = {item_of("a", engraved_box())}; });
    const auto panels = export_stock_panels(*s.session, std::nullopt, 0);
    ASSERT_TRUE(panels) << what << ": " << panels.error().text();
    std::vector<std::string> want;
    for (const std::string& n : c.names) want.push_back("panel-1-" + n + ".svg");
    // Whole lists are compared, so the order of the sheets counts as well as their presence, and
    // an extra sheet fails the case.
    EXPECT_EQ(names_of(*panels), want) << what;
    EXPECT_FALSE(has_pin_checks(file_named(*panels, "panel-1-cut.svg"))) << what;
    EXPECT_EQ(has_pin_checks(file_named(*panels, "panel-1-engrave.svg")), c.engrave_checks) << what;
    EXPECT_EQ(has_pin_checks(file_named(*panels, "panel-1-combined.svg")), c.combined_checks) << what;
    ASSERT_EQ(panels->setup_texts.size(), 1u) << what;
    EXPECT_NE(panels->setup_texts[0].find("Stock: "), std::string::npos) << what;
    // A pinned board's text sends the operator to the pin row's file, which
    // the export then holds: one pin-hole circle for each hole of the row.
    const bool named = panels->setup_texts[0].find("drilled once from spoilboard-pins.svg") != std::string::npos;
    EXPECT_EQ(named, c.pins) << what;
    ASSERT_EQ(panels->spoilboard_pins.has_value(), c.pins) << what;
    // Without pins the optional file is empty, so the case ends here before the lines below read
    // it.
    if (!c.pins) continue;
    EXPECT_EQ(panels->spoilboard_pins->name, "spoilboard-pins.svg");
    const std::string& svg = panels->spoilboard_pins->content;
    std::size_t circles = 0;
    for (std::size_t at = svg.find("class=\"pin hole"); at != std::string::npos; at = svg.find("class=\"pin hole", at + 1))
      ++circles;
    // The expected sentence is built from the circles counted in the drawing, which ties the two
    // outputs together: if the text gave another number of holes than the file draws, the search
    // would fail. The check for at least two circles rules out agreement on nothing.
    const std::string row = "register on the spoilboard's pin row: " + std::to_string(circles) + " holes of ";
    EXPECT_GE(circles, 2u) << svg;
    EXPECT_NE(panels->setup_texts[0].find(row), std::string::npos) << panels->setup_texts[0];
  }
}

TEST(StockPanels, APanelOffsetNumbersEveryFileAndSetupText) {
  ExportSession s(testing::board_params(200, 150));
  s.edit([](DesignState& state) { state.items = {item_of("a", plain_box(), "", 3)}; });
  // The offset is the number of panels that come before this stock, so an offset of 3 makes its
  // first board panel-4.
  const auto panels = export_stock_panels(*s.session, std::nullopt, 3);
  ASSERT_TRUE(panels) << panels.error().text();
  const auto job = await_stock_job(*s.session, std::nullopt);
  ASSERT_TRUE(job);
  // At least two boards are needed to show that the number moves on with each board and is not
  // just the offset plus one.
  ASSERT_GE((*job)->boards.size(), 2u);
  ASSERT_EQ(panels->setup_texts.size(), (*job)->boards.size());
  EXPECT_EQ(panels->files.front().name, "panel-4-cut.svg");
  for (std::size_t b = 0; b < panels->setup_texts.size(); ++b)
    EXPECT_NE(panels->setup_texts[b].find("panel-" + std::to_string(4 + b)), std::string::npos) << panels->setup_texts[b];
  // The last number is the offset plus the board count: with two boards it is 3 + 2, panel-5. The
  // skeleton sheet ends the list here because a one-sided board without pins has no pins or back
  // sheet after it.
  const std::string last = "panel-" + std::to_string(3 + (*job)->boards.size()) + "-skeleton.svg";
  EXPECT_EQ(panels->files.back().name, last);
  EXPECT_EQ(panels->job_warnings, (*job)->warnings);
}

std::shared_ptr<const product::Product> coaster() {
  return std::make_shared<PlateProduct>("coaster", "Coaster",
                                        std::vector<PlateProduct::Plate>{{"coaster", 90, 90, 1, false, 1.0}});
}

// The search resumes one character after the last hit and not after its end, so overlapping hits
// are counted too.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StockPanels, APocketIsClearedFromItsOwnFileAndNamedWithItsDepth) {
  for (const char* machining : {"laser", "router_laser"}) {
    ExportSession s(testing::board_params(300, 200, machining));
    s.edit([](DesignState& state) { state.items = {item_of("a", plain_box()), item_of("b", coaster(), "", 2)}; });
    const auto panels = export_stock_panels(*s.session, std::nullopt, 0);
    ASSERT_TRUE(panels) << panels.error().text();
    // One board must take everything, because the checks below look at the files of panel-1 alone
    // and expect both coasters there.
    ASSERT_EQ(panels->setup_texts.size(), 1u) << machining;
    const BundleFile* cut = file_named(*panels, "panel-1-cut.svg");
    const BundleFile* pocket = file_named(*panels, "panel-1-pocket.svg");
    const BundleFile* combined = file_named(*panels, "panel-1-combined.svg");
    ASSERT_TRUE(cut && pocket && combined) << machining;
    // Never drawn as a through cut, but cleared to its depth in its own
    // step, and still in the combined file the CAM side reads.
    EXPECT_EQ(count_of(cut->content, "class=\"cut pocket"), 0u) << machining;
    // Two coasters with one pocket each give two paths, and each carries its depth. No outer
    // contour may stand in this file, since it serves the clearing step and not the cut.
    EXPECT_EQ(count_of(pocket->content, "class=\"cut pocket blk-pocket"), 2u) << machining;
    EXPECT_EQ(count_of(pocket->content, "depth@1.000"), 2u) << machining;
    EXPECT_EQ(count_of(pocket->content, "contour_outside"), 0u) << machining;
    EXPECT_EQ(count_of(combined->content, "class=\"cut pocket"), 2u) << machining;
    EXPECT_EQ(count_of(cut->content, "coaster-outline") + count_of(cut->content, "-outline\""), 4u) << machining;
    // The setup text lists the step file and names each pocket, its item
    // numbered as the README numbers it.
    const std::string& setup = panels->setup_texts[0];
    // Its step comes before the cut, which runs last.
    const std::size_t pocket_step = setup.find("panel-1-pocket.svg\n     pocket: ");
    EXPECT_NE(pocket_step, std::string::npos) << setup;
    EXPECT_LT(pocket_step, setup.find("panel-1-cut.svg\n     cut: last")) << setup;
    // The coaster is the second item in the list and has two copies, which gives the labels 2-1
    // and 2-2. The line breaks are part of the searched text, so heading, underline and both
    // entries must follow one another directly.
    EXPECT_NE(setup.find("Pockets\n-------\n  Item 2: coaster (2-1): pocket 1.00 mm deep, from the front\n"
                         "  Item 2: coaster (2-2): pocket 1.00 mm deep, from the front\n"),
              std::string::npos)
        << setup;
    EXPECT_NE(pocket->content.find("<title>Item 2: coaster (2-1)</title>"), std::string::npos);
  }
  // A board without pockets has no pocket file and no list.
  ExportSession plain(testing::board_params(300, 200));
  // The same box without the coaster shows that the pocket file and its list depend on a pocket
  // being on the board and are not written empty.
  plain.edit([](DesignState& state) { state.items = {item_of("a", plain_box())}; });
  const auto panels = export_stock_panels(*plain.session, std::nullopt, 0);
  ASSERT_TRUE(panels);
  EXPECT_EQ(file_named(*panels, "panel-1-pocket.svg"), nullptr);
  EXPECT_EQ(panels->setup_texts[0].find("Pockets"), std::string::npos);
}

// The style block's rules as (classes of the selector, declarations).
std::vector<std::pair<std::set<std::string>, std::string>> style_rules() {
  // A small reader for the form "selectors{declarations}". The text
  // ".cut.pocket,.datum{fill:none}" gives two rules with the same body, one needing the classes
  // cut and pocket and one needing datum.
  std::vector<std::pair<std::set<std::string>, std::string>> rules;
  const std::string text(formats::svg_style_text());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at), close = text.find('}', at);
    // Without a further pair of braces there is no complete rule left, so trailing text ends the
    // walk.
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string selectors = text.substr(at, open - at), body = text.substr(open + 1, close - open - 1);
    std::size_t from = 0;
    // The last selector has no comma after it, so its end is set to the end of the text. The next
    // start then lies one past the end, which stops the loop after that selector has been taken.
    while (from <= selectors.size()) {
      std::size_t comma = selectors.find(',', from);
      if (comma == std::string::npos) comma = selectors.size();
      std::set<std::string> classes;
      std::string one = selectors.substr(from, comma - from);
      // Each class runs from one dot to the next or to the end. A selector without a dot leaves an
      // empty set, and unstyled_classes treats that as matching any path.
      for (std::size_t dot = one.find('.'); dot != std::string::npos;) {
        const std::size_t next = one.find('.', dot + 1);
        classes.insert(one.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1));
        dot = next;
      }
      rules.emplace_back(std::move(classes), body);
      from = comma + 1;
    }
    at = close + 1;
  }
  return rules;
}

// Every path element of the file, unless a group round it sets its own
// presentation, matches style rules that set both its fill and its stroke
// (a viewer would fill it black otherwise). Returns the classes that do not.
std::set<std::string> unstyled_classes(const std::string& svg) {
  // The rules and the patterns are static, so they are built on the first call and shared by the
  // many files checked after it.
  static const auto rules = style_rules();
  // The groups are the slash of a closing tag, the element's name, its attributes and the slash of
  // a self-closing tag. The attributes are matched as short as possible so that a final slash
  // falls into its own group.
  static const std::regex tag(R"(<(/?)(g|path)\b([^>]*?)(/?)>)");
  static const std::regex class_attribute(R"re(class="([^"]*)")re");
  std::set<std::string> unstyled;
  // A stack with one entry for each open group, telling whether that group sets a fill. Opening
  // tags push and closing tags pop, so at a path it describes the groups round it.
  std::vector<bool> styled_groups;
  for (std::sregex_iterator it(svg.begin(), svg.end(), tag), end; it != end; ++it) {
    const std::smatch& m = *it;
    const std::string attributes = m[3];
    if (m[2] == "g") {
      if (m[1] == "/") {
        if (!styled_groups.empty()) styled_groups.pop_back();
      } else {
        styled_groups.push_back(attributes.find(" fill=") != std::string::npos);
      }
      continue;
    }
    // One styled group at any depth is enough, since presentation is inherited by the paths
    // inside.
    if (std::find(styled_groups.begin(), styled_groups.end(), true) != styled_groups.end()) continue;
    std::smatch c;
    std::set<std::string> classes;
    if (std::regex_search(attributes, c, class_attribute)) {
      std::istringstream words(c[1].str());
      for (std::string w; words >> w;) classes.insert(w);
    }
    bool fill = false, stroke = false;
    for (const auto& [selector, body] : rules) {
      // A rule applies when the path has all the classes its selector names: both "cut" and
      // "cut.pocket" apply to a path of the classes cut, pocket and blk-pocket. std::includes
      // needs sorted ranges, which the sets provide.
      if (!std::includes(classes.begin(), classes.end(), selector.begin(), selector.end())) continue;
      // Fill and stroke may come from different rules, so they are gathered over all that match.
      // The colon is part of the searched word, so "stroke-width:" does not pass for a stroke.
      fill = fill || body.find("fill:") != std::string::npos;
      stroke = stroke || body.find("stroke:") != std::string::npos;
    }
    // The match is empty when the path has no class attribute, and a placeholder is reported then.
    // Long class lists are cut to 40 characters to keep the failure message readable.
    if (!fill || !stroke) unstyled.insert(c.empty() ? std::string("(no class)") : c[1].str().substr(0, 40));
  }
  return unstyled;
}

TEST(StockPanels, EveryClassWrittenHasAStyleRule) {
  struct Case {
    const char* machining;
    const char* score;
    bool pins;
  };
  const std::vector<Case> cases = {
      {"laser", "none", false}, {"router_laser", "front_back", true}, {"router", "front", false}};
  // Gathered over the three cases and compared once after the loop, so a layer word has to turn up
  // in one case and not in each. A new layer word has to be added to the list at the end.
  std::set<std::string> first_words;
  for (const Case& c : cases) {
    document::ParamSet params = testing::board_params(400, 300, c.machining);
    params.insert_or_assign("SCORE_EDGES", std::string(c.score));
    params.insert_or_assign("SHEET_SIDES", "two");
    ExportSession s(params);
    if (c.pins) s.machine->set("PIN_ALIGN", "yes");
    s.edit([](DesignState& state) { state.items = {item_of("a", engraved_box()), item_of("b", coaster())}; });
    const auto panels = export_stock_panels(*s.session, std::nullopt, 0);
    ASSERT_TRUE(panels) << panels.error().text();
    for (const BundleFile& f : panels->files) {
      EXPECT_EQ(unstyled_classes(f.content), std::set<std::string>{}) << c.machining << " " << f.name;
      // Takes the leading word of the class attribute, up to the first character that is not a
      // small letter or an underscore: "cut pocket" counts as cut.
      static const std::regex first(R"re(<path class="([a-z_]+))re");
      for (std::sregex_iterator it(f.content.begin(), f.content.end(), first), end; it != end; ++it)
        first_words.insert((*it)[1]);
    }
  }
  // The walk saw every layer word the writers put first.
  EXPECT_EQ(first_words, (std::set<std::string>{"cut", "datum", "engrave", "pin", "pincheck", "skeleton", "veneer"}));
}

TEST(StockPanels, AnEmptyStockGivesNoSheetsButItsWarnings) {
  ExportSession s;
  s.edit([](DesignState& state) {
    state.stocks.others.push_back({"spare", "", testing::board_settings(300, 200)});
    state.items = {item_of("a", plain_box())};
  });
  const auto job = await_stock_job(*s.session, "spare");
  ASSERT_TRUE(job);
  const auto panels = export_stock_panels(*s.session, "spare", 1);
  ASSERT_TRUE(panels) << panels.error().text();
  // The count is tied to the number of boards, with four sheets for each, so no boards means no
  // files. The warnings are handed on in either case.
  EXPECT_EQ(panels->files.size(), (*job)->boards.size() * 4);
  EXPECT_EQ(panels->setup_texts.size(), (*job)->boards.size());
  EXPECT_EQ(panels->job_warnings, (*job)->warnings);
}

TEST(StockPanels, AManualLayoutMustBePlacedOnItsBoardsAndClearOfItself) {
  ExportSession s;
  // Stores the box and the given poses, then exports. The items are set again each time, so every
  // call starts from the same two pieces and differs in the poses alone.
  const auto layout = [&](std::vector<document::PiecePose> poses) {
    s.edit([&](DesignState& state) {
      state.items = {item_of("a", plain_box())};
      state.manual_layout = poses;
    });
    return export_stock_panels(*s.session, std::nullopt, 0);
  };
  // A pose names its piece as item, part and copy, counted from 0, then gives the board and the
  // position. One side starts at a height of 10 and the other at 100, which leaves them well
  // apart.
  const document::PiecePose first{"0/side#0", 0, 10, 10, 0}, second{"0/side#1", 0, 10, 100, 0};
  EXPECT_TRUE(layout({first, second}));

  // The first side reaches from 10 to 110 across and from 10 to 50 up, so a second one at 50, 20
  // lies partly on it. The message names both pieces by their ids.
  const auto overlapping = layout({first, {"0/side#1", 0, 50, 20, 0}});
  ASSERT_FALSE(overlapping);
  EXPECT_EQ(overlapping.error(),
            EditFailure::invalid("cannot export a manual layout with overlapping parts: 0/side#0, 0/side#1"));

  // A side 100 long that starts at 350 would end at 450, beyond the 400 of the board.
  const auto off_board = layout({first, {"0/side#1", 0, 350, 100, 0}});
  ASSERT_FALSE(off_board);
  EXPECT_EQ(off_board.error(), EditFailure::layout_incomplete("off its board: side \u00D71 (item 1)"));

  // The cut and the clamps keep their band along the edges (here a laser's
  // 0.2 mm kerf and a 5 mm clamped band), and a piece nearer another than
  // the cut's width is cut into by the other's cut.
  const auto job = await_stock_job(*s.session, std::nullopt);
  ASSERT_TRUE(job);
  ASSERT_EQ((*job)->sheet.cut_plus_edge, 5.2);
  ASSERT_EQ((*job)->sheet.cut_width, 0.2);
  // The piece at 5.1 is inside the band of 5.2 and is refused. The one at exactly 5.2 passes
  // further down, so the limit itself is allowed.
  const auto in_border = layout({{"0/side#0", 0, 5.1, 10, 0}, second});
  ASSERT_FALSE(in_border);
  EXPECT_EQ(in_border.error(),
            EditFailure::layout_incomplete("within the 5.2 mm the cut and the clamps keep from the board's edges, or "
                                           "on an extra border: side \u00D71 (item 1)"));
  EXPECT_TRUE(layout({{"0/side#0", 0, 5.2, 10, 0}, second}));
  // The height is measured on the nested piece, and adding it to the first pose's 10 gives that
  // piece's upper edge. The second piece then starts 0.15 above it, less than the cut's 0.2, and
  // is refused, while 0.25 is accepted. Both pieces count as too near, hence "×2".
  const geometry::Rect side = (*job)->parts[0].geometry->outline.bounds();
  const double above = 10 + side.max_y - side.min_y;
  const auto too_close = layout({first, {"0/side#1", 0, 10, above + 0.15, 0}});
  ASSERT_FALSE(too_close);
  EXPECT_EQ(too_close.error(),
            EditFailure::layout_incomplete("nearer another piece than the cut's 0.2 mm, which would cut into it: "
                                           "side \u00D72 (item 1)"));
  EXPECT_TRUE(layout({first, {"0/side#1", 0, 10, above + 0.25, 0}}));

  // Leaving a pose out is a failure of its own and not a sign to place the piece automatically.
  // The error holds the bare reason, and its text() wraps the sentence for the user round it.
  const auto unplaced = layout({first});
  ASSERT_FALSE(unplaced);
  EXPECT_EQ(unplaced.error(), EditFailure::layout_incomplete("not placed: side \u00D71 (item 1)"));
  EXPECT_EQ(unplaced.error().text(),
            "the manual layout is incomplete \u2014 not placed: side \u00D71 (item 1) \u2014 place or fix every piece, "
            "or return to auto mode");
}

TEST(StockPanels, ACancelledThreadExportsNothing) {
  ExportSession s;
  s.edit([](DesignState& state) { state.items = {item_of("a", plain_box())}; });
  CancelToken token;
  token.cancel();
  set_current_token(token);
  const auto panels = export_stock_panels(*s.session, std::nullopt, 0);
  // The token is taken off before the first ASSERT, because a failing ASSERT leaves the test at
  // once and would leave the cancelled token set for whatever runs next on this thread.
  set_current_token(std::nullopt);
  ASSERT_FALSE(panels);
  EXPECT_EQ(panels.error(), EditFailure::invalid("placement cancelled: its token was cancelled"));
  // The same session exports once the token is gone, so a cancelled attempt must not be kept as
  // the stock's stored failure.
  EXPECT_TRUE(export_stock_panels(*s.session, std::nullopt, 0));
}

TEST(StockPanels, TheSlugThresholdReplacesOrLeavesTheKeyOut) {
  auto keys = std::make_shared<mark_base::ReadKeyRecord>();
  const mark_base::Settings base(mark_base::Settings::Map{{"SLUG_SMALL_MM2", 5.0}, {"TOOL", 3.0}}, keys);
  const mark_base::Settings set = with_slug_threshold(base, 40.5);
  EXPECT_EQ(set.number("SLUG_SMALL_MM2", -1), 40.5);
  EXPECT_EQ(set.number("TOOL", -1), 3.0);
  // The very same record has to be carried over, not an equal copy: comparing the shared pointers
  // compares the objects they point to by address.
  EXPECT_EQ(set.read_keys(), keys);
  // A threshold that is not finite takes the key out altogether. It must not fall back to the 5.0
  // of the base, so the reader gets its own default, here -1.
  for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const mark_base::Settings none = with_slug_threshold(base, odd);
    EXPECT_EQ(none.find("SLUG_SMALL_MM2"), nullptr);
    EXPECT_EQ(none.number("SLUG_SMALL_MM2", -1), -1);
  }
  // The base still has its 5.0 after three derived settings, so the function works on a copy.
  EXPECT_EQ(base.number("SLUG_SMALL_MM2", -1), 5.0);

  // The export reads the design's threshold, merged over the stock's own.
  ExportSession s;
  {
    std::lock_guard lock(s.session->mutex);
    s.session->state.cam.pocket_area_threshold_mm2 = 250;
  }
  const auto settings = stock_export_settings(*s.session, std::nullopt);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->number("SLUG_SMALL_MM2", -1), 250);
}

TEST(PinChecks, OnlyTheTextYesSeatsBoardsOnPins) {
  EXPECT_TRUE(pin_align_value(mark_base::Settings(mark_base::Settings::Map{{"PIN_ALIGN", "yes"}})));
  // The comparison is exact: capitals, a trailing space, another word for yes, the number 1 and an
  // empty text all count as no, as does a missing key in the check after the loop.
  for (const mark_base::SettingValue& v : {mark_base::SettingValue("Yes"), mark_base::SettingValue("yes "), mark_base::SettingValue("true"),
                                      mark_base::SettingValue(1.0), mark_base::SettingValue("")})
    EXPECT_FALSE(pin_align_value(mark_base::Settings(mark_base::Settings::Map{{"PIN_ALIGN", v}})));
  EXPECT_FALSE(pin_align_value(mark_base::Settings()));

  ExportSession s;
  EXPECT_EQ(machine_aligns_on_pins(*s.session).value(), false);
  s.machine->set("PIN_ALIGN", "yes");
  // The same session gave false two lines earlier, so the answer has to follow the machine's
  // present setting and may not be kept from the first question.
  EXPECT_EQ(machine_aligns_on_pins(*s.session).value(), true);
}

TEST(PinChecks, TwoSidedBoardsWithoutPinHoles) {
  struct Case {
    const char* what;
    const char* machining;
    const char* score;
    bool pins;
    bool back_parts;
    bool every_board;  // else only the boards holding a lid
  };
  // A board can be two-sided through scoring on both faces, which on the router takes in every
  // board, or through a piece with a back face, which takes in only the boards that hold one. On
  // the laser the scoring does not count. Seating on pins empties the list in either case.
  const std::vector<Case> cases = {
      {"scored both faces on a router, no pins", "router", "front_back", false, false, true},
      {"the same on a laser: only back faces count", "laser", "front_back", false, true, false},
      {"one-sided, no scoring", "router_laser", "none", false, false, false},
      {"back faces, no pins", "router_laser", "none", false, true, false},
      {"back faces seated on pins", "router_laser", "none", true, true, false},
  };
  for (const Case& c : cases) {
    // Wide enough for a pair of the pin row's default holes.
    document::ParamSet params = testing::board_params(400, 200, c.machining);
    params.insert_or_assign("SCORE_EDGES", std::string(c.score));
    params.insert_or_assign("SHEET_SIDES", "two");
    ExportSession s(params);
    if (c.pins) s.machine->set("PIN_ALIGN", "yes");
    s.edit([&](DesignState& state) {
      // Three boxes are used so that the job can spread over several boards, where the boards with
      // and without a lid have to be told apart.
      state.items = {item_of("a", c.back_parts ? engraved_box() : plain_box(), "", 3)};
    });
    const auto job = await_stock_job(*s.session, std::nullopt);
    ASSERT_TRUE(job) << c.what;
    const auto settings = stock_export_settings(*s.session, std::nullopt);
    ASSERT_TRUE(settings);
    std::vector<std::uint32_t> want;
    // The expected list is worked out from the nest itself, since which board gets a lid is up to
    // the placement. Board numbers in the list count from 1.
    for (std::size_t b = 0; b < (*job)->boards.size(); ++b) {
      bool lid = false;
      for (const nest::Placement& p : (*job)->boards[b].placements) lid |= (*job)->parts[p.part].geometry->back != nullptr;
      if (!c.pins && (c.every_board || lid)) want.push_back(static_cast<std::uint32_t>(b + 1));
    }
    EXPECT_EQ(unpinned_two_sided_boards(**job, *settings), want) << c.what;
    // Keeps the comparison above from passing on two empty lists: where a case has back faces or
    // scoring on both faces, the list must be empty with pins and hold something without them.
    if (c.back_parts || c.every_board) {
      EXPECT_EQ(c.pins, want.empty()) << c.what;
    }
  }
  // A piece naming no part of the job is one-sided.
  job::JobNest odd;
  // The job has one board with one placement and no parts at all, so index 7 points past the end.
  // The check has to test the index before it looks the part up.
  odd.boards.push_back({{nest::Placement{}}, {}});
  odd.boards[0].placements[0].part = 7;
  EXPECT_TRUE(unpinned_two_sided_boards(odd, mark_base::Settings()).empty());
}

TEST(PinChecks, TheToolDiameterOfTheMergedSettings) {
  // An argument left out means that the key is not set by the test on that side, which is
  // different from setting it to an odd value.
  const auto tool = [](std::optional<mark_base::SettingValue> stock, std::optional<mark_base::SettingValue> machine) {
    document::ParamSet params = testing::board_params(200, 150);
    if (stock) params.insert_or_assign("TOOL", *stock);
    ExportSession s(params);
    if (machine) s.machine->set("TOOL", *machine);
    return stock_tool_diameter(*s.session, std::nullopt).value();
  };
  // The four lines give the order of precedence. With nothing set the diameter is 3.175, and the
  // text "6" is not read as a number and gives the same default. A stock's 6.0 is used, and the
  // machine's 6.35 wins over it.
  EXPECT_EQ(tool(std::nullopt, std::nullopt), 3.175);
  EXPECT_EQ(tool(mark_base::SettingValue("6"), std::nullopt), 3.175);
  EXPECT_EQ(tool(mark_base::SettingValue(6.0), std::nullopt), 6.0);
  EXPECT_EQ(tool(mark_base::SettingValue(6.0), mark_base::SettingValue(6.35)), 6.35);
  ExportSession s;
  // An unknown stock is reported as not found and does not fall back to the default diameter.
  const auto missing = stock_tool_diameter(*s.session, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), EditFailure::not_found("no stock nope"));
}

}  // namespace
}  // namespace kolvo::server
