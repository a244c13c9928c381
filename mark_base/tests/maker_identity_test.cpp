/*
 * Runs tables of settings through maker_identity() to check the name, web address and QR level it
 * derives, and the defaults it uses for missing or unusable values. The last test passes a
 * ReadKeyRecord along to see which keys it asks for.
 */
#include "mark_base/maker_identity.h"

#include <gtest/gtest.h>

#include <memory>

namespace kolvo::mark_base {
namespace maker_identity_test {

TEST(MakerIdentity, DefaultsAndTrimming) {
  struct Case {
    Settings settings;
    const char* name;
    const char* address;
  };
  // Blank text and a list fall back to the default just as a missing key does, while a number is
  // accepted as a name: 42.0 reads as "42".
  const Case cases[] = {
      {Settings(), "Made with Kolvo", "kolvo.app/maker"},
      {Settings({{"MAKER_NAME", "   "}, {"MAKER_URL", "\t"}}), "Made with Kolvo", "kolvo.app/maker"},
      {Settings({{"MAKER_NAME", 42.0}}), "42", "kolvo.app/maker"},
      {Settings({{"MAKER_NAME", "  Oak & Ash "}, {"MAKER_URL", " oak.example/shop  "}}), "Oak & Ash",
       "oak.example/shop"},
      {Settings({{"MAKER_NAME", SettingValue::List{1.0}}}), "Made with Kolvo", "kolvo.app/maker"},
  };
  for (const Case& c : cases) {
    MakerIdentity id = maker_identity(c.settings);
    EXPECT_EQ(id.name, c.name);
    EXPECT_EQ(id.web_address, c.address);
    EXPECT_FALSE(id.qr.verbatim);
  }
}

TEST(MakerIdentity, QrLevelByOneLetter) {
  struct Case {
    SettingValue value;
    QrLevel level;
  };
  // Only the exact capitals H, M and Q raise the level above L.
  const Case cases[] = {{"H", QrLevel::H}, {"M", QrLevel::M}, {"Q", QrLevel::Q}, {"q", QrLevel::L},
                        {"Low", QrLevel::L}, {"HH", QrLevel::L}, {3.0, QrLevel::L}, {"", QrLevel::L}};
  for (const Case& c : cases) {
    EXPECT_EQ(maker_identity(Settings({{"MAKER_QR_EC", c.value}})).qr.level, c.level);
  }
  EXPECT_EQ(maker_identity(Settings()).qr.level, QrLevel::L);
}

TEST(MakerIdentity, NotesItsThreeKeys) {
  auto record = std::make_shared<ReadKeyRecord>();
  (void)maker_identity(Settings({}, record));
  // The settings are empty, so a key must be noted even when it holds nothing.
  EXPECT_EQ(record->keys(), (std::set<std::string>{"MAKER_NAME", "MAKER_QR_EC", "MAKER_URL"}));
}

}  // namespace
}  // namespace kolvo::mark_base
