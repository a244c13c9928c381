// The stock library file: what loads from hand-written files, the text the
// writer makes (read back by python3's tomllib), and what fails.
#include "server/stock_library/stock_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/not_a_file.h"
#include "tests/support/run_command.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace stock_library_test {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The library path lies in a folder "sub" that does not exist at first, so a save made before any
// write() also has to create the folder.
class StockLibraryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (folder_ / "sub" / "stock-library.toml").string();
  }
  void write(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    test_support::write_whole_file(path_, text);
  }
  std::string text() { return test_support::file_text(path_); }
  // The file as python3's tomllib reads it, as JSON.
  json read_back() {
    // A second, independent TOML parser checks the written text, so a mistake shared by the
    // project's own writer and reader would still show. Standard error is merged into the output
    // to make a failing run explain itself.
    const test_support::CommandRun run = test_support::run_command(
        "/usr/bin/python3 -c 'import sys, json, tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], \"rb\"))))' " +
        test_support::shell_quoted(path_) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    // With exceptions off, output that is not JSON gives a discarded value, and the test's
    // comparison fails instead of throwing.
    return json::parse(run.output, nullptr, false);
  }

  // Must stay declared before folder_, whose initializer reads its path.
  test_support::TempFolder temp_;
  const fs::path folder_{temp_.path()};
  std::string path_;
};

TEST_F(StockLibraryFile, AMissingFileIsEmptyAndRemovingCreatesNothing) {
  auto stocks = load_stock_library(path_);
  ASSERT_TRUE(stocks);
  EXPECT_TRUE(stocks->empty());
  // Nothing is dropped from an empty library, so the removal succeeds without reaching the save.
  EXPECT_TRUE(remove_library_stock(path_, "Oak"));
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(StockLibraryFile, SavesReadBackInOrderWithTablesAfterPlainMembers) {
  const std::vector<LibraryStock> stocks = {
      {"Oak", json::parse(R"({"T":6.35,"MATERIAL":"Oak \"veneer\"","grain":{"dir":"x"},"PIN_HOLES":[10,20],"n":3})")},
      {" spaced ", json::object()},
      {"deep", json::parse(R"({"a b":{"c":{"d":true}},"list":[{"k":1},{"k":2}],"empty":[]})")},
  };
  ASSERT_TRUE(save_stock_library(path_, stocks));
  // The first 22 characters are the [[stock]] header with its newline (10) and the name line (12).
  EXPECT_EQ(text().substr(0, 22), "[[stock]]\nname = \"Oak\"");
  const json file = read_back();
  ASSERT_EQ(file["stock"].size(), 3u);
  // The empty params must still get a [stock.params] header, or the key would be absent here.
  EXPECT_EQ(file["stock"][1].dump(), R"({"name":" spaced ","params":{}})");

  auto loaded = load_stock_library(path_);
  ASSERT_TRUE(loaded) << loaded.error().message;
  ASSERT_EQ(loaded->size(), 3u);
  // grain was third and comes back last, because tables are written after plain members; the
  // others keep their order.
  EXPECT_EQ((*loaded)[0].params.dump(),
            R"({"T":6.35,"MATERIAL":"Oak \"veneer\"","PIN_HOLES":[10,20],"n":3,"grain":{"dir":"x"}})");
  // Nothing in this entry can be reordered, so it is compared whole.
  EXPECT_EQ((*loaded)[1], stocks[1]);
  // The empty array stays an inline member and moves ahead of the tables. "a b" has nothing but a
  // sub-table, so it gets no header of its own and is restored from the header of c.
  EXPECT_EQ((*loaded)[2].params.dump(), R"({"empty":[],"a b":{"c":{"d":true}},"list":[{"k":1},{"k":2}]})");

  ASSERT_TRUE(remove_library_stock(path_, "Oak"));
  ASSERT_TRUE(remove_library_stock(path_, " spaced "));
  ASSERT_TRUE(remove_library_stock(path_, "deep"));
  // Removing the last stock leaves an explicit empty list and not an empty or deleted file.
  EXPECT_EQ(text(), "stock = []\n");
  EXPECT_EQ(read_back().dump(), R"({"stock":[]})");
}

TEST_F(StockLibraryFile, HandWrittenFilesLoadAsTheyStand) {
  // Covers what the reader passes over (note, extra), what it fills in (a missing name or params)
  // and what JSON cannot hold (a date, nan).
  write("note = 1\n[[stock]]\nparams = { KERF = 0.2, when = 1979-05-27, odd = nan }\nextra = true\n"
        "[[stock]]\nname = \"Ash\"\n[[stock]]\nname = \"Ash\"\nparams = { T = 4 }\n");
  auto stocks = load_stock_library(path_);
  ASSERT_TRUE(stocks) << stocks.error().message;
  ASSERT_EQ(stocks->size(), 3u);
  EXPECT_EQ((*stocks)[0].name, "");
  EXPECT_EQ((*stocks)[0].params.dump(), R"({"KERF":0.2,"when":{"$__toml_private_datetime":"1979-05-27"},"odd":null})");
  EXPECT_EQ((*stocks)[1].params.dump(), "{}");
  // Finding and keeping act on the first of a name, removing on all.
  EXPECT_EQ(find_library_stock(*stocks, "Ash"), &(*stocks)[1]);
  EXPECT_EQ(find_library_stock(*stocks, "ash"), nullptr);
  keep_library_stock(*stocks, "Ash", json{{"T", 9}});
  EXPECT_EQ((*stocks)[1].params.dump(), R"({"T":9})");
  EXPECT_EQ((*stocks)[2].params.dump(), R"({"T":4})");
  // The null that nan loaded as cannot be written: the file stays.
  const std::string before = text();
  auto saved = save_stock_library(path_, *stocks);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().status, 422);
  EXPECT_TRUE(saved.error().message.starts_with("failed to write the stock library: ")) << saved.error().message;
  EXPECT_EQ(text(), before);
  // Erasing the first stock takes the only null with it, so the rest can be saved.
  stocks->erase(stocks->begin());
  ASSERT_TRUE(save_stock_library(path_, *stocks));
  // One call removes both entries called Ash.
  ASSERT_TRUE(remove_library_stock(path_, "Ash"));
  EXPECT_EQ(text(), "stock = []\n");
}

TEST_F(StockLibraryFile, IntegersBeyondSixtyFourBitsAreRefusedByName) {
  const std::string range = ", outside the whole numbers a stock library holds "
                            "(-9223372036854775808 to 9223372036854775807)";
  struct Case {
    const char* file;
    std::string message;
  };
  // Three layouts for the key search: a line of its own, a quoted key after a comma in an inline
  // table, and a negative number with no spaces around the equals sign.
  const Case cases[] = {
      {"[[stock]]\nname = \"Oak\"\n[stock.params]\nT = 4\nKERF = 9223372036854775808\n",
       ", line 5: KERF holds 9223372036854775808" + range},
      {"[[stock]]\nparams = { T = 4, \"N 2\" = 18446744073709551615 }\n",
       ", line 2: \"N 2\" holds 18446744073709551615" + range},
      {"[[stock]]\nparams = {T=-9223372036854775809}\n", ", line 2: T holds -9223372036854775809" + range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file);
    auto stocks = load_stock_library(path_);
    ASSERT_FALSE(stocks);
    // Exact equality also shows that the overflow is the only finding, as more would add a count
    // at the end.
    EXPECT_EQ(stocks.error().message, "failed to read the stock library: " + path_ + c.message);
  }
  // The largest that is held reads and writes; one more is refused before
  // anything is written.
  write("[[stock]]\nname = \"Oak\"\nparams = { N = 9223372036854775807, M = -9223372036854775808 }\n");
  auto stocks = load_stock_library(path_);
  ASSERT_TRUE(stocks) << stocks.error().message;
  // Both ends of the signed 64-bit range must survive exactly, without passing through a
  // floating-point value.
  EXPECT_EQ((*stocks)[0].params.dump(), R"({"N":9223372036854775807,"M":-9223372036854775808})");
  ASSERT_TRUE(save_stock_library(path_, *stocks));
  EXPECT_EQ(read_back()["stock"][0]["params"]["N"], 9223372036854775807);
  const std::string before = text();
  (*stocks)[0].params["N"] = 9223372036854775808u;
  // The value just assigned is one above the signed maximum and is stored as unsigned, which leads
  // to the range check in inline_text.
  auto saved = save_stock_library(path_, *stocks);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "failed to write the stock library: stock.params.N holds 9223372036854775808" + range);
  EXPECT_EQ(text(), before);
}

// A broken file keeps what can be read, names each line it cannot read, and
// is not written over by a change (the save would lose those lines).
TEST_F(StockLibraryFile, BrokenFilesKeepWhatCanBeReadAndAreNotWrittenOver) {
  struct Case {
    std::string file;
    std::vector<std::string> kept;    // the names read
    std::vector<std::string> unread;  // each after "{path}, line "
  };
  // In the first case the lone byte F6 is not valid UTF-8 and is read as U+FFFD. The stock is
  // kept, yet the line counts as unread, because saving would replace the byte for good. In the
  // last case the first of two name keys wins and the second is the finding.
  const Case cases[] = {
      {"[[stock]]\nname = \"Oak\"\n[[stock]]\nname = \"K\xf6ln\"\n[[stock]]\nname = \"Ash\"\n",
       {"Oak", "K\xef\xbf\xbdln", "Ash"}, {"4: holds bytes that are not UTF-8, read as U+FFFD"}},
      {"[[stock]]\nname = \"Oak\"\n[stock.params]\nT = = 4\nW = 600\n[[stock]]\nname = \"Ash\"\n", {"Oak", "Ash"},
       {"4: left out: "}},
      {"[[stock]\nname = 1\n", {}, {"1: left out: "}},
      {"stock = [1]\n", {}, {"1: a stock left out: invalid type: integer, expected struct LibraryStock"}},
      {"[[stock]]\nname = 1\n[[stock]]\nname = \"b\"\n", {"b"},
       {"2: a stock left out: invalid type: integer, expected a string for name"}},
      {"[[stock]]\nparams = 2\n", {}, {"2: a stock left out: invalid type: integer, expected a map for params"}},
      {"[[stock]]\nname = \"a\"\nname = \"b\"\n", {"a"}, {"3: left out: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file);
    Result<StockLibrary, ApiError> library = read_stock_library(path_);
    ASSERT_TRUE(library) << library.error().message;
    std::vector<std::string> names;
    for (const LibraryStock& stock : library->stocks) names.push_back(stock.name);
    EXPECT_EQ(names, c.kept);
    // Must be an ASSERT: the loop below indexes both lists by the expected size.
    ASSERT_EQ(library->unread.size(), c.unread.size());
    // Only the start is compared, which leaves the parser's own sentence free to change.
    for (std::size_t i = 0; i < c.unread.size(); ++i)
      EXPECT_TRUE(library->unread[i].starts_with(path_ + ", line " + c.unread[i])) << library->unread[i];
    auto stocks = load_stock_library(path_);
    ASSERT_FALSE(stocks);
    EXPECT_EQ(stocks.error().code, "library_error");
    // Each case has exactly one finding, so no "(and n more)" follows.
    EXPECT_EQ(stocks.error().message, "failed to read the stock library: " + library->unread.front());
    // Fails even where Oak is present and readable, because the load refuses before anything is
    // removed.
    EXPECT_FALSE(remove_library_stock(path_, "Oak"));
    EXPECT_EQ(text(), c.file);
  }
  // Unlike stock = [1], where one element is left out, a stock that is no list leaves nothing to
  // salvage and fails the read itself.
  write("stock = 5\n");
  auto whole = read_stock_library(path_);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().message, "failed to read the stock library: invalid type: integer, expected a sequence for stock");
  write("[[stock]]\nname = \"x\"\n");
  EXPECT_TRUE(load_stock_library(path_));
  EXPECT_EQ(stock_library_path_for("/home/u/kolvo/library.toml"), "/home/u/kolvo/stock-library.toml");
  EXPECT_EQ(stock_library_path_for("library.toml"), "stock-library.toml");
}

// A FIFO or a device in the library's place is refused before any read,
// and no change writes over it.
TEST_F(StockLibraryFile, FilesThatAreNotFilesAreRefusedAtOnce) {
  for (const test_support::NotAFile& c : test_support::not_a_file_shapes()) {
    SCOPED_TRACE(c.name);
    // Clears the shape left by the previous round; on the first round there is nothing to remove,
    // which is not an error.
    fs::remove(path_);
    fs::create_directories(fs::path(path_).parent_path());
    c.make(path_);
    auto library = read_stock_library(path_);
    ASSERT_FALSE(library);
    EXPECT_EQ(library.error().status, 422);
    EXPECT_EQ(library.error().message, "failed to read the stock library: " + path_ + ": not a regular file");
    EXPECT_FALSE(remove_library_stock(path_, "Oak"));
    // symlink_status looks at the path itself and does not follow a link, so a regular file put in
    // its place would be noticed.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path_)));
  }
}

}  // namespace
}  // namespace kolvo::server
