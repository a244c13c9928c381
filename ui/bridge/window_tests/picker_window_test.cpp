// The add-item picker under Xvfb against the whole route table: "add_item"
// opens it over the catalog the start loaded, typing filters the tree, a
// product row measures its fit and shows its drawing and its lit solid, and
// "Add" puts one item of it into the design on the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/calls_design.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/design_answer.h"
#include "ui/app/tests/ui_test_server.h"
#include "ui/bridge/event_routers.h"
#include "ui/bridge/picker_fetch.h"
#include "ui/bridge/solid.h"
#include "ui/bridge/start.h"
#include "ui/bridge/ui_thread.h"
#include "ui/bridge/window_tests/started_window.h"

namespace kolvo::ui::bridge {
namespace picker_window_test {

constexpr const char* kPicker = "add_item_picker";

struct SolidCounts {
  int frames = 0;
  int uploads = 0;
  bool buffer = false;
  bool failed = false;
  double yaw = 0;
};

SolidCounts solid_counts() {
  SolidCounts counts;
  with_solid_view([&](SolidView& view) {
    counts = {view.frames_drawn, view.uploads, view.mesh_buffer.has_value(), view.failed, view.yaw};
  });
  return counts;
}

void pump(int milliseconds) {
  gui_test::wait_for([] { return false; }, std::chrono::milliseconds(milliseconds));
}

std::string note() { return gui_test::label_text(kPicker, "product_note").value_or("(no note)"); }

bool shows_status_starting(const std::string& text) {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts && std::ranges::any_of(facts->label_texts, [&](const std::string& label) { return label.starts_with(text); });
}

bool is_red(int r, int g, int b) { return r > 150 && g < 110 && b < 110; }
// The tan solid under its light: red over green over blue, well off the
// near-white background.
bool is_tan(int r, int g, int b) { return r >= g && g > b && r - b > 25; }

class PickerWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    close_windows();
    if (model_) model_->context->close_lanes();
    model_.reset();
  }

  bool catalog_loaded() {
    std::lock_guard guard(model_->editor->lock);
    return !model_->editor->products.empty();
  }

  test_support::TempFolder home_;
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_server::Served served_;
  std::shared_ptr<AppModel> model_;
};

TEST_F(PickerWindowTest, AProductIsFoundPreviewedInBothViewsAndAdded) {
  ASSERT_TRUE(served_.server);
  ASSERT_TRUE(window_testing::start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_));
  const client::Client client = served_.client();
  client::ClientResult<client::DesignView> design = client::new_design(client);
  ASSERT_TRUE(design) << design.error().text();
  apply_design_answer(*model_, *design);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded(); }, std::chrono::seconds(60)))
      << "the start loads the catalog";

  bool ran = false;
  gui_test::run_in_next_modal([&] {
    ran = true;
    ASSERT_TRUE(gui_test::wait_for([] { return !gui_test::tree_rows(kPicker, "products").empty(); }));
    const std::size_t all_rows = gui_test::tree_rows(kPicker, "products").size();
    ASSERT_TRUE(gui_test::set_line_text(kPicker, "product_search", "box"));
    const std::vector<std::string> rows = gui_test::tree_rows(kPicker, "products");
    EXPECT_LT(rows.size(), all_rows) << "the search filters the tree";
    EXPECT_TRUE(std::ranges::any_of(rows, [](const std::string& row) { return row.ends_with(" Project Box"); }));
    EXPECT_FALSE(std::ranges::any_of(rows, [](const std::string& row) { return row.ends_with(" Tray"); }));
    EXPECT_EQ(gui_test::widget_enabled(kPicker, "picker_add"), false);
    // Down in the search box goes on to the results, the first product current.
    ASSERT_TRUE(gui_test::press_key(kPicker, "product_search", "Down"));
    EXPECT_EQ(gui_test::focused_child(kPicker), "products");
    const std::optional<std::string> first = gui_test::current_tree_row(kPicker, "products");
    EXPECT_TRUE(first && first->ends_with(" Box")) << first.value_or("(none)");

    ASSERT_TRUE(gui_test::make_tree_row_current(kPicker, "products", "Project Box"));
    EXPECT_EQ(note(), "Measuring fit\u2026");
    EXPECT_TRUE(gui_test::wait_for([] { return note().find(" on the current board") != std::string::npos; },
                                   std::chrono::seconds(30)))
        << note();
    EXPECT_TRUE(gui_test::wait_for(
        [] { return gui_test::pixel_share(kPicker, "product_thumbnail", is_red).value_or(0) > 0.002; },
        std::chrono::seconds(30)))
        << "red outlines in the thumbnail";
    pump(200);
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, "bridge_picker_2d"));

    // The 3-D page: one upload, a lit solid; a drag turns it without another.
    ASSERT_TRUE(gui_test::wait_for([] { return gui_test::widget_enabled(kPicker, "product_3d") == true; },
                                   std::chrono::seconds(30)));
    ASSERT_TRUE(gui_test::click_button(kPicker, "product_3d"));
    ASSERT_TRUE(gui_test::wait_for([] { return solid_counts().frames > 0; })) << "the 3-D view draws";
    pump(300);
    EXPECT_FALSE(solid_counts().failed);
    EXPECT_GT(gui_test::pixel_share(kPicker, "product_solid", is_tan).value_or(0), 0.02) << "a tan solid";
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, "bridge_picker_3d"));
    const SolidCounts before = solid_counts();
    EXPECT_EQ(before.uploads, 1);
    ASSERT_TRUE(gui_test::send_drag(kPicker, "product_solid", {100, 100}, {160, 100}));
    EXPECT_TRUE(gui_test::wait_for([&] { return solid_counts().frames > before.frames; }));
    pump(200);
    EXPECT_DOUBLE_EQ(solid_counts().yaw, before.yaw + 30);
    EXPECT_EQ(solid_counts().uploads, 1) << "turning the view uploads nothing";
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, "bridge_picker_3d_turned"));

    EXPECT_TRUE(gui_test::click_button(kPicker, "picker_add"));
  });
  // The handler runs the dialog; the step above ends it with "Add".
  widgets::WindowEvents events = route_window_events(ui_thread_state().events_slot());
  events.shell->action("add_item");
  EXPECT_TRUE(ran) << "the picker never opened";
  EXPECT_FALSE(solid_counts().buffer) << "the close freed the GPU buffer";

  const std::string design_id = design->id;
  auto added = [&] {
    client::ClientResult<client::DesignView> read = client::get_design(client, design_id);
    return read && read->items.size() == 1 && read->items[0].product == "project_box" &&
           read->items[0].quantity == 1;
  };
  EXPECT_TRUE(gui_test::wait_for(added, std::chrono::seconds(30))) << "one Project Box on the server";
  // The added item is selected: its card is open to edit, not "Select an item…".
  EXPECT_TRUE(gui_test::wait_for([] { return gui_test::number_value("main_window", "quantity") == 1.0; },
                                 std::chrono::seconds(30)))
      << "the new item's card";
  {
    std::lock_guard guard(model_->editor->lock);
    ASSERT_TRUE(model_->editor->design && !model_->editor->design->items.empty());
    EXPECT_EQ(model_->editor->selection_key.item, model_->editor->design->items.back().id.text());
  }

  // A cancelled picker adds nothing.
  gui_test::run_in_next_modal([] {
    gui_test::make_tree_row_current(kPicker, "products", "Tray");
    pump(100);
  });
  events.shell->action("add_item");
  pump(500);
  EXPECT_TRUE(added()) << "still the one item";

  // A preview that fails says so in the main window's status line.
  const std::string path = "/designs/d/products/tray/preview";
  show_product_preview({"tray", decode_product_preview(path, client::Answer{200, R"({"svg":""} [])", {}})});
  EXPECT_TRUE(shows_status_starting("Preview: answer to /designs/d/products/tray/preview (HTTP 200) not decoded: "));
  show_product_preview({"tray", ProductPreview{"tray", "<svg viewBox='0 0 1 1'/>", std::vector<double>(10, 0.0)}});
  EXPECT_TRUE(shows_status_starting("Preview: a triangle list is nine numbers a triangle, not 10"));

  // Fetched for a design the window has left since (the server dropped it):
  // neither its "unknown design" nor anything else reaches the window. The
  // shown design's own refusal still does.
  const std::optional<std::string> shown = model_->context->current_design_id();
  ASSERT_TRUE(shown);
  fetch_product_preview({served_.client(), "closed-meanwhile", "tray", "tray", model_->context->ui_executor(),
                         model_->context});
  pump(300);
  EXPECT_FALSE(shows_status_starting("Preview: unknown design"));
  fetch_product_preview({served_.client(), *shown, "no_such_product", "no_such_product",
                         model_->context->ui_executor(), model_->context});
  EXPECT_TRUE(gui_test::wait_for(
      [] { return shows_status_starting("Preview: ") && !shows_status_starting("Preview: a triangle list"); }))
      << "the shown design's refusal";

  // While an open of this window is in flight the server may have dropped
  // the design shown already: its "unknown design" says nothing then, and
  // is said once no open is in flight.
  model_->context->replace_current_design_id("dropped-by-the-open");
  model_->context->open_sent();
  const ProductFetchTask gap{served_.client(), "dropped-by-the-open", "tray", "tray", model_->context->ui_executor(),
                             model_->context};
  fetch_product_preview(gap);
  pump(300);
  EXPECT_FALSE(shows_status_starting("Preview: unknown design"));
  model_->context->open_answered();
  fetch_product_preview(gap);
  EXPECT_TRUE(gui_test::wait_for([] { return shows_status_starting("Preview: unknown design: dropped-by-the-open"); }))
      << "said with no open in flight";
  model_->context->replace_current_design_id(shown);
}

// The brightness of the solid's tan pixels in the 3-D view's grab: their
// median and how many there are.
std::pair<double, std::size_t> solid_brightness() {
  std::vector<double> lights;
  (void)gui_test::pixel_share(kPicker, "product_solid", [&](int r, int g, int b) {
    if (!is_tan(r, g, b)) return false;
    lights.push_back(0.299 * r + 0.587 * g + 0.114 * b);
    return true;
  });
  if (lights.empty()) return {0.0, 0};
  std::ranges::nth_element(lights, lights.begin() + lights.size() / 2);
  return {lights[lights.size() / 2], lights.size()};
}

// An open tray's first 3-D frame looks at it from above, where the lamp
// over the eye lights its floor and rims: brighter than the same tray seen
// from as far below.
TEST_F(PickerWindowTest, TheFirstSolidFrameLooksAtTheProductFromAbove) {
  ASSERT_TRUE(served_.server);
  ASSERT_TRUE(window_testing::start_settled_ui(served_.client(), std::filesystem::path(home_.path()) / ".kolvo", model_));
  client::ClientResult<client::DesignView> design = client::new_design(served_.client());
  ASSERT_TRUE(design) << design.error().text();
  apply_design_answer(*model_, *design);
  ASSERT_TRUE(gui_test::wait_for([&] { return catalog_loaded(); }, std::chrono::seconds(60)));

  bool ran = false;
  gui_test::run_in_next_modal([&] {
    ran = true;
    ASSERT_TRUE(gui_test::wait_for([] { return !gui_test::tree_rows(kPicker, "products").empty(); }));
    ASSERT_TRUE(gui_test::make_tree_row_current(kPicker, "products", "Tray"));
    ASSERT_TRUE(gui_test::wait_for([] { return gui_test::widget_enabled(kPicker, "product_3d") == true; },
                                   std::chrono::seconds(30)));
    ASSERT_TRUE(gui_test::click_button(kPicker, "product_3d"));
    ASSERT_TRUE(gui_test::wait_for([] { return solid_counts().frames > 0; })) << "the 3-D view draws";
    pump(300);
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, "bridge_picker_3d_first_frame"));
    double pitch = 0;
    with_solid_view([&](SolidView& view) { pitch = view.pitch; });
    EXPECT_GT(pitch, 0) << "90 looks straight down";
    const auto [above, above_pixels] = solid_brightness();

    // The same tray from below, for comparison.
    const int frames = solid_counts().frames;
    with_solid_view([&](SolidView& view) { view.pitch = -pitch; });
    request_solid_redraw();
    ASSERT_TRUE(gui_test::wait_for([&] { return solid_counts().frames > frames; }));
    pump(300);
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, "bridge_picker_3d_from_below"));
    const auto [below, below_pixels] = solid_brightness();
    EXPECT_GT(above_pixels, 1000u);
    EXPECT_GT(below_pixels, 1000u);
    EXPECT_GT(above, below + 8) << "lit from above: " << above << " against " << below << " from below";
  });
  widgets::WindowEvents events = route_window_events(ui_thread_state().events_slot());
  events.shell->action("add_item");
  EXPECT_TRUE(ran) << "the picker never opened";
}

}  // namespace picker_window_test
}  // namespace kolvo::ui::bridge
