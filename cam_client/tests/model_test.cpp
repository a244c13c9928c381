// Random edit scripts in the stand-in's model of a CAM project, its events
// applied through the client's reducers: the reduced state must equal the
// model's own state read by the client's text reader after every script.
// KOLVO_CAM_MODEL_SEEDS sets the number of scripts (200 unless set); the
// longer run is scripts/cam_model_seeds.sh.
#include "cam_client/testing/stand_in/model.h"
#include "cam_client/tests/edit_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cam_client/reducer/setup.h"
#include "cam_client/records/project_state.h"

namespace kolvo::cam_client {
namespace model_test {

using testing::ModelEvent;
using testing::ProjectModel;
using json = nlohmann::ordered_json;

// A script over one model of its own.
class Script {
 public:
  explicit Script(std::uint32_t seed) : edits_(seed), model_(json{{"id", "p1"}, {"name", "Project"}, {"revision", 0}}) {}
  ProjectModel& model() { return model_; }
  ModelEvent edit() { return edits_.edit(model_); }

 private:
  testing::EditScript edits_;
  ProjectModel model_;
};

ProjectStateDto read_state(const json& state) {
  Result<std::optional<ProjectStateDto>> read = read_project_state_text(state.dump());
  EXPECT_TRUE(read) << (read ? "" : read.error().message);
  return read && *read ? **read : ProjectStateDto{};
}

std::uint32_t seed_count() {
  const char* text = std::getenv("KOLVO_CAM_MODEL_SEEDS");
  return text == nullptr ? 200 : static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

TEST(ModelScripts, ReducedStateEqualsTheModels) {
  const std::uint32_t seeds = seed_count();
  std::size_t events = 0;
  for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
    Script script(seed);
    for (int warm = 0; warm < 10; ++warm) (void)script.edit();
    ProjectStateDto reduced = read_state(script.model().state());
    for (int step = 0; step < 50; ++step) {
      const ModelEvent event = script.edit();
      ProjectStateDto copy = reduced;
      CamResult<void> applied = reduce_project_event(copy, event.type, event.data);
      ASSERT_TRUE(applied) << "seed " << seed << " step " << step << " " << event.type << ": "
                           << applied.error().text() << "\n" << event.data.dump();
      copy.project.revision = event.revision;
      rebuild_group_children(copy);
      reduced = std::move(copy);
      ++events;
    }
    const ProjectStateDto expected = read_state(script.model().state());
    ASSERT_EQ(reduced, expected) << "seed " << seed << "\n" << script.model().state().dump();
  }
  EXPECT_EQ(events, std::size_t{seeds} * 50);
}

// The model itself keeps subtrees whole: a reorder of the top level carries
// each group with its contents, and a nested group's operation lands at the
// end of its subtree.
TEST(ModelScripts, ModelKeepsTreeOrder) {
  ProjectModel model(json{{"id", "p"}});
  (void)model.create_group("G", "g", std::nullopt);
  (void)model.create_group("H", "h", std::string("G"));
  (void)model.create_operation(json{{"id", "a"}, {"type", "t"}, {"name", "a"}, {"parent_group_id", "H"}});
  (void)model.create_operation(json{{"id", "b"}, {"type", "t"}, {"name", "b"}, {"parent_group_id", "G"}});
  (void)model.create_operation(json{{"id", "c"}, {"type", "t"}, {"name", "c"}});
  const ModelEvent event = model.reorder(std::nullopt, {"c", "G"});
  std::string ids;
  for (const json& operation : model.state()["operations"]) ids += operation["id"].get<std::string>();
  EXPECT_EQ(ids, "cGHab");
  EXPECT_EQ(event.revision, 6);
  EXPECT_EQ(model.state()["groups"][0]["child_ids"].dump(), R"(["H","b"])");
}

}  // namespace
}  // namespace kolvo::cam_client
