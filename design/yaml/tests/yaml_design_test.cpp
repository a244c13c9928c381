// Whole YAML designs over temporary folders: data files, libraries, inline
// components, includes and layouts, and designs that name files outside their
// folder or blow up through includes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/cancellation.h"
#include "document/value_tree_text.h"
#include "design/yaml/tests/gzip_fixture.h"
#include "design/yaml/yaml_design.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design::yaml {
namespace yaml_design_test {

namespace fs = std::filesystem;

class YamlDesigns : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::canonical(temp_.path());
    folder_ = top_ / "d";
    fs::create_directories(folder_);
    std::ofstream(top_ / "secret") << "- {product: stolen}\n";
    install_yaml_design_reader();
  }
  void TearDown() override {
    store::set_yaml_design_reader(nullptr);
  }
  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    test_support::write_whole_file(path, text);
    return path.string();
  }
  Result<document::Design> read(const std::string& name, const std::string& text) {
    report_ = OpenReport();
    return read_yaml_design(write(name, text), catalog_, store::IncludeChain{}, report_);
  }
  std::string issues() const {
    std::string out;
    for (const auto& issue : report_.issues) {
      if (!out.empty()) out += " | ";
      out += std::string(store::issue_kind_name(issue.kind)) + (issue.item ? " @" + std::to_string(*issue.item) : "") +
             " " + issue.subject + ": " + issue.message;
    }
    return out;
  }
  std::string products(const document::Design& design) const {
    std::string out;
    for (const document::CutListItem& item : design.items) out += (out.empty() ? "" : " ") + item.product;
    return out;
  }

  test_support::TempFolder temp_;
  fs::path top_;
  fs::path folder_;
  Catalog catalog_;
  OpenReport report_;
};

TEST_F(YamlDesigns, EmptyAndNotADesign) {
  for (const char* text : {"", "# comments\n", "{}\n", "stock:\n"}) {
    Result<document::Design> design = read("e.yaml", text);
    ASSERT_TRUE(design) << text;
    EXPECT_EQ(design->stock.id, "stock-1");
    EXPECT_TRUE(design->items.empty());
    EXPECT_EQ(issues(), "");
  }
  const std::string path = (folder_ / "e.yaml").string();
  EXPECT_EQ(read("e.yaml", "[1]").error().message, path + " is not a Kolvo design: the design must be a YAML mapping");
  EXPECT_EQ(read("e.yaml", "name: x\n").error().message, path + " is not a Kolvo design: it has none of a design's keys");
  Result<document::Design> named = read("e.yaml", "name: x\nflag: true\nitems: []\n");
  ASSERT_TRUE(named);
  EXPECT_EQ(document::to_text(document::ValueTree::map(named->extras)), "{name=x, flag=yes}");
}

TEST_F(YamlDesigns, RowsFromEverySource) {
  write("rows.yaml", "- {product: from_data}\n---\n{items: [{product: data2}]}\n");
  write("lib.toml", "[shelf]\nproduct = \"from_lib\"\nquantity = 2\n");
  Result<document::Design> design = read("main.yaml",
                               "stock: {T: 6, SHEET_W: {a: 1}}\n"
                               "product: box\n"
                               "defaults: {W: 100}\n"
                               "data: rows.yaml\n"
                               "libraries: lib.toml\n"
                               "components: {tray: {product: from_inline}}\n"
                               "items: [{W: 1}, [1, 2], {use: shelf}, {use: tray}, {use: nothing}]\n"
                               "layout: [{piece: 0/a#0, x: 1, y: 2, rotation: -90}]\n"
                               "---\n- {product: doc2}\n---\n42\n");
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_EQ(products(*design), "box from_lib from_inline from_data data2 doc2");
  EXPECT_EQ(design->items[1].quantity, 2);
  EXPECT_EQ(design->stock.params.find("T")->number_if() != nullptr, true);
  ASSERT_EQ(design->layout.size(), 1u);
  EXPECT_EQ(design->layout[0].rotation, 270);
  EXPECT_EQ(issues(),
            "INVALID_VALUE SHEET_W: " + (folder_ / "main.yaml").string() + " line 1 column 24: SHEET_W takes a number, not the "
            "mapping {a=1}; kept as written | "
            "MALFORMED_ROW document: a document holds no item rows; kept as written | "
            "MALFORMED_ROW [1, 2]: an item row is not a mapping; kept as written | "
            "MISSING_REFERENCE nothing: unknown component: nothing; kept as written");
}

TEST_F(YamlDesigns, LibrariesInOrderAndOneFailingAtItsThirdComponent) {
  write("a.toml", "[one]\nproduct = \"a1\"\n[two]\nproduct = \"a2\"\n"
                  "[three]\ndecals = [{kind = \"svg\", payload = \"asset:x\"}]\n");
  write("b.yaml", "two: {product: b2}\n");
  write("list.yaml", "- x\n");
  Result<document::Design> design = read("main.yaml",
                               "libraries: [a.toml, b.yaml, list.yaml]\n"
                               "components: {two: {product: inline2}}\n"
                               "items: [{use: one}, {use: two}, {use: three}]\n");
  ASSERT_TRUE(design) << design.error().message;
  // The first two components of a.toml stay usable; b.yaml's "two" replaced
  // a.toml's, and the inline one both.
  EXPECT_EQ(products(*design), "a1 inline2");
  const std::string list = (folder_ / "list.yaml").string();
  EXPECT_EQ(issues(),
            "MISSING_REFERENCE a.toml: component library cannot be read (unknown asset: x); kept as written | "
            "MISSING_REFERENCE list.yaml: component library cannot be read (" + list +
                ": a library is a mapping of names to components); kept as written | "
                "MISSING_REFERENCE three: unknown component: three; kept as written");
}

TEST_F(YamlDesigns, NamedFilesOutsideTheFolderAreNeverRead) {
  const test_support::ScopedEnv home("HOME", top_.string());
  fs::create_symlink(top_ / "secret", folder_ / "link");
  const char* names[] = {"~/secret", "/etc/passwd", "../secret", "link"};
  for (const char* name : names) {
    const std::string n = name;
    Result<document::Design> design = read("main.yaml", "data: " + n + "\nlibraries: " + n + "\ninclude: " + n +
                                                  "\nitems: [{product: own}]\n");
    ASSERT_TRUE(design) << design.error().message;
    EXPECT_EQ(products(*design), "own") << name;
    const bool home = n.starts_with("~");
    // The data file's name is joined as written: ~ is a folder name there.
    const std::string data_message = home ? "data file cannot be read, so its items are not in the cut list"
                                          : "data file cannot be read (it lies outside the design's folder), so its "
                                            "items are not in the cut list";
    EXPECT_EQ(issues(), "MISSING_REFERENCE " + n + ": " + data_message + "; kept as written | " +
                            "MISSING_REFERENCE " + n + ": component library cannot be read (it lies outside the "
                            "design's folder); kept as written | MISSING_REFERENCE " + n +
                            ": the included design cannot be opened (it lies outside the design's folder); kept as "
                            "written")
        << name;
    EXPECT_EQ(document::to_text(report_.unreadable.at(0)), "{data=" + n + "}");
  }
}

// A key said twice in one mapping of a design text, at any level, refuses
// the text with its file, line and key: a pasted block or a merge must never
// lose items without a word. Merged keys are no duplicates.
TEST_F(YamlDesigns, ADuplicateKeyIsRefusedWithItsFileLineAndKey) {
  const struct {
    const char* text;
    const char* key;
    int line;
  } cases[] = {
      {"items: [{product: tray}, {product: coaster}]\nstock: {}\nitems: [{product: plate}]\n", "items", 3},
      {"items:\n  - product: tray\n    quantity: 2\n    product: plate\n", "product", 4},
      {"items:\n  - product: tray\n    params: {W: 100, W: 200}\n", "W", 3},
      {"stock:\n  T: 6\n  T: 3\nitems: []\n", "T", 3},
      {"items:\n  - product: box\n    decals:\n      - {part: lid, kind: text, kind: svg}\n", "kind", 4},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    Result<document::Design> design = read("dup.yaml", text);
    ASSERT_FALSE(design) << text;
    const std::string path = (folder_ / "dup.yaml").string();
    const std::string expected =
        "invalid YAML: " + path + ": the key \"" + c.key + "\" appears twice in one mapping at byte ";
    EXPECT_TRUE(design.error().message.starts_with(expected)) << design.error().message;
    EXPECT_NE(design.error().message.find(" line " + std::to_string(c.line) + " column "), std::string::npos)
        << design.error().message;
  }
  // In an included design too, named by its own file.
  write("inc.yaml", "items: [{product: a}]\nitems: [{product: b}]\n");
  Result<document::Design> including = read("main.yaml", "items: [{product: own}]\ninclude: inc.yaml\n");
  ASSERT_TRUE(including) << including.error().message;
  EXPECT_NE(issues().find("inc.yaml: the key \"items\" appears twice in one mapping at byte"), std::string::npos)
      << issues();
  // A merge brings keys in without a duplicate.
  Result<document::Design> merged = read("m.yaml", "base: &b {product: tray, quantity: 2}\nitems:\n  - {<<: *b, quantity: 3}\n");
  ASSERT_TRUE(merged) << merged.error().message;
  ASSERT_EQ(merged->items.size(), 1u);
  EXPECT_EQ(merged->items[0].quantity, 3);
}

// Links that lead round in a loop are named as such, not as lying outside.
TEST_F(YamlDesigns, ALoopOfLinksIsNamedAsALoop) {
  fs::create_symlink(folder_ / "loop-b.yaml", folder_ / "loop-a.yaml");
  fs::create_symlink(folder_ / "loop-a.yaml", folder_ / "loop-b.yaml");
  Result<document::Design> design = read("main.yaml", "items: [{product: own}]\ninclude: loop-a.yaml\ndata: loop-b.yaml\n");
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_NE(issues().find("MISSING_REFERENCE loop-a.yaml: the included design cannot be opened (loop-a.yaml is a "
                          "loop of symbolic links)"),
            std::string::npos)
      << issues();
  EXPECT_NE(issues().find("MISSING_REFERENCE loop-b.yaml: data file cannot be read (it is a loop of symbolic links)"),
            std::string::npos)
      << issues();
}

TEST_F(YamlDesigns, ADataFileThatIsNoDesignIsNotCopied) {
  write("key.txt", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n");
  Result<document::Design> design = read("main.yaml", "data: key.txt\n");
  ASSERT_TRUE(design);
  EXPECT_EQ(issues(), "MALFORMED_ROW document: a document of the data file holds no item rows; kept as written");
  ASSERT_EQ(report_.unreadable.size(), 1u);
  EXPECT_EQ(document::to_text(report_.unreadable[0]), "{data=key.txt}");
}

TEST_F(YamlDesigns, IncludesCyclesAndCaps) {
  write("b.yaml", "items: [{product: b1, params: [1]}, {product: b2}]\ninclude: a.yaml\n");
  Result<document::Design> design = read("a.yaml", "items: [{product: a1}]\ninclude: [b.yaml, b.yaml, missing.yaml]\n");
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_EQ(products(*design), "a1 b1 b2 b1 b2");
  // The included design's findings name their items' places in this cut list.
  EXPECT_EQ(issues(),
            "MALFORMED_ROW @1 params: not a mapping; kept as written | "
            "MISSING_REFERENCE a.yaml: the included design includes itself; kept as written | "
            "MALFORMED_ROW @3 params: not a mapping; kept as written | "
            "MISSING_REFERENCE a.yaml: the included design includes itself; kept as written | "
            "MISSING_REFERENCE missing.yaml: the included design cannot be read, so its items are not in the cut "
            "list; kept as written");

  // Each design including the next one twice: 2^n opens without the cap.
  for (int i = 0; i < 12; ++i)
    write("l" + std::to_string(i) + ".yaml", "items: [{product: p}]\ninclude: [l" + std::to_string(i + 1) +
                                                 ".yaml, l" + std::to_string(i + 1) + ".yaml]\n");
  write("l12.yaml", "items: [{product: p}]\n");
  Result<document::Design> lattice = read("top.yaml", "include: l0.yaml\n");
  ASSERT_TRUE(lattice) << lattice.error().message;
  // Each design is read once; including it again counts the designs it
  // includes again, and brings them all or, past the cap, none.
  EXPECT_EQ(lattice->items.size(), 39u);
  EXPECT_NE(issues().find("the included design cannot be opened (more than 64 designs included)"), std::string::npos);

  // A quantity that would make billions of pieces refuses the text.
  Result<document::Design> huge = read("huge.yaml", "items: [{product: p}, {product: p, quantity: 4294967295}]\n");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "item 2: quantity must be between 1 and 100000, got 4294967295");

  std::string rows = "items:\n";
  for (int i = 0; i <= 10000; ++i) rows += "- {product: p}\n";
  const std::string path = write("many.yaml", rows);
  EXPECT_EQ(read("many.yaml", rows).error().message, path + " holds more than 10000 items");
}

TEST_F(YamlDesigns, ARepeatedIncludeIsReadOnceAndTheCapCountsBeforeAnyRead) {
  write("one.yaml", "items: [{product: p}, {product: q, params: [1]}]\n");
  std::string list = "include: [";
  for (int i = 0; i < 1000; ++i) list += i == 0 ? "one.yaml" : ", one.yaml";
  list += ", missing-after-the-cap.yaml]\n";
  const std::string top = write("top.yaml", list);
  auto budget = std::make_shared<store::IncludeBudget>();
  report_ = OpenReport();
  Result<document::Design> design = read_yaml_design(top, catalog_, store::IncludeChain{{}, {}, budget}, report_);
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_EQ(design->items.size(), 2u * 64);
  EXPECT_EQ(budget->designs, 64u);
  EXPECT_EQ(budget->reads.size(), 1u);  // one.yaml, once; the name after the cap never looked up
  // The included design's finding comes with each of its 64 inclusions, at its item's place.
  const std::string all = issues();
  EXPECT_NE(all.find("MALFORMED_ROW @1 params: not a mapping"), std::string::npos);
  EXPECT_NE(all.find("MALFORMED_ROW @127 params: not a mapping"), std::string::npos);
  EXPECT_EQ(all.find("missing-after-the-cap.yaml: the included design cannot be read"), std::string::npos);
  EXPECT_NE(all.find("missing-after-the-cap.yaml: the included design cannot be opened (more than 64 designs included)"),
            std::string::npos);
}

// One small gzip file of 8 MiB of text, included 64 times: the includes
// share the open's budget, so the text read stops at 40 MiB in all, not 512.
TEST_F(YamlDesigns, IncludesShareTheOpensBudget) {
  const std::string text = "items: [{product: p, params: {NOTE: " + std::string(8 << 20, 'x') + "}}]\n";
  write("big.yaml.gz", testing::gzip_member(text));
  std::string list = "include: [";
  for (int i = 0; i < 64; ++i) list += i == 0 ? "big.yaml.gz" : ", big.yaml.gz";
  Result<document::Design> design = read("top.yaml", list + "]\n");
  ASSERT_TRUE(design) << design.error().message;
  EXPECT_GE(design->items.size(), 3u);
  EXPECT_LT(design->items.size(), 5u);
  EXPECT_NE(issues().find("big.yaml.gz: more text than the design and its includes may hold"), std::string::npos)
      << issues().substr(0, 2000);
}

// One megabyte of text anchored once and named by 60 items' aliases is 60
// megabytes as the open holds it: refused with the sentence, not read.
TEST_F(YamlDesigns, AliasesAreChargedAsTheCopiesTheyMake) {
  std::string text = "items:\n  - {product: p, params: {NOTE: &t " + std::string(1 << 20, 'x') + "}}\n";
  for (int i = 0; i < 59; ++i) text += "  - {product: p, params: {NOTE: *t}}\n";
  Result<document::Design> design = read("top.yaml", text);
  ASSERT_FALSE(design);
  EXPECT_NE(design.error().message.find("more text than the design and its includes may hold"), std::string::npos)
      << design.error().message;
  // Thirty copies stay within the open's bound.
  text = "items:\n  - {product: p, params: {NOTE: &t " + std::string(1 << 20, 'x') + "}}\n";
  for (int i = 0; i < 29; ++i) text += "  - {product: p, params: {NOTE: *t}}\n";
  Result<document::Design> within = read("within.yaml", text);
  ASSERT_TRUE(within) << within.error().message;
  EXPECT_EQ(within->items.size(), 30u);
}

// A stopped open ends the read of a long text between its values, and reads
// no include: the read fails as cancelled, for the open to be abandoned.
TEST_F(YamlDesigns, AStoppedReadEndsBetweenValuesAndIncludes) {
  std::string many = "items:\n";
  for (int i = 0; i < 5000; ++i) many += "  - {product: p}\n";
  write("inc.yaml", "items: [{product: p}]\n");
  CancelToken token;
  token.cancel();
  for (const std::string& text : {many, std::string("include: [inc.yaml]\n")}) {
    Result<document::Design> design = run_with_token(&token, [&] { return read("top.yaml", text); });
    ASSERT_FALSE(design);
    EXPECT_EQ(design.error().code, "cancelled") << design.error().message;
  }
}

}  // namespace
}  // namespace kolvo::design::yaml
