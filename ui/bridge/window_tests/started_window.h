// The window started over a served table, settled on the start's own design.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "tests/support/gui/window_probe.h"
#include "ui/app/app_model.h"
#include "ui/bridge/start.h"

namespace kolvo::ui::bridge::window_testing {

// Starts the window, its per-user folder `data`, and waits until the start's
// fetch has shown a design. A test that then makes or loads a design behind
// the window's back comes after that fetch: otherwise the start's New can
// reach the server later, replace the test's design (the server holds one)
// and be shown instead, which a busy machine makes happen.
inline ::testing::AssertionResult start_settled_ui(client::Client client, std::filesystem::path data,
                                                  std::shared_ptr<AppModel>& model) {
  Result<std::shared_ptr<AppModel>> started = start_ui(UiStartArgs{std::move(client), std::move(data), "", std::nullopt});
  if (!started) return ::testing::AssertionFailure() << started.error().message;
  model = *started;
  if (!gui_test::wait_for([&] { return model->context->current_design_id().has_value(); }, std::chrono::seconds(60)))
    return ::testing::AssertionFailure() << "the start showed no design within a minute";
  return ::testing::AssertionSuccess();
}

}  // namespace kolvo::ui::bridge::window_testing
