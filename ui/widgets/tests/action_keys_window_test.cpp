// Every menu entry and button of the real window whose press is a window
// action raises a key of the one action table the bridge reads: a key
// spelt another way in a widget would reach the logic as an unknown action.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/core/action_keys.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/testing/recording_events.h"

namespace kolvo::ui::widgets {
namespace action_keys_window_test {

using testing::EventLog;
using testing::RecordingEvents;

QMainWindow* main_frame() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "main_window") return qobject_cast<QMainWindow*>(widget);
  }
  return nullptr;
}

// The keys of the action lines among `lines`: "action(save_as)" is save_as.
std::set<std::string> action_keys_in(const std::vector<std::string>& lines) {
  std::set<std::string> keys;
  const std::string head = "action(";
  for (const std::string& line : lines)
    if (line.starts_with(head) && line.ends_with(")"))
      keys.insert(line.substr(head.size(), line.size() - head.size() - 1));
  return keys;
}

TEST(ActionKeysWindowTest, EveryActionAndButtonOfTheWindowRaisesAKnownKey) {
  auto log = std::make_shared<EventLog>();
  auto recorder = std::make_shared<RecordingEvents>(log);
  recorder->ignore_canvas_reports = true;
  std::unique_ptr<MainWindow> window = make_main_window(testing::recording_window_events(std::move(recorder)));
  window->show_sized(1040, 700);
  QMainWindow* frame = main_frame();
  ASSERT_NE(frame, nullptr);

  // Every named menu entry triggered, every named button pressed (it and
  // what holds it enabled first, as the window enables them only with a
  // design and the CAM application): whatever it
  // raises is recorded. Buttons that open a menu of their own are left
  // alone (their entries are actions); a question a widget asks itself (a
  // stock's name) is closed unanswered.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  closer.start(20);
  for (QAction* action : frame->findChildren<QAction*>()) {
    if (action->objectName().isEmpty() || action->menu() != nullptr) continue;
    action->setEnabled(true);
    action->trigger();
  }
  for (QAbstractButton* button : frame->findChildren<QAbstractButton*>()) {
    if (button->objectName().isEmpty()) continue;
    if (auto* tool = qobject_cast<QToolButton*>(button); tool != nullptr && tool->menu() != nullptr) continue;
    if (auto* push = qobject_cast<QPushButton*>(button); push != nullptr && push->menu() != nullptr) continue;
    for (QWidget* held = button; held != nullptr && held != frame; held = held->parentWidget()) held->setEnabled(true);
    button->click();
  }
  QApplication::processEvents();

  const std::set<std::string> raised = action_keys_in(log->take());
  const std::set<std::string> known(kActionKeys.begin(), kActionKeys.end());
  for (const std::string& key : raised) EXPECT_TRUE(known.contains(key)) << "the window raises an unknown key: " << key;
  // Each key has its control, but the packs chooser, which the logic opens
  // itself (from the missing-packs question).
  std::set<std::string> without_control;
  std::ranges::set_difference(known, raised, std::inserter(without_control, without_control.end()));
  EXPECT_EQ(without_control, std::set<std::string>{std::string(action_keys::kPacks)});
}

}  // namespace action_keys_window_test
}  // namespace kolvo::ui::widgets
