/*
 * Exercises the building of whole models from placed parts, with and without engraving, and the
 * process-wide cache of panel meshes behind the detailed one. Each distinct piece is extruded
 * once, then placed for every part that uses it, and the triangles follow in the order of the
 * parts. The cache outlives a call, so every test clears it first and measures panel_builds as a
 * difference. Cache entries go by the PartGeometry object, which is why the tests hold their
 * pieces in shared pointers and pass the same pointer when they want a hit.
 */
#include "assembly/solids/solid_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/tests/mesh_checks.h"

namespace kolvo::assembly {
namespace solid_model_test {

using part::PlacedPart;
using testing::board;

part::Frame3 at(double x, double y, double z) {
  part::Frame3 f;
  f.origin = {x, y, z};
  return f;
}

// Every call makes a new object and so a new cache entry, even for equal content. Keep the
// returned pointer to ask for the same entry again.
std::shared_ptr<const part::PartGeometry> shared(part::PartGeometry g) {
  return std::make_shared<const part::PartGeometry>(std::move(g));
}

// A piece whose arc needs more chords than the flattening allows.
std::shared_ptr<const part::PartGeometry> unbuildable() {
  return shared(part::PartGeometry("huge", testing::circle(0, 0, 2e7), 3));
}

TEST(SolidModel, CopiesOfOnePieceAreExtrudedOnceAndCarryTheirIndex) {
  clear_solid_cache();
  auto piece = shared(board("shelf", 40, 20, 6));
  // The boards are 6 thick and stand 10 apart, so the three meshes do not touch and each has to be
  // closed by itself.
  const std::vector<PlacedPart> parts = {{"a", piece, at(0, 0, 0)}, {"b", piece, at(0, 0, 10)}, {"c", piece, at(0, 0, 20)}};
  const std::uint64_t before = solid_cache_stats().panel_builds;
  auto model = build_solid_model(parts);
  ASSERT_TRUE(model) << model.error().message;
  EXPECT_EQ(solid_cache_stats().panel_builds, before + 1);
  // A plain box has 6 faces of 2 triangles, 12 in all, so triangles 0 to 11 belong to part 0, 12
  // to 23 to part 1 and 24 to 35 to part 2.
  ASSERT_EQ(model->size(), 36u);
  for (std::size_t i = 0; i < model->size(); ++i) EXPECT_EQ((*model)[i].part, i / 12);
  EXPECT_EQ((*model)[12].a.z - (*model)[0].a.z, 10.0);
  EXPECT_DOUBLE_EQ(testing::mesh_volume(*model), 3 * 40.0 * 20 * 6);
  EXPECT_EQ(testing::open_edge_count(*model), 0u);
  // No parts is a valid input and gives an empty model, not a failure.
  EXPECT_TRUE(build_solid_model({}).value().empty());
}

// The cache holds 64 pieces. Building 65 in order drops piece 0; building piece 0 again then drops
// piece 1, the oldest left, while piece 64 is still there.
TEST(SolidModel, The65thPieceEvictsTheLeastRecentlyLookedUp) {
  clear_solid_cache();
  std::vector<std::shared_ptr<const part::PartGeometry>> pieces;
  for (int i = 0; i < 65; ++i) pieces.push_back(shared(board("p" + std::to_string(i), 10 + i, 10, 3)));
  for (const auto& piece : pieces) ASSERT_TRUE(build_solid_model(std::vector<PlacedPart>{{"x", piece, {}}}));
  EXPECT_EQ(solid_cache_stats().entries, 64u);
  EXPECT_FALSE(solid_cache_holds(pieces[0].get()));
  // The pieces are asked for from oldest to newest, so piece 1 remains the oldest even if such a
  // question were to count as a use.
  for (int i = 1; i < 65; ++i) EXPECT_TRUE(solid_cache_holds(pieces[i].get())) << i;
  const std::uint64_t before = solid_cache_stats().panel_builds;
  ASSERT_TRUE(build_solid_model(std::vector<PlacedPart>{{"x", pieces[0], {}}}));
  EXPECT_EQ(solid_cache_stats().panel_builds, before + 1) << "extruded again";
  EXPECT_FALSE(solid_cache_holds(pieces[1].get())) << "now the oldest";
  ASSERT_TRUE(build_solid_model(std::vector<PlacedPart>{{"x", pieces[64], {}}}));
  EXPECT_EQ(solid_cache_stats().panel_builds, before + 1) << "still cached";
}

TEST(SolidModel, AMirroredPlacementWritesEachPanelTriangleACB) {
  clear_solid_cache();
  auto piece = shared(board("side", 30, 10, 4));
  // Turning u round alone would put the 30 wide board at x from -30 to 0. The origin at 30 brings
  // it back to 0 to 30, so a panel's x becomes 30 - x.
  part::Frame3 mirror = at(30, 0, 0);
  mirror.u = {-1, 0, 0};
  auto model = build_solid_model(std::vector<PlacedPart>{{"m", piece, mirror}});
  auto panel = build_panel_solid(*piece, true);
  ASSERT_TRUE(model && panel);
  ASSERT_EQ(model->size(), panel->size());
  for (std::size_t i = 0; i < panel->size(); ++i) {
    const SolidTriangle& p = (*panel)[i];
    auto world = [](const Point3& q) { return Point3{30 - q.x, q.y, q.z}; };
    // The corners are listed a, c, b to undo the reversal of the winding by the mirror. Comparing
    // index by index also fixes that placing keeps the panel's triangle order.
    EXPECT_EQ((*model)[i], (SolidTriangle{world(p.a), world(p.c), world(p.b), 0, p.engraved}));
  }
  EXPECT_GT(testing::mesh_volume(*model), 0) << "still outward";
}

// Parts are built in order, so the good piece is already cached when the second fails. The caller
// gets the error and no partial model, and the failure itself takes no entry.
TEST(SolidModel, AFailingPartEndsTheCallAndLeavesEarlierMeshesCached) {
  clear_solid_cache();
  auto good = shared(board("good", 10, 10, 3));
  auto model = build_solid_model(std::vector<PlacedPart>{{"g", good, {}}, {"h", unbuildable(), {}}});
  ASSERT_FALSE(model);
  EXPECT_NE(model.error().message.find("segments exceeds the limit of"), std::string::npos) << model.error().message;
  EXPECT_TRUE(solid_cache_holds(good.get()));
  EXPECT_EQ(solid_cache_stats().entries, 1u);
  EXPECT_FALSE(build_plain_solid_model(std::vector<PlacedPart>{{"h", unbuildable(), {}}}));
}

// Contrast with SolidStore, which compares content: here two equal boards built apart cost two
// extrusions and two entries.
TEST(SolidModel, EqualButSeparatePiecesAreTwoEntries) {
  clear_solid_cache();
  auto one = shared(board("twin", 10, 10, 3)), two = shared(board("twin", 10, 10, 3));
  ASSERT_TRUE(build_solid_model(std::vector<PlacedPart>{{"a", one, {}}, {"b", two, {}}}));
  EXPECT_EQ(solid_cache_stats().entries, 2u);
}

TEST(PlainSolidModel, LeavesTheEngravingOutAndBypassesTheCache) {
  clear_solid_cache();
  part::PartGeometry part = board("sign", 60, 30, 6);
  // The engraving has to be added before the piece is shared, as it is const from then on.
  part.fill_areas.push_back(testing::rect(5, 5, 10, 10));
  auto piece = shared(part);
  const std::vector<PlacedPart> parts = {{"a", piece, at(0, 0, 0)}, {"b", piece, at(100, 0, 0)}};
  auto plain = build_plain_solid_model(parts);
  ASSERT_TRUE(plain);
  EXPECT_EQ(solid_cache_stats().entries, 0u);
  // 12 triangles for each of two boxes. Any more would mean that the engraved area had left a mark
  // on the plain model.
  ASSERT_EQ(plain->size(), 24u) << "two plain boxes";
  EXPECT_DOUBLE_EQ(testing::mesh_volume(*plain), 2 * 60.0 * 30 * 6);
  auto detailed = build_solid_model(parts);
  ASSERT_TRUE(detailed);
  // Engraving removes material and adds faces, so the detailed model has more triangles and less
  // volume.
  EXPECT_GT(detailed->size(), plain->size());
  EXPECT_LT(testing::mesh_volume(*detailed), testing::mesh_volume(*plain));
}

// Eight threads over both shared caches, some parts failing: every model is
// whole and the caches stay usable. Run under ThreadSanitizer as well.
TEST(SolidModel, EightThreadsShareTheCaches) {
  clear_solid_cache();
  clear_triangulation_cache();
  std::vector<std::shared_ptr<const part::PartGeometry>> pieces;
  // 80 objects but only 20 different shapes. The mesh cache sees more pieces than its 64 places
  // and has to evict while threads are using it, whereas the triangulation cache meets the same
  // outlines again and again.
  for (int i = 0; i < 80; ++i) {
    part::PartGeometry part = board("p" + std::to_string(i % 20), 20 + i % 20, 15, 4);
    part.holes.push_back(testing::rect(5, 5, 5, 5));
    part.fill_areas.push_back(testing::rect(12, 2, 3, 3));
    pieces.push_back(shared(std::move(part)));
  }
  const auto bad = unbuildable();
  // The threads only count what went wrong; the assertion is made in the test's own thread after
  // all have been joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        std::vector<PlacedPart> parts;
        // The ranges of neighbouring threads overlap: in round 0 thread 0 takes pieces 0 to 11 and
        // thread 1 pieces 7 to 18, so both want 7 to 11 at once. Boards 4 thick placed 5 apart do
        // not touch.
        for (int k = 0; k < 12; ++k) parts.push_back({"x", pieces[(t * 7 + round * 13 + k) % 80], at(0, 0, 5.0 * k)});
        if ((t + round) % 3 == 0) {
          std::vector<PlacedPart> failing = parts;
          // The failing part comes last, so the call has used the caches for twelve good parts
          // before it gives up.
          failing.push_back({"bad", bad, {}});
          if (build_solid_model(failing)) ++wrong;
        }
        auto model = build_solid_model(parts);
        if (!model || testing::open_edge_count(*model) != 0) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(solid_cache_stats().entries, kSolidCacheCapacity);
  EXPECT_LE(triangulation_cache_stats().entries, kTriangulationCacheCapacity);
  EXPECT_TRUE(build_solid_model(std::vector<PlacedPart>{{"after", pieces[0], {}}}));
}

}  // namespace
}  // namespace kolvo::assembly
