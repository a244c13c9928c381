#include "assembly/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "assembly/same_placement.h"
#include "base/cancellation.h"
#include "geometry/point_location.h"
#include "product/builders/joinery/finger_box.h"
#include "part/body_side.h"

namespace kolvo::assembly {
namespace model_test {

using geometry::Polygon;
using part::Frame3;
using part::MateKind;
using part::PartGeometry;
using part::Vec3;

CutListEntry entry(const char* name, double w, double h, double t, std::uint32_t quantity) {
  return CutListEntry{PartGeometry(name, Polygon::rect(0, 0, w, h).value(), t), quantity};
}

TabSlotMate mate(MateKind kind, std::string tab, std::string slot, part::Line2 tab_edge, part::Line2 slot_line) {
  TabSlotMate m;
  m.kind = kind;
  m.tabPart = std::move(tab);
  m.slotPart = std::move(slot);
  m.tabEdge = tab_edge;
  m.slotLine = slot_line;
  m.depth = 3;
  return m;
}

// A wall standing in a slot across the middle of a base plate.
TabSlotMate wall_in_base() {
  return mate(MateKind::TabSlot, "wall", "base", {{{0, 0}, {40, 0}}}, {{{10, 20}, {50, 20}}});
}

// A lid stacked on the far face of the base, its left edge over the base's
// lower edge.
TabSlotMate lid_on_base() {
  TabSlotMate m = mate(MateKind::Layer, "lid", "base", {{{0, 0}, {60, 0}}}, {{{0, 0}, {60, 0}}});
  m.clearance = 0.5;
  return m;
}

FoldPlan fold(std::string root, Frame3 frame = {}) { return FoldPlan{std::move(root), {}, frame}; }

void expect_frame_near(const Frame3& a, const Frame3& b, double tol = 1e-9) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.origin[i], b.origin[i], tol) << "origin " << i;
    EXPECT_NEAR(a.u[i], b.u[i], tol) << "u " << i;
    EXPECT_NEAR(a.v[i], b.v[i], tol) << "v " << i;
    EXPECT_NEAR(a.w[i], b.w[i], tol) << "w " << i;
  }
}

std::vector<std::string> labels(const std::vector<PlacedPart>& parts) {
  std::vector<std::string> out;
  for (const PlacedPart& p : parts) out.push_back(p.name);
  return out;
}

TEST(AssemblyModel, FoldsAcrossFixedJointsAndListsWhatNothingReached) {
  const std::vector<CutListEntry> parts{entry("base", 60, 40, 6, 1), entry("wall", 40, 30, 4, 1),
                                        entry("loose", 10, 10, 3, 2)};
  const std::vector<TabSlotMate> joints{wall_in_base()};
  auto model = build_assembly_model(parts, joints, fold("base"));
  ASSERT_TRUE(model) << model.error().message;
  EXPECT_EQ(labels(model->built), (std::vector<std::string>{"base", "wall"}));
  EXPECT_EQ(labels(model->drawn), labels(model->built));
  EXPECT_EQ(model->unplaced, std::vector<std::string>{"loose"});
  // The tab stands on the slot line, on the base's top face: the joint's frame
  // is left-handed, so the real piece is turned over through its thickness,
  // and the drawn one mirrored about its middle (x = 20) in its place.
  expect_frame_near(model->built[1].frame, Frame3{{10, 22, 6}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}});
  expect_frame_near(model->drawn[1].frame, Frame3{{50, 18, 6}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
  EXPECT_NE(model->drawn[1].part.get(), model->built[1].part.get());
  EXPECT_EQ(model->drawn[0].part.get(), model->built[0].part.get());
  ASSERT_EQ(model->joints.size(), 1u);
  EXPECT_EQ(model->joints[0].tab_copy, "wall");
  EXPECT_EQ(model->joints[0].slot_copy, "base");
  EXPECT_EQ(model->joints[0].mate, joints[0]);
  // The pieces are the model's own copies, shared by both lists.
  EXPECT_NE(model->built[0].part.get(), &parts[0].geometry);
  EXPECT_EQ(*model->built[0].part, parts[0].geometry);

  // The fold frame carries the whole model.
  const Frame3 moved = part::turn_placement(Frame3{{5, 6, 7}}, {0, 0, 0}, {0, 0, 1}, 0.5);
  auto carried = build_assembly_model(parts, joints, fold("base", moved));
  ASSERT_TRUE(carried);
  expect_frame_near(carried->built[1].frame, part::compose_frames(moved, model->built[1].frame));
}

// The stop ends the model before its next placement across a joint (a
// vented panel's placement clips its material and may take long).
TEST(AssemblyModel, TheStopEndsTheFoldAcrossJoints) {
  const std::vector<CutListEntry> parts{entry("base", 60, 40, 6, 1), entry("wall", 40, 30, 4, 1)};
  const std::vector<TabSlotMate> joints{wall_in_base()};
  CancelToken stop;
  stop.cancel();
  auto stopped = run_with_token(&stop, [&] { return build_assembly_model(parts, joints, fold("base")); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, kCancelledText);
  EXPECT_TRUE(build_assembly_model(parts, joints, fold("base")));
}

TEST(AssemblyModel, Messages) {
  const std::vector<CutListEntry> box{entry("base", 60, 40, 6, 1), entry("wall", 40, 30, 4, 1)};
  // Joined to each other only: neither is reached, so the joint is never checked.
  const TabSlotMate apart = mate(MateKind::TabSlot, "peg", "shelf", {{{0, 0}, {10, 0}}}, {{{0, 5}, {10, 5}}});
  TabSlotMate stray = wall_in_base();
  stray.slotPart = "shelf";
  TabSlotMate bad_copy = lid_on_base();
  bad_copy.tabCopy = 2;
  // A second joint between the two that puts the wall elsewhere.
  TabSlotMate elsewhere = mate(MateKind::TabSlot, "wall", "base", {{{0, 0}, {40, 0}}}, {{{10, 30}, {50, 30}}});
  // Two walls each in its own slot, and a third joint that lets any copy
  // of either go with any other: spreading cannot say which, so only the
  // check finds that it holds between none.
  std::vector<TabSlotMate> walls;
  for (int i = 0; i < 2; ++i) {
    TabSlotMate m = mate(MateKind::TabSlot, "wall", "base", {{{0, 0}, {40, 0}}}, {{{10.0, 10.0 + 20 * i}, {50.0, 10.0 + 20 * i}}});
    m.tabCopy = i;
    m.slotCopy = 0;
    walls.push_back(m);
  }
  TabSlotMate second_base = walls[0];
  second_base.slotCopy = 1;
  walls.push_back(second_base);
  walls.push_back(mate(MateKind::TabSlot, "wall", "base", {{{0, 0}, {40, 0}}}, {{{10, 50}, {50, 50}}}));
  // The lid's second copy stacked on the base, though the lid's piece (the lid
  // and its handle) reaches only the first.
  TabSlotMate second_lid = lid_on_base();
  second_lid.tabCopy = 1;
  const TabSlotMate handle = mate(MateKind::TabSlot, "handle", "lid", {{{0, 0}, {20, 0}}}, {{{20, 20}, {40, 20}}});
  TabSlotMate tilted_layer = lid_on_base();
  tilted_layer.tabEdge = {{{0, 0}, {0, 30}}};
  struct Case {
    const char* what;
    std::vector<CutListEntry> parts;
    std::vector<TabSlotMate> joints;
    std::string root;
    std::string error;
  };
  const Case cases[] = {
      {"root not built, no parts", {}, {}, "base", "no part named \"base\" to fold from"},
      {"root differs in case", box, {}, "Base", "no part named \"Base\" to fold from"},
      {"root cut zero times", {entry("base", 60, 40, 6, 0)}, {}, "base", "base has no copy 0"},
      {"a fixed joint to a part not cut",
       box,
       {stray},
       "base",
       "the TabSlot mate wall -> shelf names a part not in the cut list: shelf"},
      {"a layer joint that must name its copy",
       {entry("base", 60, 40, 6, 1), entry("lid", 60, 40, 3, 3)},
       {lid_on_base()},
       "base",
       "the Layer mate lid -> base must name which copy of lid it lays"},
      {"a layer joint naming a copy not cut",
       {entry("base", 60, 40, 6, 1), entry("lid", 60, 40, 3, 2)},
       {bad_copy},
       "base",
       "the Layer mate lid -> base names copy 2 of lid, cut 2 time(s)"},
      {"two fixed joints that disagree",
       box,
       {wall_in_base(), elsewhere},
       "base",
       "the TabSlot mate wall -> base places another copy of base, but the cut list has 1 and none placed lies "
       "where it says"},
      {"a fixed joint that holds between no copies",
       {entry("base", 100, 60, 6, 2), entry("wall", 40, 30, 4, 2)},
       walls,
       "base",
       "the TabSlot mate wall -> base holds between no placed copies of the two: the fold from the mates does "
       "not close"},
      {"a layer joint onto a copy its piece never reaches",
       {entry("base", 60, 40, 6, 1), entry("lid", 60, 40, 3, 2), entry("handle", 20, 10, 3, 1)},
       {second_lid, handle},
       "base",
       "the Layer mate lid -> base lays copy 1 of lid, which no joint places"},
      {"two layer joints that disagree",
       {entry("base", 60, 40, 6, 1), entry("lid", 60, 40, 3, 1)},
       {lid_on_base(), tilted_layer},
       "base",
       "the Layer mate lid -> base holds between no placed copies of the two: the fold does not close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = build_assembly_model(c.parts, c.joints, fold(c.root));
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().message, c.error);
  }
  // A joint for a copy that is never placed is passed over by the check.
  std::vector<CutListEntry> more = box;
  more.push_back(entry("shelf", 30, 10, 3, 1));
  more.push_back(entry("peg", 10, 10, 3, 1));
  auto passed = build_assembly_model(more, std::vector<TabSlotMate>{apart}, fold("base"));
  ASSERT_TRUE(passed) << passed.error().message;
  EXPECT_EQ(passed->unplaced, (std::vector<std::string>{"wall", "shelf", "peg"}));
  EXPECT_TRUE(passed->joints.empty());
}

TEST(AssemblyModel, LayersStackRigidPiecesAndMoveThemWhole) {
  // The lid carries a wall of its own: the two make one rigid piece, folded
  // from the identity first and then moved whole onto the base.
  TabSlotMate handle = mate(MateKind::TabSlot, "handle", "lid", {{{0, 0}, {20, 0}}}, {{{20, 20}, {40, 20}}});
  const std::vector<CutListEntry> parts{entry("base", 60, 40, 6, 1), entry("lid", 60, 40, 3, 1),
                                        entry("handle", 20, 10, 3, 1)};
  for (bool with_handle : {false, true}) {
    SCOPED_TRACE(with_handle);
    std::vector<TabSlotMate> joints{lid_on_base()};
    if (with_handle) joints.push_back(handle);
    auto model = build_assembly_model(parts, joints, fold("base"));
    ASSERT_TRUE(model) << model.error().message;
    // The lid lies 6 + 0.5 above the base, edge over edge.
    expect_frame_near(model->built[1].frame, Frame3{{0, 0, 6.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    if (!with_handle) {
      EXPECT_EQ(model->unplaced, std::vector<std::string>{"handle"});
      continue;
    }
    EXPECT_TRUE(model->unplaced.empty());
    // The handle stands on the lid's top face wherever the lid went.
    expect_frame_near(model->built[2].frame, Frame3{{20, 21.5, 9.5}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}});
    ASSERT_EQ(model->joints.size(), 2u);
    EXPECT_EQ(model->joints[1].tab_copy, "handle");
  }
}

TEST(AssemblyModel, OneJointPerPairOfCopies) {
  const std::vector<CutListEntry> parts{entry("base", 60, 40, 6, 1), entry("wall", 40, 30, 4, 1)};
  TabSlotMate again = wall_in_base();
  again.depth = 5;
  auto model = build_assembly_model(parts, std::vector<TabSlotMate>{wall_in_base(), again}, fold("base"));
  ASSERT_TRUE(model) << model.error().message;
  ASSERT_EQ(model->joints.size(), 1u);
  EXPECT_EQ(model->joints[0].mate.depth, 3);
}

TEST(AssemblyModel, CopiesOfOnePartAndTheirLabels) {
  // Three walls in three slots of the base, each joint naming its copy.
  const std::vector<CutListEntry> parts{entry("base", 100, 60, 6, 1), entry("wall", 40, 30, 4, 2),
                                        entry("wall", 40, 30, 4, 1)};
  std::vector<TabSlotMate> joints;
  for (int i = 0; i < 3; ++i) {
    TabSlotMate m = mate(MateKind::TabSlot, "wall", "base", {{{0, 0}, {40, 0}}},
                         {{{10.0, 10.0 + 20 * i}, {50.0, 10.0 + 20 * i}}});
    m.tabCopy = i;
    joints.push_back(m);
  }
  auto model = build_assembly_model(parts, joints, fold("base"));
  ASSERT_TRUE(model) << model.error().message;
  EXPECT_EQ(labels(model->built), (std::vector<std::string>{"base", "wall_0", "wall_1", "wall_2"}));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(model->built[1 + i].frame.origin[1], 12.0 + 20 * i, 1e-9);
  ASSERT_EQ(model->joints.size(), 3u);
  EXPECT_EQ(model->joints[2].tab_copy, "wall_2");
  // Entries of one name share their pieces by entry: two handles in all.
  EXPECT_EQ(model->built[1].part.get(), model->built[2].part.get());
  EXPECT_NE(model->built[2].part.get(), model->built[3].part.get());
}

// ---- The finger box: an item the builders really make ----

product::FingerBox finger_box() {
  product::FingerBox box;
  box.thickness = 6;
  box.cut.material_thickness = 6;
  box.cut.tab_recess = 0;
  box.cut.joint_fit = 0.2;
  box.length = 200;
  box.width = 100;
  box.front_height = 80;
  box.height = 80;
  box.finger_width = 18;
  return box;
}

struct FingerItem {
  std::vector<CutListEntry> parts;
  std::vector<TabSlotMate> mates;
};

FingerItem finger_item(const product::FingerBox& box) {
  FingerItem item;
  for (const char* face : {"bottom", "front", "back", "left_side", "right_side"}) {
    auto outline = product::finger_box_face(box, face);
    EXPECT_TRUE(outline) << face;
    item.parts.push_back(CutListEntry{PartGeometry(face, std::move(*outline), box.thickness), 1});
  }
  item.mates = product::finger_box_mates(box).value();
  return item;
}

// The point of world space in the placed piece's own coordinates (frames of
// the built list are orthonormal).
Vec3 to_piece(const Frame3& f, const Vec3& x) {
  const Vec3 r{x[0] - f.origin[0], x[1] - f.origin[1], x[2] - f.origin[2]};
  auto dot = [](const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  return {dot(r, f.u), dot(r, f.v), dot(r, f.w)};
}

bool inside_solid(const PlacedPart& p, const Vec3& world) {
  const Vec3 q = to_piece(p.frame, world);
  if (!(q[2] > 1e-6 && q[2] < p.part->thickness - 1e-6)) return false;
  return geometry::locate_point(p.part->outline, q[0], q[1]) == geometry::Location::Inside;
}

// The box's own layout draws the bottom as seen from below, x running from
// the right (u = L - x): its fold frame is left-handed.
const Frame3 kBottomFrame{{200, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Where the layout puts a face's drawn point (u, v), mid-thickness: the
// inverse of `box_face_point`, written out per face for a 200 x 100 x 80 box
// of 6 mm boards.
Vec3 layout_point(const std::string& face, geometry::Point p) {
  const double L = 200, W = 100, T = 6;
  if (face == "bottom") return {L - p.x, p.y, T / 2};
  if (face == "front") return {p.x, T / 2, p.y};
  if (face == "back") return {L - p.x, W - T / 2, p.y};
  if (face == "left_side") return {T / 2, W - p.x, p.y};
  return {L - T / 2, p.x, p.y};  // right_side
}

TEST(AssemblyModel, FingerBoxFoldsClosed) {
  const product::FingerBox box = finger_box();
  const FingerItem item = finger_item(box);
  auto model = build_assembly_model(item.parts, item.mates, fold("bottom", kBottomFrame));
  ASSERT_TRUE(model) << model.error().message;
  EXPECT_TRUE(model->unplaced.empty());
  EXPECT_EQ(labels(model->built), (std::vector<std::string>{"bottom", "front", "back", "left_side", "right_side"}));
  EXPECT_EQ(model->joints.size(), item.mates.size());
  const part::Bounds3 b = part::placed_parts_bounds(model->built);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.min[i], 0, 1e-9) << i;
    EXPECT_NEAR(b.max[i], (std::array<double, 3>{200, 100, 80})[i], 1e-9) << i;
  }

  // An independent check of the fold, from the box's own layout rather than
  // the joint rules: every outline vertex of every face, mid-thickness, lands
  // where the layout's drawing convention puts it.
  for (const PlacedPart& p : model->built) {
    SCOPED_TRACE(p.name);
    EXPECT_GT(part::frame_handedness(p.frame), 0);
    for (const geometry::Point& q : p.part->outline.vertices()) {
      const Vec3 at = part::frame_point(p.frame, {q.x, q.y, p.part->thickness / 2});
      const Vec3 want = layout_point(p.name, q);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(at[k], want[k], 1e-9) << q.x << ", " << q.y;
    }
  }
  // And the fingers interlock: points of every face's outline, pulled a
  // little into its material and set mid-thickness, lie in no other face.
  for (const PlacedPart& p : model->built) {
    const auto& ring = p.part->outline.vertices();
    const geometry::Point c = p.part->outline.centroid().value();
    std::size_t tried = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const geometry::Point a = ring[i];
      const geometry::Point e = ring[(i + 1) % ring.size()];
      const geometry::Point mid{(a.x + e.x) / 2, (a.y + e.y) / 2};
      const geometry::Point toward{mid.x + (c.x - mid.x) * 1e-3, mid.y + (c.y - mid.y) * 1e-3};
      if (geometry::locate_point(p.part->outline, toward.x, toward.y) != geometry::Location::Inside) continue;
      ++tried;
      const Vec3 world = part::frame_point(p.frame, {toward.x, toward.y, p.part->thickness / 2});
      for (const PlacedPart& q : model->built) {
        if (&q == &p) continue;
        EXPECT_FALSE(inside_solid(q, world)) << "edge " << i << " of " << p.name << " inside " << q.name;
      }
    }
    EXPECT_GT(tried, 20u) << p.name;
  }
}

TEST(AssemblyModel, LeftHandedFoldMirrorsDrawnAndTurnsBuiltOver) {
  const FingerItem item = finger_item(finger_box());
  auto right = build_assembly_model(item.parts, item.mates, fold("bottom"));
  ASSERT_TRUE(right) << right.error().message;
  // The same fold seen in a mirror: x negated.
  const Frame3 mirror{{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  auto left = build_assembly_model(item.parts, item.mates, fold("bottom", mirror));
  ASSERT_TRUE(left) << left.error().message;
  ASSERT_EQ(left->built.size(), right->built.size());
  EXPECT_EQ(left->joints.size(), right->joints.size());
  const auto mirrored = part::transform_placed_parts(right->built, mirror);
  for (std::size_t i = 0; i < left->built.size(); ++i) {
    SCOPED_TRACE(left->built[i].name);
    // As built: the real piece, right-handed, filling the mirrored space.
    EXPECT_GT(part::frame_handedness(left->built[i].frame), 0);
    EXPECT_TRUE(same_placement({left->built[i].part, left->built[i].frame}, {mirrored[i].part, mirrored[i].frame}));
    // As drawn: the mirror-image piece in a right-handed frame over the same
    // space, the drawn face where the mirrored fold put it.
    const PlacedPart& drawn = left->drawn[i];
    EXPECT_GT(part::frame_handedness(drawn.frame), 0);
    EXPECT_NE(drawn.part.get(), left->built[i].part.get());
    const part::Bounds3 db = part::placed_part_bounds_3d(drawn);
    const part::Bounds3 bb = part::placed_part_bounds_3d(left->built[i]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(db.min[k], bb.min[k], 1e-9);
      EXPECT_NEAR(db.max[k], bb.max[k], 1e-9);
    }
    const Vec3 face = part::frame_point(drawn.frame, {drawn.part->outline.centroid().value().x,
                                                         drawn.part->outline.centroid().value().y, 0});
    const geometry::Point c = right->built[i].part->outline.centroid().value();
    const Vec3 want = part::frame_point(mirrored[i].frame, {c.x, c.y, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(face[k], want[k], 1e-9) << k;
  }
  // A part shown drawn face in is turned over in both lists, never mirrored.
  FoldPlan shown = fold("bottom", mirror);
  shown.drawn_in = {"front"};
  auto in = build_assembly_model(item.parts, item.mates, shown);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->drawn[1].part.get(), in->built[1].part.get());
  expect_frame_near(in->drawn[1].frame, in->built[1].frame);
}

}  // namespace
}  // namespace kolvo::assembly

namespace kolvo::assembly {
namespace model_test {

TEST(FoldPlan, FromTheProductsFoldFrame) {
  const part::FoldFrame fold = part::with_drawn_in(
      part::fold_frame_from_points("bottom", part::Frame3{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}), {"lid"});
  const FoldPlan plan = FoldPlan::from(fold);
  EXPECT_EQ(plan, (FoldPlan{"bottom", {"lid"}, part::Frame3{{1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));
}

}  // namespace
}  // namespace kolvo::assembly
