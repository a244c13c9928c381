// The long randomized run of the window, not part of CI
// (scripts/window_monkey.sh): the real window on the example, driven by a
// seeded random user for KOLVO_MONKEY_STEPS steps (KOLVO_MONKEY_SEED), every
// step printed. Besides what the run checks after each step (the main window
// still shown, no dialog that outstays its rejection, no hang, no sanitizer
// report), at its end the server still answers for the held design, the
// window's title agrees with the state, and a design saved and unchanged
// since loads back with the same cut list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "client/calls_design.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_monkey.h"
#include "ui/app/window_title.h"
#include "ui/bridge/window_tests/example_window.h"

namespace kolvo::ui::bridge::window_testing {
namespace {

using namespace std::chrono_literals;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

class WindowMonkey : public ExampleWindowTest {
 protected:
  // A bug report sent during the run goes nowhere outside this machine.
  test_support::ScopedEnv report_url_{"QUORVANE_REPORT_URL", "http://127.0.0.1:9"};
};

std::string main_title() {
  const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts("main_window");
  return facts ? facts->title : std::string();
}

TEST_F(WindowMonkey, DISABLED_RandomActionsKeepTheWindowSound) {
  gui_test::use_qt_dialogs();
  ASSERT_TRUE(start_on_the_example());
  // A busy machine may take long over the first nest.
  ASSERT_TRUE(gui_test::wait_for([&] { return sheet_settled(); }, 120s));

  gui_test::MonkeyOptions options;
  options.seed = env_number("KOLVO_MONKEY_SEED", 1);
  options.steps = env_number("KOLVO_MONKEY_STEPS", 300);
  options.home = home_.path();
  options.state = [this] {
    const std::optional<std::string> current = model_->context->current_design_id();
    std::lock_guard guard(model_->state_lock);
    std::string line = "current " + current.value_or("none") + " shown ";
    line += model_->state.design ? model_->state.design->id : std::string("none");
    line += " revision " + std::to_string(model_->state.applied_revision);
    line += model_->state.file ? " file " + model_->state.file->filename().string() : std::string(" no file");
    if (model_->state.dirty) line += " changed";
    return line;
  };
  const gui_test::MonkeyRun run = gui_test::run_window_monkey(options);
  EXPECT_TRUE(run.faults.empty()) << "seed " << options.seed << ": " << run.faults.front();
  ASSERT_TRUE(gui_test::window_facts("main_window"));

  // What is still on its way lands first. Nobody answers a dialog now: one
  // that a late answer opens (the Open dialog after a save that "Save
  // changes?" asked for) is rejected, or the wait would never end.
  bool rejected = false;
  const auto reject_next_dialog = [&rejected] {
    gui_test::run_in_modal_when([](const gui_test::ModalFacts&) { return true; }, [&rejected] { rejected = true; },
                                60s);
  };
  reject_next_dialog();
  const bool settled = gui_test::wait_for(
      [&] {
        if (std::exchange(rejected, false)) reject_next_dialog();
        return model_->gate->pending_count() == 0 && model_->context->opens_in_flight() == 0;
      },
      60s);
  EXPECT_TRUE(settled) << "the window's requests never settled: " << model_->gate->pending_count()
                       << " writes and " << model_->context->opens_in_flight() << " opens unanswered";
  pump(500);

  std::optional<client::DesignView> held = current_design_view(*model_);
  ASSERT_TRUE(held) << "the window holds no design after the run";
  const client::ClientResult<client::DesignView> served = client::get_design(served_.client(), held->id);
  ASSERT_TRUE(served) << "the server no longer answers for the held design: " << served.error().text();
  EXPECT_EQ(served->revision, held->revision) << "the window shows another revision than the server holds";
  EXPECT_EQ(served->items, held->items) << "the window's cut list differs from the server's";

  std::optional<std::filesystem::path> file;
  bool dirty = false;
  {
    std::lock_guard guard(model_->state_lock);
    file = model_->state.file;
    dirty = model_->state.dirty;
  }
  EXPECT_EQ(main_title(), compose_window_title(title_label(program_version()), file, dirty));
  if (file && !dirty) {
    const client::ClientResult<client::DesignView> reloaded = client::load_design(served_.client(), file->string());
    ASSERT_TRUE(reloaded) << "the saved design does not load back: " << reloaded.error().text();
    ASSERT_EQ(reloaded->items.size(), served->items.size()) << "the saved file lost items";
    for (std::size_t i = 0; i < reloaded->items.size(); ++i) {
      EXPECT_EQ(reloaded->items[i].product, served->items[i].product) << i;
      EXPECT_EQ(reloaded->items[i].quantity, served->items[i].quantity) << i;
      EXPECT_EQ(reloaded->items[i].params, served->items[i].params) << i;
    }
  }
}

}  // namespace
}  // namespace kolvo::ui::bridge::window_testing
