// The 3-D preview's state without a window: the orbit and the zoom, which
// reports ask for a redraw, a queued redraw coalescing a burst, the close
// freeing the buffer, and a canvas failure never retried.
#include <gtest/gtest.h>

#include "tests/support/captured_log.h"
#include "ui/bridge/solid.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/ui_tasks.h"

namespace kolvo::ui::bridge {
namespace solid_test {

// Takes a snapshot inside one borrow so checks can run after it ends. While the state is borrowed
// the callback is skipped and a default `SolidView` comes back, so call this outside
// `with_solid_view`. The GPU buffer is not copied; a test that needs it reads it in its own
// borrow.
SolidView copy_of_view() {
  SolidView copy;
  with_solid_view([&](SolidView& view) {
    copy.view_present = view.view_present;
    copy.last_x = view.last_x;
    copy.last_y = view.last_y;
    copy.extent = view.extent;
    copy.yaw = view.yaw;
    copy.pitch = view.pitch;
    copy.distance = view.distance;
    copy.exposed = view.exposed;
    copy.failed = view.failed;
    copy.redraw_pending = view.redraw_pending;
    copy.redraws = view.redraws;
    copy.mesh = view.mesh;
  });
  return copy;
}

// The view's state outlives a single test, so it is reset on both sides of each one.
class SolidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_thread_state().bind_to_current_thread();
    // Queued tasks run before the reset, so a redraw left by an earlier test is counted on the old
    // state and not on the fresh one.
    run_ui_tasks();
    with_solid_view([](SolidView& view) { view = SolidView{}; });
  }
  void TearDown() override {
    run_ui_tasks();
    with_solid_view([](SolidView& view) { view = SolidView{}; });
  }
};

// Six corners of three floats make the 18 values; the last member, 10, is the extent the camera
// figures below come from.
SolidMesh two_triangles() { return {std::vector<float>(18, 1.0f), {5, 5, 0}, 10}; }

TEST_F(SolidTest, ANewMeshStartsTheCameraAtItsExtent) {
  ASSERT_TRUE(show_solid_mesh(two_triangles()));
  SolidView view = copy_of_view();
  EXPECT_TRUE(view.view_present);
  EXPECT_EQ(view.yaw, 35);
  EXPECT_EQ(view.pitch, 25) << "the eye starts above the product";
  EXPECT_EQ(view.extent, 10);
  // The starting distance is 2.4 times the extent: 10 gives 24, and the raised extent of 1 below
  // gives 2.4.
  EXPECT_DOUBLE_EQ(view.distance, 24);
  // A mesh of one point has extent 0, which the camera raises to 1.
  ASSERT_TRUE(show_solid_mesh({std::vector<float>(9, 2.0f), {2, 2, 2}, 0}));
  view = copy_of_view();
  EXPECT_EQ(view.extent, 1);
  EXPECT_DOUBLE_EQ(view.distance, 2.4);
  EXPECT_EQ(view.mesh.extent, 0) << "the mesh keeps its own extent";
  // An empty mesh is accepted, hence the true result, but it takes the view away.
  ASSERT_TRUE(show_solid_mesh({}));
  EXPECT_FALSE(copy_of_view().view_present);
}

TEST_F(SolidTest, ADragTurnsHalfADegreeAPixelAndAPressAsksNoRedraw) {
  show_solid_mesh(two_triangles());
  solid_pressed(100, 100);
  EXPECT_FALSE(copy_of_view().redraw_pending);
  solid_dragged(110, 100);
  EXPECT_TRUE(copy_of_view().redraw_pending);
  solid_dragged(110, 110);
  SolidView view = copy_of_view();
  // From the start of 35 and 25, ten pixels right add 5 to the yaw and ten pixels down take 5 from
  // the pitch.
  EXPECT_DOUBLE_EQ(view.yaw, 40);
  EXPECT_DOUBLE_EQ(view.pitch, 20);
  // Pitch is not limited: a long drag up turns the model over.
  solid_dragged(110, -390);
  // The pointer went from 110 to -390, 500 pixels up, so 250 degrees are added to the 20.
  EXPECT_DOUBLE_EQ(copy_of_view().pitch, 270);
  run_ui_tasks();
  EXPECT_EQ(copy_of_view().redraws, 1) << "three drags, one redraw";
  EXPECT_FALSE(copy_of_view().redraw_pending);
}

TEST_F(SolidTest, ADragWithoutAMeshChangesNothingButAsksARedraw) {
  solid_pressed(5, 5);
  solid_dragged(50, 50);
  const SolidView view = copy_of_view();
  EXPECT_EQ(view.yaw, 0);
  // Without a mesh even the press point is not stored: it stays 0 and not 5.
  EXPECT_EQ(view.last_x, 0);
  EXPECT_TRUE(view.redraw_pending);
}

TEST_F(SolidTest, TheWheelStepsTheDistanceWithinItsBounds) {
  show_solid_mesh(two_triangles());  // extent 10, distance 24
  solid_scrolled(120);
  // One step of 120 multiplies the distance by 0.9: 24, then 21.6, then 19.44.
  EXPECT_NEAR(copy_of_view().distance, 21.6, 1e-12);
  solid_scrolled(120);
  EXPECT_NEAR(copy_of_view().distance, 19.44, 1e-12);
  // About 18 steps already lead from 19.44 down to 3, so the 60 turns run well into the lower
  // bound.
  for (int i = 0; i < 60; ++i) solid_scrolled(120);
  EXPECT_DOUBLE_EQ(copy_of_view().distance, 3);
  for (int i = 0; i < 80; ++i) solid_scrolled(-120);
  EXPECT_DOUBLE_EQ(copy_of_view().distance, 120);
  // Clears the redraw the earlier turns left pending, so the last check sees the turn of 0 alone.
  run_ui_tasks();
  // A turn of 0 changes nothing but asks a redraw.
  solid_scrolled(0);
  EXPECT_DOUBLE_EQ(copy_of_view().distance, 120);
  EXPECT_TRUE(copy_of_view().redraw_pending);
}

TEST_F(SolidTest, OnlyTheFirstExposureAsksARedraw) {
  solid_exposed(false);
  EXPECT_FALSE(copy_of_view().redraw_pending);
  solid_exposed(true);
  EXPECT_TRUE(copy_of_view().redraw_pending);
  // The pending flag has to be cleared first, or the second exposure could not be told from the
  // first.
  run_ui_tasks();
  solid_exposed(true);
  EXPECT_FALSE(copy_of_view().redraw_pending);
  solid_resized(300, 200, 1.5);
  EXPECT_TRUE(copy_of_view().redraw_pending);
}

TEST_F(SolidTest, TheCloseFreesTheBufferAndKeepsTheCameraAndTheFailure) {
  show_solid_mesh(two_triangles());
  solid_exposed(true);
  solid_dragged(10, 0);
  with_solid_view([](SolidView& view) {
    // An empty buffer object put in by hand is enough here: the test only asks whether the
    // optional still holds one after the close.
    view.mesh_buffer.emplace();
    view.failed = true;
  });
  solid_closed();
  bool buffer = true;
  with_solid_view([&](SolidView& view) { buffer = view.mesh_buffer.has_value(); });
  EXPECT_FALSE(buffer);
  const SolidView view = copy_of_view();
  EXPECT_FALSE(view.exposed);
  EXPECT_TRUE(view.failed);
  EXPECT_TRUE(view.view_present);
  EXPECT_EQ(view.mesh.vertices.size(), 18u);
}

TEST_F(SolidTest, ACanvasThatCannotDrawIsLoggedOnceAndNeverAskedAgain) {
  test_support::CapturedLog log(log::LevelFilter::info, "kolvo_qt");
  // A local view is passed in directly, so neither the shared state nor a borrow plays a part in
  // this test.
  SolidView view;
  EXPECT_FALSE(solid_frame_allowed(view, "")) << "not exposed yet";
  view.exposed = true;
  EXPECT_TRUE(solid_frame_allowed(view, ""));
  EXPECT_FALSE(solid_frame_allowed(view, "OpenGL has no context for the canvas: version 2.1"));
  EXPECT_FALSE(solid_frame_allowed(view, "OpenGL has no context for the canvas: version 2.1"));
  // A later picker's canvas that could draw is not tried.
  view.exposed = true;
  EXPECT_FALSE(solid_frame_allowed(view, ""));
  EXPECT_EQ(log.count("kolvo_qt::solid: the 3-D view cannot draw: OpenGL has no context for the canvas: version 2.1"),
            1u)
      << log.text();
}

TEST_F(SolidTest, ABorrowedStateIsLeftAlone) {
  bool inner = true;
  with_solid_view([&](SolidView&) {
    // A nested borrow is refused with false and its callback is not run; `show_solid_mesh` needs
    // the same borrow and fails likewise.
    inner = with_solid_view([](SolidView&) {});
    EXPECT_FALSE(show_solid_mesh(two_triangles()));
  });
  EXPECT_FALSE(inner);
  EXPECT_FALSE(copy_of_view().view_present);
}

}  // namespace solid_test
}  // namespace kolvo::ui::bridge
