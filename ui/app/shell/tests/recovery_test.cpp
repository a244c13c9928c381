// The design kept at an end from outside, against the whole route table: what
// is kept (only unsaved changes, the queued edits with them), where, and what
// the next start's question does with it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/calls_design.h"
#include "service/deferred_join.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/app_model.h"
#include "ui/app/shell/current_design.h"
#include "ui/app/shell/design_files.h"
#include "ui/app/shell/recovery.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace recovery_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<int> first_quantity(const fs::path& design) {
  const test_support::CommandRun read = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(design.string()) + " 'SELECT quantity FROM item ORDER BY position LIMIT 1'");
  if (read.status != 0 || read.output.empty()) return std::nullopt;
  return std::stoi(read.output);
}

struct Served {
  test_server::Served served;
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t;
  fs::path user;
  Served() : user(fs::path(folder.path()) / "user") {
    if (served.server) t = std::make_unique<testing::TestModel>(served.client(), user);
  }
  ~Served() {
    t.reset();
    service::join_deferred_threads();
  }
  AppModel& model() { return *t->model; }
  bool status_is(const std::string& text) {
    return t->ui.run_until([&] { return !t->status.lines().empty() && t->status.lines().back() == text; }, 20s);
  }
  client::DesignView shown() {
    client::ClientResult<client::DesignView> view =
        client::get_design(served.client(), model().context->current_design_id().value_or(""));
    return view ? *view : client::DesignView{};
  }
};

TEST(KeptDesign, AnEndFromOutsideKeepsOnlyUnsavedChangesAndTheNextStartOpensThem) {
  if (!test_support::have_tool("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  Served s;
  ASSERT_TRUE(s.t);
  const fs::path design = fs::path(s.folder.path()) / "workshop.kolvo";
  fs::copy_file(fs::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  const std::optional<int> before = first_quantity(design);
  ASSERT_TRUE(before);
  post_current_design_fetch(s.model(), design);
  ASSERT_TRUE(s.status_is("Opened workshop.kolvo"));

  // Nothing unsaved: a kept design from before goes, none is written.
  ASSERT_TRUE(write_kept_design(s.user, "old.kolvo", "stale"));
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), std::nullopt);

  // An edit the server holds and the file does not: kept under the file's name.
  client::ItemChange change;
  change.quantity = *before + 3;
  const client::DesignView opened = s.shown();
  ASSERT_FALSE(opened.items.empty());
  ASSERT_TRUE(client::patch_item(s.served.client(), opened.id, opened.items.front().id, change));
  keep_unsaved_design(s.model());
  const fs::path kept = recovery_folder(s.user) / "workshop.kolvo";
  EXPECT_EQ(kept_design_file(s.user), kept);
  EXPECT_EQ(first_quantity(kept), *before + 3);
  EXPECT_EQ(first_quantity(design), *before) << "the design's own file is left as it was";

  // The next start's question closed unanswered keeps it; Open moves it
  // aside and opens it with the edit.
  offer_kept_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), kept);
  s.t->dialogs->buttons.push_back(0);
  offer_kept_design(s.model());
  const fs::path recovered = s.user / "recovered" / "workshop.kolvo";
  ASSERT_TRUE(s.status_is("Opened workshop.kolvo"));
  EXPECT_EQ(kept_design_file(s.user), std::nullopt);
  EXPECT_TRUE(fs::exists(recovered));
  const client::DesignView reopened = s.shown();
  EXPECT_EQ(reopened.file, recovered.string());
  ASSERT_FALSE(reopened.items.empty());
  EXPECT_EQ(reopened.items.front().quantity, *before + 3);
  {
    std::lock_guard guard(s.model().state_lock);
    EXPECT_EQ(s.model().state.file, recovered);
  }

  // Kept and opened again: the first recovered copy stays, the second one
  // lands beside it.
  change.quantity = *before + 4;
  ASSERT_TRUE(client::patch_item(s.served.client(), reopened.id, reopened.items.front().id, change));
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), kept);
  s.t->dialogs->buttons.push_back(0);
  offer_kept_design(s.model());
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.shown().file == (s.user / "recovered" / "workshop 2.kolvo").string(); }, 20s));
  EXPECT_EQ(first_quantity(recovered), *before + 3);
  EXPECT_EQ(first_quantity(s.user / "recovered" / "workshop 2.kolvo"), *before + 4);

  // A new design with changes made here has no file: kept as design.kolvo.
  start_new_design(s.model());
  ASSERT_TRUE(s.status_is("New design"));
  {
    std::lock_guard guard(s.model().state_lock);
    s.model().state.dirty = true;
  }
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), recovery_folder(s.user) / "design.kolvo");
  // Discard removes it.
  s.t->dialogs->buttons.push_back(1);
  offer_kept_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), std::nullopt);
}

// The start holds an earlier run's kept design for its question: an end
// from outside before the question is asked, with nothing unsaved here,
// leaves it for the next start. With none at the start, or once answered,
// nothing is held and this run's own unsaved changes are kept.
TEST(KeptDesign, AnEndFromOutsideBeforeTheStartsQuestionLeavesTheEarlierKeptDesign) {
  Served s;
  ASSERT_TRUE(s.t);
  post_current_design_fetch(s.model(), std::nullopt);
  ASSERT_TRUE(s.t->ui.run_until([&] { return s.model().context->current_design_id().has_value(); }, 20s));
  const auto changed_here = [&] {
    std::lock_guard guard(s.model().state_lock);
    s.model().state.dirty = true;
  };
  const fs::path this_run = recovery_folder(s.user) / "design.kolvo";

  hold_kept_design_for_offer(s.model());
  changed_here();
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), this_run) << "nothing was held without a kept design";

  remove_kept_design(s.user);
  const fs::path earlier = recovery_folder(s.user) / "workshop.kolvo";
  ASSERT_TRUE(write_kept_design(s.user, "workshop.kolvo", "kept by the run before"));
  {
    std::lock_guard guard(s.model().state_lock);
    s.model().state.dirty = false;
  }
  hold_kept_design_for_offer(s.model());
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), earlier);
  EXPECT_EQ(test_support::read_whole_file(earlier.string()), "kept by the run before");

  // Answered (Discard): nothing is held any more.
  s.t->dialogs->buttons.push_back(1);
  offer_kept_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), std::nullopt);
  changed_here();
  keep_unsaved_design(s.model());
  EXPECT_EQ(kept_design_file(s.user), this_run);
}

TEST(KeptDesign, OneKeptDesignAtATime) {
  test_support::TempFolder folder;
  const fs::path user = fs::path(folder.path()) / "user";
  ASSERT_TRUE(write_kept_design(user, "a.kolvo", "first"));
  ASSERT_TRUE(write_kept_design(user, "b.kolvo", "second"));
  EXPECT_EQ(kept_design_file(user), recovery_folder(user) / "b.kolvo");
  EXPECT_FALSE(fs::exists(recovery_folder(user) / "a.kolvo"));
  for (const char* bad : {"", ".", ".."}) EXPECT_FALSE(write_kept_design(user, bad, "x")) << bad;
  remove_kept_design(user);
  EXPECT_EQ(kept_design_file(user), std::nullopt);
}

}  // namespace recovery_test
}  // namespace kolvo::ui
