// The one table of builder kinds against everything that reads it: the part
// reader's keys, the part's section members, the derived-value hub and the part
// builder's dispatch must all name the same 22 kinds.
#include "definition/builder_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "product/builders/part_builder.h"
#include "definition/read_definition.h"
#include "definition/toml_document.h"
#include "definition/expr/derived_services.h"
#include "definition/expr/part_sections.h"

namespace kolvo::product {
namespace builder_kinds_test {

Result<definition::Definition> definition_of(const std::string& text) {
  auto root = definition::parse_toml(text);
  if (!root) return fail(root.error().message);
  auto definition = definition::read_definition(*root);
  if (!definition) return fail(definition.error().message);
  return std::move(definition).value();
}

// The keys the part reader accepts, in its order, from its unknown-key message.
std::vector<std::string> reader_part_keys() {
  auto refused = definition_of("id = \"p\"\n[parts.p]\nnot_a_key = 1\n");
  EXPECT_FALSE(refused.has_value());
  std::vector<std::string> keys;
  if (refused) return keys;
  const std::string& message = refused.error().message;
  const std::size_t list = message.find("expected one of ");
  EXPECT_NE(list, std::string::npos) << message;
  for (std::size_t at = message.find('`', list); at != std::string::npos; at = message.find('`', at + 1)) {
    const std::size_t end = message.find('`', at + 1);
    if (end == std::string::npos) break;
    keys.push_back(message.substr(at + 1, end - at - 1));
    at = end;
  }
  return keys;
}

TEST(BuilderKinds, ReaderKeysAreTheTableAndNothingElse) {
  const std::set<std::string> not_kinds = {"name", "cut", "plate", "outline", "copies",
                                           "openings", "holes", "features", "marks"};
  std::vector<std::string> reader_kinds;
  for (const std::string& key : reader_part_keys()) {
    if (!not_kinds.contains(key)) reader_kinds.push_back(key);
  }
  std::vector<std::string> table;
  for (const definition::BuilderKind& kind : definition::builder_kinds()) table.emplace_back(kind.name);
  EXPECT_EQ(reader_kinds, table);
  EXPECT_EQ(table.size(), 22u);
}

// Each key the reader accepts lands in its own member, which the sections,
// the dispatch and the hub then find under the same name.
TEST(BuilderKinds, EveryKindHasItsMemberSlotAndHubEntry) {
  definition::DerivedServicesGuard none({});
  for (const definition::BuilderKind& kind : definition::builder_kinds()) {
    const std::string name(kind.name);
    auto definition = definition_of("id = \"p\"\n[parts.p]\nplate = { offset = 0 }\n" + name + " = { role = 'x' }\n");
    ASSERT_TRUE(definition.has_value()) << name << ": " << definition.error().message;
    const definition::PartDef* part = definition::part_def(*definition, "p");
    ASSERT_NE(part, nullptr);
    for (const definition::BuilderKind& other : definition::builder_kinds()) {
      EXPECT_EQ((part->*other.member).has_value(), &other == &kind) << name << " read into " << other.name;
    }
    std::vector<std::string_view> sections;
    for (const definition::KindSection& section : definition::kind_sections(*part)) sections.push_back(section.kind);
    EXPECT_EQ(sections, (std::vector<std::string_view>{"plate", kind.name}));

    const KindBuilder* builder = kind_builder(kind.name);
    ASSERT_NE(builder, nullptr) << name;
    EXPECT_TRUE(static_cast<bool>(*builder)) << name;

    // The hub: a kind with layout values says they are not available (nothing
    // is installed); any other kind leaves the part to its plate.
    definition::EvalScope scope(*definition, {}, definition::CutParams{});
    auto value = scope.resolve("p.anything");
    if (kind.values == definition::KindValues::Layout) {
      ASSERT_FALSE(value.has_value()) << name;
      EXPECT_EQ(value.error().message, "p.anything: " + name + " values are not available");
      EXPECT_EQ(value.error().code, "not_built");
    } else {
      EXPECT_TRUE(value.has_value() || value.error().message.find("values are not available") == std::string::npos)
          << name << ": " << value.error().message;
    }
  }
}

TEST(BuilderKinds, DispatchRowsAreTheTable) {
  std::vector<std::string_view> rows;
  for (const KindBuilderRow& row : kind_builders()) rows.push_back(row.key);
  std::vector<std::string_view> table;
  for (const definition::BuilderKind& kind : definition::builder_kinds()) table.push_back(kind.name);
  EXPECT_EQ(rows, table);
  for (const char* key : {"plate", "outline", "opening", "hole", "Tray", ""}) {
    EXPECT_EQ(kind_builder(key), nullptr) << key;
    EXPECT_EQ(definition::builder_kind(key), nullptr) << key;
  }
}

// A part with every section lists them by index; the index order is the one
// the builders and the hub try sections in.
TEST(BuilderKinds, SectionsComeInIndexOrder) {
  definition::PartDef part;
  for (const definition::BuilderKind& kind : definition::builder_kinds()) part.*kind.member = definition::TomlTable{};
  std::vector<std::string_view> sections;
  for (const definition::KindSection& section : definition::kind_sections(part)) sections.push_back(section.kind);
  const std::vector<std::string_view> expected = {
      "qr_plate",     "skadis_panel", "upright_fob",   "tile",     "frustum",     "pocket_stand",
      "cabinet",      "pumpkin_stem", "tray",          "divider_tray", "divider", "stackable_bin",
      "bin_clip",     "dice_tower",   "ur_box",        "rack_mini", "rack_cantilever", "rack_shelf",
      "rack_panel",   "rack_baffle",  "rack_rail",     "rack_manager"};
  EXPECT_EQ(sections, expected);
  for (const definition::BuilderKind* kind : definition::builder_kinds_by_index()) {
    EXPECT_EQ(sections[kind->index], kind->name);
  }
}

}  // namespace
}  // namespace kolvo::product
