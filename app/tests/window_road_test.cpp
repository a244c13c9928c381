// The whole road through the window, as a user drives it, under Xvfb: the
// program's GUI (what `kolvo` runs without a mode) in this process on a fresh
// home and configuration, with the CAM stand-in as its CAM application. From
// the first start's setup wizard to the quit, every step waits (bounded) for
// its effect, saves a screenshot that must show it, and reads the server
// back through a client of its own; the saved file is read with the sqlite3
// tool and the export's SVG files with xmllint. A second case attaches the
// window to a Kolvo server already on its port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/embed/embedded_server.h"
#include "app/gui.h"
#include "client/calls_design.h"
#include "client/calls_layout.h"
#include "client/calls_sheet.h"
#include "client/calls_stock.h"
#include "server/state/server_state.h"
#include "service/deferred_join.h"
#include "tests/support/child_process.h"
#include "tests/support/gui/dialog_probe.h"
#include "tests/support/gui/window_probe.h"
#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"
#include "ui/app/app_model.h"
#include "ui/bridge/sheet/draw_list.h"
#include "ui/bridge/sheet/sheet_window.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"
#include "ui/core/sheet_model.h"
#include "ui/shell/application.h"

namespace kolvo::app {
namespace window_road_test {

using namespace std::chrono_literals;
using gui_test::wait_for;
using test_support::run_command;
using test_support::shell_quoted;

constexpr const char* kMain = "main_window";
constexpr const char* kPicker = "add_item_picker";

std::array<int, 3> rgb_of(std::uint32_t colour) {
  return {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>(colour & 0xFF)};
}
const std::array<int, 3> kBoard{ui::bridge::kBoardFill[0], ui::bridge::kBoardFill[1], ui::bridge::kBoardFill[2]};
const std::array<int, 3> kHighlight = rgb_of(ui::kHighlightColour);
const std::array<int, 3> kPlacedPiece = rgb_of(0x1E88E5);  // a hand-placed piece where it may lie

double sheet_share(const std::array<int, 3>& colour, int tolerance = 6) {
  return gui_test::colour_share(kMain, "sheet_canvas", colour, tolerance).value_or(-1);
}

void pump(std::chrono::milliseconds span) {
  wait_for([] { return false; }, span);
}

// The names of this process's threads by their ids.
std::map<std::string, std::string> live_threads() {
  std::map<std::string, std::string> threads;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string name = test_support::read_whole_file((entry.path() / "comm").string()).value_or("");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    threads[entry.path().filename().string()] = name;
  }
  return threads;
}

// `kolvo-cam-stand-in --port 0` beside this binary, serving until its input
// closes.
class StandInProcess {
 public:
  StandInProcess() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string binary = (self.parent_path().parent_path() / "cam_client" / "kolvo-cam-stand-in").string();
    int to_child[2];
    int from_child[2];
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      test_support::end_with_parent(parent);
      ::dup2(to_child[0], STDIN_FILENO);
      ::dup2(from_child[1], STDOUT_FILENO);
      ::execl(binary.c_str(), binary.c_str(), "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    // Its first line is its address; a stand-in that says nothing in 20 s
    // has failed.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    char byte = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd out{from_child[0], POLLIN, 0};
      if (::poll(&out, 1, 200) <= 0) continue;
      if (::read(from_child[0], &byte, 1) != 1 || byte == '\n') break;
      url_ += byte;
    }
    ::close(from_child[0]);
  }
  ~StandInProcess() {
    if (input_ >= 0) ::close(input_);
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    (void)::waitpid(pid_, nullptr, 0);
  }
  StandInProcess(const StandInProcess&) = delete;
  StandInProcess& operator=(const StandInProcess&) = delete;
  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string url_;
};

class WindowRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // What the program's main does before any mode runs.
    client::init_http_client();
    install_program_services();
    // The application the window tests' main made goes with each run; the
    // next case makes it again.
    ASSERT_TRUE(ui::shell::create_application("Kolvo", "kolvo-window-tests", "", ""));
    gui_test::use_qt_dialogs();
    std::filesystem::create_directories(config_);
    std::filesystem::create_directories(work_);
  }

  // The window run as `kolvo ARGS` runs it, `road` driven from its event
  // loop. Whatever `road` leaves undone, the loop is ended afterwards.
  Status run_window(const std::vector<std::string>& args, const std::function<void()>& road) {
    Result<LaunchOptions> options = parse_general_form(args);
    if (!options) return fail(options.error().message);
    gui_test::run_from_event_loop([this, road] {
      road();
      if (!quit_asked_) {
        ADD_FAILURE() << "the road stopped early; the window is ended";
        // A design left unsaved asks before the window goes: answered, so
        // that the failed road ends instead of waiting on the question.
        gui_test::run_in_modal_when([](const gui_test::ModalFacts& f) { return f.kind == "QMessageBox"; },
                                    [] { gui_test::click_modal_button("Discard"); });
        ui::shell::quit_application();
      }
    });
    return run_gui(*options, std::nullopt);
  }

  std::shared_ptr<ui::AppModel> model() const {
    const std::shared_ptr<ui::bridge::AppSlot> slot = ui::bridge::ui_thread_state().events_slot();
    return slot ? slot->upgrade() : nullptr;
  }
  // A client of our own to the server the window talks to.
  client::Client server() const { return client::Client::create(model()->client.base()); }
  std::string design_id() const { return model()->context->current_design_id().value_or(""); }
  std::optional<client::DesignView> server_design() const {
    client::ClientResult<client::DesignView> read = client::get_design(server(), design_id());
    EXPECT_TRUE(read) << read.error().text();
    return read ? std::optional<client::DesignView>(*read) : std::nullopt;
  }
  std::optional<client::LayoutView> server_layout() const {
    const client::Client c = server();
    const std::string path = client::stock_scoped_path(c, design_id(), "/layout");
    client::ClientResult<client::Answer> answer = c.request("GET", path);
    if (!answer) return std::nullopt;
    client::ClientResult<client::LayoutView> layout = client::decode_layout_view(path, *answer);
    return layout ? std::optional<client::LayoutView>(*layout) : std::nullopt;
  }

  std::string title() const {
    const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts(kMain);
    return facts ? facts->title : std::string();
  }
  bool shows_label(const std::string& text) const {
    const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts(kMain);
    return facts && std::ranges::find(facts->label_texts, text) != facts->label_texts.end();
  }
  std::string labels() const {
    std::string all;
    if (const std::optional<gui_test::WindowFacts> facts = gui_test::window_facts(kMain))
      for (const std::string& text : facts->label_texts) all += text + " | ";
    return all;
  }

  // The sheet holds a drawing of the design as answered, painted, and no
  // edit waits to be sent.
  bool sheet_settled() const {
    const std::shared_ptr<ui::AppModel> m = model();
    if (!m) return false;
    {
      std::lock_guard guard(m->sheet->lock);
      if (!m->sheet->drawing || m->sheet->fetch_in_flight || !m->sheet->pending_levels.empty()) return false;
    }
    bool painted = false;
    ui::bridge::with_sheet_window(
        [&](ui::bridge::SheetWindow& sheet) { painted = sheet.frames_drawn > 0 && !sheet.paint_pending; });
    return painted && m->gate->pending_count() == 0;
  }
  // The length of the path data the sheet draws in the laser's colour.
  std::size_t engraving_drawn() const {
    const std::shared_ptr<ui::AppModel> m = model();
    std::lock_guard guard(m->sheet->lock);
    std::size_t length = 0;
    if (m->sheet->drawing)
      for (const ui::DrawnPath& path : m->sheet->drawing->paths)
        if (path.colour == ui::kLaserColour) length += path.d.size();
    return length;
  }
  std::uint64_t sheet_generation() const {
    std::lock_guard guard(model()->sheet->lock);
    return model()->sheet->generation;
  }
  bool settle(std::chrono::milliseconds limit = 60s) const {
    const bool settled = wait_for([&] { return sheet_settled(); }, limit);
    pump(300ms);
    return settled;
  }

  // The outline's first row whose selection passes `match`.
  template <class Match>
  std::optional<int> row_where(Match match) const {
    const std::shared_ptr<ui::AppModel> m = model();
    std::lock_guard guard(m->editor->lock);
    for (std::size_t i = 0; i < m->editor->rows.size(); ++i)
      if (match(m->editor->rows[i].selection)) return static_cast<int>(i);
    return std::nullopt;
  }
  std::optional<int> item_row(const api_model::ItemId& item) const {
    return row_where([&](const ui::OutlineSelection& s) {
      const auto* row = std::get_if<ui::OutlineSelection::Item>(&s.row);
      return row && row->item.id == item;
    });
  }
  // The item's largest part's row, and that part's name.
  std::optional<std::pair<int, std::string>> part_row(const api_model::ItemId& item) const {
    const std::shared_ptr<ui::AppModel> m = model();
    std::lock_guard guard(m->editor->lock);
    std::optional<std::pair<int, std::string>> best;
    double area = 0;
    for (std::size_t i = 0; i < m->editor->rows.size(); ++i) {
      const auto* part = std::get_if<ui::OutlineSelection::Part>(&m->editor->rows[i].selection.row);
      if (!part || part->item.id != item || part->width * part->height <= area) continue;
      area = part->width * part->height;
      best = {static_cast<int>(i), part->part};
    }
    return best;
  }

  // Where a point of the sheet SVG's frame (mm, y down) shows in the sheet
  // canvas's pixels: the board it lies on moved to where the window draws
  // it, then the view's zoom and pan.
  std::optional<std::array<double, 2>> canvas_point_of_sheet(double x, double y) const {
    const std::shared_ptr<ui::AppModel> m = model();
    std::lock_guard guard(m->sheet->lock);
    const ui::SheetPane& sheet = *m->sheet;
    if (!sheet.drawing) return std::nullopt;
    const double w = sheet.drawing->board_width, h = sheet.drawing->board_length;
    for (const ui::BoardShift& board : sheet.drawing->shifts) {
      if (x < board.old_x || x > board.old_x + w || y < board.old_y || y > board.old_y + h) continue;
      const double dx = board.new_x + (x - board.old_x), dy = board.new_y + (y - board.old_y);
      return std::array<double, 2>{sheet.pan_x + sheet.zoom * dx, sheet.pan_y + sheet.zoom * dy};
    }
    return std::nullopt;
  }
  // Where a point of a board (mm from its lower left corner) shows in the
  // canvas, as the Layout tab draws the boards.
  std::array<double, 2> canvas_point_of_board(std::int32_t board, double x, double y) const {
    const std::shared_ptr<ui::AppModel> m = model();
    ui::SheetPoint origin{0, 0};
    double length = 0;
    {
      std::lock_guard guard(m->layout->lock);
      origin = m->layout->board_origins.at(static_cast<std::size_t>(board));
      length = m->layout->board_length;
    }
    std::lock_guard guard(m->sheet->lock);
    return {m->sheet->pan_x + m->sheet->zoom * (origin.first + x),
            m->sheet->pan_y + m->sheet->zoom * (origin.second + length - y)};
  }

  // The screenshot of step `name`: saved, not blank, of more colours than a
  // plain fill and a few outlines have.
  void screenshot(const std::string& step) {
    const std::string name = prefix_ + "_" + step;
    EXPECT_TRUE(gui_test::save_window_screenshot(kMain, name)) << name << " is blank";
    const std::optional<std::size_t> colours = gui_test::distinct_colours(kMain, "");
    ASSERT_TRUE(colours);
    EXPECT_GT(*colours, 64u) << name;
    shots_.push_back((gui_test::screenshot_folder() / (name + ".png")).string());
  }

  // The steps, each ending with its screenshot.
  void first_start_skips_setup();
  void add_a_project_box();
  void commit_its_width();
  void select_its_part();
  void lay_out_by_hand();
  void add_a_decal();
  void save_new_and_open();
  void export_the_job();
  void quit();

  test_support::TempFolder home_;
  std::filesystem::path config_ = std::filesystem::path(home_.path()) / "config";
  std::filesystem::path work_ = std::filesystem::path(home_.path()) / "work";
  test_support::ScopedEnv home_env_{"HOME", home_.path()};
  test_support::ScopedEnv config_env_{"KOLVO_CONFIG", (config_ / "kolvo.toml").string()};
  test_support::ScopedEnv library_env_{"KOLVO_LIBRARY", (config_ / "library.toml").string()};
  test_support::ScopedEnv log_env_{"KOLVO_LOG", std::nullopt};
  test_support::ScopedEnv host_env_{"KOLVO_HOST", std::nullopt};
  StandInProcess cam_;
  test_support::ScopedEnv cam_env_{"KOLVO_QUORVANE_URL", cam_.url()};

  bool quit_asked_ = false;
  std::string prefix_ = "road";  // of the screenshots' names
  api_model::ItemId box_;  // the project box's item id
  std::string part_;       // its part that carries the decal
  api_model::PieceKey moved_;  // the piece dragged by hand, and where it lies
  client::LayoutPlacement moved_pose_;
  std::vector<std::string> shots_;
};

// 1. The server's setup was never saved: the wizard opens over the empty
// "Untitled" design, and Skip leaves it.
void WindowRoad::first_start_skips_setup() {
  ASSERT_TRUE(wait_for([] { return gui_test::window_facts("setup") && gui_test::window_facts("setup")->visible; }, 60s))
      << "the first start opens the setup wizard";
  ASSERT_TRUE(wait_for([&] { return model() && !design_id().empty(); }, 30s));
  pump(300ms);
  EXPECT_TRUE(gui_test::save_window_screenshot("setup", prefix_ + "_1_setup_wizard"));
  ASSERT_TRUE(gui_test::click_button("setup", "setup_leave"));
  ASSERT_TRUE(wait_for([&] { return shows_label("Setup skipped \u2014 Edit \u2192 Preferences\u2026 holds the defaults"); }));
  EXPECT_FALSE(gui_test::window_facts("setup") && gui_test::window_facts("setup")->visible);
  ASSERT_TRUE(wait_for([&] { return title().ends_with("\u2014 Untitled"); }, 30s)) << title();
  const std::optional<client::DesignView> design = server_design();
  ASSERT_TRUE(design);
  EXPECT_TRUE(design->items.empty());
  EXPECT_FALSE(design->file);
  pump(300ms);
  screenshot("1_untitled");
}

// 2. "Add item…": the picker searched, a Project Box chosen and added: its
// row in the outline, its board on the sheet.
void WindowRoad::add_a_project_box() {
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard guard(model()->editor->lock);
    return !model()->editor->products.empty();
  }, 60s)) << "the start loads the catalog";
  ASSERT_TRUE(gui_test::show_tab(kMain, "sidebar", "Items"));
  bool added = false;
  gui_test::run_in_next_modal([&] {
    ASSERT_TRUE(wait_for([] { return !gui_test::tree_rows(kPicker, "products").empty(); }, 30s));
    ASSERT_TRUE(gui_test::type_line_text(kPicker, "product_search", "box"));
    ASSERT_TRUE(gui_test::make_tree_row_current(kPicker, "products", "Project Box"));
    EXPECT_TRUE(wait_for([] {
      return gui_test::label_text(kPicker, "product_note").value_or("").find(" on the current board") !=
             std::string::npos;
    }, 30s));
    pump(300ms);
    EXPECT_TRUE(gui_test::save_window_screenshot(kPicker, prefix_ + "_2_picker"));
    added = gui_test::click_button(kPicker, "picker_add");
  });
  ASSERT_TRUE(gui_test::click_button(kMain, "add_item"));
  ASSERT_TRUE(added) << "the picker never opened or had no Add";

  std::optional<client::DesignView> design;
  ASSERT_TRUE(wait_for([&] {
    design = server_design();
    return design && design->items.size() == 1;
  }, 30s));
  EXPECT_EQ(design->items[0].product, "project_box");
  EXPECT_EQ(design->items[0].quantity, 1);
  box_ = design->items[0].id;
  ASSERT_TRUE(wait_for([&] { return item_row(box_).has_value(); }, 30s)) << "its row in the outline";
  ASSERT_TRUE(settle());
  EXPECT_GT(sheet_share(kBoard), 0.05) << "the board is drawn";
  screenshot("2_added");
}

// 3. The width typed into the item's form: one PATCH after the pause, the
// re-nested sheet drawn again, the card showing the new width.
void WindowRoad::commit_its_width() {
  ASSERT_TRUE(gui_test::click_tree_row(kMain, "outline_tree", *item_row(box_)));
  ASSERT_TRUE(wait_for([] { return gui_test::number_value(kMain, "param_W").has_value(); }, 20s));
  EXPECT_EQ(gui_test::number_value(kMain, "param_W"), 80.0);
  ASSERT_TRUE(settle());
  const std::optional<client::DesignView> before = server_design();
  ASSERT_TRUE(before);
  const double share_before = sheet_share(kBoard);
  const std::uint64_t generation = sheet_generation();

  ASSERT_TRUE(gui_test::type_number(kMain, "param_W", "160"));
  std::optional<client::DesignView> after;
  ASSERT_TRUE(wait_for([&] {
    after = server_design();
    return after && !after->items.empty() && after->items[0].params.contains("W") && after->items[0].params["W"] == 160;
  }, 30s));
  ASSERT_TRUE(wait_for([&] { return sheet_generation() != generation && sheet_settled(); }, 60s))
      << "the sheet is fetched again after the re-nest";
  pump(500ms);
  EXPECT_EQ(server_design()->revision, before->revision + 1) << "one PATCH for the committed width";
  EXPECT_LT(sheet_share(kBoard), share_before - 0.002) << "the wider box covers more of the board";
  EXPECT_EQ(gui_test::number_value(kMain, "param_W"), 160.0) << "the card shows the width";
  screenshot("3_wider");
}

// 4. The box's largest part selected: drawn in the highlight. A fresh
// configuration engraves the front only, so the sheet has no back to show.
void WindowRoad::select_its_part() {
  std::optional<std::pair<int, std::string>> part;
  ASSERT_TRUE(wait_for([&] { return (part = part_row(box_)).has_value(); }, 20s));
  part_ = part->second;
  // The item selected in the step before: all its parts in the highlight.
  const double whole_item = sheet_share(kHighlight, 10);
  EXPECT_GT(whole_item, 0.001) << "the selected item's parts in the highlight";
  ASSERT_TRUE(gui_test::click_tree_row(kMain, "outline_tree", part->first));
  // Then the part's outline alone, and the arrow pointing at it.
  const bool lit = wait_for([&] {
    const double share = sheet_share(kHighlight, 10);
    return share > 0.0002 && share < whole_item * 0.6;
  }, 20s);
  screenshot("4_part_selected");
  EXPECT_TRUE(lit) << "the part in the highlight: " << sheet_share(kHighlight, 10) << " of " << whole_item;
  EXPECT_EQ(gui_test::widget_enabled(kMain, "sheet_back"), std::optional<bool>(false));
  ASSERT_TRUE(gui_test::click_button(kMain, "sheet_front"));
  pump(300ms);
  std::lock_guard guard(model()->sheet->lock);
  EXPECT_FALSE(model()->sheet->back_shown);
}

// 5. Manual layout: a piece dragged to a free spot and placed there, valid;
// another taken off its board and put back by Auto-fill.
void WindowRoad::lay_out_by_hand() {
  const std::shared_ptr<ui::AppModel> m = model();
  const auto held = [&] {
    std::lock_guard guard(m->layout->lock);
    return m->layout->layout;
  };
  ASSERT_TRUE(gui_test::click_button(kMain, "manual_layout"));
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::LayoutView> layout = held();
    return layout && layout->mode == "manual" && layout->placements.size() >= 2 &&
           gui_test::tab_visible(kMain, "sidebar", "Layout") == std::optional<bool>(true);
  }, 30s));
  ASSERT_TRUE(gui_test::show_tab(kMain, "sidebar", "Layout"));
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard guard(m->layout->lock);
    const ui::LayoutPane& pane = *m->layout;
    return pane.layout && pane.outline_cache.size() >= pane.layout->placements.size() &&
           pane.board_origins.size() >= pane.layout->boards.size() && pane.zoom > 0;
  }, 30s));
  ASSERT_TRUE(settle());

  // The smallest piece, and a spot on its board well clear of the others
  // and of the edges (farther than the snap reaches).
  client::LayoutView layout = *held();
  std::map<api_model::PieceKey, std::pair<double, double>> sizes;
  double board_w = 0, board_l = 0;
  {
    std::lock_guard guard(m->layout->lock);
    for (const client::LayoutPlacement& p : layout.placements) {
      const ui::PieceOutline& outline = m->layout->outline_cache.at(p.piece_id.text());
      const bool turned = ((p.rotation_deg % 360) + 360) % 360 / 90 % 2 == 1;
      sizes[p.piece_id] = turned ? std::pair{outline.height, outline.width} : std::pair{outline.width, outline.height};
    }
    board_w = m->layout->board_width;
    board_l = m->layout->board_length;
  }
  const client::LayoutPlacement piece = *std::ranges::min_element(layout.placements, {}, [&](const auto& p) {
    return sizes[p.piece_id].first * sizes[p.piece_id].second;
  });
  const auto [w, h] = sizes[piece.piece_id];
  const double clear = layout.gap + 12;
  std::optional<std::array<double, 2>> spot;
  for (double y = board_l - h - clear; y >= clear && !spot; y -= 5) {
    for (double x = board_w - w - clear; x >= clear && !spot; x -= 5) {
      const bool free = std::ranges::none_of(layout.placements, [&](const client::LayoutPlacement& other) {
        if (other.piece_id == piece.piece_id || other.board != piece.board) return false;
        const auto [ow, oh] = sizes[other.piece_id];
        return x < other.x + ow + clear && other.x < x + w + clear && y < other.y + oh + clear &&
               other.y < y + h + clear;
      });
      if (free) spot = std::array<double, 2>{x, y};
    }
  }
  ASSERT_TRUE(spot) << "no free spot on the board for " << piece.piece_id;
  const std::array<double, 2> from = canvas_point_of_board(piece.board, piece.x + w / 2, piece.y + h / 2);
  const std::array<double, 2> to = canvas_point_of_board(piece.board, (*spot)[0] + w / 2, (*spot)[1] + h / 2);
  ASSERT_TRUE(gui_test::send_drag(kMain, "sheet_canvas", from, to, 8));
  std::optional<client::LayoutPlacement> placed;
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::LayoutView> now = server_layout();
    if (!now) return false;
    const auto found = std::ranges::find(now->placements, piece.piece_id, &client::LayoutPlacement::piece_id);
    if (found == now->placements.end() || (found->x == piece.x && found->y == piece.y)) return false;
    placed = *found;
    return true;
  }, 30s)) << labels();
  EXPECT_TRUE(placed->valid) << placed->invalid_reason;
  // Where it was dropped, or pulled from there by the snap.
  double snap = 0;
  {
    std::lock_guard guard(m->layout->lock);
    snap = m->layout->snap_tolerance;
  }
  EXPECT_NEAR(placed->x, (*spot)[0], snap + 1);
  EXPECT_NEAR(placed->y, (*spot)[1], snap + 1);
  moved_ = piece.piece_id;
  moved_pose_ = *placed;
  ASSERT_TRUE(settle());
  EXPECT_GT(sheet_share(kPlacedPiece, 10), 0.0005) << "the placed pieces drawn over the sheet";
  screenshot("5_dragged");

  // Another piece selected and taken off, then Auto-fill puts it back.
  const client::LayoutPlacement other = *std::ranges::find_if(
      layout.placements, [&](const client::LayoutPlacement& p) { return p.piece_id != piece.piece_id; });
  const auto [ow, oh] = sizes[other.piece_id];
  const std::array<double, 2> on_other = canvas_point_of_board(other.board, other.x + ow / 2, other.y + oh / 2);
  ASSERT_TRUE(gui_test::send_drag(kMain, "sheet_canvas", on_other, on_other, 0));
  ASSERT_TRUE(gui_test::click_button(kMain, "unplace"));
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::LayoutView> now = server_layout();
    return now && now->unplaced.size() == 1 && held() && held()->unplaced.size() == 1;
  }, 30s));
  ASSERT_TRUE(gui_test::click_button(kMain, "auto_fill"));
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::LayoutView> now = server_layout();
    return now && now->unplaced.empty() && held() && held()->unplaced.empty();
  }, 30s)) << labels();
  const std::optional<client::LayoutView> filled = server_layout();
  ASSERT_TRUE(filled);
  for (const client::LayoutPlacement& p : filled->placements) EXPECT_TRUE(p.valid) << p.piece_id << " " << p.invalid_reason;
  const auto kept = std::ranges::find(filled->placements, moved_, &client::LayoutPlacement::piece_id);
  ASSERT_NE(kept, filled->placements.end());
  EXPECT_EQ(kept->x, moved_pose_.x) << "Auto-fill keeps the hand-placed piece";
  EXPECT_EQ(kept->y, moved_pose_.y);
  ASSERT_TRUE(settle());
  screenshot("5_auto_filled");
}

// 6. A decal added to the part, its text typed, made big enough to see, and
// placed by a click on the part in the sheet.
void WindowRoad::add_a_decal() {
  ASSERT_TRUE(gui_test::show_tab(kMain, "sidebar", "Items"));
  const std::optional<std::pair<int, std::string>> part = part_row(box_);
  ASSERT_TRUE(part);
  ASSERT_TRUE(gui_test::click_tree_row(kMain, "outline_tree", part->first));
  ASSERT_TRUE(wait_for([] { return gui_test::widget_enabled(kMain, "add_decal") == true; }, 20s));
  ASSERT_TRUE(settle());
  const std::size_t ink_before = engraving_drawn();
  ASSERT_TRUE(gui_test::click_button(kMain, "add_decal"));
  const auto decals = [&] {
    const std::optional<client::DesignView> design = server_design();
    return design && !design->items.empty() ? design->items[0].decals : std::vector<client::Decal>{};
  };
  ASSERT_TRUE(wait_for([&] { return decals().size() == 1; }, 30s));
  ASSERT_TRUE(wait_for([] { return gui_test::widget_enabled(kMain, "payload") == true; }, 20s));
  ASSERT_TRUE(gui_test::type_line(kMain, "payload", "ROAD"));
  ASSERT_TRUE(wait_for([&] { return decals().size() == 1 && decals()[0].payload == "ROAD"; }, 30s));
  const auto [width, height] = [&] {
    std::lock_guard guard(model()->editor->lock);
    for (const ui::OutlineRow& row : model()->editor->rows)
      if (const auto* p = std::get_if<ui::OutlineSelection::Part>(&row.selection.row); p && p->part == part_)
        return std::pair{p->width, p->height};
    return std::pair{0.0, 0.0};
  }();
  ASSERT_GT(width, 0);
  const double decal_height = std::floor(height * 0.5);
  ASSERT_TRUE(gui_test::type_number(kMain, "width", std::to_string(std::floor(width * 0.7))));
  ASSERT_TRUE(gui_test::type_number(kMain, "height", std::to_string(decal_height)));
  ASSERT_TRUE(wait_for([&] { return decals().size() == 1 && decals()[0].height == decal_height; }, 30s));
  ASSERT_TRUE(settle());

  // The pick, then a click a quarter of the way into the part.
  client::ClientResult<std::vector<client::PartPlacement>> placed = client::placements(server(), design_id());
  ASSERT_TRUE(placed) << placed.error().text();
  const auto on_part = std::ranges::find(*placed, part_, &client::PartPlacement::name);
  ASSERT_NE(on_part, placed->end());
  const double px = on_part->local_width * 0.4, py = on_part->local_height * 0.45;
  const SvgMatrix& a = on_part->affine;
  const std::optional<std::array<double, 2>> click =
      canvas_point_of_sheet(a.a * px + a.c * py + a.e, a.b * px + a.d * py + a.f);
  ASSERT_TRUE(click);
  ASSERT_TRUE(gui_test::click_button(kMain, "pick"));
  ASSERT_TRUE(gui_test::send_drag(kMain, "sheet_canvas", *click, *click, 0));
  std::vector<client::Decal> now;
  ASSERT_TRUE(wait_for([&] {
    now = decals();
    return now.size() == 1 && std::fabs(now[0].x - px) < 1 && std::fabs(now[0].y - py) < 1;
  }, 30s)) << "the decal's centre where the click was: (" << px << ", " << py << "), not ("
           << (now.empty() ? -1 : now[0].x) << ", " << (now.empty() ? -1 : now[0].y) << ")";
  ASSERT_TRUE(settle());
  // At the sheet's scale the text is a few strokes of pixels, fewer than a
  // re-nest moves: the drawing is counted, and the screenshot shows it.
  EXPECT_GT(engraving_drawn(), ink_before + 100) << "the decal's text engraved on the part";
  screenshot("6_decal");

}

// 7. Save As road.kolvo; a change, then New: the question, Cancel keeps the
// design; Save, New, Open: everything comes back from the file.
void WindowRoad::save_new_and_open() {
  const std::filesystem::path file = work_ / "road.kolvo";
  bool chosen = false;
  gui_test::run_in_next_modal([&] { chosen = gui_test::choose_in_file_dialog(file); });
  ASSERT_TRUE(gui_test::trigger_action(kMain, "save_as"));
  ASSERT_TRUE(chosen) << "no save dialog";
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(file) && title().find("road.kolvo") != std::string::npos &&
                                    title().find("\u2022") == std::string::npos; }, 30s))
      << title();
  const std::string id = design_id();

  // A change, and New: the question, answered with Cancel.
  ASSERT_TRUE(wait_for([] { return gui_test::widget_enabled(kMain, "payload") == true; }, 20s));
  ASSERT_TRUE(gui_test::type_line(kMain, "payload", "ROAD 2"));
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::DesignView> d = server_design();
    return d && d->items[0].decals.size() == 1 && d->items[0].decals[0].payload == "ROAD 2";
  }, 30s));
  ASSERT_TRUE(wait_for([&] { return title().find("\u2022") != std::string::npos; }, 10s)) << "marked unsaved";
  std::string asked;
  gui_test::run_in_next_modal([&] {
    asked = gui_test::active_modal().value_or(gui_test::ModalFacts{}).text;
    EXPECT_TRUE(gui_test::click_modal_button("Cancel"));
  });
  ASSERT_TRUE(gui_test::trigger_action(kMain, "new"));
  EXPECT_EQ(asked, "Save changes to this design before closing?");
  pump(500ms);
  EXPECT_EQ(design_id(), id) << "Cancel keeps the design";
  EXPECT_NE(title().find("road.kolvo"), std::string::npos);
  ASSERT_TRUE(server_design());
  EXPECT_EQ(server_design()->items.size(), 1u);
  screenshot("7_kept_after_cancel");

  // Save, then the file as the sqlite3 tool reads it.
  ASSERT_TRUE(gui_test::trigger_action(kMain, "save"));
  ASSERT_TRUE(wait_for([&] { return title().find("\u2022") == std::string::npos; }, 30s)) << title();
  ASSERT_TRUE(wait_for([&] { return server_design() && server_design()->saved; }, 10s));
  const std::string db = shell_quoted(file.string());
  const test_support::CommandRun integrity = run_command("sqlite3 " + db + " 'PRAGMA integrity_check;' 2>&1");
  EXPECT_EQ(integrity.status, 0);
  EXPECT_EQ(integrity.output, "ok\n");
  const test_support::CommandRun width = run_command(
      "sqlite3 " + db +
      " \"SELECT coalesce(p.integer_value, p.real_value) FROM item i JOIN param p ON p.set_id = i.param_set"
      " WHERE i.product = 'project_box' AND p.key = 'W';\" 2>&1");
  EXPECT_EQ(width.status, 0);
  EXPECT_TRUE(width.output == "160\n" || width.output == "160.0\n") << width.output;
  const test_support::CommandRun payload =
      run_command("sqlite3 " + db + " \"SELECT payload_text FROM decal;\" 2>&1");
  EXPECT_EQ(payload.output, "ROAD 2\n");

  // New: nothing unsaved, so no question; an empty design.
  ASSERT_TRUE(gui_test::trigger_action(kMain, "new"));
  ASSERT_TRUE(wait_for([&] { return design_id() != id && title().ends_with("\u2014 Untitled"); }, 30s)) << title();
  ASSERT_TRUE(server_design());
  EXPECT_TRUE(server_design()->items.empty());

  // Open road.kolvo: the item, its width, the decal and the hand layout.
  chosen = false;
  gui_test::run_in_next_modal([&] { chosen = gui_test::choose_in_file_dialog(file); });
  ASSERT_TRUE(gui_test::trigger_action(kMain, "open"));
  ASSERT_TRUE(chosen) << "no open dialog";
  ASSERT_TRUE(wait_for([&] { return title().find("road.kolvo") != std::string::npos; }, 30s)) << title();
  const std::optional<client::DesignView> opened = server_design();
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->items.size(), 1u);
  box_ = opened->items[0].id;
  EXPECT_EQ(opened->items[0].product, "project_box");
  EXPECT_EQ(opened->items[0].params["W"], 160);
  ASSERT_EQ(opened->items[0].decals.size(), 1u);
  EXPECT_EQ(opened->items[0].decals[0].payload, "ROAD 2");
  EXPECT_EQ(opened->items[0].decals[0].part, part_);
  const std::optional<client::LayoutView> layout = server_layout();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->mode, "manual");
  const auto kept = std::ranges::find(layout->placements, moved_, &client::LayoutPlacement::piece_id);
  ASSERT_NE(kept, layout->placements.end()) << moved_;
  EXPECT_EQ(kept->x, moved_pose_.x);
  EXPECT_EQ(kept->y, moved_pose_.y);
  ASSERT_TRUE(wait_for([&] { return item_row(box_).has_value(); }, 30s));
  ASSERT_TRUE(settle());
  EXPECT_GT(sheet_share(kBoard), 0.05);
  EXPECT_GT(sheet_share(kPlacedPiece, 10), 0.0005);
  screenshot("7_opened");
}

// 8. The Export tab with the stand-in's router and tools; the job exported
// into an empty folder: progress, the summary, the files.
void WindowRoad::export_the_job() {
  const std::shared_ptr<ui::AppModel> m = model();
  // The stand-in's one machine is a router: the stock is machined on it
  // alone, so that it engraves too.
  ASSERT_TRUE(gui_test::show_tab(kMain, "sidebar", "Setup"));
  const std::optional<std::vector<std::string>> machining = gui_test::combo_entries(kMain, "param_MACHINING");
  ASSERT_TRUE(machining);
  const auto router = std::ranges::find(*machining, std::string("Router"));
  ASSERT_NE(router, machining->end());
  ASSERT_TRUE(gui_test::choose_combo_entry(kMain, "param_MACHINING", static_cast<int>(router - machining->begin())));
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::DesignView> d = server_design();
    return d && d->stock.contains("MACHINING") && d->stock["MACHINING"] == "router";
  }, 30s));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard guard(m->export_pane->lock);
    return m->export_pane->cam_ready && !m->export_pane->tools_fetch_in_flight && m->export_pane->board_count > 0;
  }, 30s));
  ASSERT_TRUE(gui_test::show_tab(kMain, "sidebar", "Export"));
  ASSERT_TRUE(gui_test::show_tab(kMain, "export_tabs", "Quorvane"));
  pump(300ms);
  EXPECT_EQ(gui_test::combo_entries(kMain, "machine"), std::optional<std::vector<std::string>>({"Router 1200"}));
  for (const char* tool : {"engrave_tool", "cut_tool"}) {
    const std::optional<std::vector<std::string>> tools = gui_test::combo_entries(kMain, tool);
    ASSERT_TRUE(tools && !tools->empty()) << tool;
    ASSERT_TRUE(gui_test::choose_combo_entry(kMain, tool, static_cast<int>(tools->size()) - 1)) << tool;
  }
  ASSERT_TRUE(wait_for([&] {
    const std::optional<client::DesignView> d = server_design();
    return d && d->cam.cut_tool && d->cam.engrave_tool;
  }, 20s));
  ASSERT_TRUE(wait_for([] { return gui_test::widget_enabled(kMain, "export_job") == true; }, 20s));
  pump(300ms);
  EXPECT_TRUE(gui_test::save_window_screenshot(kMain, prefix_ + "_8_export_tab"));

  const std::filesystem::path folder = work_ / "job";
  std::filesystem::create_directories(folder);
  bool chosen = false;
  bool progress_seen = false;
  std::optional<gui_test::ModalFacts> summary;
  gui_test::run_in_next_modal([&] { chosen = gui_test::choose_in_file_dialog(folder); });
  gui_test::run_in_modal_when([](const gui_test::ModalFacts& f) { return f.kind == "QMessageBox"; },
                              [&] {
                                summary = gui_test::active_modal();
                                pump(200ms);
                                EXPECT_TRUE(gui_test::save_modal_screenshot(prefix_ + "_8_export_summary"));
                              });
  ASSERT_TRUE(gui_test::click_button(kMain, "export_job"));
  ASSERT_TRUE(chosen) << "no folder dialog";
  ASSERT_TRUE(wait_for([&] {
    progress_seen = progress_seen || gui_test::active_modal().value_or(gui_test::ModalFacts{}).name == "export_progress";
    return summary.has_value();
  }, 120s)) << labels();
  EXPECT_TRUE(progress_seen) << "the progress shows while the export runs";
  EXPECT_EQ(summary->title, "Export job");
  EXPECT_FALSE(summary->text.empty());

  // The folder as the export left it, and every SVG well-formed.
  std::set<std::string> top;
  std::size_t svgs = 0, gcode = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) top.insert(entry.path().filename().string());
  EXPECT_TRUE(top.contains("README.txt")) << run_command("ls -R " + shell_quoted(folder.string())).output;
  EXPECT_TRUE(std::ranges::any_of(top, [&](const std::string& name) {
    return std::filesystem::is_directory(folder / name) && !name.starts_with(".");
  })) << "panel folders";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".svg") {
      ++svgs;
      const test_support::CommandRun lint =
          run_command("xmllint --noout " + shell_quoted(entry.path().string()) + " 2>&1");
      EXPECT_EQ(lint.status, 0) << entry.path() << ": " << lint.output;
    }
    if (extension == ".nc" || extension == ".gcode" || extension == ".ngc" || extension == ".tap") ++gcode;
  }
  EXPECT_GT(svgs, 0u);
  EXPECT_GT(gcode, 0u) << run_command("ls -R " + shell_quoted(folder.string())).output;
  pump(300ms);
  screenshot("8_exported");
}

// 9. Quit from the menu (the CAM choices made since the open are kept).
void WindowRoad::quit() {
  gui_test::run_in_modal_when([](const gui_test::ModalFacts& f) { return f.kind == "QMessageBox"; },
                              [] { EXPECT_TRUE(gui_test::click_modal_button("Save")); }, 5s);
  EXPECT_TRUE(gui_test::save_window_screenshot(kMain, prefix_ + "_9_before_quit"));
  quit_asked_ = gui_test::trigger_action(kMain, "quit");
  EXPECT_TRUE(quit_asked_);
}

TEST_F(WindowRoad, FromTheFirstStartToTheQuit) {
  ASSERT_FALSE(cam_.url().empty()) << "the CAM stand-in did not start";
  const std::map<std::string, std::string> threads_before = live_threads();
  const Status ran = run_window({"--port", "0"}, [&] {
    first_start_skips_setup();
    if (HasFatalFailure()) return;
    add_a_project_box();
    if (HasFatalFailure()) return;
    commit_its_width();
    if (HasFatalFailure()) return;
    select_its_part();
    if (HasFatalFailure()) return;
    lay_out_by_hand();
    if (HasFatalFailure()) return;
    add_a_decal();
    if (HasFatalFailure()) return;
    save_new_and_open();
    if (HasFatalFailure()) return;
    export_the_job();
    if (HasFatalFailure()) return;
    quit();
  });
  EXPECT_TRUE(ran) << ran.error().message;
  // The event streams' dispatch threads are parked for the program's exit
  // join, and end once their stream's stop marker reaches them, which a busy
  // machine may not have scheduled yet: joined here as the program's end
  // joins them, none may be left running.
  EXPECT_EQ(service::join_deferred_threads(), std::vector<std::string>{}) << "still running at the exit's join";
  // Every thread the run started has been joined, but for those that Qt's
  // D-Bus link and Mesa keep for the process's life. A thread told to end
  // and waited for (Qt's image pool at the application's end) may still be
  // listed for a moment while it leaves: a short bounded wait for those.
  auto outliving = [&] {
    std::map<std::string, std::string> left;
    for (auto& [id, name] : live_threads()) {
      const bool kept_by_libraries = name.starts_with("QDBus") || name.starts_with("llvmpipe") ||
                                     name.starts_with("QXcb") || name.starts_with("gdbus") ||
                                     name.starts_with("gmain");
      if (!threads_before.contains(id) && !kept_by_libraries) left.emplace(id, std::move(name));
    }
    return left;
  };
  for (int tries = 0; tries < 100 && !outliving().empty(); ++tries) std::this_thread::sleep_for(20ms);
  for (const auto& [id, name] : outliving()) ADD_FAILURE() << "thread " << id << " (" << name << ") outlived the window";
  for (const std::string& shot : shots_) std::printf("screenshot: %s\n", shot.c_str());
}

// `--port N` with a Kolvo server already on N: the window attaches to it,
// and that server's own client sees what the window adds.
TEST_F(WindowRoad, AttachesToTheServerOnItsPort) {
  client::ClientResult<server::ServerParts> state = build_server_state(std::nullopt);
  ASSERT_TRUE(state) << state.error().text();
  client::ClientResult<EmbeddedServer> running = EmbeddedServer::start(*state, std::nullopt);
  ASSERT_TRUE(running) << running.error().text();
  const client::Client own = running->client();
  prefix_ = "attach";
  const Status ran = run_window({"--port", std::to_string(running->port())}, [&] {
    EXPECT_TRUE(model()->client.base().ends_with(":" + std::to_string(running->port())))
        << model()->client.base() << ": the window talks to the server on the port";
    first_start_skips_setup();
    if (HasFatalFailure()) return;
    add_a_project_box();
    if (HasFatalFailure()) return;
    commit_its_width();
    if (HasFatalFailure()) return;
    client::ClientResult<client::DesignView> seen = client::get_design(own, design_id());
    ASSERT_TRUE(seen) << seen.error().text();
    ASSERT_EQ(seen->items.size(), 1u);
    EXPECT_EQ(seen->items[0].product, "project_box");
    EXPECT_EQ(seen->items[0].params["W"], 160);
    // The unsaved design's question, answered Discard.
    gui_test::run_in_modal_when([](const gui_test::ModalFacts& f) { return f.kind == "QMessageBox"; },
                                [] { EXPECT_TRUE(gui_test::click_modal_button("Discard")); }, 5s);
    quit_asked_ = gui_test::trigger_action(kMain, "quit");
  });
  EXPECT_TRUE(ran) << ran.error().message;
  // The server outlives the window that attached to it.
  client::ClientResult<client::Answer> health = own.request("GET", "/health");
  EXPECT_TRUE(health) << health.error().text();
  running->stop();
}

}  // namespace window_road_test
}  // namespace kolvo::app
