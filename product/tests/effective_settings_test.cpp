#include "product/effective_settings.h"

#include <gtest/gtest.h>

namespace kolvo::product {
namespace effective_settings_test {

TEST(EffectiveSettings, IdentityDefaultsGiveWayToTheCallersSettings) {
  definition::Definition definition;
  definition.identity_defaults.insert_or_assign("MAKER_MARK", "no");
  definition.identity_defaults.insert_or_assign("MAKER_NAME", "Kolvo");
  auto read_keys = std::make_shared<mark_base::ReadKeyRecord>();
  mark_base::Settings given;
  given.set("MAKER_MARK", "yes").set("T", 3.0).set_read_keys(read_keys);

  mark_base::Settings effective = settings_with_identity_defaults(definition, given);
  EXPECT_EQ(effective.text("MAKER_MARK", ""), "yes");
  EXPECT_EQ(effective.text("MAKER_NAME", ""), "Kolvo");
  EXPECT_EQ(effective.number("T", 0), 3.0);
  // Keys read through the effective settings are noted for the caller.
  EXPECT_TRUE(read_keys->contains("MAKER_NAME"));

  definition::Definition plain;
  mark_base::Settings copy = settings_with_identity_defaults(plain, given);
  EXPECT_EQ(copy.values(), given.values());
  EXPECT_EQ(copy.read_keys(), read_keys);
}

TEST(EffectiveSettings, DefaultsAreTextsAndTheirReadsAreNoted) {
  definition::Definition definition;
  definition.identity_defaults.insert_or_assign("MAKER_QR_EC", "4");
  auto read_keys = std::make_shared<mark_base::ReadKeyRecord>();
  mark_base::Settings given;
  given.set("MAKER_MARK", "yes").set_read_keys(read_keys);

  mark_base::Settings effective = settings_with_identity_defaults(definition, given);
  // "4" from the defaults is a text, never a number: number() gives the caller's default.
  EXPECT_EQ(effective.number("MAKER_QR_EC", 2.0), 2.0);
  EXPECT_EQ(effective.text("MAKER_QR_EC", ""), "4");
  EXPECT_EQ(effective.text("MAKER_MARK", ""), "yes");
  EXPECT_TRUE(read_keys->contains("MAKER_QR_EC"));
  EXPECT_TRUE(read_keys->contains("MAKER_MARK"));
  // The caller's settings are left as they were.
  EXPECT_FALSE(given.values().contains("MAKER_QR_EC"));
}

}  // namespace
}  // namespace kolvo::product
