// One project event as the replica applies it: a deep copy of the published
// state, the event reduced onto the copy and the groups' children rebuilt,
// on a state of 50 parts, 2,000 paths and 100 operations (10 groups of 9).
// The copy dominates; the goal for the whole step is under 2 ms. Measured
// (Release, this machine): properties changed 0.63 ms, operation created
// 0.53 ms, top-level reorder 0.54 ms, the copy alone 0.49 ms. BM_ApplyEvent
// is the replica's whole step (`apply_event`: the lock, the created-id
// bookkeeping, the copy, the reduction, the children, the publication, the
// notice to a running listener thread and the release of the states the
// listener is done with): 0.7 to 1.1 ms under a load average of 20. When the
// listener thread released the states itself (freed on another thread than
// the one that allocated them) it took 2 to 4 ms; drained on the applying
// thread, 0.54 ms without the release.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include <thread>

#include "cam_client/project/replica.h"
#include "cam_client/reducer/setup.h"
#include "cam_client/records/project_state.h"

namespace {

using kolvo::cam_client::ProjectStateDto;
using nlohmann::ordered_json;

ProjectStateDto medium_state() {
  ordered_json state = {{"id", "p1"}, {"name", "panel-1"}, {"revision", 7}};
  ordered_json parts = ordered_json::array();
  for (int part = 0; part < 50; ++part) {
    ordered_json paths = ordered_json::array();
    ordered_json ids = ordered_json::array();
    for (int path = 0; path < 40; ++path) {
      const std::string id = "path-" + std::to_string(part) + "-" + std::to_string(path);
      ids.push_back(id);
      paths.push_back({{"id", id},
                       {"name", "outline " + std::to_string(path)},
                       {"closed", true},
                       {"attributes", {{"class", "cut contour_outside"}, {"layer", "cut"}}},
                       {"length", 1234.5 + path}});
    }
    parts.push_back({{"id", "part-" + std::to_string(part)}, {"name", "part"}, {"path_ids", ids}, {"paths", paths}});
  }
  ordered_json groups = ordered_json::array();
  ordered_json operations = ordered_json::array();
  for (int group = 0; group < 10; ++group) {
    const std::string gid = "grp-" + std::to_string(group);
    groups.push_back({{"id", gid}, {"type", "group"}, {"rpm", 18000}});
    operations.push_back({{"id", gid}, {"type", "group"}, {"name", gid}});
    for (int op = 0; op < 9; ++op)
      operations.push_back({{"id", gid + "-op-" + std::to_string(op)},
                            {"type", "profile"},
                            {"name", "Profile"},
                            {"parent_group_id", gid},
                            {"edge", {{"part_id", "part-1"}, {"path_id", "path-1-1"}}},
                            {"properties", {{"depth", 3.0}, {"stepdown", 1.5}, {"feed", 1500}}}});
  }
  state["parts"] = parts;
  state["groups"] = groups;
  state["operations"] = operations;
  return **kolvo::cam_client::read_project_state_text(state.dump());
}

void apply_one(benchmark::State& run, const char* type, const ordered_json& data) {
  const ProjectStateDto published = medium_state();
  for (auto _ : run) {
    ProjectStateDto copy = published;
    if (!kolvo::cam_client::reduce_project_event(copy, type, data)) run.SkipWithError("the event failed");
    kolvo::cam_client::rebuild_group_children(copy);
    benchmark::DoNotOptimize(copy);
  }
}

void BM_PropertiesChanged(benchmark::State& run) {
  apply_one(run, "operation.properties.changed",
            ordered_json::parse(R"({"operation_id":"grp-9-op-8","properties":{"depth":4.0},"resolved":{"feed":900}})"));
}
void BM_OperationCreated(benchmark::State& run) {
  apply_one(run, "operation.created",
            ordered_json::parse(R"({"operation":{"id":"new","type":"pocket","name":"P","parent_group_id":"grp-0"}})"));
}
void BM_TopLevelReorder(benchmark::State& run) {
  apply_one(run, "operation_order.changed",
            ordered_json::parse(R"({"order":["grp-9","grp-8","grp-7","grp-6","grp-5","grp-4","grp-3","grp-2","grp-1","grp-0"]})"));
}
void BM_CopyOnly(benchmark::State& run) {
  const ProjectStateDto published = medium_state();
  for (auto _ : run) {
    ProjectStateDto copy = published;
    benchmark::DoNotOptimize(copy);
  }
}

void BM_ApplyEvent(benchmark::State& run) {
  using namespace kolvo::cam_client;
  auto core = std::make_shared<ReplicaCore>();
  core->project_id = "p1";
  core->dispatcher = std::make_shared<ProjectDispatcher>("p1");
  core->watchdog = std::make_shared<ReconcileWatchdog>();
  core->state.snapshot = std::make_shared<const ProjectStateDto>(medium_state());
  std::thread listener([dispatcher = core->dispatcher] { dispatcher->run_listener_loop(); });
  const ordered_json data =
      ordered_json::parse(R"({"operation_id":"grp-9-op-8","properties":{"depth":4.0},"resolved":{"feed":900}})");
  std::int64_t revision = core->state.snapshot->project.revision;
  for (auto _ : run)
    apply_event(*core, ProjectEventFrame{std::nullopt, "operation.properties.changed", std::string("p1"), ++revision, data});
  if (core->snapshot()->project.revision != revision) run.SkipWithError("an event was not applied");
  core->dispatcher->push(DispatchMessage{DispatchMessage::Stop{}});
  listener.join();
  core->closed.store(true);
}

// The same with the notices drained on the applying thread now and then, the
// states released where they were made.
void BM_ApplyEventDrainedInline(benchmark::State& run) {
  using namespace kolvo::cam_client;
  auto core = std::make_shared<ReplicaCore>();
  core->project_id = "p1";
  core->dispatcher = std::make_shared<ProjectDispatcher>("p1");
  core->watchdog = std::make_shared<ReconcileWatchdog>();
  core->state.snapshot = std::make_shared<const ProjectStateDto>(medium_state());
  const ordered_json data =
      ordered_json::parse(R"({"operation_id":"grp-9-op-8","properties":{"depth":4.0},"resolved":{"feed":900}})");
  std::int64_t revision = core->state.snapshot->project.revision;
  int since_drain = 0;
  for (auto _ : run) {
    apply_event(*core, ProjectEventFrame{std::nullopt, "operation.properties.changed", std::string("p1"), ++revision, data});
    if (++since_drain == 8) {
      run.PauseTiming();
      core->dispatcher->push(DispatchMessage{DispatchMessage::Stop{}});
      core->dispatcher->run_listener_loop();
      since_drain = 0;
      run.ResumeTiming();
    }
  }
  core->dispatcher->push(DispatchMessage{DispatchMessage::Stop{}});
  core->dispatcher->run_listener_loop();
  core->closed.store(true);
}

BENCHMARK(BM_ApplyEvent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyEventDrainedInline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertiesChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OperationCreated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TopLevelReorder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
