#include "tests/support/gui/window_probe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::gui_test {
namespace {

QWidget* top_level(std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == wanted) return widget;
  }
  return nullptr;
}

}  // namespace

std::optional<WindowFacts> window_facts(std::string_view name) {
  QWidget* window = top_level(name);
  if (window == nullptr) return std::nullopt;
  WindowFacts facts;
  facts.visible = window->isVisible();
  facts.width = window->width();
  facts.height = window->height();
  facts.title = window->windowTitle().toStdString();
  for (QLabel* label : window->findChildren<QLabel*>()) {
    facts.label_texts.push_back(label->text().toStdString());
    if (!label->toolTip().isEmpty()) facts.label_texts.push_back(label->toolTip().toStdString());
  }
  return facts;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) { return wait_until(done, limit); }

bool event_loop_quit_within(std::chrono::milliseconds limit) {
  bool in_time = true;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&in_time] {
    in_time = false;
    QCoreApplication::quit();
  });
  guard.start(static_cast<int>(limit.count()));
  QApplication::exec();
  return in_time;
}

bool save_window_screenshot(std::string_view name, std::string_view file) {
  QWidget* window = top_level(name);
  if (window == nullptr) {
    ADD_FAILURE() << "no window named " << name;
    return false;
  }
  const QImage image = window->grab().toImage();
  save_screenshot(image, file);
  return not_blank(image);
}

}  // namespace kolvo::gui_test
