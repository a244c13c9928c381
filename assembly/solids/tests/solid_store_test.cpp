// The export's store of panel meshes: a piece is extruded once for the whole
// export however many separately built copies of it ask, side by side or
// not; what differs in content or engraving is another mesh; failures and
// stops are handed out, never kept.
#include "assembly/solids/solid_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/solid_model.h"
#include "assembly/solids/tests/mesh_checks.h"
#include "base/cancellation.h"

namespace kolvo::assembly {
namespace solid_store_test {

using part::PlacedPart;
using testing::board;

std::shared_ptr<const part::PartGeometry> vented(int size) {
  part::PartGeometry part = board("vented", 40 + size, 30, 4);
  for (int k = 0; k < 4; ++k) part.holes.push_back(testing::rect(4 + 8.0 * k, 5, 5, 5));
  part.fill_areas.push_back(testing::rect(2, 20, 6, 4));
  return std::make_shared<const part::PartGeometry>(std::move(part));
}

TEST(SolidStore, SeparatelyBuiltEqualPiecesAreExtrudedOnceAndDrawTheSameMesh) {
  SolidStore store;
  const std::uint64_t before = panel_solid_builds();
  // 100 distinct pieces, each built twice apart: more than the process
  // cache's 64, which would extrude the first ones again.
  std::vector<std::shared_ptr<const part::PartGeometry>> first, again;
  for (int i = 0; i < 100; ++i) {
    first.push_back(vented(i));
    again.push_back(vented(i));
  }
  for (const auto* list : {&first, &again}) {
    std::vector<PlacedPart> parts;
    for (const auto& piece : *list) parts.push_back({"p", piece, {}});
    auto model = build_solid_model(parts, &store);
    ASSERT_TRUE(model) << model.error().message;
    EXPECT_EQ(testing::open_edge_count(*model), 0u);
  }
  EXPECT_EQ(panel_solid_builds() - before, 100u);
  EXPECT_EQ(store.builds(), 100u);
  EXPECT_EQ(store.meshes(), 100u);
  // The store's mesh is the one build_panel_solid makes, and the engraving
  // flag makes another mesh.
  auto stored = store.mesh(*again[7], true);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)->triangles(), build_panel_solid(*first[7], true).value());
  auto plain = store.mesh(*again[7], false);
  ASSERT_TRUE(plain);
  EXPECT_NE((*plain)->size(), (*stored)->size());
  EXPECT_EQ(store.builds(), 101u);
}

TEST(SolidStore, ThreadsAskingForOnePieceAtOnceWaitForItsOneBuild) {
  SolidStore store;
  std::vector<std::shared_ptr<const part::PartGeometry>> copies;
  for (int t = 0; t < 8; ++t) copies.push_back(vented(3));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  std::vector<SolidStore::Mesh> got(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      auto mesh = store.mesh(*copies[t], true);
      if (!mesh) ++wrong;
      else got[t] = *mesh;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(store.builds(), 1u);
  for (const auto& mesh : got) EXPECT_EQ(mesh.get(), got[0].get()) << "one mesh, shared";
}

TEST(SolidStore, FailuresAndStopsAreHandedOutAndNotKept) {
  SolidStore store;
  const part::PartGeometry huge("huge", testing::circle(0, 0, 2e7), 3);
  auto refused = store.mesh(huge, true);
  ASSERT_FALSE(refused);
  EXPECT_FALSE(store.mesh(huge, true));
  EXPECT_EQ(store.builds(), 2u) << "a failure is built again, not kept";
  EXPECT_EQ(store.meshes(), 0u);

  const auto piece = vented(0);
  CancelToken stop;
  stop.cancel();
  auto stopped = run_with_token(&stop, [&] { return store.mesh(*piece, true); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, kCancelledText);
  auto later = store.mesh(*piece, true);
  ASSERT_TRUE(later) << "the stop's failure was kept";
  EXPECT_FALSE((*later)->empty());
}

// A scope's store (a guide's, an item's models) holds what it asked for while
// it lives and takes it from the shared store, where scopes alive at once
// share one build; once no scope holds a mesh, the shared store keeps it only
// within its bound, the least recently asked going first, and forgets the
// key of one it let go. So an export's meshes follow its scopes, not its items.
TEST(SolidStore, ScopesShareTheirMeshesAndTheSharedStoreKeepsOnlyItsBound) {
  std::vector<std::shared_ptr<const part::PartGeometry>> pieces;
  for (int i = 0; i < 4; ++i) pieces.push_back(vented(10 * i));
  const std::size_t one = build_panel_mesh(*pieces[0], true).value().bytes();
  // Room for about two meshes once none is held.
  SolidStore shared(2 * one + one / 2);
  {
    SolidStore first(&shared);
    for (const auto& piece : pieces) ASSERT_TRUE(first.mesh(*piece, true));
    EXPECT_EQ(shared.builds(), 4u);
    EXPECT_EQ(first.builds(), 0u) << "a scope's builds are the shared store's";
    {
      // Asked for again by another scope alive at once (a separately built copy).
      SolidStore second(&shared);
      const auto copy = vented(0);
      auto again = second.mesh(*copy, true);
      ASSERT_TRUE(again);
      EXPECT_EQ(shared.builds(), 4u);
      EXPECT_EQ(again->get(), first.mesh(*pieces[0], true)->get()) << "one mesh for both scopes";
    }
    EXPECT_EQ(shared.meshes(), 4u) << "a scope still holds every one";
  }
  // No scope holds any: the shared store keeps the two last asked (the
  // fourth built, the first asked again by the second scope) and forgot the
  // others with their keys.
  EXPECT_LE(shared.kept_bytes(), 2 * one + one / 2);
  EXPECT_EQ(shared.meshes(), 2u);
  SolidStore third(&shared);
  ASSERT_TRUE(third.mesh(*pieces[3], true));
  ASSERT_TRUE(third.mesh(*pieces[0], true));
  EXPECT_EQ(shared.builds(), 4u) << "the last asked are kept";
  ASSERT_TRUE(third.mesh(*pieces[1], true));
  EXPECT_EQ(shared.builds(), 5u) << "one let go is built again";
  EXPECT_EQ(third.mesh(*pieces[1], true).value()->triangles(), build_panel_solid(*pieces[1], true).value());
}

// Every long step of a panel's build and of a model looks at the stop: a
// cancelled token ends each of them with the cancelled sentence, and one
// that is not cancelled changes nothing.
TEST(SolidStore, TheStopEndsPanelBuildsModelsAndTheirPictures) {
  const auto piece = vented(5);
  const std::vector<PlacedPart> parts{{"p", piece, {}}, {"q", vented(6), {}}};
  CancelToken stop;
  stop.cancel();
  const CancelToken running;
  EXPECT_EQ(run_with_token(&stop, [&] { return build_panel_solid(*piece, true); }).error().message, kCancelledText);
  EXPECT_EQ(run_with_token(&stop, [&] { return build_solid_model(parts); }).error().message, kCancelledText);
  EXPECT_EQ(run_with_token(&stop, [&] { return build_plain_solid_model(parts); }).error().message, kCancelledText);
  auto built = run_with_token(&running, [&] { return build_panel_solid(*piece, true); });
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, build_panel_solid(*piece, true).value());
}

}  // namespace solid_store_test
}  // namespace kolvo::assembly
