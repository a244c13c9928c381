/*
 * Checks that the stock form snapshot is detached from the model, and that the held design decides
 * two-sidedness before the editor's stock form does.
 */
#include "ui/app/edits/editor_values.h"

#include <gtest/gtest.h>

#include <mutex>

#include "ui/app/testing/recording_views.h"

namespace kolvo::ui {
namespace {

// Both choices are always on offer; only the chosen value varies.
client::FormFieldSpec sides_field(std::string value) {
  return {"SHEET_SIDES", "Board", "Sides", "", std::nullopt,
          client::ChoiceKind{{{"one", "One"}, {"two", "Two"}}, std::move(value)}};
}

TEST(EditorValues, StockFormSnapshotIsACopy) {
  AppModel model(client::Client::create("http://127.0.0.1:9/"));
  {
    std::lock_guard guard(model.state_lock);
    model.state.stock_fields = {sides_field("one")};
  }
  std::vector<client::FormFieldSpec> copy = stock_form_snapshot(model);
  ASSERT_EQ(copy.size(), 1U);
  // If the snapshot shared its fields with the model, this change would show in the key read back
  // below.
  copy[0].key = "changed";
  std::lock_guard guard(model.state_lock);
  EXPECT_EQ(model.state.stock_fields[0].key, "SHEET_SIDES");
}

TEST(EditorValues, TwoSidedFromTheHeldDesignOrTheEditorsStockForm) {
  EditorState editor(client::Client::create("http://127.0.0.1:9/"), nullptr, nullptr,
                     testing::recording_window_views(std::make_shared<testing::RecordingWindowView>()).outline);
  // With neither a design nor a form field to ask, the answer is false.
  EXPECT_FALSE(stock_is_two_sided(editor));
  {
    std::lock_guard guard(editor.lock);
    editor.stock_form = {sides_field("two")};
  }
  EXPECT_TRUE(stock_is_two_sided(editor));
  {
    std::lock_guard guard(editor.lock);
    editor.design = client::DesignView{};
    // The form still says "two", so a false answer shows that the design's value wins.
    editor.design->stock = {{"SHEET_SIDES", "one"}};
  }
  EXPECT_FALSE(stock_is_two_sided(editor));
}

}  // namespace
}  // namespace kolvo::ui
