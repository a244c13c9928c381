// The whole job nest of catalog sets on a 2440 x 1220 router board with item
// marks on: without and with an alignment pin row (two nests, the better
// kept), the reuse of an unchanged job, and the time from a cancel to the
// return. Counters: boards, utilisation (placed piece area over the boards'
// area), unplaced pieces, item marks per piece and unmarked pieces. A set
// whose product does not build its pieces yet is skipped with its sentence.
// Every layout passes the independent layout check once, outside the timing.
// And the example design over the real server: the re-nest after one item's
// width changed, in steps of 0.5, 1, 3 and 5 mm both ways, after the board's
// length or width, the spacing or the laser kerf changed, and after one more
// or one fewer of an item (goal: median under 60 ms for values never nested before, each
// series on a server as fresh as a new process's, and never more boards than
// a nest from scratch of the same value, which fails the run), the same on a
// design of our own of many small items beside a large box, and the nest of
// the design opened fresh, the first thing every open pays.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/route_bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/cancellation.h"
#include "job/job_nest.h"
#include "job/job_nest_moved.h"
#include "tests/support/scoped_override.h"
#include "job/nest_parts.h"
#include "mark_base/settings.h"
#include "nest/search/nest_caches.h"
#include "nest/tests/layout_check/layout_check.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_product.h"
#include "part/job_part.h"
#include "product/product_services.h"
#include "app/embed/embedded_server.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/state/design_registry.h"

namespace {

using namespace kolvo;
using namespace kolvo::job;

struct Set {
  const char* product;
  std::uint32_t copies;
};

// The catalog's products by id, loaded once.
const product::Product* catalog_product(std::string_view id) {
  static const auto all = [] {
    product::install_product_services();
    return product::catalog::catalog_products();
  }();
  for (const auto& p : all)
    if (p->id() == id) return p.get();
  return nullptr;
}

// The set's pieces, `copies` items of the product at its defaults.
Result<std::vector<part::JobPart>> set_pieces(const Set& set) {
  const product::Product* item = catalog_product(set.product);
  if (item == nullptr) return fail(std::string("no product ") + set.product);
  const mark_base::Settings settings({}, std::make_shared<mark_base::ReadKeyRecord>());
  auto entries = item->cut_pieces(settings);
  if (!entries) return fail(entries.error().message);
  std::vector<part::JobPart> pieces;
  part::CopyCounters counters;
  for (std::uint32_t i = 0; i < set.copies; ++i)
    part::expand_part_copies(pieces, *entries, {set.product, i, std::make_shared<const JobItemRecord>()}, counters);
  return pieces;
}

SheetLayout router_board(std::uint64_t pieces, bool pin_row) {
  SheetLayout sheet;
  sheet.keep_outs = datum_label_keep_outs(pieces >= 2, pieces, "");
  sheet.width = 2440;
  sheet.length = 1220;
  sheet.cut_width = 3.175;
  sheet.keep_stock = 3 + 2 * sheet.cut_width;
  sheet.edge_stock = 5;
  sheet.cut_plus_edge = sheet.cut_width + sheet.edge_stock;
  sheet.part_gap = sheet.keep_stock;
  sheet.array_gap = sheet.keep_stock;
  sheet.item_marks = 1;
  if (pin_row) {
    SheetPinRow pins;
    pins.row.edge = 20;
    pins.row.d = 6;
    pins.row.fit = 0.1;
    pins.board_width = sheet.width;
    pins.half_spacing = 1000;
    pins.scored_both_faces = true;
    sheet.pin_row = pins;
    // The 7 mm surrounds of the two pin holes.
    const double h = ((pins.row.d + pins.row.fit) / 2 + 3) + 1 + 3;
    for (const double x : {sheet.width / 2 - pins.half_spacing, sheet.width / 2 + pins.half_spacing})
      sheet.keep_outs.push_back({x - h, pins.row.edge - h, 2 * h, 2 * h});
  }
  return sheet;
}

JobNestInput input_of(std::vector<part::JobPart> pieces) {
  JobNestInput input;
  input.part_orders.assign(pieces.size(), PartOrder{});
  input.parts = std::move(pieces);
  return input;
}

// The first problem of the job's layout (overlap, spacing, margins, off the
// board), with each piece's arrays spaced as the nest spaced them; none when
// it is valid.
std::optional<std::string> layout_problem(const JobNest& nested) {
  auto parts = sheet_nest_parts(nested.parts, nested.sheet);
  if (!parts) return parts.error().text();
  const OrderNestOptions options = order_nest_options(nested.sheet);
  const auto problems = nest::layout_check::check_layout(
      *parts, nest_options_of(options, options.board_width, options.board_length), {nested.boards, nested.unplaced});
  if (!problems.empty()) return "invalid layout: " + problems.front();
  return std::nullopt;
}

void count(benchmark::State& state, const JobNest& nested) {
  auto parts = to_nest_parts(nested.parts);
  if (!parts) return;
  if (const auto problem = layout_problem(nested)) state.SkipWithError(problem->c_str());
  double placed = 0;
  for (const nest::NestBoard& b : nested.boards)
    for (const nest::Placement& p : b.placements) placed += std::fabs((*parts)[static_cast<std::size_t>(p.part)].outline->signed_area());
  std::size_t item_marks = 0;
  for (const auto& board : nested.board_marks)
    for (const document::BoardMark& m : board) item_marks += m.id.find("-item-") != std::string::npos;
  std::size_t unmarked = 0;
  for (const std::string& w : nested.warnings) unmarked += w.find("no room on the skeleton") != std::string::npos;
  const double boards = static_cast<double>(nested.boards.size());
  state.counters["pieces"] = static_cast<double>(nested.parts.size());
  state.counters["boards"] = boards;
  state.counters["utilisation"] = boards == 0 ? 0 : placed / (boards * nested.sheet.width * nested.sheet.length);
  state.counters["unplaced"] = static_cast<double>(nested.unplaced.size());
  state.counters["marks_per_piece"] =
      nested.parts.empty() ? 0 : static_cast<double>(item_marks) / static_cast<double>(nested.parts.size());
  state.counters["unmarked"] = static_cast<double>(unmarked);
}

void BM_RunJobNest(benchmark::State& state, Set set, bool pin_row) {
  auto pieces = set_pieces(set);
  if (!pieces) {
    state.SkipWithError(pieces.error().message.c_str());
    return;
  }
  const SheetLayout sheet = router_board(pieces->size(), pin_row);
  const JobNestInput input = input_of(std::move(*pieces));
  std::optional<JobNest> last;
  for (auto _ : state) {
    nest::clear_nest_caches();
    auto nested = run_job_nest(input, sheet, nullptr, {});
    if (!nested) {
      state.SkipWithError(nested.error().text().c_str());
      return;
    }
    last = std::move(*nested);
  }
  if (last) count(state, *last);
}

// The second run of an unchanged job: labels, marks and warnings only.
void BM_RunJobNestReuse(benchmark::State& state, Set set) {
  auto pieces = set_pieces(set);
  if (!pieces) {
    state.SkipWithError(pieces.error().message.c_str());
    return;
  }
  const SheetLayout sheet = router_board(pieces->size(), false);
  const JobNestInput input = input_of(std::move(*pieces));
  auto first = run_job_nest(input, sheet, nullptr, {});
  if (!first) {
    state.SkipWithError(first.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    auto again = run_job_nest(input, sheet, &*first, {});
    if (!again) {
      state.SkipWithError(again.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(again);
  }
  count(state, *first);
}

// From the cancel to the return, the cancel coming `range(0)` per cent into
// the time an uncancelled cold nest of the set takes (a fixed delay stops
// measuring anything once the nest gets faster than it).
void BM_RunJobNestCancel(benchmark::State& state, Set set) {
  auto pieces = set_pieces(set);
  if (!pieces) {
    state.SkipWithError(pieces.error().message.c_str());
    return;
  }
  const SheetLayout sheet = router_board(pieces->size(), true);
  const JobNestInput input = input_of(std::move(*pieces));
  // The uncancelled time the delays are shares of: the second of two runs,
  // as every timed run follows one in this process (the first also pays for
  // what a process prepares once, and a share of it could outlast a warm run).
  std::chrono::steady_clock::duration whole{};
  for (int run = 0; run < 2; ++run) {
    nest::clear_nest_caches();
    const auto whole_start = std::chrono::steady_clock::now();
    if (auto nested = run_job_nest(input, sheet, nullptr, {}); !nested) {
      state.SkipWithError(nested.error().text().c_str());
      return;
    }
    whole = std::chrono::steady_clock::now() - whole_start;
  }
  const auto delay = whole * state.range(0) / 100;
  for (auto _ : state) {
    nest::clear_nest_caches();
    CancelToken token;
    std::chrono::steady_clock::time_point returned;
    bool cancelled = false;
    std::thread worker([&] {
      auto nested = run_with_token(&token, [&] { return run_job_nest(input, sheet, nullptr, {}); });
      returned = std::chrono::steady_clock::now();
      cancelled = !nested && nested.error().is_cancelled();
    });
    std::this_thread::sleep_for(delay);
    const auto asked = std::chrono::steady_clock::now();
    token.cancel();
    worker.join();
    state.SetIterationTime(std::chrono::duration<double>(std::max(returned, asked) - asked).count());
    if (!cancelled) state.SkipWithError("the job ended before the cancel");
  }
  state.counters["uncancelled_ms"] = std::chrono::duration<double, std::milli>(whole).count();
}

const Set kTray{"tray", 10};
const Set kBins{"stackable_bin", 20};
const Set kCabinet{"cabinet", 1};
const Set kDiceTower{"dice_tower", 1};
const Set kKeychains{"keychain", 50};
const Set kPlates{"plate", 40};
const Set kTags{"tag", 60};

#define KOLVO_JOB_NEST_SET(name, set)                                                                           \
  BENCHMARK_CAPTURE(BM_RunJobNest, name, set, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime(); \
  BENCHMARK_CAPTURE(BM_RunJobNest, name##_pin_row, set, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
KOLVO_JOB_NEST_SET(tray_x10, kTray)
KOLVO_JOB_NEST_SET(stackable_bin_x20, kBins)
KOLVO_JOB_NEST_SET(cabinet, kCabinet)
KOLVO_JOB_NEST_SET(dice_tower, kDiceTower)
KOLVO_JOB_NEST_SET(keychain_x50, kKeychains)
KOLVO_JOB_NEST_SET(plate_x40, kPlates)
KOLVO_JOB_NEST_SET(tag_x60, kTags)
// The example design opened over the whole served table, its first nest
// landed.
struct Workshop {
  bench::BenchFolder folder;
  std::optional<server::ServerParts> parts;
  std::unique_ptr<server::Server> server;
  std::optional<bench::BenchHttp> http;
  std::string id;
  std::string box;  // the first project box
  double box_width = 0;
  double box_quantity = 0;
  std::string stock_id;  // the default stock
  double board_width = 0, board_length = 0;  // its SHEET_W and SHEET_L
  double keep_stock = 0, kerf = 0;            // its KEEP_STOCK and KERF
  // The example's first stackable bins and tags (our own design's tags), and
  // their quantities.
  std::string bins, tags;
  double bins_quantity = 0, tags_quantity = 0;
  // The example's first tray and its quantity.
  std::string tray;
  double tray_quantity = 0;
  double load_ms = 0;  // the last open's POST /designs/load, to its answer

  std::optional<std::string> start() {
    if (folder.path().empty()) return "no temporary folder";
    app::install_program_services();
    auto built = bench::bench_parts(folder);
    if (!built) return built.error().message;
    parts.emplace(std::move(*built));
    auto served = bench::serve_whole_table(*parts, folder);
    if (!served) return served.error().message;
    server = std::move(*served);
    http.emplace(server->port());
    return std::nullopt;
  }

  // Opens the example as a new design and waits for its sizing.
  std::optional<std::string> open() {
    const std::filesystem::path copy = std::filesystem::path(folder.path()) / "workshop.kolvo";
    std::error_code failed;
    std::filesystem::copy_file(KOLVO_EXAMPLE_DESIGN, copy, std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) return "cannot copy the example design: " + failed.message();
    const auto asked = std::chrono::steady_clock::now();
    const auto loaded = http->request(boost::beast::http::verb::post, "/designs/load",
                                      nlohmann::json{{"design_path", copy.string()}}.dump());
    load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    if (loaded.status != 201) return "the load answered " + std::to_string(loaded.status) + ": " + loaded.body;
    const auto answer = nlohmann::json::parse(loaded.body, nullptr, false);
    id = answer.value("id", "");
    for (const auto& item : answer["items"]) {
      const std::string product = item.value("product", "");
      if (product == "project_box" && box.empty()) {
        box = item.value("id", "");
        box_width = item["params"].value("W", 0.0);
        box_quantity = item.value("quantity", 0.0);
      } else if (product == "stackable_bin" && bins.empty()) {
        bins = item.value("id", "");
        bins_quantity = item.value("quantity", 0.0);
      } else if (product == "tag" && tags.empty()) {
        tags = item.value("id", "");
        tags_quantity = item.value("quantity", 0.0);
      } else if (product == "tray" && tray.empty()) {
        tray = item.value("id", "");
        tray_quantity = item.value("quantity", 0.0);
      }
    }
    if (id.empty() || box.empty()) return "the example has no project box";
    if (answer["stocks"].is_array() && !answer["stocks"].empty()) {
      const auto& stock = answer["stocks"][0];
      stock_id = stock.value("id", "");
      if (stock.contains("params") && stock["params"].is_object()) {
        board_width = stock["params"].value("SHEET_W", 0.0);
        board_length = stock["params"].value("SHEET_L", 0.0);
        keep_stock = stock["params"].value("KEEP_STOCK", 0.0);
        kerf = stock["params"].value("KERF", 0.0);
      }
    }
    return sizing();
  }

  // The example with its tray moved into an order of its own ("7", laid out
  // alone on a trimmed board and nested as a block beside the rest's).
  std::optional<std::string> open_with_order() {
    if (auto failed = open(); failed) return failed;
    if (tray.empty()) return "the example has no tray";
    const auto patched = http->request(boost::beast::http::verb::patch, "/designs/" + id + "/items/" + tray,
                                       nlohmann::json{{"order", "7"}}.dump());
    if (patched.status != 200) return "the order edit answered " + std::to_string(patched.status) + ": " + patched.body;
    return sizing();
  }

  // A design of our own beside the example: many small items (120 tags, 60
  // keychains, 30 plates) and a project box 520 wide, on a 900 x 600 board;
  // with `laser`, cut on a laser, whose kerf is the cut's width and so moves
  // every spacing.
  std::optional<std::string> open_own(bool laser = false) {
    const auto created = http->request(boost::beast::http::verb::post, "/designs");
    if (created.status != 201) return "the new design answered " + std::to_string(created.status);
    id = nlohmann::json::parse(created.body, nullptr, false).value("id", "");
    if (id.empty()) return "the new design has no id";
    stock_id.clear();
    board_width = 900;
    board_length = 600;
    keep_stock = 3;
    kerf = 0.2;
    nlohmann::json board = {{"SHEET_W", board_width}, {"SHEET_L", board_length}, {"KEEP_STOCK", keep_stock},
                            {"KERF", kerf}};
    if (laser) board["MACHINING"] = "laser";
    if (auto failed = set_board_now(board); failed) return failed;
    struct Add {
      const char* product;
      int quantity;
      nlohmann::json params;
    };
    for (const Add& add : {Add{"tag", 120, nlohmann::json::object()}, Add{"keychain", 60, nlohmann::json::object()},
                           Add{"plate", 30, nlohmann::json::object()}, Add{"project_box", 1, {{"W", 520}}}}) {
      const auto added = http->request(boost::beast::http::verb::post, "/designs/" + id + "/items",
                                       nlohmann::json{{"product", add.product}}.dump());
      if (added.status != 201) return std::string("adding a ") + add.product + " answered " + std::to_string(added.status);
      const auto answer = nlohmann::json::parse(added.body, nullptr, false);
      if (!answer.contains("items") || answer["items"].empty()) return "the add answered no items";
      const std::string item = answer["items"].back().value("id", "");
      nlohmann::json patch = {{"quantity", add.quantity}};
      if (!add.params.empty()) patch["params"] = add.params;
      const auto patched = http->request(boost::beast::http::verb::patch, "/designs/" + id + "/items/" + item,
                                         patch.dump());
      if (patched.status != 200) return "the item edit answered " + std::to_string(patched.status) + ": " + patched.body;
      if (std::string_view(add.product) == "project_box") {
        box = item;
        box_width = 520;
        box_quantity = 1;
      } else if (std::string_view(add.product) == "tag") {
        tags = item;
        tags_quantity = add.quantity;
      }
    }
    return sizing();
  }

  // The last edit's PATCH, from the request to its answer (the design's
  // answer with every item's readouts), the nest aside.
  double edit_ms = 0;

  bench::BenchAnswer timed_patch(const std::string& path, const std::string& body) {
    const auto asked = std::chrono::steady_clock::now();
    auto answer = http->request(boost::beast::http::verb::patch, path, body);
    edit_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    return answer;
  }

  // The default stock's parameters patched, without waiting for the nest.
  std::optional<std::string> set_board_now(const nlohmann::json& values) {
    const std::string path = stock_id.empty() ? "/designs/" + id + "/stock" : "/designs/" + id + "/stocks/" + stock_id;
    const auto patched = timed_patch(path, nlohmann::json{{"patch", values}}.dump());
    if (patched.status != 200) return "the edit answered " + std::to_string(patched.status) + ": " + patched.body;
    return std::nullopt;
  }

  // The last sizing's boards and unplaced pieces.
  std::size_t boards = 0;
  std::int64_t unplaced = 0;

  std::optional<std::string> sizing() {
    const auto sized = http->request(boost::beast::http::verb::get, "/designs/" + id + "/sizing");
    if (sized.status != 200) return "the sizing answered " + std::to_string(sized.status) + ": " + sized.body;
    const auto answer = nlohmann::json::parse(sized.body, nullptr, false);
    if (!answer.is_object() || !answer.contains("board_use")) return "the sizing has no board_use: " + sized.body;
    boards = answer["board_use"].size();
    unplaced = answer.value("unplaced", std::int64_t{0});
    return std::nullopt;
  }

  // The first problem of the default stock's layout now; none when valid.
  std::optional<std::string> layout_problem_now() {
    const std::shared_ptr<server::DesignSession> session = parts->registry->find(id);
    if (!session) return "no design " + id;
    auto nested = server::await_stock_job(*session, std::nullopt);
    if (!nested) return "the nest did not land";
    return layout_problem(**nested);
  }

  // The placements' answer after the last nest, folded into `digest`
  // (FNV-1a over the body): two builds whose runs end on equal digests
  // placed every part of every edit alike.
  std::optional<std::string> fold_placements(std::uint64_t& digest) {
    const auto placed = http->request(boost::beast::http::verb::get, "/designs/" + id + "/placements");
    if (placed.status != 200) return "the placements answered " + std::to_string(placed.status);
    for (const unsigned char c : placed.body) digest = (digest ^ c) * 1099511628211ull;
    return std::nullopt;
  }

  // An item's quantity.
  std::optional<std::string> set_quantity(const std::string& item, double quantity) {
    const auto patched =
        timed_patch("/designs/" + id + "/items/" + item, nlohmann::json{{"quantity", std::llround(quantity)}}.dump());
    if (patched.status != 200) return "the edit answered " + std::to_string(patched.status) + ": " + patched.body;
    return sizing();
  }

  std::optional<std::string> set_box_width(double width) {
    const auto patched = timed_patch("/designs/" + id + "/items/" + box, nlohmann::json{{"params", {{"W", width}}}}.dump());
    if (patched.status != 200) return "the edit answered " + std::to_string(patched.status) + ": " + patched.body;
    return sizing();
  }

  // The default stock's board width (`SHEET_W`) or length (`SHEET_L`).
  std::optional<std::string> set_board(const char* param, double value) {
    if (auto failed = set_board_now({{param, value}}); failed) return failed;
    return sizing();
  }
};

void report_times(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
}

// What an edit changes: the project box's width, the default stock's board
// width or length, its spacing (KEEP_STOCK) or laser kerf, or the quantity of
// the example's stackable bins or tags.
enum class Edited {
  box_width,
  board_width,
  board_length,
  keep_stock,
  kerf,
  bins_quantity,
  tags_quantity,
  box_quantity,
  tray_quantity
};

// How the timed values go: each a value never nested before in the process,
// as a user typing new values gives, `step` millimetres from the last (less
// than zero: narrower or shorter), the first `offset` plus one step from the
// design's own; or back and forth between two box widths, both nested before
// the timing, as an undo and redo give. Series of one kind keep to offsets
// of their own so that no value is met twice in one process.
struct Steps {
  Edited edited = Edited::box_width;
  double step = 0;
  double offset = 0;
  bool back = false;
};

// Which design the edits go to: the example, the example with an order
// (Workshop::open_with_order), or our own (Workshop::open_own).
enum class Design { example, example_orders, own, own_laser };

const Steps kWider{Edited::box_width, 0.5, 0};
const Steps kNarrower{Edited::box_width, -3, 0};
const Steps kBack{Edited::box_width, 0, 0, true};
const Steps kWider1{Edited::box_width, 1, 0.25};
const Steps kNarrower1{Edited::box_width, -1, -0.25};
const Steps kWider5{Edited::box_width, 5, 0.75};
const Steps kNarrower5{Edited::box_width, -5, -0.75};
const Steps kBoardLonger{Edited::board_length, 5, 0.25};
const Steps kBoardShorter{Edited::board_length, -5, -0.25};
const Steps kBoardWider{Edited::board_width, 5, 0.25};
const Steps kBoardNarrower{Edited::board_width, -5, -0.25};
const Steps kNarrowerHalf{Edited::box_width, -0.5, -0.125};
const Steps kWiderSpacing{Edited::keep_stock, 0.1, 0.1};
const Steps kWiderKerf{Edited::kerf, 0.01, 0};
const Steps kWiderSpacing3{Edited::keep_stock, 0.3, -0.05};
const Steps kNarrowerKerf{Edited::kerf, -0.01, -0.005};
const Steps kMoreBins{Edited::bins_quantity, 1, 0};
const Steps kMoreTags{Edited::tags_quantity, 1, 0};
const Steps kFewerBins{Edited::bins_quantity, -1, 0};
const Steps kFewerTags{Edited::tags_quantity, -1, 0};
const Steps kMoreBoxes{Edited::box_quantity, 1, 0};
const Steps kMoreTrays{Edited::tray_quantity, 1, 0};

const char* board_param(Edited edited) {
  switch (edited) {
    case Edited::board_width: return "SHEET_W";
    case Edited::keep_stock: return "KEEP_STOCK";
    case Edited::kerf: return "KERF";
    default: return "SHEET_L";
  }
}

std::optional<std::string> set_value(Workshop& shop, Edited edited, double value) {
  switch (edited) {
    case Edited::box_width: return shop.set_box_width(value);
    case Edited::bins_quantity: return shop.set_quantity(shop.bins, value);
    case Edited::tags_quantity: return shop.set_quantity(shop.tags, value);
    case Edited::box_quantity: return shop.set_quantity(shop.box, value);
    case Edited::tray_quantity: return shop.set_quantity(shop.tray, value);
    default: return shop.set_board(board_param(edited), value);
  }
}

// The edited value as the design holds it when opened.
double first_value(const Workshop& shop, Edited edited) {
  switch (edited) {
    case Edited::box_width: return shop.box_width;
    case Edited::board_width: return shop.board_width;
    case Edited::board_length: return shop.board_length;
    case Edited::keep_stock: return shop.keep_stock;
    case Edited::kerf: return shop.kerf;
    case Edited::bins_quantity: return shop.bins_quantity;
    case Edited::tags_quantity: return shop.tags_quantity;
    case Edited::box_quantity: return shop.box_quantity;
    case Edited::tray_quantity: return shop.tray_quantity;
  }
  return 0;
}

// From the PATCH of the project box's width or of the board's size to its
// sizing answered: the rebuild of the item and the re-nest of the stock.
// For new values, outside the timing, the same values are then nested from
// scratch on a second copy of the design (the re-nest of changed pieces alone
// switched off): `boards` is the most boards a timed re-nest took,
// `boards_over_scratch` the most by which a re-nest's boards (or unplaced
// pieces) exceeded the nest from scratch of the same value (goal 0), and
// `widths_under_scratch` the values whose re-nest took fewer boards than it.
// `cpu_median_ms` is the processor time of every thread of the process over
// the same span, the median over the edits: what a re-nest costs a machine
// whose other processors are busy, where wall time no longer shows it.
// `edit_median_ms` is the edit's PATCH alone, to its answer: the rebuild and
// the design's answer, the nest running behind it.
void BM_WorkshopRenestAfterWidth(benchmark::State& state, Steps steps, Design design) {
  const bool back = steps.back;
  // Each series on a server as fresh as a new process's: nothing of an earlier
  // series' nests is kept.
  nest::clear_nest_caches();
  Workshop shop;
  const auto open = [design](Workshop& w) {
    if (design == Design::example) return w.open();
    if (design == Design::example_orders) return w.open_with_order();
    return w.open_own(design == Design::own_laser);
  };
  if (auto failed = shop.start(); failed) return state.SkipWithError(failed->c_str());
  if (auto failed = open(shop); failed) return state.SkipWithError(failed->c_str());
  const double first = first_value(shop, steps.edited);
  if (first <= 0) return state.SkipWithError("the example's edited value is not known");
  if (back)
    for (const double w : {first + 20, first})
      if (auto failed = shop.set_box_width(w); failed) return state.SkipWithError(failed->c_str());
  std::vector<double> ms;
  std::vector<double> cpu_ms;
  std::vector<double> edit_ms;  // the PATCH alone, to its answer
  std::uint64_t digest = 1469598103934665603ull;
  // New values go on from where the last repetition stopped: the placement
  // memory is the process's, so a value met in an earlier repetition would
  // be answered from memory.
  static std::map<std::tuple<Design, Edited, double, double>, double> moved;
  double& gone = moved[{design, steps.edited, steps.step, steps.offset}];
  if (gone == 0) gone = steps.offset;
  double width = first;
  std::vector<double> widths;
  std::vector<std::pair<std::size_t, std::int64_t>> outcomes;  // boards, unplaced
  for (auto _ : state) {
    if (back) {
      width = width == first ? first + 20 : first;
    } else {
      gone += steps.step;
      width = first + gone;
    }
    const std::clock_t cpu_start = std::clock();
    const auto start = std::chrono::steady_clock::now();
    if (auto failed = set_value(shop, steps.edited, width); failed) return state.SkipWithError(failed->c_str());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::clock_t cpu_end = std::clock();
    state.SetIterationTime(took);
    ms.push_back(took * 1000);
    cpu_ms.push_back(1000.0 * static_cast<double>(cpu_end - cpu_start) / CLOCKS_PER_SEC);
    edit_ms.push_back(shop.edit_ms);
    widths.push_back(width);
    outcomes.emplace_back(shop.boards, shop.unplaced);
    // Outside the timed span: the iteration time is set by hand above.
    if (const auto folded = shop.fold_placements(digest); folded) return state.SkipWithError(folded->c_str());
    if (const auto problem = shop.layout_problem_now(); problem) return state.SkipWithError(problem->c_str());
  }
  report_times(state, std::move(ms));
  if (!cpu_ms.empty()) {
    std::sort(cpu_ms.begin(), cpu_ms.end());
    state.counters["cpu_median_ms"] = cpu_ms[cpu_ms.size() / 2];
    std::sort(edit_ms.begin(), edit_ms.end());
    state.counters["edit_median_ms"] = edit_ms[edit_ms.size() / 2];
  }
  if (!back) {
    Workshop scratch;
    test_support::ScopedOverride from_scratch(job::set_moved_pieces_renest_enabled, false);
    std::optional<std::string> failed = scratch.start();
    if (!failed) failed = open(scratch);
    std::int64_t over = 0;
    std::size_t most = 0, under = 0;
    for (std::size_t i = 0; !failed && i < widths.size(); ++i) {
      failed = set_value(scratch, steps.edited, widths[i]);
      if (failed) break;
      most = std::max(most, outcomes[i].first);
      under += outcomes[i].first < scratch.boards && outcomes[i].second <= scratch.unplaced;
      over = std::max({over, static_cast<std::int64_t>(outcomes[i].first) - static_cast<std::int64_t>(scratch.boards),
                       outcomes[i].second - scratch.unplaced});
    }
    from_scratch.change(true);
    if (failed) return state.SkipWithError(failed->c_str());
    state.counters["boards"] = static_cast<double>(most);
    state.counters["boards_over_scratch"] = static_cast<double>(over);
    state.counters["widths_under_scratch"] = static_cast<double>(under);
    if (over > 0) return state.SkipWithError("a re-nest took more boards than a nest from scratch");
  }
  char label[32];
  std::snprintf(label, sizeof label, "placements %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
}
#define KOLVO_DESIGN_STEPS(name, steps, design, iterations)            \
  BENCHMARK_CAPTURE(BM_WorkshopRenestAfterWidth, name, steps, design) \
      ->Iterations(iterations)                                        \
      ->UseManualTime()                                               \
      ->Unit(benchmark::kMillisecond);
#define KOLVO_WORKSHOP_STEPS(name, steps, iterations)            \
  KOLVO_DESIGN_STEPS(name, steps, Design::example, iterations) \
  KOLVO_DESIGN_STEPS(own_##name, steps, Design::own, iterations)
KOLVO_WORKSHOP_STEPS(new_widths, kWider, 12)
KOLVO_WORKSHOP_STEPS(new_narrower_widths, kNarrower, 12)
KOLVO_WORKSHOP_STEPS(width_back, kBack, 15)
// Step sizes a user types beside the two above, and the board's own size,
// which no re-nest of changed pieces applies to.
KOLVO_WORKSHOP_STEPS(new_widths_1mm, kWider1, 12)
KOLVO_WORKSHOP_STEPS(new_narrower_widths_1mm, kNarrower1, 12)
KOLVO_WORKSHOP_STEPS(new_widths_5mm, kWider5, 12)
KOLVO_WORKSHOP_STEPS(new_narrower_widths_5mm, kNarrower5, 12)
KOLVO_WORKSHOP_STEPS(new_board_lengths_longer, kBoardLonger, 8)
KOLVO_WORKSHOP_STEPS(new_board_lengths_shorter, kBoardShorter, 8)
KOLVO_WORKSHOP_STEPS(new_board_widths_wider, kBoardWider, 8)
KOLVO_WORKSHOP_STEPS(new_board_widths_narrower, kBoardNarrower, 8)
// Edits of the example alone (our own design has no bins): the box half a
// millimetre narrower at a time, the spacing (3.2 to 4.3 mm), the laser kerf,
// one more of the bins and of the tags at a time.
KOLVO_DESIGN_STEPS(new_narrower_widths_half_mm, kNarrowerHalf, Design::example, 12)
KOLVO_DESIGN_STEPS(new_spacings, kWiderSpacing, Design::example, 12)
KOLVO_DESIGN_STEPS(new_kerfs, kWiderKerf, Design::example, 12)
KOLVO_DESIGN_STEPS(one_more_bin, kMoreBins, Design::example, 8)
KOLVO_DESIGN_STEPS(one_more_tag, kMoreTags, Design::example, 12)
// Counts beside those: one fewer bin and tag at a time (the example's three
// bins down to one), one more project box (its large pieces among the small
// ones), and one more and one fewer of our own design's 120 tags.
KOLVO_DESIGN_STEPS(one_fewer_bin, kFewerBins, Design::example, 2)
KOLVO_DESIGN_STEPS(one_fewer_tag, kFewerTags, Design::example, 8)
KOLVO_DESIGN_STEPS(one_more_box, kMoreBoxes, Design::example, 6)
KOLVO_DESIGN_STEPS(own_one_more_tag, kMoreTags, Design::own, 12)
KOLVO_DESIGN_STEPS(own_one_fewer_tag, kFewerTags, Design::own, 12)
// The spacing and kerf beside those: the spacing 0.3 mm at a time (3.25 to
// 4.45 mm), the kerf narrower as well as wider, on the example and on our own
// design, routed and cut on a laser (where the kerf is the cut's width, so
// every piece is spaced anew).
KOLVO_DESIGN_STEPS(new_spacings_3, kWiderSpacing3, Design::example, 5)
KOLVO_DESIGN_STEPS(new_narrower_kerfs, kNarrowerKerf, Design::example, 12)
KOLVO_DESIGN_STEPS(own_new_spacings, kWiderSpacing, Design::own, 12)
KOLVO_DESIGN_STEPS(own_new_spacings_3, kWiderSpacing3, Design::own, 5)
KOLVO_DESIGN_STEPS(own_new_kerfs, kWiderKerf, Design::own, 12)
KOLVO_DESIGN_STEPS(laser_new_spacings, kWiderSpacing, Design::own_laser, 12)
KOLVO_DESIGN_STEPS(laser_new_kerfs, kWiderKerf, Design::own_laser, 12)
KOLVO_DESIGN_STEPS(laser_new_narrower_kerfs, kNarrowerKerf, Design::own_laser, 12)
// The example with its tray in an order of its own: edits of the rest leave
// the tray's block as it was (its strip's compaction kept); one more tray at a
// time lays the order out anew, its strip compacted afresh.
KOLVO_DESIGN_STEPS(orders_one_more_tag, kMoreTags, Design::example_orders, 12)
KOLVO_DESIGN_STEPS(orders_new_widths, kWider, Design::example_orders, 12)
KOLVO_DESIGN_STEPS(orders_new_spacings, kWiderSpacing, Design::example_orders, 5)
KOLVO_DESIGN_STEPS(orders_one_more_tray, kMoreTrays, Design::example_orders, 3)

// The example opened as a new design, the nest engine's process-wide caches
// emptied first: from the load to its sizing answered. Counters: the first
// open in the process (fonts, catalog and prepared shapes cold), the load
// request alone (its median), and the median and worst of all.
void BM_WorkshopOpenAndNest(benchmark::State& state) {
  Workshop shop;
  if (auto failed = shop.start(); failed) return state.SkipWithError(failed->c_str());
  std::vector<double> ms;
  std::vector<double> load_ms;
  for (auto _ : state) {
    nest::clear_nest_caches();
    const auto start = std::chrono::steady_clock::now();
    if (auto failed = shop.open(); failed) return state.SkipWithError(failed->c_str());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(took);
    if (ms.empty()) state.counters["first_ms"] = took * 1000;
    ms.push_back(took * 1000);
    load_ms.push_back(shop.load_ms);
  }
  std::sort(load_ms.begin(), load_ms.end());
  if (!load_ms.empty()) state.counters["load_ms"] = load_ms[load_ms.size() / 2];
  report_times(state, std::move(ms));
}
// The sheet a window asks for after each edit: the project box's width
// changed (between two widths nested before, so the nest is found in memory)
// and then GET /designs/{id}/sheet of the example's boards, timed alone.
void BM_WorkshopSheetAfterEdit(benchmark::State& state) {
  Workshop shop;
  if (auto failed = shop.start(); failed) return state.SkipWithError(failed->c_str());
  if (auto failed = shop.open(); failed) return state.SkipWithError(failed->c_str());
  const double first = shop.box_width;
  for (const double w : {first + 20, first})
    if (auto failed = shop.set_box_width(w); failed) return state.SkipWithError(failed->c_str());
  double width = first;
  std::size_t bytes = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    width = width == first ? first + 20 : first;
    if (auto failed = shop.set_box_width(width); failed) return state.SkipWithError(failed->c_str());
    const auto start = std::chrono::steady_clock::now();
    const auto sheet = shop.http->request(boost::beast::http::verb::get, "/designs/" + shop.id + "/sheet");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sheet.status != 200) return state.SkipWithError("the sheet was not answered 200");
    state.SetIterationTime(took);
    ms.push_back(took * 1000);
    bytes = sheet.body.size();
  }
  report_times(state, std::move(ms));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WorkshopSheetAfterEdit)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkshopOpenAndNest)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_RunJobNestReuse, plate_x40, kPlates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunJobNestReuse, tag_x60, kTags)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunJobNestCancel, tag_x60, kTags)->Arg(25)->Arg(75)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
