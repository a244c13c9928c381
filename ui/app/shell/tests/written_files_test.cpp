// Every file the program changes by reading it and writing it back, as one
// class, against the whole route table and the window's own files: for each,
// something in its place that is not the program's to replace (another
// program's file, text its reader cannot read) is never written over
// unasked; a change another program made since the program's read is kept,
// or the write refused; and a write cut off at any of its file-system steps
// (a kill leaves what the disk holds at that step) leaves the old file or the
// new, whole, and no temporary file. What a write past each file's reader
// does is each file's own test's (the sizes take long under the sanitizers).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files/file_replace.h"
#include "service/deferred_join.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/app_model.h"
#include "ui/app/shell/preferences_file.h"
#include "ui/app/shell/recent_files.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/tests/ui_test_server.h"

namespace kolvo::ui {
namespace written_files_test {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

struct Fixture {
  test_server::Served served;
  test_support::TempFolder user_folder;
  std::unique_ptr<testing::TestModel> t;
  std::string design_id;
  Fixture() {
    if (!served.server) return;
    t = std::make_unique<testing::TestModel>(served.client(), fs::path(user_folder.path()) / "user");
    const auto created = served.client().request("POST", "/designs", R"({"discard_unsaved":true})");
    if (!created) return;
    design_id = json::parse(created->body)["id"];
    (void)served.client().request("POST", "/designs/" + design_id + "/items", R"({"product": "tray"})");
  }
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
  std::string folder() const { return served.folder.path(); }
  int status(const std::string& method, const std::string& path, const std::string& body) {
    const auto answer = served.client().request(method, path, body);
    return answer ? answer->status : answer.error().status;
  }
};

// What a kill at a step would leave: the target's bytes as that step begins.
// The step then fails (EIO), as a full disk or a lost device fails it.
class CutAt final : public files::FileSteps {
 public:
  CutAt(std::string target, int at) : target_(std::move(target)), at_(at) {}
  int rename(const char* from, const char* to) override { return cut() ? -1 : FileSteps::rename(from, to); }
  int unlink(const char* path) override { return cut() ? -1 : FileSteps::unlink(path); }
  int fsync(int fd) override { return cut() ? -1 : FileSteps::fsync(fd); }
  bool reached() const { return seen_ > at_; }
  const std::optional<std::string>& left() const { return left_; }

 private:
  bool cut() {
    if (seen_++ != at_) return false;
    left_ = test_support::read_whole_file(target_).value_or("(no file)");
    errno = EIO;
    return true;
  }
  std::string target_;
  int at_;
  int seen_ = 0;
  std::optional<std::string> left_;
};

struct WrittenFile {
  const char* name;
  std::function<std::string(Fixture&)> path;
  // Two changes through the program, each the same at every try: `prepare`
  // makes the file hold one state, `write` another; whether it landed.
  std::function<bool(Fixture&)> prepare;
  std::function<bool(Fixture&)> write;
  // Bytes another program leaves in the file's place that the write must not
  // replace; none where any bytes are the program's to replace.
  std::optional<std::string> foreign;
  // Whether a write edits the file in place, keeping every line of those
  // bytes as it was, rather than refusing to write.
  bool foreign_edited_in_place = false;
  // Another program's change of the file after the program last read it,
  // then the program's write; whether the file still holds that change.
  std::function<void(Fixture&, const std::string& path)> other_then_write;
  std::function<bool(const std::string& bytes)> kept;
  // What of the file's bytes the test compares (a design's rows, not its
  // pages, which carry when each migration ran).
  std::function<std::string(const std::string& bytes)> content = [](const std::string& bytes) { return bytes; };
};

std::string design_rows(const std::string& bytes) {
  test_support::TempFolder scratch;
  const std::string copy = scratch.path() + "/read.kolvo";
  test_support::write_whole_file(copy, bytes);
  return test_support::run_program({"sqlite3", "-readonly", copy, "SELECT product, quantity FROM item ORDER BY position;"},
                                   test_support::ErrorOutput::captured)
      .output;
}

// The design as the file holds it, opened as the window's design (a file
// that is no design leaves the design as it was).
void load_design(Fixture& f, const std::string& path) {
  const auto loaded = f.served.client().request("POST", "/designs/load", json{{"design_path", path}, {"discard_unsaved", true}}.dump());
  if (loaded && loaded->status == 201) f.design_id = json::parse(loaded->body)["id"];
}

bool save_with_quantity(Fixture& f, const std::string& path, int quantity) {
  const auto design = f.served.client().request("GET", "/designs/" + f.design_id, "");
  if (!design) return false;
  const std::string item = json::parse(design->body)["items"][0]["id"];
  (void)f.status("PATCH", "/designs/" + f.design_id + "/items/" + item, json{{"quantity", quantity}}.dump());
  return f.status("POST", "/designs/" + f.design_id + "/save", json{{"design_path", path}}.dump()) == 204;
}

std::string appended(const std::string& path, const std::string& text) {
  const std::string whole = test_support::read_whole_file(path).value_or("") + text;
  test_support::write_whole_file(path, whole);
  return whole;
}

std::vector<WrittenFile> written_files() {
  const auto design_path = [](Fixture& f) { return f.folder() + "/box.kolvo"; };
  const auto component = [](const char* name) {
    return [name](Fixture& f) {
      const int saved = f.status("POST", "/designs/" + f.design_id + "/save-component",
                                 json{{"name", name}, {"replace", true}}.dump());
      return saved == 200 || saved == 201;
    };
  };
  const auto stock = [](int thickness) {
    return [thickness](Fixture& f) {
      return f.status("PUT", "/stock-library/Oak", json{{"params", {{"T", thickness}}}}.dump()) == 200;
    };
  };
  const auto maker = [](const char* name) {
    return [name](Fixture& f) {
      return f.status("PATCH", "/maker-profile", json{{"patch", {{"MAKER_NAME", name}}}}.dump()) == 200;
    };
  };
  const auto theme = [](Theme chosen) {
    return [chosen](Fixture& f) {
      return static_cast<bool>(
          update_preferences(f.t->model->preferences_path, [chosen](Preferences& p) { p.theme = chosen; }));
    };
  };
  // Every loaded pack enabled, or all but the last.
  const auto packs = [](bool all) {
    return [all](Fixture& f) {
      const auto listed = f.served.client().request("GET", "/packs", "");
      if (!listed) return false;
      json enabled = json::array();
      for (const json& pack : json::parse(listed->body)) enabled.push_back(pack["id"]);
      if (!all && !enabled.empty()) enabled.erase(enabled.size() - 1);
      return f.status("PUT", "/packs", json{{"enabled", enabled}}.dump()) == 200;
    };
  };
  const auto recent = [](const char* name) {
    return [name](Fixture& f) {
      remember_recent_file(*f.t->model, f.folder() + "/" + name);
      return true;
    };
  };
  return {
      {"a design file (Save)", design_path,
       [design_path](Fixture& f) {
         load_design(f, design_path(f));
         return save_with_quantity(f, design_path(f), 4);
       },
       [design_path](Fixture& f) {
         load_design(f, design_path(f));
         return save_with_quantity(f, design_path(f), 5);
       },
       std::string("another program's notes\n"), false,
       // Refused (409): the other program's rows stay.
       [](Fixture& f, const std::string& path) {
         load_design(f, path);
         (void)test_support::run_program({"sqlite3", path, "UPDATE item SET quantity = 11;"});
         EXPECT_FALSE(save_with_quantity(f, path, 5));
       },
       [](const std::string& bytes) { return design_rows(bytes).find("|11\n") != std::string::npos; }, design_rows},
      {"the component library (library.toml)", [](Fixture& f) { return f.folder() + "/library.toml"; },
       component("first"), component("second"), std::string("[broken\n"), false,
       [component](Fixture& f, const std::string& path) {
         appended(path, "theirs = { product = \"tray\" }\n");
         EXPECT_TRUE(component("third")(f));
       },
       [](const std::string& bytes) { return bytes.find("theirs") != std::string::npos; }},
      {"the stock library (stock-library.toml)", [](Fixture& f) { return f.folder() + "/stock-library.toml"; },
       stock(6), stock(9), std::string("[broken\n"), false,
       [stock](Fixture& f, const std::string& path) {
         appended(path, "\n[[stock]]\nname = \"Theirs\"\n[stock.params]\nT = 3\n");
         EXPECT_TRUE(stock(12)(f));
       },
       [](const std::string& bytes) { return bytes.find("Theirs") != std::string::npos; }},
      {"the settings (kolvo.toml)", [](Fixture& f) { return f.folder() + "/kolvo.toml"; }, maker("Old"), maker("Ada"),
       std::string("[maker\nMAKER_NAME = 'a person'\n"), true,
       [maker](Fixture& f, const std::string& path) {
         appended(path, "\n[setup]\nKERF = 0.3\n");
         EXPECT_TRUE(maker("Bea")(f));
       },
       [](const std::string& bytes) { return bytes.find("KERF = 0.3") != std::string::npos; }},
      {"the preferences (preferences.toml)", [](Fixture& f) { return f.t->model->preferences_path.string(); },
       theme(Theme::Light), theme(Theme::Dark), std::string("theme = \"Dark\"\n"), false,
       [theme](Fixture& f, const std::string& path) {
         appended(path, "window = \"wide\"\n");
         EXPECT_TRUE(theme(Theme::System)(f));
       },
       [](const std::string& bytes) { return bytes.find("window = \"wide\"") != std::string::npos; }},
      {"the pack choice (packs.toml)", [](Fixture& f) { return f.folder() + "/packs.toml"; }, packs(true),
       packs(false), std::string("disabled = [\n"), false,
       // Another program disabled a pack this server has not loaded.
       [packs](Fixture& f, const std::string& path) {
         test_support::write_whole_file(path, "disabled = [\"theirs\"]\n");
         EXPECT_TRUE(packs(false)(f));
       },
       [](const std::string& bytes) { return bytes.find("\"theirs\"") != std::string::npos; }},
      {"the recent files (recent.txt)", [](Fixture& f) { return f.t->model->recent_path.string(); },
       recent("kolvo.toml"), recent("library.toml"), std::nullopt, false,
       [recent](Fixture& f, const std::string& path) {
         appended(path, f.folder() + "/stock-library.toml\n");
         EXPECT_TRUE(recent("kolvo.toml")(f));
       },
       [](const std::string& bytes) { return bytes.find("/stock-library.toml\n") != std::string::npos; }},
  };
}

// The folder's names besides the file and what the program keeps there.
std::vector<std::string> temporaries(const std::string& path) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".kolvo-") && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

TEST(WrittenFiles, EachKeepsWhatOthersWroteAndIsOldOrNewWholeAtEveryStep) {
  ASSERT_TRUE(test_support::have_tool("sqlite3"));
  for (const WrittenFile& file : written_files()) {
    SCOPED_TRACE(file.name);
    Fixture f;
    ASSERT_TRUE(f.served.server);
    ASSERT_FALSE(f.design_id.empty());
    const std::string path = file.path(f);
    // The other files the rows name exist, as the recent files keep only those.
    for (const char* name : {"kolvo.toml", "library.toml", "stock-library.toml"}) {
      if (!fs::exists(f.folder() + "/" + name)) test_support::write_whole_file(f.folder() + "/" + name, "");
    }

    // Another program's change since the program's read: kept.
    ASSERT_TRUE(file.prepare(f));
    file.other_then_write(f, path);
    EXPECT_TRUE(file.kept(test_support::read_whole_file(path).value_or("")));

    // Cut off at every step in turn, from the same old file, until a write
    // runs clean: at each step the file is the old one or the new, whole.
    ASSERT_TRUE(file.prepare(f));
    const std::string old_bytes = test_support::read_whole_file(path).value_or("");
    std::vector<std::string> left;
    bool clean = false;
    int cuts = 0;
    for (int at = 0; at < 40 && !clean; ++at) {
      test_support::write_whole_file(path, old_bytes);
      CutAt cut(path, at);
      {
        files::ScopedFileSteps installed(cut);
        (void)file.write(f);
      }
      clean = !cut.reached();
      cuts += clean ? 0 : 1;
      if (cut.left()) left.push_back(*cut.left());
      left.push_back(test_support::read_whole_file(path).value_or("(no file)"));
      EXPECT_TRUE(temporaries(path).empty()) << at;
    }
    ASSERT_TRUE(clean);
    EXPECT_GT(cuts, 1);
    const std::string before = file.content(old_bytes);
    const std::string after = file.content(left.back());
    EXPECT_NE(before, after);
    for (const std::string& bytes : left) {
      const std::string seen = file.content(bytes);
      EXPECT_TRUE(seen == before || seen == after) << seen;
    }

    // Something in its place that is not the program's: left as it was.
    if (file.foreign) {
      test_support::write_whole_file(path, *file.foreign);
      const bool landed = file.write(f);
      const std::string now = test_support::read_whole_file(path).value_or("");
      if (file.foreign_edited_in_place) {
        EXPECT_TRUE(now.starts_with(*file.foreign)) << now;
      } else {
        EXPECT_FALSE(landed);
        EXPECT_EQ(now, *file.foreign);
      }
    }
  }
}

}  // namespace written_files_test
}  // namespace kolvo::ui
