// The window's process as a user starts it, under Xvfb: which server it
// talks to (one it hosts, a Kolvo server already on the port, none of some
// other program), the hand-off of a later launch with the example design
// seen on a screen of the test's own, the orderly end on a termination
// signal, and the failures without a display.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/subprocess.h"
#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "tests/support/gui/virtual_screen.h"
#include "tests/support/run_command.h"
#include "tests/support/child_process.h"
#include "tests/support/source_dir.h"
#include "tests/support/whole_file.h"
#include "ui/bridge/sheet/draw_list.h"

namespace kolvo::app {
namespace gui_program_test {

using testing::Finished;
using testing::Launch;
using testing::TempFolder;

// The colour the sheet gives a bare board, as 0xRRGGBB.
constexpr std::uint32_t kBoardFillRgb = std::uint32_t{ui::bridge::kBoardFill[0]} << 16 |
                                        std::uint32_t{ui::bridge::kBoardFill[1]} << 8 | ui::bridge::kBoardFill[2];

// A program on a loopback port that answers every request with one fixed
// answer, as a stranger on the port would.
class FixedAnswerPeer {
 public:
  explicit FixedAnswerPeer(std::string answer) : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot listen on a loopback port";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stopping_) {
        const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        char request[4096];
        (void)::recv(peer, request, sizeof request, 0);
        (void)::send(peer, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        ::close(peer);
      }
    });
  }
  ~FixedAnswerPeer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  std::string answer_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// A free loopback port (closed again at once).
std::uint16_t free_port() {
  FixedAnswerPeer probe("");
  return probe.port();
}

// A kolvo left running: its output in files, ended by a signal or its own quit.
class Running {
 public:
  explicit Running(const Launch& launch, const std::string& folder) : out_(folder + "/out.txt"), err_(folder + "/err.txt") {
    const std::string program = testing::kolvo_path();
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = testing::child_environment(launch);
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      test_support::end_with_parent(parent);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out);
    ::close(err);
  }
  ~Running() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)::waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status after `signal`, or -1 when it had to be killed.
  int end_with(int signal, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string err() const { return test_support::read_whole_file(err_).value_or(""); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
};

class GuiProgram : public ::testing::Test {
 protected:
  Launch launch(std::vector<std::string> args, bool display) const {
    Launch l;
    l.args = std::move(args);
    l.env = {{"HOME", home_.path()}, {"USERPROFILE", std::nullopt}, {"KOLVO_LOG", std::nullopt},
             {"KOLVO_HOST", std::nullopt}, {"KOLVO_LIBRARY", std::nullopt}, {"KOLVO_CONFIG", std::nullopt},
             {"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    if (!display) l.env["DISPLAY"] = std::nullopt;
    return l;
  }
  Finished run(std::vector<std::string> args, bool display) const { return testing::run_kolvo(launch(args, display)); }
  std::string log_text() const { return test_support::read_whole_file(home_.path() + "/.kolvo/kolvo.log").value_or(""); }
  // Waits (bounded) until `done` holds.
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  bool log_shows(const std::string& line) const {
    return eventually([&] { return log_text().find(line) != std::string::npos; });
  }

  TempFolder home_;
  TempFolder work_;
};

TEST_F(GuiProgram, WindowTestsNeedADisplay) { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run"; }

TEST_F(GuiProgram, WithoutADisplayItStopsItsServerAndFails) {
  const Finished done = run({"--port", "0"}, false);
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("cannot start the UI: "), std::string::npos) << done.err;
  const std::string log = log_text();
  const std::size_t started = log.find("started a Kolvo server on port ");
  const std::size_t stopping = log.find("stopping the Kolvo server.");
  EXPECT_NE(started, std::string::npos) << log;
  EXPECT_NE(stopping, std::string::npos) << log;
  EXPECT_LT(started, stopping);
}

TEST_F(GuiProgram, OnlyAKolvoServerCountsAsOneOnThePort) {
  // "ok" without the header: the port is someone else's, so hosting fails.
  FixedAnswerPeer stranger("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  const std::string port = std::to_string(stranger.port());
  const Finished taken = run({"--port", port}, false);
  EXPECT_EQ(taken.status, 1);
  EXPECT_TRUE(taken.err.starts_with("cannot start the Kolvo server: server_not_started: cannot bind ")) << taken.err;
  EXPECT_EQ(log_text().find("attaching to the Kolvo server"), std::string::npos);

  // The client mode does not attach to it either, nor to an error status.
  const Finished stranger_client = run({"--client", "--server-url", "http://127.0.0.1:" + port}, false);
  EXPECT_EQ(stranger_client.status, 1);
  EXPECT_TRUE(stranger_client.err.starts_with("Cannot reach the Kolvo server at http://127.0.0.1:" + port + ": "))
      << stranger_client.err;
  FixedAnswerPeer failing(
      "HTTP/1.1 500 Internal Server Error\r\nKolvo-Server: 1\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail");
  const std::string url = "http://127.0.0.1:" + std::to_string(failing.port());
  const Finished refused = run({"--client", "--server-url", url}, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with("Cannot reach the Kolvo server at " + url + ": ")) << refused.err;
}

TEST_F(GuiProgram, AttachesToAKolvoServerOnThePortAndLeavesItRunning) {
  const std::string port = std::to_string(free_port());
  TempFolder server_folder;
  Running server(launch({"--server", "--port", port}, false), server_folder.path());
  // The server says on standard error when it listens.
  ASSERT_TRUE(eventually([&] { return server.err().find("listening on") != std::string::npos; })) << server.err();
  TempFolder gui_folder;
  Running gui(launch({"--port", port}, true), gui_folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << gui.err();
  EXPECT_NE(log_text().find("attaching to the Kolvo server already on port " + port), std::string::npos);
  EXPECT_EQ(gui.end_with(SIGTERM), 0) << gui.err();
  EXPECT_EQ(log_text().find("stopping the Kolvo server."), std::string::npos) << log_text();
  EXPECT_EQ(server.end_with(SIGTERM), 0) << server.err();
}

// The port the window's own server took, from the log's start line.
std::optional<std::string> hosted_port(const std::string& log) {
  const std::string said = "started a Kolvo server on port ";
  const std::size_t at = log.find(said);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + said.size();
  const std::size_t end = log.find_first_not_of("0123456789", begin);
  if (end == begin) return std::nullopt;
  return log.substr(begin, end - begin);
}

// A board outline's grey as the canvas smooths it into the board or the
// background around it: equal channels, darker than either.
bool greyish(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xff);
  const int g = static_cast<int>(rgb >> 8 & 0xff);
  const int b = static_cast<int>(rgb & 0xff);
  return std::max({r, g, b}) - std::min({r, g, b}) <= 6 && r >= 120 && r <= 235;
}

// The boards the sheet shows: within the span of board-coloured pixels, the
// grey outlines that cross it nearly whole (rows, then columns) cut it into
// boards. Runs of such lines next to each other are one edge.
int boards_on_screen(const gui_test::ScreenPicture& picture) {
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.at(x, y) != kBoardFillRgb) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return 0;
  // The outer outline lies just outside the fill.
  left = std::max(0, left - 4);
  right = std::min(picture.width - 1, right + 4);
  top = std::max(0, top - 4);
  bottom = std::min(picture.height - 1, bottom + 4);
  const auto edges = [](int from, int to, const std::function<double(int)>& grey_share) {
    int count = 0;
    bool in_edge = false;
    for (int i = from; i <= to; ++i) {
      const bool edge = grey_share(i) > 0.85;
      if (edge && !in_edge) ++count;
      in_edge = edge;
    }
    return count;
  };
  const int rows = edges(top, bottom, [&](int y) {
    int grey = 0;
    for (int x = left; x <= right; ++x) grey += greyish(picture.at(x, y)) ? 1 : 0;
    return double(grey) / (right - left + 1);
  });
  const int columns = edges(left, right, [&](int x) {
    int grey = 0;
    for (int y = top; y <= bottom; ++y) grey += greyish(picture.at(x, y)) ? 1 : 0;
    return double(grey) / (bottom - top + 1);
  });
  return rows < 2 || columns < 2 ? 0 : (rows - 1) * (columns - 1);
}

// The example's products in their order, read from the file itself.
std::vector<std::string> products_in_file(const std::string& design) {
  const test_support::CommandRun listed = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(design) + " 'SELECT product FROM item ORDER BY position'");
  std::vector<std::string> products;
  if (listed.status != 0) return products;
  std::size_t at = 0;
  for (std::size_t end; (end = listed.output.find('\n', at)) != std::string::npos; at = end + 1)
    products.push_back(listed.output.substr(at, end - at));
  return products;
}

// The program as a user starts it on a fresh configuration, on a screen of
// its own: the window comes up with the setup wizard over it; a second
// launch with the example design hands the file over and ends; the first
// window opens it (every item on its server) and draws its boards, the
// wizard still above it where the user can answer it.
TEST_F(GuiProgram, ALaterLaunchHandsItsFileToTheRunningWindow) {
  gui_test::VirtualScreen screen;
  ASSERT_FALSE(screen.display().empty());
  TempFolder config;
  Launch on_screen = launch({"--port", "0"}, true);
  on_screen.env["DISPLAY"] = screen.display();
  on_screen.env["XAUTHORITY"] = std::nullopt;
  on_screen.env["KOLVO_CONFIG"] = config.path() + "/kolvo.toml";
  on_screen.env["KOLVO_LIBRARY"] = config.path() + "/library.toml";

  TempFolder first_folder;
  Running first(on_screen, first_folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << first.err();
  const std::optional<std::string> port = hosted_port(log_text());
  ASSERT_TRUE(port) << log_text();
  // Shown with the wizard over it, and done painting: two looks a moment
  // apart, both taken once the wizard was mapped, see the same. The wizard
  // opens when the server has answered the start's questions about the
  // setup, which on a busy machine comes well after the window's own paint
  // has settled.
  const auto wizard_mapped = [&] {
    const std::optional<std::vector<std::string>> titles = screen.mapped_window_titles();
    return titles && std::ranges::any_of(*titles, [](const std::string& title) { return title.starts_with("Setup"); });
  };
  std::optional<gui_test::ScreenPicture> shown;
  bool mapped_before = false;
  ASSERT_TRUE(eventually([&] {
    const bool mapped = wizard_mapped();
    std::optional<gui_test::ScreenPicture> before = std::move(shown);
    shown = screen.picture();
    const bool settled =
        mapped_before && shown && before && shown->pixels == before->pixels && gui_test::shows_something(*shown);
    mapped_before = mapped;
    return settled;
  })) << "the window never showed with the setup wizard over it";
  gui_test::save_screen_picture(*shown, "program_first_start");
  EXPECT_EQ(boards_on_screen(*shown), 0) << "the new design has nothing nested yet";
  // The wizard sits over the middle of the window (1040 × 700 at the top left).
  const auto middle = [](const gui_test::ScreenPicture& picture) {
    std::vector<std::uint32_t> block;
    for (int y = 300; y < 400; ++y)
      for (int x = 420; x < 620; ++x) block.push_back(picture.at(x, y));
    return block;
  };
  const std::vector<std::uint32_t> wizard_middle = middle(*shown);

  const std::string design = work_.path() + "/workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  const std::vector<std::string> products = products_in_file(design);
  ASSERT_EQ(products.size(), 20u) << "sqlite3 lists the example's items";
  Launch second = on_screen;
  second.args = {design};
  const Finished handed = testing::run_kolvo(second);
  EXPECT_EQ(handed.status, 0) << handed.err;
  EXPECT_TRUE(log_shows("handed the launch to the running Kolvo"));
  EXPECT_TRUE(log_shows("asked to open " + design)) << log_text();

  // The first window's server holds the file, every item in its order.
  const client::Client server = client::Client::create("http://127.0.0.1:" + *port);
  std::optional<client::DesignView> opened;
  ASSERT_TRUE(eventually([&] {
    client::ClientResult<client::DesignView> current = client::get_design_at(server, "/designs/current");
    if (current && current->file == design) opened = *current;
    return opened.has_value();
  })) << "the running window did not open " << design;
  std::vector<std::string> held;
  for (const client::DesignItemView& item : opened->items) held.push_back(item.product);
  EXPECT_EQ(held, products);
  client::ClientResult<client::SizingReport> sizing = client::sizing(server, opened->id);
  ASSERT_TRUE(sizing) << sizing.error().text();
  ASSERT_FALSE(sizing->board_use.empty());
  EXPECT_TRUE(sizing->fits);

  // Its sheet draws the boards; the window came forward under the wizard,
  // whose middle still shows as it did.
  const bool drawn = eventually([&] {
    std::optional<gui_test::ScreenPicture> before = std::move(shown);
    shown = screen.picture();
    return shown && before && shown->pixels == before->pixels &&
           gui_test::colour_share(*shown, kBoardFillRgb) > 0.002;
  });
  ASSERT_TRUE(shown);
  gui_test::save_screen_picture(*shown, "program_handed_design");
  EXPECT_TRUE(drawn) << "no boards on the screen";
  EXPECT_EQ(middle(*shown), wizard_middle) << "the setup wizard went behind the window";
  EXPECT_TRUE(gui_test::shows_something(*shown));
  EXPECT_GT(gui_test::distinct_colours(*shown), 64u) << "text, boards and parts in many shades";
  EXPECT_GT(gui_test::colour_share(*shown, kBoardFillRgb), 0.002) << "bare board between the parts";

  EXPECT_EQ(first.end_with(SIGTERM), 0) << first.err();
  const std::string log = log_text();
  EXPECT_LT(log.find("Kolvo ready"), log.find("stopping the Kolvo server.")) << log;
}

// The first item's quantity in a design file, read by sqlite3.
std::optional<int> first_quantity(const std::string& design) {
  const test_support::CommandRun read = test_support::run_command(
      "sqlite3 " + test_support::shell_quoted(design) + " 'SELECT quantity FROM item ORDER BY position LIMIT 1'");
  if (read.status != 0 || read.output.empty()) return std::nullopt;
  return std::stoi(read.output);
}

// A session ending (SIGTERM) while the design has an unsaved edit and the
// setup wizard of a first start is open: the program ends on the signal
// and keeps the edited design in the per-user folder, naming it in the log.
// The next start offers it; a signal while that question is open ends the
// program too and leaves the kept design for the start after. (How fast it
// ends is the benchmarks' to measure; the wait here is only a hang guard.)
TEST_F(GuiProgram, ATerminationSignalKeepsTheUnsavedDesignForTheNextStart) {
  TempFolder config;
  Launch on_screen = launch({"--port", "0"}, true);
  on_screen.env["KOLVO_CONFIG"] = config.path() + "/kolvo.toml";
  on_screen.env["KOLVO_LIBRARY"] = config.path() + "/library.toml";
  const std::string design = work_.path() + "/workshop.kolvo";
  std::filesystem::copy_file(std::filesystem::path(KOLVO_SOURCE_DIR) / "examples" / "workshop.kolvo", design);
  const std::optional<int> before = first_quantity(design);
  ASSERT_TRUE(before);
  Launch with_file = on_screen;
  with_file.args.push_back(design);

  TempFolder first_folder;
  Running first(with_file, first_folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << first.err();
  const std::optional<std::string> port = hosted_port(log_text());
  ASSERT_TRUE(port) << log_text();
  const client::Client server = client::Client::create("http://127.0.0.1:" + *port);
  std::optional<client::DesignView> opened;
  ASSERT_TRUE(eventually([&] {
    client::ClientResult<client::DesignView> current = client::get_design_at(server, "/designs/current");
    if (current && current->file == design && !current->items.empty()) opened = *current;
    return opened.has_value();
  })) << "the window did not open " << design;
  client::ItemChange change;
  change.quantity = *before + 3;
  ASSERT_TRUE(client::patch_item(server, opened->id, opened->items.front().id, change));

  EXPECT_EQ(first.end_with(SIGTERM), 0) << "not ended on the signal\n" << first.err();
  const std::string kept = home_.path() + "/.kolvo/recovery/workshop.kolvo";
  EXPECT_NE(log_text().find("kept the unsaved design in " + kept), std::string::npos) << log_text();
  EXPECT_EQ(first_quantity(kept), *before + 3) << "the kept file holds the edit";
  EXPECT_EQ(first_quantity(design), *before) << "the design's own file is untouched";

  // The next start asks; ended while it asks, the kept design stays.
  const std::size_t ready_before = log_text().rfind("Kolvo ready");
  TempFolder second_folder;
  Running second(on_screen, second_folder.path());
  ASSERT_TRUE(eventually([&] {
    const std::size_t ready = log_text().rfind("Kolvo ready");
    return ready != std::string::npos && ready != ready_before;
  })) << log_text() << second.err();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(second.end_with(SIGTERM), 0) << "not ended on the signal\n" << second.err();
  EXPECT_EQ(first_quantity(kept), *before + 3);
}

// Under a scale factor of 2 on a 1600 × 1000 screen the start size (twice
// the logical one in device pixels) would run past the screen: the window
// opens inside it, the screen's own edges still showing.
TEST_F(GuiProgram, TheStartSizeFitsAScaledScreen) {
  gui_test::VirtualScreen screen(1600, 1000);
  ASSERT_FALSE(screen.display().empty());
  const std::optional<gui_test::ScreenPicture> bare = screen.picture();
  ASSERT_TRUE(bare);
  TempFolder config;
  Launch on_screen = launch({"--port", "0"}, true);
  on_screen.env["DISPLAY"] = screen.display();
  on_screen.env["XAUTHORITY"] = std::nullopt;
  on_screen.env["QT_SCALE_FACTOR"] = "2";
  on_screen.env["KOLVO_CONFIG"] = config.path() + "/kolvo.toml";
  on_screen.env["KOLVO_LIBRARY"] = config.path() + "/library.toml";
  TempFolder folder;
  Running gui(on_screen, folder.path());
  ASSERT_TRUE(log_shows("Kolvo ready")) << log_text() << gui.err();
  std::optional<gui_test::ScreenPicture> shown;
  ASSERT_TRUE(eventually([&] {
    std::optional<gui_test::ScreenPicture> before = std::move(shown);
    shown = screen.picture();
    return shown && before && shown->pixels == before->pixels && gui_test::shows_something(*shown);
  })) << "the window never showed";
  gui_test::save_screen_picture(*shown, "program_scaled_start");
  // Strips along the edges and a block in the middle, each against the bare
  // screen, so that no single pixel (a pointer, a corner) decides.
  const int w = shown->width, h = shown->height;
  const auto same_as_bare = [&](int x, int y, int width, int height) {
    const gui_test::ScreenPicture now = gui_test::region(*shown, x, y, width, height);
    const gui_test::ScreenPicture then = gui_test::region(*bare, x, y, width, height);
    std::size_t same = 0;
    for (std::size_t i = 0; i < now.pixels.size(); ++i) same += now.pixels[i] == then.pixels[i] ? 1 : 0;
    return now.pixels.empty() ? 0.0 : double(same) / double(now.pixels.size());
  };
  EXPECT_EQ(same_as_bare(w - 8, 0, 8, h), 1.0) << "the window reaches the screen's right edge";
  EXPECT_EQ(same_as_bare(0, h - 8, w, 8), 1.0) << "the window reaches the screen's bottom edge";
  EXPECT_LT(same_as_bare(w / 4, h / 4, w / 2, h / 2), 0.1) << "the window is on the screen";
  EXPECT_EQ(gui.end_with(SIGTERM), 0) << gui.err();
}

}  // namespace gui_program_test
}  // namespace kolvo::app
