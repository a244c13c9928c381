/*
 * Checks the section records and the paths derived from the configuration path, without needing
 * any of the named files to exist. The first test builds all three sections over one store and
 * compares titles, key order and selected entries, then that the store is shared. The second runs
 * settings_store alone over a table of paths. Key order is part of what is checked, so adding or
 * moving a schema entry means changing the expected lists and the fixed indices below.
 */
#include "server/settings/sections/sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/settings/stock_settings.h"

namespace kolvo::server {
namespace sections_test {

std::vector<std::string> keys_of(const document::SettingsSchema& schema) {
  std::vector<std::string> keys;
  for (const auto& entry : schema.entries) keys.push_back(entry.key());
  return keys;
}

TEST(SettingsSections, Schemas) {
  auto files = settings_store("/home/u/kolvo/kolvo.toml");
  auto sections = build_sections(files);
  // Stops the test here on failure, since everything after it dereferences the result.
  ASSERT_TRUE(sections) << sections.error().message;

  EXPECT_EQ(sections->maker.name, "maker");
  EXPECT_EQ(sections->maker.title, "the maker profile");
  EXPECT_EQ(keys_of(*sections->maker.schema),
            (std::vector<std::string>{"MAKER_NAME", "MAKER_URL", "MAKER_QR", "MAKER_QR_EC", "MAKER_LOGO",
                                      "MAKER_LETTERMARK"}));
  for (const auto& entry : sections->maker.schema->entries) EXPECT_EQ(entry.def.group, "Production");
  EXPECT_TRUE(sections->maker.schema->hidden.empty());

  EXPECT_EQ(sections->setup.title, "the setup");
  // The setup takes the stock schema whole, so it is compared as a whole and not key by key.
  EXPECT_EQ(*sections->setup.schema, *document::settings_schema());

  const document::SettingsSchema& machine = *sections->machine.schema;
  EXPECT_EQ(sections->machine.title, "the machine settings");
  EXPECT_EQ(keys_of(machine), (std::vector<std::string>{"PIN_ALIGN", "PIN_HOLES", "PIN_ROW_Y", "PIN_EDGE", "PIN_D",
                                                        "PIN_FIT", "PIN_DEPTH", "PIN_OVERCUT", "BED_X", "BED_Y"}));
  const auto* align = machine.entries[0].choice();
  // choice() gives null for an entry of another kind; the assertion keeps the lines below from
  // dereferencing it.
  ASSERT_NE(align, nullptr);
  EXPECT_EQ(align->default_value, "no");
  EXPECT_EQ(align->options, (std::vector<std::string>{"no", "yes"}));
  EXPECT_EQ(align->labels, (std::vector<std::string>{"Datum corner", "Alignment pins"}));
  EXPECT_EQ(machine.entries[0].def.label, "Two-sided boards");
  // PIN_ALIGN is at 0 and the seven pin-row entries at 1 to 7, which puts BED_X at 8 and BED_Y at
  // 9.
  for (std::size_t i : {8u, 9u}) {
    const auto* bed = machine.entries[i].number();
    ASSERT_NE(bed, nullptr);
    EXPECT_EQ(*bed, (document::NumberSetting{std::nullopt, 0, 0, 10000, false}));
    EXPECT_EQ(machine.entries[i].def.group, "Bed");
  }
  EXPECT_EQ(machine.entries[2].def.help, "the pin row's line on the machine");

  // One store behind all three.
  EXPECT_EQ(sections->maker.files, files);
  // Compares the pointers, not the contents: an equal but separate store would have its own lock
  // and cache.
  EXPECT_EQ(sections->setup.files, files);
  EXPECT_EQ(sections->machine.files, files);
}

TEST(SettingsSections, FilesBesideTheConfiguration) {
  struct Case {
    const char* config;
    const char* maker;
    const char* setup;
    std::optional<std::string> legacy;
  };
  // Besides the plain case: a configuration already ending in yaml has no legacy path, a bare name
  // gives bare names, a name without an extension gains one, and with several dots only the last
  // part is replaced, even when the folder has a dot too.
  const Case cases[] = {
      {"/home/u/kolvo/kolvo.toml", "/home/u/kolvo/maker.yaml", "/home/u/kolvo/setup.yaml", "/home/u/kolvo/kolvo.yaml"},
      {"/etc/k/kolvo.yaml", "/etc/k/maker.yaml", "/etc/k/setup.yaml", std::nullopt},
      {"kolvo.toml", "maker.yaml", "setup.yaml", "kolvo.yaml"},
      {"/cfg/settings", "/cfg/maker.yaml", "/cfg/setup.yaml", "/cfg/settings.yaml"},
      {"/cfg.d/a.b.toml", "/cfg.d/maker.yaml", "/cfg.d/setup.yaml", "/cfg.d/a.b.yaml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    auto store = settings_store(c.config);
    EXPECT_EQ(store->config, c.config);
    // The whole map is compared, so an extra file, such as one for the machine settings, would
    // fail as well.
    EXPECT_EQ(store->section_files, (std::map<std::string, std::string>{{"maker", c.maker}, {"setup", c.setup}}));
    EXPECT_EQ(store->legacy_config, c.legacy);
  }
}

}  // namespace
}  // namespace kolvo::server
