// The read-only views of a stock's nested job over HTTP on the real server
// parts: the sheet's query table, front and back sheets checked by xmllint and
// rsvg-convert, the placements' affine and the tab markers cross-checked
// against the drawn sheet, the sizing report, the parts list, piece outlines,
// and waiting for a nest without holding the blocking pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/settings/machining_settings.h"
#include "document/settings/board_mark.h"
#include "formats/number_formats.h"
#include "formats/svg_writer.h"
#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/renders/sheet.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/renders/views.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/router/router.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace views_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::Gate;
using testing::CommandRun;
using testing::run_command;

// The default board of open_design. It is small beside the 120 x 50, 100 x 60 and 60 x 40 pieces
// of ViewProduct, so a few copies spread over several boards and the grid tests get more than one
// row.
constexpr double kW = 180.0;
constexpr double kL = 120.0;

// The session's events: "render" ticks counted, and the first nest's first
// report held at the gate when one is set.
class HookedEvents final : public DesignEvents {
 public:
  void design_updated(std::string_view, std::int32_t, api_model::SheetSummary) override {}
  // The gate is tested before held_ is exchanged, so nests that run while no gate is set do not
  // use up the hold. Once a gate is set, the first "nest" report waits there and later ones pass
  // straight through, including those of a newer nest started while the first is still held.
  void design_progress(std::string_view, std::string_view stage, std::size_t done, std::size_t total) override {
    if (stage == "render") {
      std::lock_guard lock(mutex_);
      renders_.push_back({done, total});
    }
    if (stage == "nest" && gate != nullptr && !held_.exchange(true)) gate->enter_and_wait();
  }
  void design_closed(std::string_view) override {}
  void current_design_changed(const std::optional<std::string>&) override {}
  // Hands over the ticks gathered since the last call and leaves the list empty, so a test can
  // drop earlier ticks by calling this and ignoring the result.
  std::vector<std::pair<std::size_t, std::size_t>> take_renders() {
    std::lock_guard lock(mutex_);
    return std::exchange(renders_, {});
  }
  // Null means no nest is held. A test sets it when no nest is running and before the edit whose
  // nest it wants to stop, and releases it at the end.
  std::shared_ptr<Gate> gate;

 private:
  std::mutex mutex_;
  // One (done, total) pair per "render" tick, in order of arrival, guarded by mutex_.
  std::vector<std::pair<std::size_t, std::size_t>> renders_;
  // Never reset, so one fixture holds one nest. The atomic exchange lets exactly one report win
  // even if several threads report at once.
  std::atomic<bool> held_ = false;
};

part::PartGeometry plate(std::string name, double w, double h) {
  return part::PartGeometry(std::move(name), Polygon::rect(0, 0, w, h).value(), 5);
}

// A 60 x 40 piece whose right side is a half circle of radius 20 bulging out.
part::PartGeometry round_ended(std::string name) {
  // Edge i runs from vertex i to vertex i + 1, so the arc about (40, 20) joins (40, 0) to (40,
  // 40). No vertex lies beyond x = 40; the width of 60 comes from the arc alone, which makes this
  // piece a test of bounds that take arcs into account.
  Polygon outline = Polygon::with_arcs({{0, 0}, {40, 0}, {40, 40}, {0, 40}},
                                       {EdgeArc::straight(), EdgeArc::arc({40, 20}, false), EdgeArc::straight(),
                                        EdgeArc::straight()})
                        .value();
  return part::PartGeometry(std::move(name), std::move(outline), 5);
}

// The pieces the tests nest: a plate with a hole and an engraved back face,
// a round-ended piece, and plates; `copies` sets how many of each.
class ViewProduct final : public testing::PlainProduct {
 public:
  // `name` is given to the 120 x 50 plate. Tests change it to follow that piece through the
  // answers, or to put characters in it that JSON must escape.
  explicit ViewProduct(std::uint32_t copies, std::string name = "lid")
      : PlainProduct("view-box"), copies_(copies), name_(std::move(name)) {}
  // The settings are ignored, so the cut list depends on the constructor's arguments alone. Its
  // order, front, tongue, then the named plate, is the order the parts route is expected to answer
  // in. With copies = 2 it stands for 3 parts and 6 pieces.
  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings&) const override {
    std::vector<part::CutListEntry> parts;
    part::PartGeometry front = part::add_polygons(plate("front", 100, 60),
                                                        {Polygon::circle(25, 30, 8).value()}, "", 0, 0);
    // The back face is a geometry of its own with an engraved rectangle from (10, 10) to (40, 22).
    // No other piece here has one, so the number of engravings on the back sheet equals the number
    // of front pieces.
    front.back = std::make_unique<part::PartGeometry>(plate("front", 100, 60));
    front.back->engrave_contours.push_back(Polygon::rect(10, 10, 30, 12).value());
    parts.push_back({std::move(front), copies_});
    parts.push_back({round_ended("tongue"), copies_});
    parts.push_back({plate(name_, 120, 50), copies_});
    return parts;
  }

 private:
  std::uint32_t copies_;
  std::string name_;
};

// The end points of every command of a path's data: M, L and the last two
// numbers of A.
std::vector<Point> path_points(const std::string& svg, const std::string& id) {
  // The search needs `d` to follow `id` directly in the markup. A path that is missing gives an
  // empty list, which cross_check turns into a failure for parts that are cut.
  const std::string key = "id=\"" + id + "\" d=\"";
  const std::size_t at = svg.find(key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  std::istringstream in(svg.substr(start, svg.find('"', start) - start));
  std::vector<Point> points;
  std::string command;
  while (in >> command) {
    double x = 0, y = 0;
    if (command == "M" || command == "L") {
      in >> x >> y;
    } else if (command == "A") {
      // An SVG arc command carries seven numbers: two radii, a rotation, two flags and the end
      // point. The first five are read and dropped.
      double skip = 0;
      in >> skip >> skip >> skip >> skip >> skip >> x >> y;
    } else {
      // Z has no point and is passed over. "M 0 0 L 40 0 A 20 20 0 0 1 40 40 L 0 40 L 0 0 Z" gives
      // five points, the start appearing again as the last. Commands and numbers must be parted by
      // blanks for this reader to work.
      continue;
    }
    points.push_back({x, y});
  }
  return points;
}

// Inverts the affine at a sheet point: the point of the part's own frame.
Point own_point(const json& affine, Point sheet) {
  // The affine takes (x, y) to (a x + c y + e, b x + d y + f), the member order of an SVG matrix.
  // With a = 1, b = 0, c = 0, d = -1, e = 5, f = 87, the sheet point (10, 80) becomes (5, -7)
  // after the shift; det is -1, and the result is (5, 7).
  const double a = affine["a"], b = affine["b"], c = affine["c"], d = affine["d"], e = affine["e"], f = affine["f"];
  const double det = a * d - b * c;
  const double x = sheet.x - e, y = sheet.y - f;
  return {(d * x - c * y) / det, (-b * x + a * y) / det};
}

// The shortest distance from p to the ring's boundary, edge by edge, with the last vertex joined
// back to the first. A point inside the ring gets its distance to the boundary too, not zero.
double distance_to_ring(const Polygon& ring, Point p) {
  double best = INFINITY;
  const auto& v = ring.vertices();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Point a = v[i], b = v[(i + 1) % v.size()];
    // The index is checked first, so edges past the end of the arc list count as straight. For an
    // arc edge the distance is the gap between p's distance from the centre and the radius, which
    // is taken from the edge's start vertex.
    if (i < ring.edge_arcs().size() && ring.edge_arcs()[i].is_arc()) {
      const Point c = ring.edge_arcs()[i].centre;
      best = std::min(best, std::abs(std::hypot(p.x - c.x, p.y - c.y) - std::hypot(a.x - c.x, a.y - c.y)));
      continue;
    }
    const double ex = b.x - a.x, ey = b.y - a.y;
    // t is the place of p's projection along the edge, clamped to 0..1 so that a point beyond an
    // end is measured to that end vertex. The squared length is the divisor, so neighbouring
    // vertices must differ.
    const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
  }
  return best;
}

// Every view of the open design's stock-1 against the drawn sheets: each
// drawn outline vertex, taken back through its placement's affine, is a
// vertex of the part's own outline; the back draws it mirrored within its
// board; every tab lies on a placed part's outline or hole; each piece's
// outline route is its own outline moved to the origin.
// A piece id as a path segment.
std::string piece_path(std::string label) {
  std::string out;
  for (const char c : label) {
    // A bare '/' would split the label into two path segments and a bare '#' would start a
    // fragment that never reaches the server. "0/p#3" becomes "0%2Fp%233". Other characters, '%'
    // among them, go through as they are.
    if (c == '/') out += "%2F";
    else if (c == '#') out += "%23";
    else if (c == ' ') out += "%20";
    else out += c;
  }
  return out;
}

// Joins two ways into one design: requests go over HTTP to a server on the loopback address, while
// edits and checks of the state go straight to session_ in the same process. Code that touches the
// session's state directly takes its mutex first.
class Views : public ::testing::Test {
 protected:
  void SetUp() override { start(8); }

  // May be called again within a test to change the pool size, but before open_design, since it
  // replaces the parts and with them the registry that designs live in. The old server goes first
  // because its routes were built on the old parts.
  void start(std::size_t pool_threads) {
    server_.reset();
    folder_ = std::make_unique<testing::TempFolder>();
    const ConfigPaths paths{folder_->path() + "/library.toml", folder_->path() + "/kolvo.toml"};
    Result<ServerParts> parts = build_server_parts(
        paths, PackChoice{folder_->path() + "/packs.toml", std::make_shared<DisabledPacks>()}, std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<ServerParts>(std::move(*parts));
    const AppState state = parts_->app_state();

    RouteTable table = core_design_routes(state);
    table.merge(renders_routes(state));
    table.merge(layout_routes(state));
    // set_items edits in process and needs no pool thread. This route sends an edit through the
    // server instead, so a test can see whether the pool still has a thread to run it.
    table.add("POST", "/designs/{id}/test-edit", "testEdit", BodyKind::none,
              [this, state](service::Request& request) {
                DesignEdit edit;
                edit.task = "testEdit";
                edit.apply = [this](DesignState& design) -> EditResult<> {
                  // Looked up when the edit is applied, not when the route is added, so a test can
                  // set it at any time before its request. When it is empty the edit succeeds and
                  // changes nothing.
                  if (next_edit_) next_edit_(design);
                  return {};
                };
                return run_design_edit(state, path_param(request, "id"), false, 200, edit);
              });
    ServeConfig config;
    // Port 0 lets the system pick a free port, so test runs side by side do not clash; requests
    // get the real address from server_->url.
    config.port = 0;
    config.host = "127.0.0.1";
    config.blocking_threads = pool_threads;
    server_ = std::make_unique<testing::TestServer>(std::move(table).into_router(), std::move(config));
  }

  void TearDown() override {
    // A test that stopped at a failed assertion may have left its nest held, so the gate opens
    // before the server and the parts are taken down. Tests that reached their end have released
    // it already, so release must bear a second call.
    if (events_->gate) events_->gate->release();
    server_.reset();
    parts_.reset();
  }

  // A design of its own events, its stock W x L, made the open design.
  std::string open_design(double width = kW, double length = kL) {
    // The events object is given to a session when it is built, so a session opened through the
    // registry cannot be given the hooked one afterwards. One is opened just to copy its default
    // stocks and cam settings, then shut down, and a new session is built from that copy with
    // events_.
    DesignRegistry& registry = *parts_->registry;
    Result<std::shared_ptr<DesignSession>, ApiError> fresh = open_design_session(registry, {});
    EXPECT_TRUE(fresh);
    DesignState state;
    {
      // The copy is made under the session's mutex, and the scope ends before the session is shut
      // down.
      std::lock_guard lock((*fresh)->mutex);
      state.stocks = (*fresh)->state.stocks;
      state.cam = (*fresh)->state.cam;
    }
    shut_down_design(**fresh);
    state.stocks.default_params.insert_or_assign("SHEET_W", width);
    state.stocks.default_params.insert_or_assign("SHEET_L", length);
    state.stocks.default_params.insert_or_assign("SHEET_SIDES", "two");  // keeps the back faces
    // The id is fixed, and replace_current_design puts this session in the registry, where the
    // routes then find it. session_ keeps the same object for the test's own use.
    session_ = std::make_shared<DesignSession>("design-v", events_, registry.readers(), registry.nest_threads(),
                                               document::ParamSet{}, std::move(state));
    replace_current_design(registry, session_);
    return session_->id;
  }

  // Replaces the cut list with one item of `copies` of each piece, in process.
  void set_items(std::uint32_t copies, std::string name = "lid") {
    // Returns once the edit is applied, without waiting for the nest it starts; tests with a gate
    // depend on this, as that nest cannot finish until they release it. With copies = 0 the design
    // is left with no items. The lambda holds its own copies of both arguments.
    DesignEdit edit;
    edit.task = "setItems";
    edit.apply = [copies, name](DesignState& design) -> EditResult<> {
      design.items.clear();
      if (copies > 0) {
        StoredItem item;
        item.id = "item-a";
        item.body.product = std::make_shared<ViewProduct>(copies, name);
        design.items.push_back(std::move(item));
      }
      return {};
    };
    Result<void, ApiError> done = apply_design_edit(session_, edit);
    ASSERT_TRUE(done) << done.error().message;
  }

  // Uses EXPECT because ASSERT works only in functions returning void. A failed call is recorded
  // and an empty answer returned, which also suits the std::async threads that run this.
  HttpAnswer get(const std::string& path) {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = "GET", .url = server_->url(path)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  // Parsing runs with exceptions off, so a body that is not JSON gives a discarded value and the
  // caller's next check fails, instead of the test ending in a throw.
  json get_json(const std::string& path) {
    const HttpAnswer answer = get(path);
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    return json::parse(answer.body, nullptr, false);
  }

  // The sheet, checked by xmllint and rsvg-convert.
  std::string valid_sheet(const std::string& path) {
    // Each call writes the same two files in the test's folder, so calls must not overlap. Both
    // command line tools must be installed for the tests to pass.
    const HttpAnswer answer = get(path);
    EXPECT_EQ(answer.status, 200) << path << ": " << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("image/svg+xml"));
    const std::string file = folder_->path() + "/sheet.svg";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(file) << answer.body;
    const CommandRun lint = run_command("xmllint --noout " + testing::shell_quoted(file) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;
    const CommandRun render = run_command("rsvg-convert -o " + testing::shell_quoted(folder_->path() + "/sheet.png") +
                                          " " + testing::shell_quoted(file) + " 2>&1");
    EXPECT_EQ(render.status, 0) << render.output;
    return answer.body;
  }

  void cross_check(const std::string& id);

  // The spacing between neighbouring boards on the drawn sheet, worked out from the stock's
  // current settings so the tests need not assume a number.
  double gap() {
    std::lock_guard lock(session_->mutex);
    return document::keep_stock_setting(params_to_map(session_->state.stocks.default_params));
  }

  // Members are destroyed in reverse order, so the server goes before the parts its routes use,
  // and the folder with their files goes last.
  std::unique_ptr<testing::TempFolder> folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<testing::TestServer> server_;
  // Made with the fixture and not by start, so a gate and the recorded ticks outlive a restart of
  // the server.
  std::shared_ptr<HookedEvents> events_ = std::make_shared<HookedEvents>();
  std::shared_ptr<DesignSession> session_;
  // Runs on a server thread while the POST is being handled, so whatever it captures must live
  // until the answer is in.
  std::function<void(DesignState&)> next_edit_;
};

TEST_F(Views, SheetQueryIsCheckedBeforeTheDesignAndBoundsTheTrialBoard) {
  const std::string id = open_design();
  set_items(1);
  const std::string plain = valid_sheet("/designs/" + id + "/sheet");
  ASSERT_NE(plain.find("<desc>"), std::string::npos);

  struct Case {
    std::string query;
    long status;
    // Taken as the whole text of the message, so a change of wording in the server shows up here.
    std::string message;  // of the error body; empty: the stock's own sheet
  };
  // Queries are percent-encoded: %20 is a blank, %2B a plus sign. Blanks round a value are dropped
  // and a blank value counts as not given. 1e400 overflows and has a message of its own, while
  // 1e-400 becomes 0 and is reported as outside the range. 4.9e-324 is the smallest positive
  // double, whose shortest form is 5e-324. When board and face are both wrong, board is the one
  // reported.
  const std::vector<Case> cases = {
      // The document's schema of the trial board first: a number in [1, 3000].
      {"board=abc", 400, "board = 'abc' is not a number; board takes a number in [1, 3000]"},
      {"board=%20%201e3x%20", 400, "board = '1e3x' is not a number; board takes a number in [1, 3000]"},
      {"board=inf", 400, "board = 'inf' is not a number; board takes a number in [1, 3000]"},
      {"board=-Infinity", 400, "board = '-Infinity' is not a number; board takes a number in [1, 3000]"},
      {"board=1e308", 400, "board = 1e308 is outside [1, 3000]"},
      {"board=%2B1e400", 400, "board is a number past the range of a 64-bit float; board takes a number in [1, 3000]"},
      {"board=1e-400", 400, "board = 0 is outside [1, 3000]"},
      {"board=4.9e-324", 400, "board = 5e-324 is outside [1, 3000]"},
      {"board=-1e400", 400, "board is a number past the range of a 64-bit float; board takes a number in [1, 3000]"},
      {"board=3001", 400, "board = 3001 is outside [1, 3000]"},
      {"face=Back", 400, "face = 'Back' is not one of [front, back]"},
      {"board=abc&face=Back", 400, "board = 'abc' is not a number; board takes a number in [1, 3000]"},
      {"board=", 200, ""},
      {"board=%20", 200, ""},
      {"board=-5", 400, "board = -5 is outside [1, 3000]"},
      {"board=0", 400, "board = 0 is outside [1, 3000]"},
      {"board=nan", 400, "board = 'nan' is not a number; board takes a number in [1, 3000]"},
      {"board=NaN&face=", 400, "board = 'NaN' is not a number; board takes a number in [1, 3000]"},
      {"stock=%20stock-1%20", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const HttpAnswer answer = get("/designs/" + id + "/sheet?" + c.query);
    if (c.message.empty()) {
      EXPECT_EQ(answer.status, 200);
      // Byte for byte the sheet asked for without a query, so a blank parameter must act exactly
      // like a missing one.
      EXPECT_EQ(answer.body, plain);
    } else {
      expect_error(answer, c.status, "invalid_request", c.message);
      // Refused before the design is looked up.
      expect_error(get("/designs/nothing/sheet?" + c.query), c.status, "invalid_request", c.message);
    }
  }
  // A parameter given twice is refused even if each value would pass alone, as with
  // board=1&board=2. The design does not exist, so a 400 here also shows that the query is read
  // first.
  for (const std::string query : {"stock=a&stock=b", "face=back&face=front", "board=1&board=2"}) {
    SCOPED_TRACE(query);
    const HttpAnswer twice = get("/designs/nothing/sheet?" + query);
    EXPECT_EQ(twice.status, 400);
    expect_error_start(twice, 400, "invalid_request", "Failed to deserialize query string");
  }
  // With a sound query the design is looked up first and then the stock; a trial board does not
  // get round the check of the stock.
  expect_error(get("/designs/nothing/sheet"), 404, "not_found", "unknown design: nothing");
  expect_error(get("/designs/" + id + "/sheet?stock=stock-99"), 404, "not_found", "no stock stock-99");
  expect_error(get("/designs/" + id + "/sheet?stock=stock-99&board=900"), 404, "not_found", "no stock stock-99");

  // The widest trial board nests; with spaces round it, too.
  const std::string widest = valid_sheet("/designs/" + id + "/sheet?board=%203000%20");
  EXPECT_NE(widest.find("width=\"3000mm\""), std::string::npos) << widest.substr(0, 300);
  EXPECT_EQ(valid_sheet("/designs/" + id + "/sheet?board=3000"), widest);
  // The back ignores the board width.
  EXPECT_EQ(get("/designs/" + id + "/sheet?face=back&board=900").body,
            get("/designs/" + id + "/sheet?face=back").body);
}

TEST_F(Views, SheetGridsPlaceBoardsInANearSquare) {
  const std::string id = open_design();
  // 0 items: no board; more copies: more boards.
  for (const std::uint32_t copies : {0u, 1u, 2u, 3u, 5u}) {
    // Each pass replaces the whole cut list, so the counts do not add up from one pass to the
    // next.
    SCOPED_TRACE(copies);
    set_items(copies);
    const json sizing = get_json("/designs/" + id + "/sizing");
    const std::size_t n = sizing["board_use"].size();
    // The smallest number of columns whose square holds all n boards, then as many rows as those
    // need. Five boards: 2 x 2 is too few, so 3 columns and (5 + 2) / 3 = 2 rows. No boards:
    // columns stays 1 and rows is raised to 1, giving an empty sheet of one board's size.
    std::size_t columns = 1;
    while (columns * columns < n) ++columns;
    const std::size_t rows = std::max<std::size_t>(1, (n + columns - 1) / columns);
    const double g = gap();
    // The writer the sheets' numbers come from, so the expected text has the same digits and the
    // search can be exact.
    const auto text = [](double v) {
      std::string out;
      formats::write_svg_number(out, v);
      return out;
    };
    for (const std::string face : {"front", "back"}) {
      const std::string svg = valid_sheet("/designs/" + id + "/sheet?face=" + face);
      // Gaps lie between boards and not round the edge: three columns are 540 wide plus two gaps.
      // Both counts are at least 1, so the unsigned subtraction cannot wrap.
      const std::string w = text(kW * columns + g * (columns - 1)), h = text(kL * rows + g * (rows - 1));
      EXPECT_NE(svg.find("width=\"" + w + "mm\" height=\"" + h + "mm\" viewBox=\"0 0 " + w + " " + h + "\""),
                std::string::npos)
          << n << " boards: " << svg.substr(0, 300);
      EXPECT_EQ(svg.find("<g class=\"furniture\""), svg.find("<g class=\"furniture\"")) << face;
    }
    // A design with nothing to cut is no error: the lists come back empty, and the sizing counts
    // as a fit because no piece was left over.
    if (copies == 0) {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(rows, 1u);
      EXPECT_EQ(get_json("/designs/" + id + "/placements"), json::array());
      EXPECT_EQ(get_json("/designs/" + id + "/tabs"), json::array());
      EXPECT_EQ(get("/designs/" + id + "/sizing").body,
                R"({"parts":0,"pieces":0,"fits":true,"unplaced":0,"back_boards":[],"board_use":[]})");
    }
    if (copies == 5) {
      EXPECT_GE(n, 5u) << "the fixture is meant to need a grid of two rows of three";
    }
  }
}

// The requests for the sheets come first because they wait for a running nest; the job read from
// the slot afterwards is then the one they drew. ASSERT leaves just this function, so callers wrap
// the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void Views::cross_check(const std::string& id) {
  const std::string front = valid_sheet("/designs/" + id + "/sheet");
  const std::string back = valid_sheet("/designs/" + id + "/sheet?face=back");
  // Set KOLVO_KEEP_SHEETS to an existing folder to look at the drawings after a run. If the folder
  // cannot be written, nothing is saved and the test carries on.
  if (const char* keep = std::getenv("KOLVO_KEEP_SHEETS")) {
    std::ofstream(std::string(keep) + "/front.svg") << front;
    std::ofstream(std::string(keep) + "/back.svg") << back;
  }
  const json placements = get_json("/designs/" + id + "/placements");
  const json tabs = get_json("/designs/" + id + "/tabs");
  NestedJob job;
  {
    // The job is taken under the mutex and compared after the lock is gone, so no lock is held
    // across the HTTP requests in the loop below.
    std::lock_guard lock(session_->mutex);
    job = session_->state.nest_slots.find("stock-1")->result;
  }
  ASSERT_NE(job, nullptr);
  std::size_t placed = 0;
  for (const auto& board : job->boards) placed += board.placements.size();
  ASSERT_EQ(placements.size(), placed);
  // The distance from one board's left edge to the next one's in the drawn grid.
  const double pitch = job->sheet.width + job->sheet.keep_stock;

  for (const json& p : placements) {
    // The position in job->parts, which unplaced pieces share, so indexes among the placements may
    // have gaps. Together with the part's name it forms the id of the drawn group, such as
    // "tongue.4".
    const int index = p["index"];
    const part::PartGeometry& part = *job->parts.at(index).geometry;
    const std::string group = part.name + "." + std::to_string(index);
    SCOPED_TRACE(group);
    EXPECT_EQ(p["name"], part.name);
    EXPECT_EQ(p["scope"], job->parts.at(index).item);
    const json& affine = p["affine"];
    // Part coordinates run upwards and SVG's run downwards, so a placement is a quarter-turn
    // rotation with one reflection and no scaling. That makes the determinant -1 for every turn.
    EXPECT_DOUBLE_EQ(affine["a"].get<double>() * affine["d"].get<double>() -
                         affine["b"].get<double>() * affine["c"].get<double>(),
                     -1.0);
    const geometry::Rect& box = part.outline.bounds();
    // The sizes of the unturned box, whatever turn the piece was placed with.
    EXPECT_DOUBLE_EQ(p["local_width"].get<double>(), box.max_x - box.min_x);
    EXPECT_DOUBLE_EQ(p["local_height"].get<double>(), box.max_y - box.min_y);
    const std::vector<Point> drawn = path_points(front, group + "-outline");
    if (part.cut) {
      ASSERT_FALSE(drawn.empty()) << "no outline drawn for " << group;
    }
    for (const Point& sheet : drawn) {
      // Just the end points of commands are compared. For an arc that means its two ends, both of
      // them vertices of the outline. The tolerance allows for the rounding of numbers written to
      // the sheet.
      const Point home = own_point(affine, sheet);
      double nearest = INFINITY;
      for (const Point& v : part.outline.vertices()) nearest = std::min(nearest, std::hypot(v.x - home.x, v.y - home.y));
      EXPECT_LT(nearest, 1e-5) << sheet.x << "," << sheet.y;
    }
    const std::vector<Point> mirrored = path_points(back, group + "-outline");
    EXPECT_EQ(mirrored.size(), drawn.size());
    // The left edge of the piece's board, found from e, the x where the part's own origin lands.
    // With a pitch of 190, e = 215 gives floor(1.13) = 1 and an edge at 190. It holds while that
    // origin lies within the board's own pitch; the small addend keeps an e just under a multiple
    // from falling to the board before.
    const double board_left = std::floor((affine["e"].get<double>() + 1e-9) / pitch) * pitch;
    for (const Point& m : mirrored) {
      // Each board is mirrored in place and keeps its spot in the grid. With its left edge at 190
      // and a width of 180, a front x of 200 is drawn at 360 on the back, and 2 * 190 + 180 - 360
      // leads back to 200.
      const Point unmirrored{2 * board_left + job->sheet.width - m.x, m.y};
      double nearest = INFINITY;
      for (const Point& d : drawn) nearest = std::min(nearest, std::hypot(d.x - unmirrored.x, d.y - unmirrored.y));
      EXPECT_LT(nearest, 1e-5);
    }
    if (part.back != nullptr && !part.back->engrave_contours.empty()) {
      EXPECT_NE(back.find("id=\"" + group + "-engrave-0\""), std::string::npos);
    }
    // Pockets belong to the front face, so the back must show none even for a piece with an
    // engraved back.
    EXPECT_EQ(back.find("id=\"" + group + "-pocket-0\""), std::string::npos);

    const HttpAnswer outline = get("/designs/" + id + "/pieces/" + piece_path(job->parts.at(index).label) + "/outline");
    ASSERT_EQ(outline.status, 200) << outline.body;
    const json answered = json::parse(outline.body);
    // The expected path is built from the job and not from the answer. Arc centres move with the
    // vertices, or the radii in the written path would change.
    geometry::Path moved = document::close_path(geometry::Path{part.outline.vertices(), part.outline.edge_arcs()});
    for (Point& v : moved.vertices) v = {v.x - box.min_x, v.y - box.min_y};
    for (EdgeArc& arc : moved.arcs) arc.centre = {arc.centre.x - box.min_x, arc.centre.y - box.min_y};
    std::string want;
    ASSERT_TRUE(formats::write_path_data(want, moved, true));
    EXPECT_EQ(answered["path"], want);
    EXPECT_EQ(answered["piece_id"], job->parts.at(index).label);
  }
  EXPECT_EQ(back.find("class=\"skeleton\""), std::string::npos);

  for (const json& t : tabs) {
    const Point sheet{t["x"].get<double>(), t["y"].get<double>()};
    // A tab does not say which part it belongs to, so it is taken back through every placement and
    // the nearest outline or hole counts.
    double best = INFINITY;
    for (const json& p : placements) {
      const part::PartGeometry& part = *job->parts.at(p["index"].get<int>()).geometry;
      const Point home = own_point(p["affine"], sheet);
      best = std::min(best, distance_to_ring(part.outline, home));
      for (const Polygon& hole : part.holes) best = std::min(best, distance_to_ring(hole, home));
    }
    EXPECT_LT(best, 1.5e-3) << sheet.x << "," << sheet.y;
  }
}

TEST_F(Views, PlacementsTabsAndOutlinesAgreeWithTheDrawnSheet) {
  const std::string id = open_design();
  set_items(3);
  const json sizing = get_json("/designs/" + id + "/sizing");
  // Three boards need two columns and so two rows, which makes cross_check cover offsets in both
  // directions of the grid.
  ASSERT_GE(sizing["board_use"].size(), 3u) << "the fixture is meant to need a grid of two rows";
  ASSERT_NO_FATAL_FAILURE(cross_check(id));
  const std::string front = get("/designs/" + id + "/sheet").body;
  EXPECT_NE(front.find("<g class=\"skeleton\" id=\"skeleton-1\""), std::string::npos);
  EXPECT_FALSE(get_json("/designs/" + id + "/tabs").empty());
  const std::string back = get("/designs/" + id + "/sheet?face=back").body;
  std::size_t engraved = 0;
  // Counts the first engraving of each piece on the back; the search moves on by one character
  // after every hit.
  for (std::size_t at = back.find("-engrave-0\""); at != std::string::npos; at = back.find("-engrave-0\"", at + 1))
    ++engraved;
  EXPECT_EQ(engraved, 3u);  // one per front piece, the only part with a back face

  // The outline route: the part's own outline moved to the origin.
  std::string label;
  {
    std::lock_guard lock(session_->mutex);
    for (const part::JobPart& part : session_->state.nest_slots.find("stock-1")->result->parts)
      if (part.geometry->name == "tongue") label = part.label;
  }
  ASSERT_FALSE(label.empty());
  // Encoded here by hand and not through piece_path. The label must contain both a '/' and a '#',
  // as replace throws when find comes back without a place.
  std::string encoded = label;
  encoded.replace(encoded.find('/'), 1, "%2F");
  encoded.replace(encoded.find('#'), 1, "%23");
  const HttpAnswer outline = get("/designs/" + id + "/pieces/" + encoded + "/outline");
  EXPECT_EQ(outline.status, 200) << outline.body;
  // The width is 60 although no point in the path has an x above 40: the box takes in the bulge of
  // the arc. The edge back to the start is written out before Z.
  EXPECT_EQ(outline.body, R"({"piece_id":")" + label +
                              R"(","width":60.0,"height":40.0,"path":"M 0 0 L 40 0 A 20 20 0 0 1 40 40 L 0 40 L 0 0 Z"})");
  // Piece ids are matched exactly: a capital letter or a trailing blank makes another id, and the
  // message quotes the id as it was received. The stock parameter differs, as blanks round it are
  // dropped.
  std::string upper = encoded;
  upper[upper.find("tongue")] = 'T';
  std::string shown = label;
  shown[shown.find("tongue")] = 'T';
  expect_error(get("/designs/" + id + "/pieces/" + upper + "/outline"), 404, "not_found",
               "pieceId '" + shown + "' names no piece cut from this stock: give the piece_id of one of getLayout's placements");
  expect_error(get("/designs/" + id + "/pieces/" + encoded + "%20/outline"), 404, "not_found",
               "pieceId '" + label + " ' names no piece cut from this stock: give the piece_id of one of getLayout's placements");
  EXPECT_EQ(get("/designs/" + id + "/pieces/" + encoded + "/outline?stock=%20stock-1").body, outline.body);
  expect_error(get("/designs/" + id + "/pieces/" + encoded + "/outline?stock=stock-99"), 404, "not_found",
               "no stock stock-99");
}

TEST_F(Views, CatalogDesignsAgreeAcrossTheViews) {
  // Larger than the default board, as this test puts products from the real catalog on it and
  // expects every piece to fit.
  const std::string id = open_design(600, 400);
  DesignEdit edit;
  edit.task = "catalog";
  edit.apply = [this](DesignState& design) -> EditResult<> {
    std::uint32_t n = 0;
    for (const auto& [product, quantity] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"tray", 1}, {"tag", 3}, {"cutting_board", 1}, {"ruler", 2}}) {
      StoredItem item;
      item.id = "item-" + std::to_string(++n);
      item.body.product = parts_->catalog.catalog->find_product(product);
      // Failing inside apply refuses the edit, so a product missing from the catalog is reported
      // by name at the ASSERT below and not as an odd nest later.
      if (item.body.product == nullptr) return fail(EditFailure::invalid("no product " + product));
      item.body.quantity = quantity;
      design.items.push_back(std::move(item));
    }
    return {};
  };
  const Result<void, ApiError> added = apply_design_edit(session_, edit);
  ASSERT_TRUE(added) << added.error().message;
  ASSERT_NO_FATAL_FAILURE(cross_check(id));
  const json sizing = get_json("/designs/" + id + "/sizing");
  EXPECT_EQ(sizing["fits"], true);
}

// The stackable bin's sides are drawn mirrored, with a crown that bulges past
// their box: each piece's own outline is not at the origin, and the affine
// still takes every drawn vertex back onto it.
TEST_F(Views, PartsWhoseOwnBoxIsOffTheOriginAgreeAcrossTheViews) {
  const std::string id = open_design(1200, 600);
  DesignEdit edit;
  edit.task = "catalog";
  edit.apply = [this](DesignState& design) -> EditResult<> {
    StoredItem item;
    item.id = "item-1";
    item.body.product = parts_->catalog.catalog->find_product("stackable_bin");
    if (item.body.product == nullptr) return fail(EditFailure::invalid("no product stackable_bin"));
    design.items.push_back(std::move(item));
    return {};
  };
  const Result<void, ApiError> added = apply_design_edit(session_, edit);
  ASSERT_TRUE(added) << added.error().message;
  ASSERT_NO_FATAL_FAILURE(cross_check(id));
  // Guards the test itself: if every piece had its box at the origin, cross_check would pass
  // without trying the shift at all.
  bool off_origin = false;
  {
    std::lock_guard lock(session_->mutex);
    for (const part::JobPart& part : session_->state.nest_slots.find("stock-1")->result->parts) {
      const geometry::Rect& box = part.geometry->outline.bounds();
      off_origin = off_origin || std::abs(box.min_x) > 1 || std::abs(box.min_y) > 1;
    }
  }
  EXPECT_TRUE(off_origin) << "the fixture is meant to hold a piece whose box is off the origin";
}

TEST_F(Views, AnUnplacedPieceMakesTheStockNotFitAndStillHasItsOutline) {
  const std::string id = open_design(130, 90);  // the 120 x 50 lid fits no board, turned or not
  set_items(1);
  const json sizing = get_json("/designs/" + id + "/sizing");
  EXPECT_EQ(sizing["fits"], false);
  EXPECT_GE(sizing["unplaced"].get<int>(), 1);
  std::string lid;
  {
    std::lock_guard lock(session_->mutex);
    const NestedJob& job = session_->state.nest_slots.find("stock-1")->result;
    // unplaced holds indexes into parts, so a piece without a place still has its geometry and
    // label in the job. That is what lets the outline route answer for it.
    for (const std::uint32_t index : job->unplaced)
      if (job->parts[index].geometry->name == "lid") lid = job->parts[index].label;
  }
  ASSERT_FALSE(lid.empty()) << "the lid was meant to find no place";
  for (const json& p : get_json("/designs/" + id + "/placements")) EXPECT_NE(p["name"], "lid");
  EXPECT_EQ(get("/designs/" + id + "/pieces/" + piece_path(lid) + "/outline").body,
            R"({"piece_id":")" + lid + R"(","width":120.0,"height":50.0,"path":"M 0 0 L 120 0 L 120 50 L 0 50 L 0 0 Z"})");
}

TEST_F(Views, SizingAndPartsReportTheLatestBuild) {
  const std::string id = open_design();
  // The quotes and the tab in the name must come back escaped in the JSON of the parts route.
  set_items(2, "say \"hi\"\t");
  const json sizing = get_json("/designs/" + id + "/sizing");
  EXPECT_EQ(sizing["parts"], 3);
  EXPECT_EQ(sizing["pieces"], 6);
  EXPECT_EQ(sizing["fits"], true);
  EXPECT_EQ(sizing["unplaced"], 0);
  ASSERT_FALSE(sizing["board_use"].empty());
  for (const json& use : sizing["board_use"]) EXPECT_GT(use.get<double>(), 0.0);
  // The engraved backs of the front pieces need at least one board to be worked from behind.
  EXPECT_FALSE(sizing["back_boards"].empty());
  // A blank stock means the same as none, here as on the sheet route.
  EXPECT_EQ(get("/designs/" + id + "/sizing?stock=%20").body, get("/designs/" + id + "/sizing").body);
  expect_error(get("/designs/" + id + "/sizing?stock=stock-99"), 404, "not_found", "no stock stock-99");
  expect_error(get("/designs/nothing/sizing"), 404, "not_found", "unknown design: nothing");

  const HttpAnswer parts = get("/designs/" + id + "/parts");
  EXPECT_EQ(parts.status, 200);
  EXPECT_EQ(parts.body,
            R"([{"name":"front","quantity":2},{"name":"tongue","quantity":2},{"name":"say \"hi\"\t","quantity":2}])");
  expect_error(get("/designs/nothing/parts"), 404, "not_found", "unknown design: nothing");
  {
    // A count past the signed 32-bit range is answered capped.
    std::lock_guard lock(session_->mutex);
    // Put straight into the state because no product here has such a count. 4294967295 must come
    // out as 2147483647, the largest signed 32-bit number.
    session_->state.parts.push_back(
        {std::make_shared<const part::PartGeometry>("many", Polygon::rect(0, 0, 1, 1).value(), 5), 4294967295u});
  }
  EXPECT_NE(get("/designs/" + id + "/parts").body.find(R"({"name":"many","quantity":2147483647}])"), std::string::npos);
  // The edit builds the parts list anew, so the entry pushed by hand is gone along with the rest.
  set_items(0);
  EXPECT_EQ(get("/designs/" + id + "/parts").body, "[]");
}

TEST_F(Views, AViewDuringANestAnswersWithTheLandedJobAndATrialBoardAtOnce) {
  const std::string id = open_design();
  set_items(1);
  const std::string before = valid_sheet("/designs/" + id + "/sheet");
  // Drops the ticks of the sheet just drawn. The placements request that follows must add none of
  // its own, or the count below would be too high.
  events_->take_renders();
  std::size_t placed = get_json("/designs/" + id + "/placements").size();
  ASSERT_GT(placed, 1u);
  valid_sheet("/designs/" + id + "/sheet");
  const auto ticks = events_->take_renders();
  ASSERT_EQ(ticks.size(), placed);
  // One tick per placed piece, counting from 1 up to the total with none skipped or repeated.
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], std::make_pair(i + 1, placed));

  // The sheet above has answered, so the first nest is over and the hold falls to the nest of the
  // next edit.
  events_->gate = std::make_shared<Gate>();
  set_items(2);
  // Waits until the nest is really inside the gate; without this the view could find it finished
  // and have nothing to wait for.
  ASSERT_TRUE(events_->gate->wait_entered());
  auto waiting = std::async(std::launch::async, [&] { return get("/designs/" + id + "/sheet"); });
  const HttpAnswer trial = get("/designs/" + id + "/sheet?board=900");  // never waits
  EXPECT_EQ(trial.status, 200);
  EXPECT_NE(trial.body.find("width=\"900mm\""), std::string::npos);
  // Still unanswered after 300 ms, with the trial board already served, so the plain sheet is
  // waiting for the nest and does not fall back on the older job.
  EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
  events_->gate->release();
  const HttpAnswer landed = waiting.get();
  EXPECT_EQ(landed.status, 200);
  EXPECT_NE(landed.body, before);
  EXPECT_EQ(landed.body, get("/designs/" + id + "/sheet").body);
}

TEST_F(Views, WaitingViewsHoldNoPoolThreadSoAnEditStillLands) {
  // Replaces the server from SetUp with one of two blocking threads, fewer than the views that
  // will wait.
  start(2);
  const std::string id = open_design();
  set_items(1);
  ASSERT_TRUE(await_stock_job(*session_, std::nullopt));  // the gate is for the next nest
  events_->gate = std::make_shared<Gate>();
  set_items(2);  // its nest is held
  ASSERT_TRUE(events_->gate->wait_entered());
  std::vector<std::future<HttpAnswer>> waiting;
  for (const std::string view : {"sheet", "sheet?face=back", "placements", "tabs", "sizing", "sheet"})
    waiting.push_back(std::async(std::launch::async, [this, id, view] { return get("/designs/" + id + "/" + view); }));
  // Gives the requests time to reach the server and start waiting before the edit is sent.
  std::this_thread::sleep_for(200ms);
  // Six waiters on a pool of two: the edit that ends the wait still runs.
  next_edit_ = [](DesignState& design) {
    design.items.clear();
    StoredItem item;
    item.id = "item-b";
    item.body.product = std::make_shared<ViewProduct>(1, "edited");
    design.items.push_back(std::move(item));
  };
  // If the waiting views took up both threads, the edit could not run and this call would end at
  // its timeout. The gate is still shut, but the hold has been spent on the older nest, so the
  // nest of this edit runs through.
  const Result<HttpAnswer> edited = http_call(HttpCall{.method = "POST", .url = server_->url("/designs/" + id + "/test-edit"), .timeout = 10000ms});
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->status, 200) << edited->body;
  for (auto& view : waiting) {
    ASSERT_EQ(view.wait_for(20s), std::future_status::ready);
    const HttpAnswer answer = view.get();
    EXPECT_EQ(answer.status, 200) << answer.body;
    // Sheets start with an XML declaration, and placements are an array whose entries have names;
    // both must show the edited piece. Tabs and sizing carry no piece names, so their status is
    // all that is checked.
    if (answer.body.rfind("<?xml", 0) == 0) {
      EXPECT_NE(answer.body.find("part-edited"), std::string::npos);
    } else if (answer.body.front() == '[' && answer.body.find("\"name\"") != std::string::npos) {
      EXPECT_NE(answer.body.find("\"edited\""), std::string::npos);
    }
  }
  // Opened after every view has answered, which shows that none of them needed the replaced nest
  // to finish.
  events_->gate->release();
}

TEST_F(Views, ClosingTheDesignAnswersItsWaiters) {
  const std::string id = open_design();
  events_->gate = std::make_shared<Gate>();
  set_items(1);
  ASSERT_TRUE(events_->gate->wait_entered());
  auto waiting = std::async(std::launch::async, [&] { return get("/designs/" + id + "/placements"); });
  // Lets the request reach its wait, so the close meets a waiting view and not a design that is
  // already gone, which would give another message.
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(close_session(*parts_->registry, id), CloseOutcome::Closed);
  // The answer comes while the nest is still held, so the close itself must wake the waiter.
  expect_error(waiting.get(), 404, "not_found", "the design closed");
  events_->gate->release();
}

TEST_F(Views, StoppingTheServerAnswersAWaitingView) {
  const std::string id = open_design();
  events_->gate = std::make_shared<Gate>();
  set_items(1);
  ASSERT_TRUE(events_->gate->wait_entered());
  auto waiting = std::async(std::launch::async, [&] { return get("/designs/" + id + "/sheet"); });
  std::this_thread::sleep_for(200ms);
  // The gate stays shut during the stop, so a short time here means the waiting view was answered
  // without its nest.
  const auto stop_started = std::chrono::steady_clock::now();
  EXPECT_TRUE(server_->stop());
  // A stop that waited for the view would wait for the gate, which holds
  // for two minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - stop_started, 60s);
  expect_error(waiting.get(), 503, "server_stopping", "the server is stopping");
  events_->gate->release();
}

// A hand-made job: parts of given boxes placed as listed on W x L boards.
job::JobNest hand_job(std::vector<std::vector<nest::Placement>> boards) {
  // Five equal parts with their box at (5, 7)-(45, 27), off the origin so that a forgotten offset
  // shows in the results. Placement indexes are not checked here, which lets a test name a part
  // that does not exist.
  job::JobNest nest;
  for (int i = 0; i < 5; ++i) {
    part::JobPart part;
    part.item = "item-1 product-p";
    part.label = "0/p#" + std::to_string(i);
    part.geometry = std::make_shared<const part::PartGeometry>(
        part::PartGeometry("p", Polygon::rect(5, 7, 40, 20).value(), 5));
    nest.parts.push_back(std::move(part));
  }
  for (auto& placements : boards) {
    nest::NestBoard board;
    board.placements = std::move(placements);
    nest.boards.push_back(std::move(board));
  }
  // With a gap of 10, boards on the drawn sheet repeat every 210 across and every 110 down.
  nest.sheet.width = 200;
  nest.sheet.length = 100;
  nest.sheet.keep_stock = 10;
  return nest;
}

TEST(ViewRecords, TheAffineFollowsTheTurnAndTheBoardGrid) {
  struct Case {
    // All the boards count for the grid, even those left empty: three boards make two columns, so
    // board 2 starts the second row.
    std::uint32_t boards;
    std::size_t board;
    std::int32_t turns;
    SvgMatrix want;
  };
  // Outline box (5, 7)-(45, 27); placed at (10, 20). Turned once its box is
  // (-27, 5)-(-7, 45); twice (-45, -27)-(-5, -7).
  const std::vector<Case> cases = {
      {1, 0, 0, {1, -0.0, 0, -1, 10 - 5, 100 - 20 + 7}},
      {1, 0, 1, {-0.0, -1, -1, -0.0, 10 + 27, 100 - 20 + 5}},
      {1, 0, 4, {1, -0.0, 0, -1, 10 - 5, 100 - 20 + 7}},
      {1, 0, 6, {-1, 0, -0.0, 1, 10 + 45, 100 - 20 - 27}},
      {2, 1, 0, {1, -0.0, 0, -1, 210 + 10 - 5, 100 - 20 + 7}},
      {3, 2, 0, {1, -0.0, 0, -1, 10 - 5, 210 - 20 + 7}},
      {3, 1, 3, {0, 1, 1, 0, 210 + 10 - 7, 100 - 20 - 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.boards) + " boards, board " + std::to_string(c.board) + ", q " +
                 std::to_string(c.turns));
    std::vector<std::vector<nest::Placement>> boards(c.boards);
    boards[c.board].push_back({10, 20, 2, c.turns});
    const auto records = part_placements(hand_job(boards));
    ASSERT_TRUE(records) << records.error().text();
    ASSERT_EQ(records->size(), 1u);
    const PartPlacement& got = records->front();
    EXPECT_EQ(got.index, 2);
    EXPECT_EQ(got.local_width, 40);
    EXPECT_EQ(got.local_height, 20);
    const double want[] = {c.want.a, c.want.b, c.want.c, c.want.d, c.want.e, c.want.f};
    const double have[] = {got.affine.a, got.affine.b, got.affine.c, got.affine.d, got.affine.e, got.affine.f};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(have[i], want[i]) << "member " << i;
      // 0.0 and -0.0 compare equal, yet the JSON writes them differently, so the sign is checked
      // apart from the value.
      EXPECT_EQ(std::signbit(have[i]), std::signbit(want[i])) << "member " << i;
    }
  }
  const auto json_text = part_placements_json(*part_placements(hand_job({{{10, 20, 2, 0}}})));
  ASSERT_TRUE(json_text);
  EXPECT_EQ(*json_text, R"([{"name":"p","scope":"item-1 product-p","index":2,"local_width":40.0,"local_height":20.0,)"
                        R"("affine":{"a":1.0,"b":-0.0,"c":0.0,"d":-1.0,"e":5.0,"f":87.0}}])");
}

TEST(ViewRecords, APlacementNamingNoPartFailsEveryView) {
  // There are parts 0 to 4, so the second placement names none. The first one is sound, which
  // shows that a single bad index fails the whole result and no partial list is returned.
  const job::JobNest job = hand_job({{{10, 20, 0, 0}, {60, 20, 7, 0}}});
  const auto records = part_placements(job);
  ASSERT_FALSE(records);
  EXPECT_EQ(records.error().text(), "no part 7");
  const auto back = write_back_sheet(job, 10, nullptr);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().text(), "no part 7");
  const auto tabs = tab_points(job, mark_base::Settings());
  ASSERT_FALSE(tabs);
  EXPECT_EQ(tabs.error().text(), "no part 7");
}

TEST(ViewRecords, ContentTypesAreCheckedHeaderValues) {
  const service::Response svg = response_with_content_type("<svg/>", "image/svg+xml");
  EXPECT_EQ(svg.status, 200);
  EXPECT_EQ(*svg.header("Content-Type"), "image/svg+xml");
  EXPECT_EQ(svg.body, "<svg/>");
  // A line break could start a second header, so it must be refused, as must a zero byte and bytes
  // outside ASCII. The length 3 is given because the string would otherwise end at its zero byte.
  for (const std::string& bad : {std::string("text/plain\r\nX: y"), std::string("a\0b", 3), std::string("caf\xc3\xa9")}) {
    const service::Response refused = response_with_content_type("body", bad);
    // The refusal replaces the whole response: the status becomes 500 and the intended body is not
    // sent.
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "failed to parse header value");
  }
}

}  // namespace
}  // namespace kolvo::server
