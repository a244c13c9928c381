// The main of every window test binary. The QApplication is made only when
// tests run: CTest lists the tests at build time, where there may be no
// display. Without a display a window test fails with the shell's sentence;
// it never skips.
//
// Qt's own settings (what a file dialog last showed) go to a folder of the
// run's own: Qt fixes their path at its first use, which would be the HOME
// of the first test that opened a dialog, and write them at the end, after
// that test had removed its HOME, making it again in the system's
// temporary folder.
//
// A test still running after ten minutes prints every thread's stack and
// aborts (hang_report.h), before CTest's own time-out kills it silently.
#include <QSettings>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/gui/hang_report.h"
#include "ui/shell/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::string qt_settings = (std::filesystem::temp_directory_path() / "kolvo-qt-settings-XXXXXX").string();
  if (mkdtemp(qt_settings.data()) == nullptr) {
    std::perror("window tests cannot make a folder for Qt's settings");
    return 1;
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(qt_settings));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(qt_settings));
  const kolvo::Status made = kolvo::ui::shell::create_application("Kolvo", "kolvo-window-tests", "", "");
  if (!made) {
    std::fprintf(stderr, "window tests cannot run: %s\n", made.error().message.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(qt_settings, ignored);
    return 1;
  }
  int code = 0;
  {
    const kolvo::gui_test::HangReport hang_report(kolvo::gui_test::hang_report_after(std::chrono::minutes(10)));
    code = RUN_ALL_TESTS();
  }
  kolvo::ui::shell::destroy_application();
  std::error_code ignored;
  std::filesystem::remove_all(qt_settings, ignored);
  return code;
}
