// A small design saved, opened and changed, for the tests of what a save
// finds at its target: the file made through the store and given a quantity
// by the sqlite3 tool, the open's design with its findings and file record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "design/store/open_design.h"
#include "design/store/tests/crafted_files.h"
#include "design/store/tests/migration_fixture.h"

namespace kolvo::design::store::testing {

// A saved design of one item with `params` parameters at `quantity`.
inline std::string saved(const TempFolder& folder, std::string_view name, int quantity, int params = 3) {
  const std::string path = folder.file(name);
  Status wrote = crafted::save_small_design(path, params);
  EXPECT_TRUE(wrote) << wrote.error().message;
  EXPECT_EQ(crafted::run_sqlite3(path, "UPDATE item SET quantity = " + std::to_string(quantity) + ";"), "");
  return path;
}

struct Opened {
  document::Design design;
  RepairReport notes;
  OpenedFile file;
};

// Opened as a user's open opens it; a failure fails the test.
inline Opened open_file(const std::string& path) {
  Opened opened;
  auto design = open_design_file(path, empty_catalog(), opened.notes, {}, &opened.file);
  EXPECT_TRUE(design) << design.error().message;
  if (design) opened.design = std::move(*design);
  return opened;
}

inline document::Design with_quantity(document::Design design, int quantity) {
  design.items.at(0).quantity = quantity;
  return design;
}

}  // namespace kolvo::design::store::testing
