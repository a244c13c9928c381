// The two point rules of the part edits: which part a sheet click falls on
// and where in its frame, and where a mount's placement puts it on its part.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/app/edits/mounts.h"
#include "ui/app/edits/pick_point.h"

namespace kolvo::ui {
namespace {

client::PartPlacement placed(std::string name, double w, double h, client::Affine affine) {
  client::PartPlacement p;
  p.name = std::move(name);
  p.local_width = w;
  p.local_height = h;
  p.affine = affine;
  return p;
}

TEST(PartAtSheetPoint, TheTopmostInvertiblePartHoldsThePointInItsFrame) {
  const client::Affine plain{1, 0, 0, 1, 10, 20};
  const std::vector<client::PartPlacement> stacked{placed("under", 50, 40, plain), placed("over", 50, 40, plain),
                                                   placed("flat", 500, 500, {0, 0, 0, 0, 0, 0})};
  struct Case {
    double x, y;
    std::optional<PartHit> hit;
  };
  const std::vector<Case> cases{
      {15, 25, PartHit{"over", 5, 5}},   // drawn later, so on top; the degenerate one never hits
      {10, 20, PartHit{"over", 0, 0}},   // the frame's corner is inside
      {60, 60, PartHit{"over", 50, 40}},  // and so is the far one
      {60.5, 30, std::nullopt},
      {9.5, 30, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(part_at_sheet_point(stacked, c.x, c.y), c.hit);
  }
  EXPECT_EQ(part_at_sheet_point({}, 0, 0), std::nullopt);
  // A quarter turn (det −1): the sheet's (103, 54) is the part's (4, 3).
  EXPECT_EQ(part_at_sheet_point({placed("turned", 10, 10, {0, 1, 1, 0, 100, 50})}, 103, 54), (PartHit{"turned", 4, 3}));
}

client::Mount mount_at(std::string placement, double x, double y) {
  client::Mount m;
  m.part = "front";
  m.placement = std::move(placement);
  m.anchor = "center";
  m.x = x;
  m.y = y;
  m.diameter = 4;
  return m;
}

TEST(MountPlacementPoint, ThePointTheServerDrawsTheMountAt) {
  client::Mount corner = mount_at("top_right", 1, 1);
  corner.placement_margin = 5;
  corner.offset_x = 2;
  corner.offset_y = -1;
  EXPECT_EQ(mount_placement_point(corner, 100, 60), (MountPoint{97, 54}));

  // A centre line moves its own coordinate only; the other stays as stored,
  // offsets and all (turned to x and y, such a mount stays where it is).
  client::Mount across = mount_at("center_h", 7, 9);
  across.offset_x = 1;
  across.offset_y = 3;
  EXPECT_EQ(mount_placement_point(across, 100, 60), (MountPoint{51, 9}));
  client::Mount upright = mount_at("CENTER_V", 7, 9);
  upright.offset_y = -2;
  EXPECT_EQ(mount_placement_point(upright, 100, 60), (MountPoint{7, 28}));
  EXPECT_EQ(mount_placement_point(mount_at("center", 7, 9), 100, 60), (MountPoint{50, 30}));

  // The anchor names a point of the footprint: a 4 mm hole's bottom-left
  // corner at the bottom-left spot puts its centre 2 mm further in.
  client::Mount anchored = mount_at("bottom_left", 0, 0);
  anchored.anchor = "bottom_left";
  EXPECT_EQ(mount_placement_point(anchored, 100, 60), (MountPoint{2, 2}));

  EXPECT_EQ(mount_placement_point(mount_at("", 7, 9), 100, 60), std::nullopt);
  EXPECT_EQ(mount_placement_point(mount_at("middle", 7, 9), 100, 60), std::nullopt);
}

}  // namespace
}  // namespace kolvo::ui
