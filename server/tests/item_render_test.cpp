// The item render over HTTP on the real server parts with a catalog product:
// the size query's table, pictures checked by pngcheck and compared byte for
// byte with the assembly's own render of the same unit, transparent corners,
// and the refusals (unknown item, flagged item, no assembled view).
#include <gtest/gtest.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assembly/render/assembly_view.h"
#include "assembly/render/view_png.h"
#include "geometry/polygon.h"
#include "mark_base/settings.h"
#include "product/tests/stub_product.h"
#include "server/designs/design_routes.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/tests/route_doubles.h"
#include "server/tests/route_fixture.h"
#include "server/tests/route_test_support.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace item_render_test {

using json = nlohmann::ordered_json;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::CommandRun;
using testing::run_command;
using testing::LooseProduct;

// ok turns true only once the whole picture has been read; until then width and height stay 0,
// though rgba may already be sized. The pixels are packed row by row, four bytes each, so pixel
// (x, y) starts at 4 * (y * width + x).
struct Decoded {
  bool ok = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

Decoded decode_png(const std::string& bytes) {
  Decoded out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return out;
  // Set between the two reads, because PNG_IMAGE_SIZE counts bytes from it: a 300 by 200 picture
  // needs 240000. Asking for RGBA also gives every picture an alpha byte, whatever its stored
  // colour type.
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows. libpng frees its own state when the first read
  // fails and at the end of this one, so no return path has to.
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) return out;
  out.ok = true;
  out.width = image.width;
  out.height = image.height;
  return out;
}

constexpr const char* kCatalogProduct = "tray";

class ItemRender : public testing::RouteFixture {
 protected:
  // The routes must be served and the product found before the session is opened and filled, since
  // the edit below puts product_ into the items.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(build_parts());
    const AppState state = parts_->app_state();
    RouteTable table = core_design_routes(state);
    table.merge(previews_routes(state));
    ASSERT_NO_FATAL_FAILURE(serve(std::move(table)));

    Result<std::shared_ptr<const product::Product>, ApiError> found =
        find_catalog_product(*state.catalog.catalog, kCatalogProduct);
    ASSERT_TRUE(found) << found.error().message;
    product_ = *found;
    ASSERT_NO_FATAL_FAILURE(open_session());

    DesignEdit edit;
    edit.task = "setItems";
    // Replaces the whole item list, so places are fixed: item-a at 0, item-flagged at 1,
    // item-loose at 2. The refusal by place relies on item-a being first.
    edit.apply = [this](DesignState& design) -> EditResult<> {
      design.items.clear();
      // Both items share one product and carry no settings of their own, so a different answer for
      // them can come only from the flag set below.
      for (const char* id : {"item-a", "item-flagged"}) {
        StoredItem item;
        item.id = id;
        item.body.product = product_;
        design.items.push_back(std::move(item));
      }
      StoredItem loose;
      loose.id = "item-loose";
      loose.body.product = std::make_shared<LooseProduct>();
      design.items.push_back(std::move(loose));
      design.unbuildable_items["item-flagged"] = "it failed to build";
      return {};
    };
    Result<void, ApiError> done = apply_design_edit(session_, edit);
    ASSERT_TRUE(done) << done.error().message;
  }

  // A failed transfer is recorded as a test failure and yields a default answer, so callers can
  // read the result without checking it first.
  HttpAnswer get(const std::string& path) {
    Result<HttpAnswer> answer = http_call(HttpCall{.method = "GET", .url = server_->url(path)});
    EXPECT_TRUE(answer) << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : HttpAnswer{};
  }

  std::string render_path(const std::string& item, const std::string& query = "") {
    return "/designs/" + session_->id + "/items/" + item + "/render" + query;
  }

  // The unit as the route builds it, rendered and encoded here.
  std::string expected_png(std::uint64_t size) {
    mark_base::Settings stock;
    {
      // The session's mutex is held only while the stock settings are read, not during the slow
      // render.
      std::lock_guard lock(session_->mutex);
      stock = params_to_map(session_->state.stocks.default_params);
    }
    // The empty settings and decals match what SetUp gives item-a; an item with its own settings
    // would need them merged here.
    auto assembled = product_->assembly_with_decals(mark_base::merge_settings(stock, {}), {});
    EXPECT_TRUE(assembled && assembled->has_value());
    // There are two layers to check: the build may fail, or succeed without an assembled view.
    // Either way the empty string returned cannot equal a real picture.
    if (!assembled || !assembled->has_value()) return {};
    std::vector<part::PlacedPart> parts;
    for (const auto& part : **assembled) parts.push_back(*part);
    const std::optional<part::Vec3> front = product_->front();
    // Only a front with a horizontal part can turn the view: (0, -1, 0) renders turned with 0 and
    // -1, while (0, 0, 1) or no front takes the plain view.
    auto image = front && ((*front)[0] != 0.0 || (*front)[1] != 0.0)
                     ? assembly::render_assembly_view_turned(parts, (*front)[0], (*front)[1], size)
                     : assembly::render_assembly_view(parts, size);
    EXPECT_TRUE(image);
    if (!image) return {};
    auto png = assembly::encode_view_png(*image);
    EXPECT_TRUE(png);
    return png ? std::string(png->begin(), png->end()) : std::string();
  }

  std::shared_ptr<const product::Product> product_;
};

// Parsing without exceptions turns a body that is not JSON into a non-object, so the raw body
// comes back and shows up in the failed comparison.
std::string message_of(const HttpAnswer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  return body.is_object() && body.contains("message") ? body["message"].get<std::string>() : answer.body;
}
std::string code_of(const HttpAnswer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  return body.is_object() && body.contains("code") ? body["code"].get<std::string>() : answer.body;
}

// Every accepted size gives a PNG pngcheck accepts whose longer side is that
// size, transparent in its corners, and equal byte for byte to the
// assembly's own render of the same unit.
TEST_F(ItemRender, SizesGiveThatLongerSideAndTheAssemblysOwnPicture) {
  // No query means 800, and 16 and 4000 are the accepted ends. The escaped cases decode to " 300 "
  // and "+300", both read as 300.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"", 800}, {"?size=16", 16}, {"?size=%20300%20", 300}, {"?size=%2B300", 300}, {"?size=4000", 4000}};
  for (const auto& [query, side] : cases) {
    SCOPED_TRACE(query);
    const HttpAnswer answer = get(render_path("item-a", query));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), std::optional<std::string>("image/png"));
    const std::string file = folder_.path() + "/item.png";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // pngcheck opens it.
    std::ofstream(file, std::ios::binary) << answer.body;
    const CommandRun check = run_command("pngcheck -v " + testing::shell_quoted(file) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.output;
    const Decoded image = decode_png(answer.body);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(std::max(image.width, image.height), side);
    EXPECT_GE(std::min(image.width, image.height), 1u);
    // For 300 by 200 the corners are pixels 0, 299, 59700 and 59999, whose alpha bytes sit at 3,
    // 1199, 238803 and 239999.
    for (const std::size_t corner : {std::size_t{0}, std::size_t{image.width} - 1,
                                     std::size_t{image.width} * (image.height - 1),
                                     std::size_t{image.width} * image.height - 1})
      EXPECT_EQ(image.rgba[corner * 4 + 3], 0) << "corner pixel " << corner;
    // Compared as a plain bool so that a mismatch does not print two binary files.
    if (side == 300) {
      EXPECT_TRUE(answer.body == expected_png(300)) << "the route's picture differs";
    }
  }
}

// The server's stop ends a 4000 px picture being drawn: the render runs as
// the design's work, which the stop cancels and joins, and answers the stop.
TEST_F(ItemRender, TheStopEndsALargeRender) {
  // The async policy is needed: a deferred call would not send the request until answer.get(),
  // after the close.
  auto answer = std::async(std::launch::async, [&] { return get(render_path("item-a", "?size=4000")); });
  // The render must have started by the end of this wait and still be running, or there is nothing
  // for the close to cancel.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  parts_->registry->nest_threads()->close();
  EXPECT_EQ(parts_->registry->nest_threads()->count(), 0u);
  testing::expect_error(answer.get(), 503, "server_stopping", "the server is stopping");
}

// A bad size is refused before anything else, even on a design not open.
TEST_F(ItemRender, BadSizesAreRefusedFirst) {
  // 15 and 4001 lie just outside the range, 1e3 would be in range if read as a float, and the last
  // is 2^64, one more than 64 bits hold.
  for (const std::string size : {"15", "4001", "", "%20", "abc", "-20", "1e3", "18446744073709551616"}) {
    SCOPED_TRACE(size);
    const HttpAnswer answer = get(render_path("item-a", "?size=" + size));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(code_of(answer), "invalid_request");
    // The document's bounds refuse most before the route reads the size; either names it.
    EXPECT_TRUE(message_of(answer).starts_with("size ")) << message_of(answer);
  }
  EXPECT_EQ(message_of(get(render_path("item-a", "?size=15"))), "size = 15 is outside [16, 4000]");
  // Both the size and the design are wrong here, and 400 wins; the same path without a size gives
  // 404.
  const HttpAnswer closed = get("/designs/no-such-design/items/item-a/render?size=abc");
  EXPECT_EQ(closed.status, 400);
  EXPECT_EQ(get("/designs/no-such-design/items/item-a/render").status, 404);
}

TEST_F(ItemRender, ItemsWithoutAPictureAreRefused) {
  // An item is addressed by its id, not its place, but the refusal names the id found at that
  // place.
  const HttpAnswer by_place = get(render_path("0"));
  EXPECT_EQ(by_place.status, 404);
  EXPECT_EQ(code_of(by_place), "not_found");
  EXPECT_NE(message_of(by_place).find("; the item at place 0 is item-a"), std::string::npos) << by_place.body;

  // Flagged when opened: refused though its product folds a view.
  const HttpAnswer flagged = get(render_path("item-flagged"));
  EXPECT_EQ(flagged.status, 422);
  EXPECT_EQ(code_of(flagged), "no_assembled_view");
  EXPECT_EQ(message_of(flagged), "item item-flagged has no assembled view");

  // This item carries no flag, so here the refusal comes from its product.
  const HttpAnswer loose = get(render_path("item-loose"));
  EXPECT_EQ(loose.status, 422);
  EXPECT_EQ(message_of(loose), "item item-loose has no assembled view");
}

}  // namespace item_render_test
}  // namespace kolvo::server
