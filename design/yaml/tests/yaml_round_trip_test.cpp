// A YAML design opened through the design file store, repaired, saved and
// opened again keeps every value and every tree kept aside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/value_tree_text.h"
#include "design/repair/design_repair.h"
#include "design/store/open_design.h"
#include "design/store/save_design.h"
#include "design/yaml/yaml_design.h"
#include "tests/support/temp_folder.h"

namespace kolvo::design::yaml {
namespace yaml_round_trip_test {

namespace fs = std::filesystem;

TEST(YamlRoundTrip, OpenRepairSaveOpenKeepsEverything) {
  const test_support::TempFolder temp;
  // The folder is resolved once here, so both design paths below are built without symbolic links.
  const fs::path folder = fs::canonical(temp.path());
  const std::string yaml_path = (folder / "design.kolvo.yaml").string();
  // The stream is a temporary that ends with this statement, so the text is flushed and the file
  // closed before the design is opened.
  std::ofstream(yaml_path) << "name: shelf set\n"
                              "stock: {T: 6, MATERIAL: birch, NOTE: {a: 1}}\n"
                              "defaults: {W: 100, decals: 5}\n"
                              "items:\n"
                              "  - {product: crate, quantity: 2, params: {H: 40, LIST: [1, 2.5, a]},\n"
                              "     mounts: [{part: back, x: 10, y: 20, diameter: 5}, 7]}\n"
                              "  - [not, a, row]\n";
  // The reader is a process-wide hook: it must be in place before the YAML file is opened, and the
  // last line of the test takes it out again.
  install_yaml_design_reader();
  const Catalog catalog;

  store::RepairReport first_notes;
  Result<document::Design> opened = store::open_design_file(yaml_path, catalog, first_notes);
  ASSERT_TRUE(opened) << opened.error().message;
  // One of the four is `decals: 5`, which is no list and is kept as {defaults={decals=5}}; another
  // is the row [not, a, row].
  ASSERT_EQ(opened->unreadable.size(), 4u);
  Result<SessionDesign> session = repair::repair_loaded_design(*opened, catalog, first_notes);
  ASSERT_TRUE(session) << session.error().message;
  // The repaired session is the baseline for values, since repair may change what was first
  // opened.
  Result<document::Design> saved_form = store::design_from_session(*session);
  ASSERT_TRUE(saved_form) << saved_form.error().message;

  const std::string saved_path = (folder / "design.kolvo").string();
  Status saved = store::save_design_file(saved_path, *session, catalog);
  ASSERT_TRUE(saved) << saved.error().message;
  store::RepairReport second_notes;
  Result<document::Design> reopened = store::open_design_file(saved_path, catalog, second_notes);
  ASSERT_TRUE(reopened) << reopened.error().message;
  Result<SessionDesign> second = repair::repair_loaded_design(*reopened, catalog, second_notes);
  ASSERT_TRUE(second) << second.error().message;
  Result<document::Design> second_form = store::design_from_session(*second);
  ASSERT_TRUE(second_form) << second_form.error().message;

  EXPECT_EQ(*second_form, *saved_form);
  // Compared with the first opening, not with saved_form, so a tree lost in repair, in saving or
  // in reopening fails here.
  EXPECT_EQ(second_form->unreadable, opened->unreadable);
  // `name` is none of a design's own keys, so it alone ends up in the extras.
  EXPECT_EQ(document::to_text(document::ValueTree::map(second_form->extras)), "{name=shelf set}");
  store::set_yaml_design_reader(nullptr);
}

}  // namespace
}  // namespace kolvo::design::yaml
