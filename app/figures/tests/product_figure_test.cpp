// The product figures: the box of the placements, the exchange with the
// server step by step on a scripted peer (what is asked, what is written,
// what a refusal does), and real figures from the real server's catalogue,
// read by xmllint and rendered by rsvg-convert.
#include "app/figures/product_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/figures/tests/figure_checks.h"
#include "app/figures/tests/hosted.h"
#include "client/testing/scripted_peer.h"

namespace kolvo::app {
namespace product_figure_test {

namespace fs = std::filesystem;
using client::testing::http_answer;
using client::testing::ScriptedPeer;
using figure_checks::TempFolder;

// Sets the size and the affine and leaves the other fields at their defaults, which is enough
// where a placement counts by its mapped corners alone.
client::PartPlacement placed(double w, double h, SvgMatrix affine) {
  client::PartPlacement placement;
  placement.local_width = w;
  placement.local_height = h;
  placement.affine = affine;
  return placement;
}

// An affine {a, b, c, d, e, f} maps a corner (x, y) to (a*x + c*y + e, b*x + d*y + f). For the
// quarter turn, 100 by 50 under {0, 1, -1, 0, 300, 20} runs x from 300 - 50 = 250 to 300 and y
// from 20 to 120, so width and height change places.
TEST(PlacementsBox, CornersMappedThroughEachAffine) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<client::PartPlacement> placements;
    FigureBox box;
  };
  // The last case fixes that a bad coordinate is dropped by itself, not with its whole placement:
  // the second part's x is lost, so the width stays 10, but its y still reaches 30 + 5 = 35.
  const Case cases[] = {
      {"the sheet frame's turned-over y", {placed(100, 50, {1, 0, 0, -1, 10, 200})}, {10, 150, 100, 50}},
      {"a quarter turn", {placed(100, 50, {0, 1, -1, 0, 300, 20})}, {250, 20, 50, 100}},
      {"two parts", {placed(10, 10, {1, 0, 0, 1, 0, 0}), placed(20, 5, {1, 0, 0, 1, 40, 30})}, {0, 0, 60, 35}},
      {"a coordinate that is not a number", {placed(10, 10, {1, 0, 0, 1, 0, 0}), placed(20, 5, {1, 0, 0, 1, nan, 30})},
       {0, 0, 10, 35}},
  };
  for (const Case& c : cases) {
    const std::optional<FigureBox> box = placements_box(c.placements);
    ASSERT_TRUE(box) << c.name;
    EXPECT_DOUBLE_EQ(box->x, c.box.x) << c.name;
    EXPECT_DOUBLE_EQ(box->y, c.box.y) << c.name;
    EXPECT_DOUBLE_EQ(box->width, c.box.width) << c.name;
    EXPECT_DOUBLE_EQ(box->height, c.box.height) << c.name;
  }
  // No finite corner means no box at all, not an empty box at the origin: neither an empty list
  // nor a placement made wholly of NaN yields a value.
  EXPECT_FALSE(placements_box({}));
  EXPECT_FALSE(placements_box(std::vector{placed(1, 1, {nan, nan, nan, nan, nan, nan})}));
}

// Name and index together select the outline in the sheet: "side" with 0 matches the path whose id
// is "side.0-outline".
client::PartPlacement named(std::string name, std::int32_t index, double w, double h, SvgMatrix affine) {
  client::PartPlacement placement = placed(w, h, affine);
  placement.name = std::move(name);
  placement.index = index;
  return placement;
}

// A part's own box need not start at its origin, so a drawn outline gives
// its extent, arcs bulging past their ends included; a placement the sheet
// does not draw falls back to its mapped corners.
TEST(SheetPartsBox, DrawnOutlinesOrElseMappedCorners) {
  // The up and down outlines differ in the arc's sweep flag alone. With y growing downwards, sweep
  // 1 from (100, 0) to (120, 0) passes through (110, -10) and sweep 0 through (110, 10), so a box
  // of the end points alone would miss both bulges. The round outline sets the large-arc flag as
  // well, each arc reaching 10 to either side of x = 200.
  const std::string sheet =
      "<svg><g id=\"side.0\"><path class=\"cut\" id=\"side.0-outline\" d=\"M 10 10 L 60 10 L 60 40 L 10 40 Z\"/></g>"
      "<path id=\"up.1-outline\" d=\"M 100 0 A 10 10 0 0 1 120 0 Z\"/>"
      "<path id=\"down.2-outline\" d=\"M 100 0 A 10 10 0 0 0 120 0 Z\"/>"
      "<path id=\"round.3-outline\" d=\"M 200 10 A 10 10 0 1 1 200 30 A 10 10 0 1 1 200 10 Z\"/></svg>";
  // The side's own box spans x from -50: its corners (0, 0)-(50, 30) alone land 50 mm off.
  const client::PartPlacement side = named("side", 0, 50, 30, {1, 0, 0, -1, 60, 40});
  struct Case {
    const char* name;
    std::vector<client::PartPlacement> placements;
    FigureBox box;
  };
  // The affines of the drawn parts are chosen so that their mapped corners give a different box
  // from the outline: "up" would start at x = 0 instead of 100. A lookup that wrongly fell back to
  // corners therefore fails here. The last case joins both sources: y from the side's drawn 10 to
  // the lid's mapped 200 gives the height 190.
  const Case cases[] = {
      {"a side whose own box is off its origin", {side}, {10, 10, 50, 30}},
      {"an arc bulging up", {named("up", 1, 20, 10, {1, 0, 0, -1, 0, 0})}, {100, -10, 20, 10}},
      {"an arc bulging down", {named("down", 2, 20, 10, {1, 0, 0, -1, 0, 0})}, {100, 0, 20, 10}},
      {"a circle of two large arcs", {named("round", 3, 20, 20, {1, 0, 0, -1, 0, 0})}, {190, 10, 20, 20}},
      {"a part the sheet does not draw", {named("lid", 0, 100, 50, {1, 0, 0, -1, 10, 200})}, {10, 150, 100, 50}},
      {"both together", {side, named("lid", 0, 100, 50, {1, 0, 0, -1, 10, 200})}, {10, 10, 100, 190}},
  };
  for (const Case& c : cases) {
    const std::optional<FigureBox> box = sheet_parts_box(sheet, c.placements);
    ASSERT_TRUE(box) << c.name;
    EXPECT_NEAR(box->x, c.box.x, 1e-9) << c.name;
    EXPECT_NEAR(box->y, c.box.y, 1e-9) << c.name;
    EXPECT_NEAR(box->width, c.box.width, 1e-9) << c.name;
    EXPECT_NEAR(box->height, c.box.height, 1e-9) << c.name;
  }
  // The same side through the corners alone: its affine moves x = 0 to 60, while the outline
  // starts at 10.
  const std::optional<FigureBox> corners = placements_box(std::vector{side});
  ASSERT_TRUE(corners);
  EXPECT_DOUBLE_EQ(corners->x, 60);  // what the corners alone give
  // The placements decide which outlines count, so a sheet full of outlines still has no box when
  // nothing is placed.
  EXPECT_FALSE(sheet_parts_box(sheet, {}));
}

// The first line of each request: method and target.
std::vector<std::string> request_lines(const ScriptedPeer& peer) {
  std::vector<std::string> lines;
  for (const std::string& request : peer.requests()) {
    // Without the marker, find gives npos and substr keeps the whole request, so a malformed
    // request shows up in full in the failed comparison.
    const std::size_t end = request.find(" HTTP/1.1");
    lines.push_back(request.substr(0, end));
  }
  return lines;
}

// The body starts after the first blank line, 4 characters past where the header's end is found; a
// request without that blank line counts as having no body.
std::string body_of(const std::string& request) {
  const std::size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : request.substr(at + 4);
}

std::string json_answer(int status, const std::string& body) { return http_answer(status, "application/json", body); }
// The message is built from the code, so a test can tell which answer's text reached the result:
// "nest_failed" has to come back as "refused: nest_failed". The code goes into the JSON unescaped
// and must hold no quotes or backslashes.
std::string error_answer(int status, const std::string& code) {
  return json_answer(status, "{\"code\":\"" + code + "\",\"message\":\"refused: " + code + "\"}");
}

// The ids d1 here and i1 below are what the later request paths must carry, which shows that they
// are taken from the answers.
const std::string kDesign = R"({"id":"d1"})";
const std::string kWithItem = R"({"id":"d1","items":[{"id":"i1","product":"tray","quantity":1}]})";
// The same size and affine as the first box case, so the part covers x 10 to 110 and y 150 to 200
// of the sheet.
const std::string kPlacements =
    R"([{"name":"floor","scope":"i1","index":0,"local_width":100,"local_height":50,)"
    R"("affine":{"a":1,"b":0,"c":0,"d":-1,"e":10,"f":200}}])";
// The path has no outline id, so the crop has to come from the placement's mapped corners and not
// from the path's own y of 50 to 100.
const std::string kSheet =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600mm\" height=\"400mm\" viewBox=\"0 0 600 400\">"
    "<path d=\"M 10 50 L 110 50 L 110 100 Z\" style=\"fill:none;stroke:#000;stroke-width:0.1\"/></svg>";
// The length is given so that exactly the 8 signature bytes are taken. What follows is no real
// image data; the test compares bytes and does not decode them.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";

TEST(RenderProductFigure, BothFiguresAtTheDefaultsWithoutAnItemPatch) {
  TempFolder out;
  // One reply for each expected request, handed out in order: design, stock, item, placements,
  // sheet, render, delete. A further or missing request would shift every later answer.
  ScriptedPeer peer({{json_answer(201, kDesign)}, {json_answer(200, kDesign)}, {json_answer(201, kWithItem)},
                     {json_answer(200, kPlacements)}, {http_answer(200, "image/svg+xml", kSheet)},
                     {http_answer(200, "image/png", kPng)}, {http_answer(204, "", "")}});
  ASSERT_EQ(peer.failure(), "");
  const client::Client client = client::Client::create(peer.url());
  Result<FigureFiles> files = render_product_figure(client, out.path(), "tray", "tray", nlohmann::ordered_json::object());
  ASSERT_TRUE(files) << files.error().message;
  EXPECT_EQ(*files, (FigureFiles{"tray.svg", "tray-3d.png", ""}));
  // The whole list is compared, so the order counts too: the stock is patched before the item is
  // added, and the design is deleted after the render. Empty overrides send no PATCH for the item.
  EXPECT_EQ(request_lines(peer),
            (std::vector<std::string>{"POST /designs", "PATCH /designs/d1/stock", "POST /designs/d1/items",
                                      "GET /designs/d1/placements", "GET /designs/d1/sheet",
                                      "GET /designs/d1/items/i1/render?size=800", "DELETE /designs/d1?discard_unsaved=true"}));
  const std::vector<std::string> requests = peer.requests();
  EXPECT_EQ(body_of(requests.at(1)), R"({"patch":{"SHEET_FURNITURE":"no"}})");
  EXPECT_EQ(body_of(requests.at(2)), R"({"product":"tray","quantity":1})");
  // Hairlines follow the whole sheet's width (600: 0.75), the crop the parts' box.
  EXPECT_EQ(test_support::file_text(out.file("tray.svg")),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" viewBox=\"2 142 116 66\">"
            "<path d=\"M 10 50 L 110 50 L 110 100 Z\" style=\"fill:none;stroke:#000;stroke-width:0.75\"/></svg>");
  EXPECT_EQ(test_support::file_text(out.file("tray-3d.png")), kPng);
}

TEST(RenderProductFigure, OverridesPatchTheItemAndNoPlacementGivesNoFlatFigure) {
  TempFolder out;
  // The extra 200 after the item answers the PATCH that carries the overrides. An empty placement
  // list means the sheet is not requested, and the 409 with no_assembled_view means there is no
  // picture; neither makes the render fail.
  ScriptedPeer peer({{json_answer(201, kDesign)}, {json_answer(200, kDesign)}, {json_answer(201, kWithItem)},
                     {json_answer(200, kWithItem)}, {json_answer(200, "[]")},
                     {error_answer(409, "no_assembled_view")}, {http_answer(204, "", "")}});
  const client::Client client = client::Client::create(peer.url());
  Result<FigureFiles> files =
      render_product_figure(client, out.path(), "tray", "tray-lid-flat", nlohmann::ordered_json{{"LID", "flat"}});
  ASSERT_TRUE(files) << files.error().message;
  // Both file names stay unset and the reason stands in the refusal, so a caller has to look at
  // the refusal even when the result holds a value.
  FigureFiles nothing;
  nothing.refusal = "no part of it is placed on the stock board";
  EXPECT_EQ(*files, nothing);
  EXPECT_EQ(request_lines(peer),
            (std::vector<std::string>{"POST /designs", "PATCH /designs/d1/stock", "POST /designs/d1/items",
                                      "PATCH /designs/d1/items/i1", "GET /designs/d1/placements",
                                      "GET /designs/d1/items/i1/render?size=800", "DELETE /designs/d1?discard_unsaved=true"}));
  EXPECT_EQ(body_of(peer.requests().at(3)), R"({"params":{"LID":"flat"}})");
  // With neither figure made, no empty or partial file may stay behind.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(RenderProductFigure, RefusalsEndTheRenderAndTheScratchDesignGoes) {
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // after POST /designs
    std::optional<std::string> failure;
    std::string refusal;  // why it does not build, when it does not
  };
  // A 400 to the item or the placements is a successful result with a refusal, since the product
  // does not build with these values. Other error statuses here end as a failure carrying the
  // server's message. Each list stops at the answer that ends the render.
  const Case cases[] = {
      {"the item refused with 400: does not build", {json_answer(200, kDesign), error_answer(400, "invalid_request")},
       std::nullopt, "refused: invalid_request"},
      {"the placements refused with 400", {json_answer(200, kDesign), json_answer(201, kWithItem), error_answer(400, "nest_failed")},
       std::nullopt, "refused: nest_failed"},
      {"the placements fail otherwise", {json_answer(200, kDesign), json_answer(201, kWithItem), error_answer(500, "internal")},
       "refused: internal", ""},
      {"the render fails otherwise",
       {json_answer(200, kDesign), json_answer(201, kWithItem), json_answer(200, "[]"), error_answer(404, "not_found")},
       "refused: not_found", ""},
  };
  for (const Case& c : cases) {
    TempFolder out;
    // The script wraps the case's answers between the creation of the design and its deletion, so
    // the deletion is answered on failing paths as well.
    std::vector<client::testing::ScriptedReply> replies{{json_answer(201, kDesign)}};
    for (const std::string& answer : c.answers) replies.push_back({answer});
    replies.push_back({http_answer(204, "", "")});
    ScriptedPeer peer(replies);
    Result<FigureFiles> files = render_product_figure(client::Client::create(peer.url()), out.path(), "tray",
                                                      "tray", nlohmann::ordered_json::object());
    if (c.failure) {
      ASSERT_FALSE(files) << c.name;
      EXPECT_EQ(files.error().message, *c.failure) << c.name;
    } else {
      ASSERT_TRUE(files) << c.name << ": " << files.error().message;
      FigureFiles refused;
      refused.refusal = c.refusal;
      EXPECT_EQ(*files, refused) << c.name;
    }
    EXPECT_EQ(request_lines(peer).back(), "DELETE /designs/d1?discard_unsaved=true") << c.name;
    // Two answers in a case mean four requests in all: the POST, the two, and the DELETE. A render
    // that went on after the refusal would send more.
    EXPECT_EQ(peer.requests().size(), c.answers.size() + 2) << c.name;
  }

  // No scratch design: nothing to delete, whatever the status.
  ScriptedPeer refused({{error_answer(400, "invalid_request")}});
  TempFolder out;
  Result<FigureFiles> files =
      render_product_figure(client::Client::create(refused.url()), out.path(), "tray", "tray", {});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().message, "refused: invalid_request");
  EXPECT_EQ(refused.requests().size(), 1U);
}

TEST(RenderProductFigure, AFigureThatCannotBeWrittenFails) {
  // The script goes from the sheet straight to the deletion: the flat figure is written before the
  // picture is requested, so a failed write ends the render there. The design must still be
  // deleted.
  ScriptedPeer peer({{json_answer(201, kDesign)}, {json_answer(200, kDesign)}, {json_answer(201, kWithItem)},
                     {json_answer(200, kPlacements)}, {http_answer(200, "image/svg+xml", kSheet)},
                     {http_answer(204, "", "")}});
  TempFolder out;
  // The folder is named but not created, and the render is expected to report that rather than
  // create it.
  const std::string missing = out.file("missing");
  Result<FigureFiles> files = render_product_figure(client::Client::create(peer.url()), missing, "tray", "tray", {});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().message, "cannot write " + missing + "/tray.svg: No such file or directory");
  EXPECT_EQ(request_lines(peer).back(), "DELETE /designs/d1?discard_unsaved=true");
}

// Real figures from the real catalogue, as the documentation shows them.
class RealFigures : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running. That matters because client()
  // dereferences the server pointer, which is null when the start failed.
  void SetUp() override { ASSERT_TRUE(hosted_.running()) << hosted_.failure(); }
  // googletest builds a new fixture for each test, so every test has its own server and an empty
  // output folder.
  figure_checks::HostedServer hosted_;
  TempFolder out_;
};

// Figures of catalogue products from the real server, as a page shows them.
TEST_F(RealFigures, CatalogueProductsReadAndRender) {
  struct Case {
    const char* product;
    nlohmann::ordered_json overrides;
  };
  const Case cases[] = {
      {"tray", nlohmann::ordered_json::object()},
      {"plate", nlohmann::ordered_json{{"PLATE_W", 150}, {"HOLES", "corners"}}},
      {"coaster", nlohmann::ordered_json::object()},
  };
  for (const Case& c : cases) {
    const std::string base = figure_slug(c.product);
    Result<FigureFiles> files = render_product_figure(hosted_.client(), out_.path(), c.product, base, c.overrides);
    ASSERT_TRUE(files) << c.product << ": " << files.error().message;
    ASSERT_EQ(files->flat, base + ".svg") << c.product;
    ASSERT_EQ(files->assembled, base + "-3d.png") << c.product;
    const fs::path svg = out_.file(*files->flat);
    EXPECT_TRUE(figure_checks::xml_reads(svg)) << svg;
    const std::string text = test_support::file_text(svg);
    // An uncropped sheet has a root like width="600mm" height="400mm"; the cropped one has a
    // unitless width followed directly by the viewBox, so this text must be gone.
    EXPECT_EQ(text.find("mm\" height=\""), std::string::npos) << c.product << ": not cropped";
    EXPECT_EQ(text.find("stroke-width:0.1\""), std::string::npos) << c.product << ": a hairline left";
    // The raster goes to its own name, ending in "-flat.png", so that it does not overwrite the
    // assembled picture ending in "-3d.png" in the same folder.
    const auto drawn = figure_checks::rendered_size(svg, out_.file(base + "-flat.png"));
    ASSERT_TRUE(drawn) << "rsvg-convert did not render " << svg;
    EXPECT_GE(drawn->width, 200U);
    EXPECT_LE(drawn->width, 640U);
    EXPECT_GT(drawn->height, 0U);
    const auto picture = figure_checks::png_size(test_support::file_text(out_.file(*files->assembled)));
    ASSERT_TRUE(picture) << c.product;
    // The longer side equals the size=800 of the render request; the other side follows the shape
    // of the product.
    EXPECT_EQ(std::max(picture->width, picture->height), 800U) << c.product;
    // Set this variable to a folder to look at the figures afterwards; an empty value counts as
    // unset. The copy runs once per product over the whole output folder, so files from earlier
    // rounds are copied again and overwriting has to be allowed.
    if (const char* keep = std::getenv("KOLVO_KEEP_FIGURES"); keep != nullptr && *keep != '\0') {
      fs::create_directories(keep);
      fs::copy(out_.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }
}

// The stackable bin's sides are drawn mirrored, their own boxes reaching into
// negative x: the crop still leaves the same margin on every side of what is
// drawn (the ends of every outline's segments; no arc bulges past them here).
TEST_F(RealFigures, TheCropCentresPartsWhoseOwnBoxIsOffTheOrigin) {
  Result<FigureFiles> files = render_product_figure(hosted_.client(), out_.path(), "stackable_bin", "bin", {});
  ASSERT_TRUE(files) << files.error().message;
  ASSERT_TRUE(files->flat);
  const std::string text = test_support::file_text(out_.file(*files->flat));
  const std::size_t at = text.find("viewBox=\"");
  ASSERT_NE(at, std::string::npos);
  // 9 is the length of the searched text up to and including its opening quote, so the stream
  // begins at the first of the four numbers.
  std::istringstream view(text.substr(at + 9));
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(view >> x >> y >> w >> h);
  // Starting from the infinities lets the first point set all four bounds.
  double min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
  std::size_t outlines = 0;
  for (std::size_t id = text.find("-outline\" d=\""); id != std::string::npos;
       id = text.find("-outline\" d=\"", id + 1)) {
    ++outlines;
    // 13 is the length of the marker, which leaves start on the first character of the path data;
    // the data runs to the next quote.
    const std::size_t start = id + 13;
    std::istringstream data(text.substr(start, text.find('"', start) - start));
    std::vector<std::string> words;
    for (std::string word; data >> word;) words.push_back(word);
    // M and L are followed by x and y, A by seven numbers of which the last two are its end point.
    // In "A 10 10 0 0 1 120 0" with A at 0, end is 7 and the point is (120, 0). Numbers and Z fall
    // through to the continue.
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::size_t end = 0;
      if (words[i] == "M" || words[i] == "L") end = i + 2;
      else if (words[i] == "A") end = i + 7;
      else continue;
      // Path data cut short after a command fails here instead of reading past the words.
      ASSERT_LT(end, words.size());
      const double px = std::stod(words[end - 1]), py = std::stod(words[end]);
      min_x = std::min(min_x, px), max_x = std::max(max_x, px);
      min_y = std::min(min_y, py), max_y = std::max(max_y, py);
    }
  }
  // Guards against a vacuous pass: with no outline found the bounds would still be infinite.
  ASSERT_GE(outlines, 4U);
  // Each margin is the gap between the viewBox edge and the drawn extent. A viewBox of "2 142 116
  // 66" around x 10 to 110 gives left 10 - 2 = 8 and right 2 + 116 - 110 = 8.
  const double left = min_x - x, right = x + w - max_x, top = min_y - y, bottom = y + h - max_y;
  EXPECT_GT(left, 0);
  // The other three are compared with the left margin and not with a fixed number, so this test
  // holds for any positive margin as long as it is even.
  for (const double margin : {right, top, bottom}) EXPECT_NEAR(margin, left, 0.05) << left << " " << right << " " << top << " " << bottom;
}

// 404 is not "does not build": the render fails with the server's message.
TEST_F(RealFigures, AnUnknownProductFails) {
  Result<FigureFiles> files =
      render_product_figure(hosted_.client(), out_.path(), "no-such-product", "none", {});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().message, "unknown product: no-such-product");
  // The base name "none" must not turn up as a file when the product is unknown.
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

}  // namespace product_figure_test
}  // namespace kolvo::app
