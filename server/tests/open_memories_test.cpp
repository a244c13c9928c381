// However the example design is opened, it nests the same: its first open
// in a process (every memory of earlier builds and nests empty), an open of
// the same file again with those memories full, and an open by another
// server over new parts with the memories emptied again all give the same
// placements and the same sheet. An edit's answers (sizing, placements,
// sheet, warnings) are those of the edited design opened fresh when the edit
// is nested from scratch; where it places only the changed pieces again, the
// other pieces keep their places and the boards are no more than a fresh
// open's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "job/job_nest_moved.h"
#include "job/piece_cache.h"
#include "nest/nest_engine.h"
#include "server/tests/route_fixture.h"
#include "tests/support/scoped_override.h"
#include "tests/support/source_dir.h"

namespace kolvo::server {
namespace open_memories_test {

using json = nlohmann::ordered_json;

struct Opened {
  std::string placements;
  std::string sheet;
  std::size_t items = 0;
};

// Every answer a client reads once a design's nest landed, and the design's
// project box.
struct Answers {
  std::string sizing;
  std::string placements;
  std::string sheet;
  std::string warnings;
  std::string box;
  double box_width = 0;
};

class OpenMemories : public testing::RouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    ASSERT_NO_FATAL_FAILURE(serve());
  }

  static void empty_memories() {
    nest::clear_nest_caches();
    job::clear_piece_cache();
  }

  // The example copied into the folder under `name`, opened, its nest awaited.
  Opened open_example(const std::string& name) {
    const std::string path = folder_.path() + "/" + name + ".kolvo";
    std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", path,
                               std::filesystem::copy_options::overwrite_existing);
    const testing::HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
    EXPECT_EQ(loaded.status, 201) << loaded.body;
    const json body = json::parse(loaded.body, nullptr, false);
    if (!body.is_object() || !body.contains("items")) return {};
    const std::string id = body.value("id", "");
    Opened opened;
    opened.items = body["items"].size();
    const testing::HttpAnswer sized = call("GET", "/designs/" + id + "/sizing");
    EXPECT_EQ(sized.status, 200) << sized.body;
    const testing::HttpAnswer placed = call("GET", "/designs/" + id + "/placements");
    EXPECT_EQ(placed.status, 200) << placed.body;
    const testing::HttpAnswer sheet = call("GET", "/designs/" + id + "/sheet");
    EXPECT_EQ(sheet.status, 200) << sheet.body.substr(0, 400);
    opened.placements = placed.body;
    opened.sheet = sheet.body;
    return opened;
  }

  Answers answers_of(const std::string& id) {
    Answers answers;
    for (auto [route, body] : {std::pair{"/sizing", &answers.sizing}, std::pair{"/placements", &answers.placements},
                               std::pair{"/sheet", &answers.sheet}, std::pair{"/warnings", &answers.warnings}}) {
      const testing::HttpAnswer answer = call("GET", "/designs/" + id + route);
      EXPECT_EQ(answer.status, 200) << route << ": " << answer.body.substr(0, 400);
      *body = answer.body;
    }
    return answers;
  }

  // The file opened with every memory emptied: its id, and its box's.
  std::string open_fresh(const std::string& path, Answers& box) {
    empty_memories();
    const testing::HttpAnswer loaded = call("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
    EXPECT_EQ(loaded.status, 201) << loaded.body.substr(0, 400);
    const json body = json::parse(loaded.body, nullptr, false);
    if (!body.is_object() || !body.contains("items")) return {};
    for (const json& item : body["items"])
      if (item.value("product", "") == "project_box") {
        box.box = item.value("id", "");
        box.box_width = item["params"].value("W", 0.0);
        break;
      }
    return body.value("id", "");
  }
};

TEST_F(OpenMemories, TheExampleNestsTheSameColdWarmAndInAnotherServer) {
  empty_memories();
  const Opened cold = open_example("cold");
  ASSERT_EQ(cold.items, 20u);
  ASSERT_NE(cold.placements.find("\"affine\""), std::string::npos) << cold.placements.substr(0, 400);
  ASSERT_FALSE(cold.sheet.empty());

  const Opened warm = open_example("warm");
  EXPECT_EQ(warm.placements, cold.placements);
  EXPECT_EQ(warm.sheet, cold.sheet);

  // Another server over parts of its own, the memories emptied: what a new
  // process opening the file finds.
  server_.reset();
  parts_.reset();
  empty_memories();
  ASSERT_NO_FATAL_FAILURE(build_parts());
  ASSERT_NO_FATAL_FAILURE(serve());
  const Opened fresh = open_example("fresh");
  EXPECT_EQ(fresh.placements, cold.placements);
  EXPECT_EQ(fresh.sheet, cold.sheet);
}

// The edit's rebuild reads the kept pieces, its nest the kept placements, its
// summary is measured as the nest lands and its warnings are asked beside the
// nest: all must answer what a fresh open of the edited design answers. A new
// width, then the width back.
// The placements of the answer by piece (scope and index), without the
// pieces of the product's items.
std::map<std::pair<std::string, std::int64_t>, json> placements_except(const std::string& answer,
                                                                       const std::string& product) {
  std::map<std::pair<std::string, std::int64_t>, json> out;
  const json all = json::parse(answer, nullptr, false);
  if (!all.is_array()) return out;
  const std::string suffix = " product-" + product;
  for (const json& p : all) {
    const std::string scope = p.value("scope", "");
    if (scope.size() >= suffix.size() && scope.compare(scope.size() - suffix.size(), suffix.size(), suffix) == 0)
      continue;
    out[{scope, p.value("index", std::int64_t{-1})}] = p;
  }
  return out;
}

std::size_t boards_of(const std::string& sizing) {
  const json answer = json::parse(sizing, nullptr, false);
  return answer.is_object() && answer.contains("board_use") ? answer["board_use"].size() : 0;
}

// The box widened, then widened again (on the design opened fresh after the
// first): only the box's pieces are placed again, every other piece keeps
// its board and place (its affine), every piece is placed, and the layout
// needs no more boards than the edited design opened fresh. (A narrower box
// on more boards than the fewest is nested from scratch, which might save
// one.)
TEST_F(OpenMemories, AWidthEditKeepsTheOtherPiecesOnNoMoreBoardsThanAFreshOpen) {
  const std::string example = folder_.path() + "/example.kolvo";
  std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", example);
  Answers first;
  std::string id = open_fresh(example, first);
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(first.box.empty());
  const double width = first.box_width;
  Answers before = answers_of(id);
  for (const double w : {width + 20, width + 35}) {
    SCOPED_TRACE("width " + std::to_string(w));
    const testing::HttpAnswer patched =
        call("PATCH", "/designs/" + id + "/items/" + first.box, json{{"params", {{"W", w}}}}.dump());
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
    const Answers edited = answers_of(id);
    const auto kept = placements_except(edited.placements, "project_box");
    EXPECT_GT(kept.size(), 100u);
    EXPECT_EQ(kept, placements_except(before.placements, "project_box"));
    EXPECT_EQ(json::parse(edited.sizing).value("unplaced", -1), 0);
    const std::string saved = folder_.path() + "/kept_" + std::to_string(static_cast<int>(w)) + ".kolvo";
    const testing::HttpAnswer written =
        call("POST", "/designs/" + id + "/save", json{{"design_path", saved}, {"replace", true}}.dump());
    ASSERT_EQ(written.status, 204) << written.body.substr(0, 400);
    Answers box;
    const std::string fresh_id = open_fresh(saved, box);
    ASSERT_FALSE(fresh_id.empty());
    const Answers fresh = answers_of(fresh_id);
    EXPECT_GE(boards_of(edited.sizing), 1u);
    EXPECT_LE(boards_of(edited.sizing), boards_of(fresh.sizing));
    id = fresh_id;
    first.box = box.box;
    before = fresh;
  }
}

std::size_t placed_pieces(const std::string& placements) {
  const json all = json::parse(placements, nullptr, false);
  return all.is_array() ? all.size() : 0;
}

std::int64_t unplaced_of(const std::string& sizing) {
  const json answer = json::parse(sizing, nullptr, false);
  return answer.is_object() ? answer.value("unplaced", std::int64_t{-1}) : -1;
}

// Edits of a size or a count one after another on one design, as a user
// makes them: the project box at the ends of its width's range, 1 mm
// narrower and 1 mm wider, then the board longer, shorter, wider and
// narrower, then one more bin and one fewer tag. After each the layout needs
// no more boards, and leaves no more pieces off, than the edited design saved
// and opened fresh (a nest from scratch).
TEST_F(OpenMemories, ASizeOrCountEditNeedsNoMoreBoardsThanAFreshOpen) {
  const std::string example = folder_.path() + "/example.kolvo";
  std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", example);
  Answers first;
  const std::string id = open_fresh(example, first);
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(first.box.empty());
  const double width = first.box_width;
  struct Edit {
    const char* name;
    std::string path;
    json body;
  };
  const std::string box = "/designs/" + id + "/items/" + first.box;
  const std::string stock = "/designs/" + id + "/stock";
  const json design = json::parse(call("GET", "/designs/" + id).body, nullptr, false);
  ASSERT_TRUE(design.is_object() && design.contains("items"));
  std::map<std::string, std::pair<std::string, std::int64_t>> firsts;  // by product: the first item, its quantity
  for (const json& item : design["items"])
    firsts.try_emplace(item.value("product", ""), item.value("id", ""), item.value("quantity", std::int64_t{0}));
  for (const char* product : {"stackable_bin", "tag"}) ASSERT_TRUE(firsts.contains(product)) << product;
  // The product's first item, its quantity `by` more.
  const auto count = [&](const char* name, const char* product, std::int64_t by) {
    const auto& [item, quantity] = firsts.at(product);
    return Edit{name, "/designs/" + id + "/items/" + item, {{"quantity", quantity + by}}};
  };
  const std::vector<Edit> edits = {
      {"the box 1 mm narrower", box, {{"params", {{"W", width - 1}}}}},
      {"the box 1 mm wider", box, {{"params", {{"W", width}}}}},
      {"the box at its narrowest", box, {{"params", {{"W", 30}}}}},
      {"the box 170 mm wider than it was", box, {{"params", {{"W", width + 170}}}}},
      {"the box back", box, {{"params", {{"W", width}}}}},
      {"the board 20.25 mm longer", stock, {{"patch", {{"SHEET_L", 620.25}}}}},
      {"the board 5.25 mm shorter than it was", stock, {{"patch", {{"SHEET_L", 594.75}}}}},
      {"the board 20.25 mm wider", stock, {{"patch", {{"SHEET_W", 1220.25}}}}},
      {"the board 40.25 mm narrower than it was", stock, {{"patch", {{"SHEET_W", 1159.75}}}}},
      count("one more bin", "stackable_bin", 1),
      count("one fewer tag", "tag", -1),
  };
  // Each edit's sizing and a copy of the design saved; then each copy opened
  // fresh (an open closes the design before it, so they come last).
  std::vector<std::pair<std::string, std::string>> sized;  // the edit's sizing, its copy
  std::vector<std::size_t> placed;                          // the edit's placed pieces
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Edit& e = edits[i];
    SCOPED_TRACE(e.name);
    const testing::HttpAnswer patched = call("PATCH", e.path, e.body.dump());
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
    const Answers edited = answers_of(id);
    ASSERT_GE(boards_of(edited.sizing), 1u) << edited.sizing.substr(0, 400);
    const std::string saved = folder_.path() + "/size_" + std::to_string(i) + ".kolvo";
    const testing::HttpAnswer written =
        call("POST", "/designs/" + id + "/save", json{{"design_path", saved}, {"replace", true}}.dump());
    ASSERT_EQ(written.status, 204) << written.body.substr(0, 400);
    sized.emplace_back(edited.sizing, saved);
    placed.push_back(placed_pieces(edited.placements));
  }
  for (std::size_t i = 0; i < edits.size(); ++i) {
    SCOPED_TRACE(edits[i].name);
    Answers fresh_box;
    const std::string fresh_id = open_fresh(sized[i].second, fresh_box);
    ASSERT_FALSE(fresh_id.empty());
    const Answers fresh = answers_of(fresh_id);
    EXPECT_LE(boards_of(sized[i].first), boards_of(fresh.sizing));
    EXPECT_LE(unplaced_of(sized[i].first), unplaced_of(fresh.sizing));
    // Every piece is on a board or counted as left off, none lost.
    EXPECT_EQ(placed[i] + static_cast<std::size_t>(unplaced_of(sized[i].first)),
              placed_pieces(fresh.placements) + static_cast<std::size_t>(unplaced_of(fresh.sizing)));
  }
}

// With the re-nest of changed pieces off, so that every edit is nested from
// scratch: the memories an edit reads from never show.
TEST_F(OpenMemories, AnEditsAnswersAreThoseOfTheEditedDesignOpenedFresh) {
  const test_support::ScopedOverride from_scratch(job::set_moved_pieces_renest_enabled, false);
  const std::string example = folder_.path() + "/example.kolvo";
  std::filesystem::copy_file(std::string(KOLVO_SOURCE_DIR) + "/examples/workshop.kolvo", example);
  Answers first;
  std::string id = open_fresh(example, first);
  ASSERT_FALSE(id.empty());
  ASSERT_FALSE(first.box.empty());
  const double width = first.box_width;
  const Answers opened = answers_of(id);
  ASSERT_NE(opened.sizing.find("\"board_use\""), std::string::npos) << opened.sizing;

  for (const double w : {width + 20, width}) {
    SCOPED_TRACE("width " + std::to_string(w));
    Answers box;
    const testing::HttpAnswer patched =
        call("PATCH", "/designs/" + id + "/items/" + first.box, json{{"params", {{"W", w}}}}.dump());
    ASSERT_EQ(patched.status, 200) << patched.body.substr(0, 400);
    const Answers edited = answers_of(id);
    const std::string saved = folder_.path() + "/width_" + std::to_string(static_cast<int>(w)) + ".kolvo";
    const testing::HttpAnswer written =
        call("POST", "/designs/" + id + "/save", json{{"design_path", saved}, {"replace", true}}.dump());
    ASSERT_EQ(written.status, 204) << written.body.substr(0, 400);

    id = open_fresh(saved, box);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(box.box_width, w);
    const Answers fresh = answers_of(id);
    EXPECT_EQ(edited.sizing, fresh.sizing);
    EXPECT_EQ(edited.placements, fresh.placements);
    EXPECT_EQ(edited.sheet, fresh.sheet);
    EXPECT_EQ(edited.warnings, fresh.warnings);
    if (w == width) {
      EXPECT_EQ(edited.sizing, opened.sizing);
      EXPECT_EQ(edited.placements, opened.placements);
      EXPECT_EQ(edited.sheet, opened.sheet);
    }
    first.box = box.box;
  }
}

}  // namespace open_memories_test
}  // namespace kolvo::server
