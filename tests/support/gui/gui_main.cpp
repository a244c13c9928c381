// The main of every window test binary. The QApplication is made only when
// tests run: CTest lists the tests at build time, where there may be no
// display. Without a display a window test fails with the shell's sentence;
// it never skips.
#include <gtest/gtest.h>

#include <cstdio>

#include "ui/shell/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const kolvo::Status made = kolvo::ui::shell::create_application("Kolvo", "kolvo-window-tests", "", "");
  if (!made) {
    std::fprintf(stderr, "window tests cannot run: %s\n", made.error().message.c_str());
    return 1;
  }
  const int code = RUN_ALL_TESTS();
  kolvo::ui::shell::destroy_application();
  return code;
}
