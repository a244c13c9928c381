/*
 * Checks the library's writing side and its file: the tables that item_to_toml and
 * write_placement_keys make, and the saves, removals and loads of one library. The table tests
 * work in memory and compare key order and number kinds. The file tests use a fixture with its own
 * temporary folder, and those on refused or failing writes compare the file's text before and
 * after. One of them makes the file steps of a save fail in turn, and the last runs saves from
 * several threads to show that none is lost.
 */
#include "design/component_library/component_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "design/components/component_intake.h"
#include "design/store/file_replace.h"
#include "design/tests/support/store_catalog.h"
#include "definition/toml_document.h"
#include "definition/toml_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::design {
namespace component_library_test {

namespace fs = std::filesystem;
using definition::TomlValue;

std::shared_ptr<const product::Product> test_product(std::string id) {
  return std::make_shared<const store::testing::SchemaProduct>(std::move(id), std::vector<document::SettingEntry>{});
}

JobItem item(std::string product, mark_base::Settings params = {}, std::uint32_t quantity = 1) {
  return JobItem::create(test_product(std::move(product)), std::move(params), quantity).value();
}

mark_base::Settings lettermark(std::string text) {
  mark_base::Settings params;
  params.set("MAKER_LETTERMARK", std::move(text));
  return params;
}

std::vector<std::string> keys(const TomlValue& table) {
  std::vector<std::string> out;
  for (const auto& e : table.as_table()) out.push_back(e.key);
  return out;
}

using test_support::file_text;

class Library : public ::testing::Test {
 protected:
  std::string path() const { return (folder_ / "library.toml").string(); }
  // Names everything but the library itself, so an empty answer means a write left no temporary
  // file behind.
  std::vector<std::string> stray_files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename() != "library.toml") out.push_back(e.path().filename().string());
    return out;
  }
  // Must stay declared before folder_, whose initializer reads its path; members are initialized
  // in declaration order.
  test_support::TempFolder temp_;
  const fs::path folder_{temp_.path()};
};

TEST(ItemToToml, APlainItemIsItsProductAndAnEmptyParamsTable) {
  const TomlValue t = item_to_toml(item("tray"));
  EXPECT_EQ(keys(t), (std::vector<std::string>{"product", "params"}));
  EXPECT_EQ(t.find("product")->as_string(), "tray");
  EXPECT_TRUE(t.find("params")->as_table().empty());

  JobItem two = item("tray", {}, 2);
  two.enabled = false;
  const TomlValue u = item_to_toml(two);
  EXPECT_EQ(keys(u), (std::vector<std::string>{"product", "quantity", "enabled", "params"}));
  EXPECT_EQ(u.find("quantity")->as_integer(), 2);
  EXPECT_FALSE(u.find("enabled")->as_boolean());
}

TEST(ItemToToml, ParamsInByteOrderByTheNumberRule) {
  mark_base::Settings params;
  // 3.0 becomes an integer and 2.5 stays a float. 1e16 is whole but past the bound of 9e15, so it
  // is a float, while 8999999999999999 lies just below the bound and becomes an integer.
  params.set("b", 3.0).set("a", 2.5).set("Z", 1e16).set("n", NAN).set("t", "text");
  params.set("l", mark_base::SettingValue::List{1.0, mark_base::SettingValue::List{"x", -0.5}});
  params.set("big", 8999999999999999.0).set("neg", -4.0);
  const TomlValue t = *item_to_toml(item("tray", params)).find("params");
  // Byte order puts the capital Z before the small letters, and "b" before "big", of which it is a
  // prefix.
  EXPECT_EQ(keys(t), (std::vector<std::string>{"Z", "a", "b", "big", "l", "n", "neg", "t"}));
  EXPECT_TRUE(t.find("b")->is_integer());
  EXPECT_EQ(t.find("b")->as_integer(), 3);
  EXPECT_TRUE(t.find("a")->is_float());
  EXPECT_TRUE(t.find("Z")->is_float());
  EXPECT_TRUE(t.find("big")->is_integer());
  EXPECT_TRUE(std::isnan(t.find("n")->as_float()));
  EXPECT_EQ(t.find("neg")->as_integer(), -4);
  EXPECT_EQ(definition::toml_value_text(*t.find("l")), "[1, [\"x\", -0.5]]");
}

TEST(ItemToToml, DecalsAndMountsWriteTheirKeysInOrder) {
  JobItem with = item("tray");
  with.decals.push_back(document::Decal::create("lid", "qr", "hello", 1, 2, 30, 40, 1, "b1"));
  document::Decal anchored = document::Decal::create("lid", "text", "hi", 0, 0, 10, 5, 0, "b");
  anchored.placement.anchor = document::Anchor::TopLeft;  // no spot: still blank
  with.decals.push_back(anchored);
  document::Decal full = document::Decal::create("lid", "filledtext", "x", 0.5, 0, 10, 5, -1, "b").with_font("f.ttf").with_qr("H", "exact");
  full.text_align = document::TextAlign::Right;
  full.line_spacing = 1.5;
  full.pitch = NAN;
  full.face = document::Face::Back;
  full.fill_finish = document::FillFinish::Outline;
  // Just the spot is set here; margin, anchor and offsets are written all the same, with CENTER
  // and zeros.
  full.placement.spot = document::PlacementSpot::Center;
  with.decals.push_back(full);
  // This mount's length and angle are zero, so neither key is written; the slot below has both.
  document::Mount hole{"side", 10, 20, 4, 0, 0, {}};
  document::Mount slot{"side", 10, 20, 4, 12, 90, {document::PlacementSpot::TopRight, document::Anchor::BottomCenter, 2.5, -1, 3}};
  with.mounts = {hole, slot};
  const TomlValue t = item_to_toml(with);
  EXPECT_EQ(keys(t), (std::vector<std::string>{"product", "params", "decals", "mounts"}));
  const auto& decals = t.find("decals")->as_array();
  const std::vector<std::string> nine = {"part", "kind", "payload", "x", "y", "width", "height", "quarterTurns", "block"};
  // Fields at their defaults write no key, so the plain decal has nine keys, and so has the
  // second, its anchor counting for nothing without a spot.
  EXPECT_EQ(keys(decals[0]), nine);
  EXPECT_EQ(keys(decals[1]), nine);
  EXPECT_EQ(keys(decals[2]),
            (std::vector<std::string>{"part", "kind", "payload", "x", "y", "width", "height", "quarterTurns", "block",
                                      "font", "qrLevel", "qrEncoding", "align", "lineSpacing", "pitch", "face",
                                      "fillFinish", "placement", "placementMargin", "anchor", "offsetX", "offsetY"}));
  EXPECT_EQ(decals[2].find("align")->as_string(), "right");
  EXPECT_EQ(decals[2].find("fillFinish")->as_string(), "outline");
  EXPECT_EQ(decals[2].find("placement")->as_string(), "CENTER");
  EXPECT_EQ(decals[2].find("anchor")->as_string(), "CENTER");
  EXPECT_EQ(decals[2].find("placementMargin")->as_integer(), 0);
  EXPECT_EQ(decals[2].find("offsetX")->as_integer(), 0);
  EXPECT_TRUE(std::isnan(decals[2].find("pitch")->as_float()));
  const auto& mounts = t.find("mounts")->as_array();
  EXPECT_EQ(keys(mounts[0]), (std::vector<std::string>{"part", "x", "y", "diameter"}));
  EXPECT_EQ(keys(mounts[1]), (std::vector<std::string>{"part", "x", "y", "diameter", "length", "angle", "placement",
                                                       "placementMargin", "anchor", "offsetX", "offsetY"}));
  EXPECT_EQ(mounts[1].find("placement")->as_string(), "TOP_RIGHT");
  EXPECT_EQ(mounts[1].find("anchor")->as_string(), "BOTTOM_CENTER");
  EXPECT_EQ(mounts[1].find("placementMargin")->as_float(), 2.5);

  // write_placement_keys replaces keys of the same name in place.
  TomlValue::Table table = {{"placement", TomlValue::string("old"), {}}, {"x", TomlValue::integer(1), {}}};
  // "placement" keeps its first place and gets the new value, "x" is not touched, and the four
  // other keys go at the end.
  write_placement_keys(table, slot.placement);
  EXPECT_EQ(keys(TomlValue::table(table)),
            (std::vector<std::string>{"placement", "x", "placementMargin", "anchor", "offsetX", "offsetY"}));
  EXPECT_EQ(table[0].value.as_string(), "TOP_RIGHT");
}

TEST_F(Library, SavesKeepTheOrderAndReplaceInPlace) {
  EXPECT_TRUE(load_component_library(path())->as_table().empty());  // no file: empty, unread
  ASSERT_TRUE(save_component(path(), "tray", item_to_toml(item("tray"))));
  ASSERT_TRUE(save_component(path(), "bin \"x\"", item_to_toml(item("bin"))));
  TomlValue::Array three;
  for (const char* p : {"a", "b", "c"}) three.push_back(item_to_toml(item(p)));
  ASSERT_TRUE(save_component(path(), "set", TomlValue::table({{"items", TomlValue::array(three), {}}})));
  ASSERT_TRUE(save_component(path(), "tray", item_to_toml(item("tray", {}, 4)), true));
  auto library = load_component_library(path());
  ASSERT_TRUE(library) << library.error().message;
  EXPECT_EQ(keys(*library), (std::vector<std::string>{"tray", "bin \"x\"", "set"}));
  EXPECT_EQ(library->find("tray")->find("quantity")->as_integer(), 4);
  const auto& items = library->find("set")->find("items")->as_array();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].find("product")->as_string(), "c");
  EXPECT_TRUE(stray_files().empty());

  auto removed = remove_component(path(), "bin \"x\"");
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  // Removing a name that is not there succeeds and answers false. It is an answer, not a failure,
  // so dereferencing the result is valid here.
  EXPECT_FALSE(*remove_component(path(), "nothing"));
  EXPECT_EQ(keys(*load_component_library(path())), (std::vector<std::string>{"tray", "set"}));
}

// A name in use is refused unless the caller asks to replace it; a write
// that would make the library larger than it may hold is refused, the file
// as it was, so every library written reads back; one an older version made
// larger still reads, and shrinks by its removals.
TEST_F(Library, ANameInUseAndALibraryPastItsBoundAreRefusedUnchanged) {
  ASSERT_TRUE(save_component(path(), "tray", item_to_toml(item("tray"))));
  const std::string one = file_text(path());
  Status in_use = save_component(path(), "tray", item_to_toml(item("tray", {}, 4)));
  ASSERT_FALSE(in_use);
  EXPECT_EQ(in_use.error().code, design::kNameInUseCode);
  EXPECT_EQ(in_use.error().message,
            "a component named \u201ctray\u201d is in the library already: choose another name, or replace it");
  EXPECT_EQ(file_text(path()), one);

  // A library an older version wrote past the bound (two components of
  // 8.5 MiB): it lists, takes no more (the file as it was), and a removal
  // writes it smaller, after which it takes components again.
  {
    // Written directly, since save_component would refuse it. 17 << 19 is 8912896 bytes, so the
    // two texts alone take 17825792, over the bound of 16777216. The inner scope closes the
    // stream, so the file is complete before its size is read.
    std::ofstream old(path(), std::ios::binary);
    for (const char* name : {"a", "b"}) {
      old << name << " = { product = \"tray\", params = { MAKER_LETTERMARK = \"" << std::string(17 << 19, 'M')
          << "\" } }\n";
    }
  }
  ASSERT_GT(fs::file_size(path()), design::kComponentLibraryMaxBytes);
  auto listed = load_component_library(path());
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(keys(*listed), (std::vector<std::string>{"a", "b"}));
  const std::string oversize = file_text(path());
  Status full = save_component(path(), "small", item_to_toml(item("tray")));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code, design::kLibraryFullCode);
  EXPECT_NE(full.error().message.find("more than the 16777216 bytes it may hold; it is left as it was"),
            std::string::npos)
      << full.error().message;
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of some 17 MB.
  EXPECT_TRUE(file_text(path()) == oversize);
  EXPECT_TRUE(stray_files().empty());
  // Leaves one component of about 8.5 MiB, well under the bound, so the small one now fits.
  ASSERT_TRUE(remove_component(path(), "a"));
  EXPECT_TRUE(save_component(path(), "small", item_to_toml(item("tray"))));
  EXPECT_EQ(keys(*load_component_library(path())), (std::vector<std::string>{"b", "small"}));
}

TEST_F(Library, ALibraryThatDoesNotParseIsLeftAsItIs) {
  const std::string broken = "tray = { product = \n";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the save reads it.
  std::ofstream(path(), std::ios::binary) << broken;
  auto saved = save_component(path(), "x", item_to_toml(item("x")));
  ASSERT_FALSE(saved);
  // rfind with position 0 can match only at the start, so this is a prefix test; the reason after
  // the prefix is left open.
  EXPECT_EQ(saved.error().message.rfind("invalid TOML library: " + path() + ": ", 0), 0u) << saved.error().message;
  EXPECT_EQ(file_text(path()), broken);
  EXPECT_FALSE(remove_component(path(), "tray"));
  EXPECT_EQ(file_text(path()), broken);
}

// Fails the n-th file step it sees (0-based) with EIO.
class FailNth final : public store::FileSteps {
 public:
  explicit FailNth(int n) : n_(n) {}
  int rename(const char* from, const char* to) override { return strike() ? -1 : FileSteps::rename(from, to); }
  int unlink(const char* path) override { return strike() ? -1 : FileSteps::unlink(path); }
  int fsync(int fd) override { return strike() ? -1 : FileSteps::fsync(fd); }
  int seen() const { return seen_; }

 private:
  // Counts each step and fails just the one whose number is n_: with n_ at 1 the first call
  // passes, the second fails with EIO, and later ones pass again. The count runs on, so seen()
  // gives the total of steps attempted.
  bool strike() {
    if (seen_++ != n_) return false;
    errno = EIO;
    return true;
  }
  int n_;
  int seen_ = 0;
};

TEST_F(Library, AFailingStepLeavesTheOldLibraryOrTheNewOneWhole) {
  ASSERT_TRUE(save_component(path(), "old", item_to_toml(item("old"))));
  const std::string old_text = file_text(path());
  // Built with the library's own writer and the new entry pushed last, where a save puts a new
  // name, so the texts can be compared byte for byte.
  const std::string new_text = [&] {
    TomlValue library = *load_component_library(path());
    library.as_table().push_back({"new", item_to_toml(item("new")), {}});
    return definition::write_toml_document(library).value();
  }();
  bool reached_the_end = false;
  // The number of steps in a save is not assumed: n grows until a save finishes without reaching
  // step n. The limit of 20 prevents an endless loop, and the check after the loop fails if it is
  // hit.
  for (int n = 0; n < 20 && !reached_the_end; ++n) {
    fs::remove(path());
    std::ofstream(path(), std::ios::binary) << old_text;
    FailNth steps(n);
    Status saved = [&] {
      store::ScopedFileSteps installed(steps);
      return save_component(path(), "new", item_to_toml(item("new")));
    }();
    // If a save takes 3 steps, n = 2 sees 3 and the loop goes on, while n = 3 also sees 3, so
    // nothing was failed and the loop ends.
    reached_the_end = steps.seen() <= n;  // the step to fail never came: the save ran clean
    const std::string now = file_text(path());
    if (saved) {
      EXPECT_EQ(now, new_text) << n;
    } else if (now == new_text) {
      // Renamed, but the folder sync failed: said so.
      EXPECT_NE(saved.error().message.find("did not confirm"), std::string::npos) << n;
    } else {
      // The new library did not take its place, so the old text must still be there, and the error
      // must be the system's text alone.
      EXPECT_EQ(now, old_text) << n << ": " << saved.error().message;
      EXPECT_EQ(saved.error().message, std::strerror(EIO)) << n;
    }
    // At most one step fails in a run, so a clean-up that follows it can still succeed and no
    // temporary file may remain.
    EXPECT_TRUE(stray_files().empty()) << n;
  }
  EXPECT_TRUE(reached_the_end);
}

TEST_F(Library, ConcurrentSavesBothLand) {
  constexpr int kEach = 15;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      // A save rewrites the whole file with one name added, so two overlapping saves without a
      // shared lock could drop each other's component. The names are distinct, so none is refused
      // as in use.
      for (int i = 0; i < kEach; ++i)
        if (!save_component(path(), "c" + std::to_string(t) + "-" + std::to_string(i), item_to_toml(item("p"))))
          ++failures;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto library = load_component_library(path());
  ASSERT_TRUE(library);
  // 3 threads with 15 saves each must leave 45 components; a smaller count means one save
  // overwrote another.
  EXPECT_EQ(library->as_table().size(), 3u * kEach);
}

}  // namespace
}  // namespace kolvo::design
