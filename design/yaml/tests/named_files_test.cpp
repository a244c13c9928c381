// The named-file rule over a temporary tree, and the component table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/value_tree_text.h"
#include "design/yaml/document_reading.h"
#include "design/yaml/named_files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace kolvo::design::yaml {
namespace named_files_test {

namespace fs = std::filesystem;

// Builds a design folder, the only root, with a file beside it that must stay out of reach. Its
// links cover three cases: to a file inside, to a file outside, and to an outside path where
// nothing exists.
class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder may itself be reached through a symbolic link. The rule also looks at
    // canonical paths, so the expected paths are built from the canonical one.
    top_ = fs::canonical(temp_.path());
    design_ = top_ / "design";
    fs::create_directories(design_ / "sub");
    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before any test reads it.
    std::ofstream(design_ / "sub" / "a.yaml") << "items: [{product: box}]\n";
    std::ofstream(top_ / "x") << "secret: 1\n";
    fs::create_symlink(top_ / "x", design_ / "out");
    fs::create_symlink(design_ / "sub" / "a.yaml", design_ / "in");
    fs::create_symlink(top_ / "missing", design_ / "dangling");
    roots_ = {design_.string()};
  }
  Result<std::string> resolve(std::string_view name) { return resolve_design_path(name, design_.string(), roots_); }

  test_support::TempFolder temp_;
  fs::path top_;
  fs::path design_;
  std::vector<std::string> roots_;
};

TEST_F(NamedFiles, InsideTheFolderIsRead) {
  Result<std::string> path = resolve("sub/a.yaml");
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_EQ(*path, (design_ / "sub" / "a.yaml").string());
  auto documents = read_yaml_file(*path);
  ASSERT_TRUE(documents) << documents.error().message;
  EXPECT_EQ(document::to_text(documents->front()), "{items=[{product=box}]}");
  EXPECT_EQ(*resolve("./sub/../sub/a.yaml"), *path);
  EXPECT_EQ(*resolve((design_ / "sub" / "a.yaml").string()), *path);
  // The link's own path is returned, not its target's; the target only has to lie inside a root.
  EXPECT_EQ(*resolve("in"), (design_ / "in").string());
  // Not there yet: allowed by where it would lie, and fails when read.
  EXPECT_EQ(*resolve("sub/new.yaml"), (design_ / "sub" / "new.yaml").string());
}

TEST_F(NamedFiles, OutsideTheFolderIsRefused) {
  // With HOME at the parent folder, "~/x" names a file that does exist, so it is refused for its
  // place and not for being absent.
  const test_support::ScopedEnv home("HOME", top_.string());
  // The names cover climbing out with "..", absolute and home paths, and links. "out" and
  // "dangling" lie inside by name, so only following the link shows that they lead out.
  for (const char* name : {"../x", "sub/../../x", "/etc/passwd", "~/x", "~", "out", "dangling", "sub/../out"}) {
    Result<std::string> path = resolve(name);
    ASSERT_FALSE(path) << name;
    EXPECT_EQ(path.error().message, std::string(name) + " lies outside the design's folder");
    EXPECT_EQ(path.error().code, kOutsideRootsCode);
  }
  // The 19 bytes are "sub/a.yaml", the NUL and "/../../x". Cut at the NUL, the name would be the
  // allowed file, so the length is given to keep the rest.
  EXPECT_FALSE(resolve(std::string_view("sub/a.yaml\0/../../x", 19)));
  // A folder the caller trusts is a root as well; the home folder is only one when it is trusted.
  const std::vector<std::string> trusted = {design_.string(), top_.string()};
  EXPECT_EQ(*resolve_design_path("~/x", design_.string(), trusted), (top_ / "x").string());
  EXPECT_EQ(*resolve_design_path("../x", design_.string(), trusted), (top_ / "x").string());
  // No roots: nothing is inside.
  EXPECT_FALSE(resolve_design_path("sub/a.yaml", design_.string(), {}));
}

TEST_F(NamedFiles, HomeIsExpandedAsWritten) {
  const test_support::ScopedEnv home("HOME", design_.string());
  EXPECT_EQ(*resolve("~/sub/a.yaml"), (design_ / "sub" / "a.yaml").string());
  // "~sub" is the home folder's name followed by "sub": a sibling of the folder.
  EXPECT_EQ(resolve("~sub/a.yaml").error().message, "~sub/a.yaml lies outside the design's folder");
  // Takes HOME away while `home` is still in scope; being declared later, it is destroyed first.
  const test_support::ScopedEnv no_home("HOME", std::nullopt);
  // Without HOME the tilde is a name of the folder.
  EXPECT_EQ(*resolve("~/lib.toml"), (design_ / "~" / "lib.toml").string());
}

TEST(ComponentTable, AFailingEntryKeepsTheOnesBefore) {
  // The catalog is empty, so the decal's "asset:x" cannot be found and the second entry fails.
  const Catalog catalog;
  using definition::TomlEntry;
  using definition::TomlValue;
  const TomlValue bad_decal =
      TomlValue::table({TomlEntry{"kind", TomlValue::string("svg"), {}}, TomlEntry{"payload", TomlValue::string("asset:x"), {}}});
  const TomlValue::Table entries = {
      TomlEntry{"first", TomlValue::table({TomlEntry{"quantity", TomlValue::integer(2), {}}}), {}},
      TomlEntry{"second", TomlValue::table({TomlEntry{"decals", TomlValue::array({bad_decal}), {}}}), {}},
      TomlEntry{"third", TomlValue::table({}), {}},
  };
  ComponentLibrary library;
  // "first" is already in the library as an empty table, so the test also shows that a later entry
  // of the same name replaces it.
  library.insert_or_assign("first", TomlValue::table({}));
  Status status = read_component_table(library, entries, "/base", catalog);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message, "unknown asset: x");
  // Neither the failing "second" nor "third", which comes after it, was added.
  ASSERT_EQ(library.size(), 1u);
  EXPECT_EQ(*library.find("first")->find("quantity"), TomlValue::integer(2));
}

}  // namespace
}  // namespace kolvo::design::yaml
