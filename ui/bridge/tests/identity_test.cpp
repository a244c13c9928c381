/*
 * Checks that the file name at the end of the executable's path decides the desktop file name,
 * while the display name and the icon are the same in every case.
 */
#include "ui/bridge/identity.h"

#include <gtest/gtest.h>

namespace kolvo::ui::bridge {
namespace identity_test {

// Either slash ends a folder's name and a closing .exe is ignored, whichever system runs the test.
// The rest must match whole, so kolvo-dev-old and an empty path get the ordinary name.
TEST(ApplicationIdentityTest, OnlyAnExecutableNamedKolvoDevIsTheDeveloperBuild) {
  const struct {
    const char* executable;
    const char* desktop_file_name;
  } cases[] = {
      {"/usr/bin/kolvo", "app.kolvo.Kolvo"},
      {"C:\\Program Files\\Kolvo\\kolvo.exe", "app.kolvo.Kolvo"},
      {"C:\\build\\kolvo-dev.exe", "kolvo-dev"},
      {"/home/me/build/kolvo-dev", "kolvo-dev"},
      {"kolvo-dev.exe", "kolvo-dev"},
      {"/opt/kolvo-dev/bin/kolvo", "app.kolvo.Kolvo"},  // the folder's name does not count
      {"/tmp/kolvo-dev-old", "app.kolvo.Kolvo"},
      {"", "app.kolvo.Kolvo"},
  };
  for (const auto& c : cases) {
    const ApplicationIdentity identity = application_identity(c.executable);
    EXPECT_EQ(identity.desktop_file_name, c.desktop_file_name) << c.executable;
    EXPECT_EQ(identity.name, "Kolvo");
    EXPECT_EQ(identity.icon_path, ":/icons/kolvo-256.png");
  }
}

}  // namespace identity_test
}  // namespace kolvo::ui::bridge
