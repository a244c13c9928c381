// The About content and the guide: the local copy found beside a fake
// executable, the sandbox and the online address, the file URL's encoding,
// and the one warning and one box when the desktop cannot open it.
#include "ui/app/shell/about_guide.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/deferred_join.h"
#include "tests/support/captured_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/version.h"

namespace kolvo::ui {
namespace about_guide_test {

namespace fs = std::filesystem;

// The test model needs a client to be built; no server is expected to answer at this loopback
// address.
const client::Client kNowhere = client::Client::create("http://127.0.0.1:9");

// Gives back the canonical path, so comparisons hold even when the temporary folder is reached
// through a symbolic link. The file is written first because `fs::canonical` fails on a path that
// does not exist.
fs::path make_guide(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path index = folder / "index.html";
  EXPECT_TRUE(test_support::write_whole_file(index, "<html></html>"));
  return fs::canonical(index);
}

// A throwaway install tree. The members are initialised in declaration order and each builds on
// the one before, so `temp`, `root` and `executable` must stay in this order. The executable is an
// empty file that is not run; only its location matters.
struct Installed {
  test_support::TempFolder temp;
  fs::path root = fs::canonical(temp.path());
  fs::path executable = root / "bin" / "kolvo";
  Installed() {
    fs::create_directories(executable.parent_path());
    EXPECT_TRUE(test_support::write_whole_file(executable, ""));
  }
  GuidePlace place(bool sandboxed = false) const { return GuidePlace{executable, sandboxed}; }
};

TEST(AboutView, TitleHeadingAndTwoRows) {
  const AboutView about = about_view();
  EXPECT_EQ(about.title, "About Kolvo");
  EXPECT_EQ(about.heading, std::string("Kolvo ") + KOLVO_VERSION);
  ASSERT_EQ(about.rows.size(), 2u);
  EXPECT_EQ(about.rows[0].key, "version");
  EXPECT_EQ(about.rows[0].label, "Version");
  const std::string released = std::string(KOLVO_VERSION) + ", released ";
  ASSERT_TRUE(about.rows[0].text.starts_with(released)) << about.rows[0].text;
  const std::string date = about.rows[0].text.substr(released.size());
  ASSERT_EQ(date.size(), 10u) << date;
  // Checks the shape YYYY-MM-DD: dashes at indexes 4 and 7, digits at the other eight. Whether the
  // month and day exist is not checked.
  for (std::size_t i = 0; i < date.size(); ++i) {
    if (i == 4 || i == 7) {
      EXPECT_EQ(date[i], '-') << date;
    } else {
      EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
    }
  }
  EXPECT_EQ(about.rows[1], (AboutRow{"about", "About", "The flat-pack design application."}));
}

TEST(Guide, TheLocalCopiesInOrder) {
  Installed installed;
  EXPECT_EQ(find_local_guide(installed.place()), std::nullopt);

  // The third place, then the second: the earlier one wins once it exists.
  const fs::path resources = make_guide(installed.root / "Resources" / "docs");
  // The found path is made canonical before comparing, so the test fixes which file is found and
  // not how its path is spelled.
  EXPECT_EQ(fs::canonical(*find_local_guide(installed.place())), resources);
  const fs::path shared = make_guide(installed.root / "share" / "doc" / "kolvo" / "html");
  EXPECT_EQ(fs::canonical(*find_local_guide(installed.place())), shared);

  // A folder named index.html in docs/ is passed over.
  fs::create_directories(installed.root / "bin" / "docs" / "index.html");
  EXPECT_EQ(fs::canonical(*find_local_guide(installed.place())), shared);
  // The folder has to go first, since `make_guide` writes a file under the same name.
  fs::remove(installed.root / "bin" / "docs" / "index.html");
  const fs::path docs = make_guide(installed.root / "bin" / "docs");
  EXPECT_EQ(fs::canonical(*find_local_guide(installed.place())), docs);

  // In a sandbox, or without a known executable, there is no local copy.
  EXPECT_EQ(find_local_guide(installed.place(true)), std::nullopt);
  EXPECT_EQ(find_local_guide(GuidePlace{}), std::nullopt);
  // A bare relative name does not count as a known executable, so nothing is looked up against the
  // working folder.
  EXPECT_EQ(find_local_guide(GuidePlace{fs::path("kolvo"), false}), std::nullopt);
}

TEST(Guide, FileUrls) {
  struct Case {
    fs::path path;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"/opt/Kolvo App/docs/index.html", "file:///opt/Kolvo%20App/docs/index.html"},
      {"/home/zo\u00e9/~guide:1/a_b-c.html", "file:///home/zo%C3%A9/~guide:1/a_b-c.html"},
      {"/x/100%#?&+=.html", "file:///x/100%25%23%3F%26%2B%3D.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;

  // A real path is made canonical first.
  Installed installed;
  const fs::path docs = make_guide(installed.root / "bin" / "docs");
  // The dot segments collapse to bin/docs/index.html. The plain concatenation on the right holds
  // as long as the temporary folder's path has no character that needs escaping.
  EXPECT_EQ(file_url(installed.root / "bin" / "." / "docs" / ".." / "docs" / "index.html"), "file://" + docs.string());
}

TEST(Guide, TheSandboxAndTheOnlineAddress) {
  {
    // Having the variable set is enough to count as sandboxed. The block ends this override before
    // the next one begins.
    test_support::ScopedEnv flatpak("FLATPAK_ID", std::string());
    EXPECT_TRUE(current_guide_place().sandboxed);
  }
  test_support::ScopedEnv unset("FLATPAK_ID", std::nullopt);
  const GuidePlace here = current_guide_place();
  EXPECT_FALSE(here.sandboxed);
  ASSERT_TRUE(here.executable);
  // This is the name of the test program itself, so renaming its build target means changing this
  // line too.
  EXPECT_EQ(here.executable->filename(), "kolvo_ui_app_offline_tests");

  const std::string online = online_guide_url();
  EXPECT_TRUE(online.starts_with("https://")) << online;
  // The address ends in the running version, so each build points at the guide written for it.
  EXPECT_TRUE(online.ends_with(std::string("/docs/kolvo/") + KOLVO_VERSION + "/")) << online;
}

// The model goes first, then the deferred threads are joined, and only then is the folder removed,
// because `folder` is declared before `t` and so is destroyed after it. Swapping the members would
// take the folder away while the model still exists.
struct Fixture {
  test_support::TempFolder folder;
  std::unique_ptr<testing::TestModel> t = std::make_unique<testing::TestModel>(kNowhere, folder.path());
  ~Fixture() {
    t.reset();
    service::join_deferred_threads();
  }
};

TEST(Guide, OpeningTheLocalOrTheOnlineGuide) {
  Fixture f;
  Installed installed;
  const fs::path docs = make_guide(installed.root / "bin" / "docs");
  open_guide(*f.t->model, installed.place());
  // The local copy is still there, yet the sandboxed place must lead to the online address.
  open_guide(*f.t->model, installed.place(true));
  EXPECT_EQ(f.t->log->starting_with("open_url"),
            (std::vector<std::string>{"open_url file://" + docs.string(), "open_url " + online_guide_url()}));

  show_about_window(*f.t->model);
  ASSERT_EQ(f.t->window->abouts.size(), 1u);
  EXPECT_EQ(f.t->window->abouts[0], about_view());
}

TEST(Guide, ADesktopThatCannotOpenItGivesOneWarningAndOneBox) {
  Fixture f;
  // Queues the desktop's refusal for the next URL that is opened.
  f.t->dialogs->url_answers.push_back(fail("the system has no browser to open it in"));
  test_support::CapturedLog log;
  // An empty place has no local guide, which is why the box below names the online address.
  open_guide(*f.t->model, GuidePlace{});
  EXPECT_EQ(log.count("WARN"), 1u) << log.text();
  EXPECT_TRUE(log.contains("kolvo_ui_app::shell::help: could not open the guide: the system has no browser to open it in"))
      << log.text();
  const std::vector<std::string> boxes = f.t->log->starting_with("show_message");
  EXPECT_EQ(boxes, std::vector<std::string>{"show_message 0 Documentation: Documentation / The guide is at:\n" +
                                           online_guide_url()});
}

}  // namespace about_guide_test
}  // namespace kolvo::ui
