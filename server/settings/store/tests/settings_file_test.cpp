// The settings file: the legacy files taken in once, the cache by the file's
// time, schema values only, what survives a rewrite, a failed write leaving
// the old file byte for byte, and every written file read back by Python's
// tomllib as the same document.
#include "server/settings/store/settings_file.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/store/file_replace.h"
#include "tests/support/not_a_file.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace settings_file_test {

using document::ValueTree;

using test_support::TempFolder;

using test_support::file_text;
using test_support::write_whole_file;

struct Fixture {
  TempFolder folder;
  std::shared_ptr<SettingsStore> store = settings_store(folder.file("kolvo.toml"));
  SettingsSections sections = build_sections(store).value();
  std::string config() const { return store->config; }
};

std::string text_of(const SettingsDocument& values, const char* key) {
  const ValueTree* value = values.find(key);
  if (value == nullptr) return "<absent>";
  const auto* text = std::get_if<std::string>(&value->value);
  return text ? *text : "<not text>";
}

// Python's reading of a TOML file as compact JSON.
std::string python_reads(const std::string& path) {
  test_support::CommandRun run = test_support::run_command(
      "python3 -c \"import tomllib, json, sys; "
      "print(json.dumps(tomllib.load(open(sys.argv[1], 'rb')), separators=(',', ':')))\" " +
      test_support::shell_quoted(path));
  if (run.status != 0) return "python3 failed: " + run.output;
  std::string& out = run.output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(SettingsFile, NothingToReadMakesNoFile) {
  Fixture f;
  EXPECT_TRUE(load_section(f.sections.maker).empty());
  EXPECT_TRUE(load_section(f.sections.setup).empty());
  EXPECT_TRUE(load_section(f.sections.machine).empty());
  EXPECT_FALSE(std::filesystem::exists(f.config()));
}

TEST(SettingsFile, LegacyFilesAreTakenInOnce) {
  Fixture f;
  write_whole_file(f.folder.file("kolvo.yaml"), "maker:\n  MAKER_NAME: From kolvo.yaml\n  MAKER_URL: https://a.example\n"
                                   "other:\n  kept: 1\n");
  write_whole_file(f.folder.file("maker.yaml"), "MAKER_NAME: Bench & Board\n");
  write_whole_file(f.folder.file("setup.yaml"), "");
  const SettingsDocument maker = load_section(f.sections.maker);
  EXPECT_EQ(text_of(maker, "MAKER_NAME"), "Bench & Board");  // the section's own file wins
  EXPECT_EQ(text_of(maker, "MAKER_URL"), "<absent>");
  ASSERT_TRUE(std::filesystem::exists(f.config()));
  {
    std::lock_guard lock(f.store->cache_lock);
    const SettingsDocument document = read_settings_document(*f.store).value();
    ASSERT_NE(document.find("setup"), nullptr);  // an empty setup.yaml: an empty table, so the setup counts as saved
    EXPECT_TRUE(std::get<ValueTree::Map>(document.find("setup")->value).empty());
    ASSERT_NE(document.find("other"), nullptr);
  }
  // The file written from them holds the same document, the section files over kolvo.yaml's.
  EXPECT_EQ(python_reads(f.config()),
            "{\"maker\":{\"MAKER_NAME\":\"Bench & Board\"},\"other\":{\"kept\":1},\"setup\":{}}");
  // Once the file exists the legacy files are not read again.
  write_whole_file(f.folder.file("maker.yaml"), "MAKER_NAME: Changed\n");
  EXPECT_EQ(text_of(load_section(f.sections.maker), "MAKER_NAME"), "Bench & Board");
}

// Two servers on one folder at its first start: while one holds the file's
// turn and writes its patch, the other finding the file missing waits for
// the turn and then reads what was written, never laying the legacy values
// over that patch.
TEST(SettingsFile, TheLegacyTakeInNeverWritesOverAnotherServersWrite) {
  Fixture f;
  write_whole_file(f.folder.file("maker.yaml"), "MAKER_NAME: From the old file\n");
  const std::shared_ptr<SettingsStore> other = settings_store(f.config());
  std::optional<SettingsFileTurn> turn;
  {
    Result<SettingsFileTurn> taken = SettingsFileTurn::take(*other);
    ASSERT_TRUE(taken) << taken.error().message;
    turn.emplace(std::move(*taken));
  }
  std::thread reader([&] { (void)load_section(f.sections.maker); });
  // Time for the reader to find the file missing; should it come later, it
  // only finds the file and the test passes either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::lock_guard lock(other->cache_lock);
    SettingsDocument document;
    document.insert_or_assign("maker", ValueTree::map({{"MAKER_NAME", ValueTree::text("Patched")}}));
    ASSERT_TRUE(write_settings_document(*other, document, &*turn));
  }
  turn.reset();
  reader.join();
  EXPECT_EQ(text_of(load_section(f.sections.maker), "MAKER_NAME"), "Patched");
  EXPECT_NE(file_text(f.config()).find("Patched"), std::string::npos) << file_text(f.config());
}

TEST(SettingsFile, AnUnreadableLegacyFileIsSkipped) {
  Fixture f;
  write_whole_file(f.folder.file("maker.yaml"), "MAKER_NAME: [unclosed\n");
  write_whole_file(f.folder.file("setup.yaml"), "T: 6\n");
  EXPECT_TRUE(load_section(f.sections.maker).empty());
  const SettingsDocument setup = load_section(f.sections.setup);
  ASSERT_NE(setup.find("T"), nullptr);
  EXPECT_EQ(std::get<std::int64_t>(setup.find("T")->value), 6);
}

TEST(SettingsFile, SchemaValuesOnlyAndUnknownKeysSurvive) {
  Fixture f;
  write_whole_file(f.config(), "[setup]\nOLD_PARAM = 3\nMATERIAL = \"  oak  \"\nT = 6.5\n\n[machine]\nPIN_ALIGN = \"   \"\n"
                  "BED_X = 900\n");
  const SettingsDocument setup = load_section(f.sections.setup);
  EXPECT_EQ(setup.find("OLD_PARAM"), nullptr);
  EXPECT_EQ(text_of(setup, "MATERIAL"), "  oak  ");  // kept exactly as stored
  const SettingsDocument machine = load_section(f.sections.machine);
  EXPECT_EQ(machine.find("PIN_ALIGN"), nullptr);  // only blanks: no value
  const mark_base::Settings values = settings_of(machine);
  EXPECT_EQ(values.number("BED_X", 0), 900.0);

  // A rewrite keeps what the schema does not know.
  std::lock_guard lock(f.store->cache_lock);
  SettingsDocument document = read_settings_document(*f.store).value();
  ASSERT_TRUE(write_settings_document(*f.store, document));
  EXPECT_NE(file_text(f.config()).find("OLD_PARAM"), std::string::npos);
}

// A FIFO or a device in the settings file's place is refused before any
// read (a FIFO would block every read, /dev/zero fill the memory), with a
// sentence; nothing is written over it.
TEST(SettingsFile, FilesThatAreNotFilesAreRefusedAtOnce) {
  std::vector<test_support::NotAFile> cases(test_support::not_a_file_shapes().begin(),
                                            test_support::not_a_file_shapes().end());
  cases.push_back({"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }});
  for (const test_support::NotAFile& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.make(f.config());
    EXPECT_TRUE(load_section(f.sections.maker).empty());
    auto section = read_settings_section(*f.store, "maker");
    ASSERT_FALSE(section);
    EXPECT_EQ(section.error().message, f.config() + ": not a regular file");
    EXPECT_EQ(settings_file_warnings(*f.store),
              std::vector<std::string>{f.config() + ": not a regular file; the settings in it are not read"});
    SettingsDocument document;
    document.insert_or_assign("maker", ValueTree::map({{"MAKER_NAME", ValueTree::text("Ann")}}));
    std::lock_guard lock(f.store->cache_lock);
    const Status written = write_settings_document(*f.store, document);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, f.config() + ": not a regular file");
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(f.config())));
  }
}

// One bad byte or one broken line costs that line, not the file: the rest
// is read, and the line is named with the file.
TEST(SettingsFile, ABrokenLineIsNamedAndTheRestIsRead) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> unread;  // after "{path}, line "
    const char* maker_name;           // MAKER_NAME as read, or "<absent>"
    const char* material;             // the setup's MATERIAL
  };
  const Case cases[] = {
      {"a byte that is not UTF-8",
       "# mine\n[maker]\nMAKER_NAME = \"J\xf6rg\"\n\n[setup]\nMATERIAL = \"oak\"\n",
       {"3: holds bytes that are not UTF-8, read as U+FFFD"}, "J\xef\xbf\xbdrg", "oak"},
      {"a broken line in the maker profile",
       "[maker]\nMAKER_NAME = \"Ann\"\nMAKER_URL = = 1\n[setup]\nMATERIAL = \"oak\"\n",
       {"3: left out: "}, "Ann", "oak"},
      {"a broken header",
       "[maker\nMAKER_NAME = \"Ann\"\n[setup]\nMATERIAL = \"oak\"\n",
       {"1: left out: "}, "<absent>", "oak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    write_whole_file(f.config(), c.text);
    EXPECT_EQ(text_of(load_section(f.sections.maker), "MAKER_NAME"), c.maker_name);
    EXPECT_EQ(text_of(load_section(f.sections.setup), "MATERIAL"), c.material);
    const std::vector<std::string> unread = settings_file_warnings(*f.store);
    ASSERT_EQ(unread.size(), c.unread.size());
    for (std::size_t i = 0; i < unread.size(); ++i)
      EXPECT_TRUE(unread[i].starts_with(f.config() + ", line " + c.unread[i])) << unread[i];
  }
  Fixture f;
  write_whole_file(f.config(), "setup = 3\n");
  auto section = read_settings_section(*f.store, "setup");
  ASSERT_FALSE(section);
  EXPECT_EQ(section.error().message, "section setup of " + f.config() + " is not a table");
  EXPECT_TRUE(read_settings_section(*f.store, "maker").value() == std::nullopt);
  EXPECT_TRUE(settings_file_warnings(*f.store).empty());
}

// A change rewrites only the lines of the keys that change: comments, blank
// lines, spacing and the order of the rest stay as the person wrote them.
TEST(SettingsFile, AChangeKeepsTheFilesCommentsAndLayout) {
  const std::string hand = "# My workshop\n\n[maker]   # who makes it\nMAKER_NAME  =  \"Ann\"   # the engraved name\n"
                           "MAKER_URL = \"a.example\"\n# the logo comes later\n\n[setup]\nMATERIAL = \"oak\"\n"
                           "T = 6.5 # mm\n";
  struct Case {
    const char* name;
    std::string before;
    void (*change)(SettingsDocument& document);
    std::string after;  // none: refused
  };
  const Case cases[] = {
      {"a value changed", hand,
       [](SettingsDocument& d) {
         std::get<ValueTree::Map>(d.find("maker")->value).insert_or_assign("MAKER_NAME", ValueTree::text("Bo \"B\""));
       },
       "# My workshop\n\n[maker]   # who makes it\nMAKER_NAME  =  \"Bo \\\"B\\\"\"   # the engraved name\n"
       "MAKER_URL = \"a.example\"\n# the logo comes later\n\n[setup]\nMATERIAL = \"oak\"\nT = 6.5 # mm\n"},
      {"a key added, a key removed", hand,
       [](SettingsDocument& d) {
         auto& setup = std::get<ValueTree::Map>(d.find("setup")->value);
         SettingsDocument kept;
         for (auto& [key, value] : setup)
           if (key != "MATERIAL") kept.insert_or_assign(key, value);
         kept.insert_or_assign("KERF", ValueTree::real(0.2));
         setup = kept;
         std::get<ValueTree::Map>(d.find("maker")->value).insert_or_assign("MAKER_LOGO", ValueTree::text("l.svg"));
       },
       "# My workshop\n\n[maker]   # who makes it\nMAKER_NAME  =  \"Ann\"   # the engraved name\n"
       "MAKER_URL = \"a.example\"\nMAKER_LOGO = \"l.svg\"\n# the logo comes later\n\n[setup]\nT = 6.5 # mm\n"
       "KERF = 0.2\n"},
      {"a section added", hand,
       [](SettingsDocument& d) { d.insert_or_assign("machine", ValueTree::map({{"BED_X", ValueTree::integer(900)}})); },
       hand + "\n[machine]\nBED_X = 900\n"},
      {"a bad byte on another line stays as it is", "[maker]\nMAKER_NAME = \"J\xf6rg\"\n[setup]\nT = 6\n",
       [](SettingsDocument& d) {
         std::get<ValueTree::Map>(d.find("setup")->value).insert_or_assign("T", ValueTree::integer(9));
       },
       "[maker]\nMAKER_NAME = \"J\xf6rg\"\n[setup]\nT = 9\n"},
      {"an inline section with a broken line elsewhere is not written over",
       "maker = { MAKER_NAME = \"Ann\" }\nbroken = = 1\n",
       [](SettingsDocument& d) {
         std::get<ValueTree::Map>(d.find("maker")->value).insert_or_assign("MAKER_NAME", ValueTree::text("Bo"));
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    write_whole_file(f.config(), c.before);
    std::lock_guard lock(f.store->cache_lock);
    SettingsDocument document = read_settings_document(*f.store).value();
    c.change(document);
    const Status written = write_settings_document(*f.store, document);
    if (c.after.empty()) {
      ASSERT_FALSE(written);
      EXPECT_TRUE(written.error().message.starts_with(f.config() + ", line 2: left out: ")) << written.error().message;
      EXPECT_NE(written.error().message.find("the file is changed only once that is mended"), std::string::npos);
      EXPECT_EQ(file_text(f.config()), c.before);
      continue;
    }
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(file_text(f.config()), c.after);
    f.store->cache.reset();
    EXPECT_TRUE(read_settings_document(*f.store).value() == document);
  }
}

TEST(SettingsFile, AHandEditIsReadAtTheNextRead) {
  Fixture f;
  write_whole_file(f.config(), "[machine]\nBED_X = 100\n");
  EXPECT_EQ(settings_of(load_section(f.sections.machine)).number("BED_X", 0), 100.0);
  EXPECT_EQ(settings_of(load_section(f.sections.machine)).number("BED_X", 0), 100.0);  // from the cache
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  write_whole_file(f.config(), "[machine]\nBED_X = 250\n");
  EXPECT_EQ(settings_of(load_section(f.sections.machine)).number("BED_X", 0), 250.0);
}

TEST(SettingsFile, WrittenFilesReadBackInPython) {
  Fixture f;
  SettingsDocument machine;
  machine.insert_or_assign("PIN_ALIGN", ValueTree::text("yes"));
  machine.insert_or_assign("PIN_HOLES", ValueTree::list({ValueTree::integer(20), ValueTree{}, ValueTree::real(580.5)}));
  machine.insert_or_assign("GONE", ValueTree{});
  SettingsDocument maker;
  maker.insert_or_assign("MAKER_NAME", ValueTree::text("Bench \"&\" Board\n\u00e9"));
  SettingsDocument document;
  document.insert_or_assign("machine", ValueTree::map(machine));
  document.insert_or_assign("maker", ValueTree::map(maker));
  document.insert_or_assign("flag", ValueTree::boolean(true));
  {
    std::lock_guard lock(f.store->cache_lock);
    ASSERT_TRUE(write_settings_document(*f.store, document));
  }
  EXPECT_EQ(python_reads(f.config()),
            "{\"machine\":{\"PIN_ALIGN\":\"yes\",\"PIN_HOLES\":[20,580.5]},"
            "\"maker\":{\"MAKER_NAME\":\"Bench \\\"&\\\" Board\\n\\u00e9\"},\"flag\":true}");
  // Our own reading gives the document without its nulls, in its order.
  std::lock_guard lock(f.store->cache_lock);
  f.store->cache.reset();
  const SettingsDocument back = read_settings_document(*f.store).value();
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].first, "machine");
  const auto& holes = std::get<ValueTree::List>(std::get<ValueTree::Map>(back[0].second.value).find("PIN_HOLES")->value);
  EXPECT_EQ(holes.size(), 2u);
}

// Renames fail, as a full disk or a lost mount would make them.
class FailingRename final : public design::store::FileSteps {
 public:
  int rename(const char*, const char*) override {
    errno = EIO;
    return -1;
  }
};

TEST(SettingsFile, AFailedWriteLeavesTheOldFileByteForByte) {
  Fixture f;
  const std::string old = "# mine\n[setup]\nT = 6\n";
  write_whole_file(f.config(), old);
  SettingsDocument document;
  document.insert_or_assign("setup", ValueTree::map({{"T", ValueTree::integer(9)}}));
  FailingRename failing;
  {
    design::store::ScopedFileSteps steps(failing);
    std::lock_guard lock(f.store->cache_lock);
    const Status written = write_settings_document(*f.store, document);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message.rfind(f.config() + ": ", 0), 0u) << written.error().message;
  }
  EXPECT_EQ(file_text(f.config()), old);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(f.folder.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
  EXPECT_EQ(settings_of(load_section(f.sections.setup)).number("T", 0), 6.0);
}

}  // namespace
}  // namespace kolvo::server
