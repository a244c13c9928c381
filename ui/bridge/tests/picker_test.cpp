// The add-item picker without a window: its rows from a catalog copy, the
// fit sentences, the strict reading of both answers, the requests a
// selection sends, and the preview's drawing and mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "client/testing/scripted_peer.h"
#include "tests/support/temp_folder.h"
#include "ui/app/edits/catalog_load.h"
#include "ui/app/testing/test_model.h"
#include "ui/bridge/picker.h"
#include "ui/bridge/picker_fetch.h"
#include "ui/bridge/solid.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"
#include "ui/core/ui_tasks.h"

namespace kolvo::ui::bridge {
namespace picker_test {

using client::testing::ScriptedPeer;
using client::testing::http_answer;

// The category is an id that need not exist among the catalog's shelves; the label is then what
// names the shelf's row. The description is built from the id, so a test can tell whose text a row
// carries.
client::ProductSummary product(std::string id, std::string title, std::string category,
                               std::string category_label = "") {
  client::ProductSummary p;
  p.id = std::move(id);
  p.title = std::move(title);
  p.category = std::move(category);
  p.category_label = std::move(category_label);
  p.description = "about " + p.id;
  return p;
}

// Label, depth and key of each row, one text per row.
std::vector<std::string> row_texts(const std::vector<PickerRow>& rows) {
  // A shelf row has an empty key and is written without brackets, so "1 Boxes" is a shelf and "1
  // Crate [crate]" a product that can be chosen.
  std::vector<std::string> texts;
  for (const PickerRow& row : rows) {
    texts.push_back(std::to_string(row.depth) + " " + row.label + (row.key.empty() ? "" : " [" + row.key + "]"));
  }
  return texts;
}

// Storage holds Boxes, which holds Lidded, so the walk has three levels. The products are listed
// out of shelf order, and two of them name the shelf "lights", which the categories do not have.
CatalogSnapshot shelves() {
  CatalogSnapshot catalog;
  catalog.categories = {{"storage", "Storage", std::nullopt},
                        {"boxes", "Boxes", "storage"},
                        {"lidded", "Lidded", "boxes"},
                        {"toys", "Toys", std::nullopt}};
  catalog.products = {product("crate", "Crate", "storage"),  product("tea", "Tea box", "lidded"),
                      product("open", "Open box", "boxes"),  product("puzzle", "Puzzle", "toys"),
                      product("lamp", "Lamp", "lights", "Lights"), product("bulb", "Bulb", "lights", "Lights")};
  return catalog;
}

TEST(PickerRowsTest, ShelvesFlattenDepthFirstWithSubShelvesBeforeProducts) {
  const CatalogSnapshot catalog = shelves();
  // Storage is left only after its sub-shelf is done: Boxes, then Lidded with the tea box, then
  // the open box, and Crate last, although it is the first product in the catalog. Bulb comes
  // before Lamp although the catalog lists them the other way round.
  EXPECT_EQ(row_texts(picker_rows_for(catalog, "")),
            (std::vector<std::string>{"0 Storage", "1 Boxes", "2 Lidded", "3 Tea box [tea]", "2 Open box [open]",
                                      "1 Crate [crate]", "0 Toys", "1 Puzzle [puzzle]",
                                      // Shelves the catalog lacks: one top-level row each, after the others.
                                      "0 Lights", "1 Bulb [bulb]", "1 Lamp [lamp]"}));
  const std::vector<PickerRow> rows = picker_rows_for(catalog, "");
  EXPECT_EQ(rows[3].description, "about tea");
  EXPECT_EQ(rows[0].description, "");
}

TEST(PickerRowsTest, TheSearchIsTrimmedAndLowerCasedAndNoMatchGivesNoRows) {
  const CatalogSnapshot catalog = shelves();
  // The search becomes "box" and finds the tea box and the open box. The shelves above them stay
  // so that the tree still hangs together; Crate and the shelves left without a match go.
  EXPECT_EQ(row_texts(picker_rows_for(catalog, "  BOX \t")),
            (std::vector<std::string>{"0 Storage", "1 Boxes", "2 Lidded", "3 Tea box [tea]", "2 Open box [open]"}));
  // The id alone matches too.
  EXPECT_EQ(row_texts(picker_rows_for(catalog, "bul")), (std::vector<std::string>{"0 Lights", "1 Bulb [bulb]"}));
  EXPECT_TRUE(picker_rows_for(catalog, "wardrobe").empty()) << "no shelf rows without a product";
  // U+3000 is the ideographic space, which is outside ASCII. It is trimmed like the others, so
  // this search is empty and gives the full list.
  EXPECT_EQ(picker_rows_for(catalog, " \u3000 ").size(), picker_rows_for(catalog, "").size());
}

TEST(PickerRowsTest, AShelfCycleEnds) {
  CatalogSnapshot catalog;
  // The id "a" occurs twice, once under "top" and once under "b", so following parents leads from
  // a to b and back to a. A walk without a guard would not return.
  catalog.categories = {{"top", "Top", std::nullopt}, {"a", "A", "top"}, {"b", "B", "a"}, {"a", "A again", "b"}};
  catalog.products = {product("deep", "Deep", "b")};
  const std::vector<PickerRow> rows = picker_rows_for(catalog, "");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().label, "Top");
  // The bound is loose on purpose: it asks that the walk stops early, not how the repeated shelf
  // is shown.
  EXPECT_LT(rows.size(), 10u);
}

TEST(PickerRowsTest, TheRowsComeFromTheCopyInTheThreadState) {
  // The state is tied to one thread, so the test claims it before the first use.
  ui_thread_state().bind_to_current_thread();
  ui_thread_state().with_picker_catalog([](CatalogSnapshot& held) { held = shelves(); });
  // Two rows, the shelf Toys and its one product. The copy is replaced by an empty catalog
  // afterwards, which also keeps these shelves from later tests on this thread.
  EXPECT_EQ(picker_rows("puzzle").size(), 2u);
  ui_thread_state().with_picker_catalog([](CatalogSnapshot& held) { held = {}; });
  EXPECT_TRUE(picker_rows("").empty());
}

// The verb follows the number of fits: 1 fits, 2 fit. The board count is spelled out unless it is
// exactly 1, so 0 gives "0 boards". From 500 upwards the number is capped: 499 is exact, 500 and
// 12000 read the same.
TEST(FitSentenceTest, BoardsAndCounts) {
  const struct {
    std::uint32_t boards, fits;
    const char* sentence;
  } cases[] = {
      {1, 0, "Doesn't fit on the current board"},
      {3, 1, "1 more fits on the current 3 boards"},
      {0, 2, "2 more fit on the current 0 boards"},
      {1, 499, "499 more fit on the current board"},
      {1, 500, "500+ more fit on the current board"},
      {1, 12000, "500+ more fit on the current board"},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_sentence({"tray", c.boards, c.fits}), c.sentence);
}

// The path is not requested here; it is passed so that a decoding error can name the answer it
// came from.
client::ClientResult<ProductFit> fit_of(std::string body) {
  return decode_product_fit("/designs/d/products/p/fit", client::Answer{200, std::move(body), {}});
}

TEST(FitAnswerTest, AbsentAndNullCountsReadAsZero) {
  const struct {
    const char* body;
    const char* text;
  } cases[] = {
      {R"({"product":"tray","boards":1})", "Doesn't fit on the current board"},
      {R"({"product":"tray","boards":1,"fits":null})", "Doesn't fit on the current board"},
      {R"( {"fits":7,"boards":2,"other":{"a":[1]}} )", "7 more fit on the current 2 boards"},
      {R"(["tray", 1, 3])", "3 more fit on the current board"},
  };
  // The object's members may come in any order, and one that is not known is skipped. The array
  // form goes by position: product, boards, fits, so ["tray", 1, 3] reads as 3 fits on 1 board.
  for (const auto& c : cases) EXPECT_EQ(fit_status_text(fit_of(c.body)), c.text) << c.body;
}

TEST(FitAnswerTest, TextAfterTheObjectOrAMemberTwiceIsNotDecoded) {
  const client::ClientResult<ProductFit> trailing = fit_of(R"({"boards":1,"fits":2} x)");
  ASSERT_FALSE(trailing);
  // The code is "transport" although the HTTP status was 200: a body that cannot be read counts as
  // a failed exchange, not as a fit of zero.
  EXPECT_EQ(trailing.error().code, "transport");
  const std::string text = fit_status_text(trailing);
  // rfind with position 0 matches only at the start, so this tests a prefix; the reader's own
  // reason follows and is left open.
  EXPECT_EQ(text.rfind("Fit unknown: answer to /designs/d/products/p/fit (HTTP 200) not decoded: ", 0), 0u) << text;
  const client::ClientResult<ProductFit> twice = fit_of(R"({"fits":1,"fits":2})");
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().message.find("duplicate field `fits`"), std::string::npos) << twice.error().message;
}

client::ClientResult<ProductPreview> preview_of(std::string body) {
  return decode_product_preview("/designs/d/products/p/preview", client::Answer{200, std::move(body), {}});
}

TEST(PreviewAnswerTest, TrianglesMissingOrNullAreNoneAndTrailingTextFails) {
  // A missing member, null and an empty list all mean a preview without a solid, and the drawing
  // is still delivered.
  for (const char* body : {R"({"svg":"<svg/>"})", R"({"svg":"<svg/>","triangles":null})",
                           R"({"svg":"<svg/>","triangles":[]})"}) {
    const client::ClientResult<ProductPreview> read = preview_of(body);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(read->triangles.empty());
    EXPECT_EQ(read->svg, "<svg/>");
  }
  // A second JSON value straight after the first is refused just as stray text is; reading must
  // reach the end of the body.
  const client::ClientResult<ProductPreview> trailing = preview_of(R"({"svg":"<svg/>"}{})");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message.rfind("answer to /designs/d/products/p/preview (HTTP 200) not decoded: ", 0), 0u);
}

// A selection's two fetches against a peer that records what it is asked.
TEST(PickerFetchTest, IdsGoAsOneEncodedSegmentEachWithoutAStockQuery) {
  // One fit body is scripted although two fetches follow: the test looks at the request lines
  // alone, not at what the answers decode to.
  ScriptedPeer peer({{http_answer(200, "application/json", R"({"product":"a/b c","boards":1,"fits":3})")}});
  ASSERT_EQ(peer.failure(), "");
  test_support::TempFolder folder;
  testing::TestModel t(client::Client::create(peer.url()), folder.path());
  // Both ids hold a slash and a space. Left as it is, the slash would split an id into two path
  // segments; encoded as %2F it stays in one, and the space becomes %20.
  t.context->replace_current_design_id("d 1/x");
  ui_thread_state().bind_to_current_thread();
  // The selection takes its editor from the thread's state, not from an argument, so this has to
  // be set before picker_selected.
  ui_thread_state().set_picker_editor(t.model->editor);
  picker_selected("a/b c");
  ASSERT_TRUE(t.ui.run_until([&] { return peer.requests().size() >= 2; }));
  std::vector<std::string> lines;
  for (const std::string& request : peer.requests()) lines.push_back(request.substr(0, request.find("\r\n")));
  // The two fetches may arrive in either order. Sorting puts "fit" before "preview" and makes the
  // comparison steady.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"GET /designs/d%201%2Fx/products/a%2Fb%20c/fit HTTP/1.1",
                                             "GET /designs/d%201%2Fx/products/a%2Fb%20c/preview HTTP/1.1"}));

  // Without a design nothing is fetched; without an editor neither.
  t.context->replace_current_design_id(std::nullopt);
  picker_selected("tray");
  ui_thread_state().set_picker_editor({});
  // The design is set again so that only the missing editor can hold back this last selection.
  t.context->replace_current_design_id("d");
  picker_selected("tray");
  // That nothing is sent can only be seen by waiting: a wrongly started fetch gets 200 ms to reach
  // the peer and would raise the count above 2.
  t.ui.run_for(std::chrono::milliseconds(200));
  EXPECT_EQ(peer.requests().size(), 2u);
}

// Ten units a side with a corner at the origin, so the expected rectangles can be read off
// directly.
constexpr const char* kSquare = R"(M 0 0 L 10 0 L 10 10 L 0 10 Z)";

std::string svg(std::string_view box, std::string_view paths) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + std::string(box) + "\">" + std::string(paths) +
         "</svg>";
}

std::string path(std::string_view d, std::string_view classes) {
  return "<path d=\"" + std::string(d) + "\" class=\"" + std::string(classes) + "\"/>";
}

ProductPreview preview(std::string drawing, std::vector<double> triangles = {}) {
  return ProductPreview{"box", std::move(drawing), std::move(triangles)};
}

TEST(PreviewViewTest, ClassWordsGiveColourAndFillAndTheRectangleIsThePathsBox) {
  // Five paths go in and four shapes come out. The fourth is cut short, since a Q takes two points
  // and has one, and the others are kept. "skeleton" is filled without the word "filled"; "datum
  // outline" is not filled.
  const Result<PreviewView> view = build_preview_view(preview(
      svg("0 0 100 100", path(kSquare, "datum outline") + path("M 2 3 L 8 3 L 8 7 Z", "skeleton") +
                             path("M 1 1 L 2 1 L 2 2 Z M 5 5 L 6 5 L 6 6 Z", "cut filled") + path("M 0 0 Q 1 1", "cut") +
                             path("M 0 0 L 4 4", "filledx cut"))));
  ASSERT_TRUE(view) << view.error().message;
  ASSERT_EQ(view->shapes.size(), 4u) << "the path that does not read is left out";
  EXPECT_EQ(view->shapes[0].color, kDatumColour);
  EXPECT_FALSE(view->shapes[0].filled);
  EXPECT_EQ(view->shapes[1].color, kSkeletonColour);
  EXPECT_TRUE(view->shapes[1].filled);
  EXPECT_EQ(view->shapes[2].color, kWorkColour);
  EXPECT_TRUE(view->shapes[2].filled);
  // Starts count points, not numbers. The first triangle has its three corners and the closing
  // point, so the second begins at point 4. Eight points of two numbers each make the 16 below.
  EXPECT_EQ(view->shapes[2].ring_starts, (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(view->shapes[2].points.size(), 16u);
  EXPECT_FALSE(view->shapes[3].filled) << "filledx is not filled";
  // The view box is 100 wide, but the drawn paths reach only from 0 to 10. The rectangle follows
  // the paths, so a small part fills the view.
  EXPECT_EQ(view->rect, (std::array<double, 4>{0, 0, 10, 10}));
}

TEST(PreviewViewTest, ASmallDrawingInALargeBoxIsFlattenedForItsOwnSize) {
  // A half circle of radius 5 inside a box 1000 wide.
  const std::string arc = "M 0 5 A 5 5 0 0 1 10 5";
  const Result<PreviewView> view = build_preview_view(preview(svg("0 0 1000 1000", path(arc, "cut"))));
  ASSERT_TRUE(view) << view.error().message;
  // The arc is 10 wide, and 0.005 is 10 / 2000. The coarse value is the same share of the box:
  // 1000 / 2000 = 0.5. The view must match the first.
  const std::vector<LayerPaths> fine = preview_layer_paths({{arc, "cut"}}, 0.005);
  const std::vector<LayerPaths> coarse = preview_layer_paths({{arc, "cut"}}, 0.5);
  ASSERT_EQ(view->shapes.size(), 1u);
  ASSERT_EQ(fine.size(), 1u);
  EXPECT_EQ(view->shapes[0].points, fine[0].polylines[0]);
  // Shows that the two tolerances really give different point counts; otherwise the equality above
  // would hold for either and prove nothing.
  EXPECT_GT(fine[0].polylines[0].size(), coarse[0].polylines[0].size());
}

TEST(PreviewViewTest, ADegenerateBoxAndDrawingFlattenAtToleranceZeroAndEnd) {
  // A box of no size: the first pass runs at tolerance 0, and the path
  // reader's cap on chords an arc ends it.
  const std::string wide = "M 0 5 A 5 5 0 0 1 10 5";
  const Result<PreviewView> capped = build_preview_view(preview(svg("0 0 0 0", path(wide, "cut"))));
  ASSERT_TRUE(capped) << capped.error().message;
  ASSERT_EQ(capped->shapes.size(), 1u);
  // The half circle runs from x = 0 to x = 10, so its width is found even though the box had none
  // to offer.
  EXPECT_EQ(capped->rect[2], 10);
  // A drawing of almost no size as well: its own tolerance is almost 0, and
  // the cap ends that pass too.
  const std::string tiny = "M 0 1e-300 A 1e-300 1e-300 0 0 1 2e-300 1e-300";
  const Result<PreviewView> small = build_preview_view(preview(svg("0 0 0 0", path(tiny, "cut"))));
  ASSERT_TRUE(small) << small.error().message;
  ASSERT_EQ(small->shapes.size(), 1u);
  // One arc has at most kMaxChordsPerArc chords, hence one more point than that, and each point is
  // two numbers.
  for (const FlatShape& shape : small->shapes) EXPECT_LE(shape.points.size(), 2 * (kMaxChordsPerArc + 1));
}

TEST(PreviewViewTest, NoPathsGiveTheDrawingBoxAndALineHasNoHeight) {
  const Result<PreviewView> empty = build_preview_view(preview(svg("5 6 70 80", "")));
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_TRUE(empty->shapes.empty());
  EXPECT_EQ(empty->rect, (std::array<double, 4>{5, 6, 70, 80}));
  const Result<PreviewView> line = build_preview_view(preview(svg("0 0 100 100", path("M 0 4 L 9 4", "cut"))));
  ASSERT_TRUE(line);
  // The rectangle is x, y, width, height. A level line has height 0 and is reported so; whoever
  // scales by this rectangle must expect a zero side.
  EXPECT_EQ(line->rect, (std::array<double, 4>{0, 4, 9, 0}));
  EXPECT_EQ(line->shapes.size(), 1u);
}

TEST(PreviewViewTest, TrianglesComeInNinesAndGiveTheMeshCentreAndExtent) {
  const std::string drawing = svg("0 0 10 10", path(kSquare, "cut"));
  EXPECT_TRUE(build_preview_view(preview(drawing))->mesh.vertices.empty());

  // Two triangles make a flat plate of 10 by 20. The middle of its spans is (5, 10, 0), and the
  // extent is the largest of 10, 20 and 0.
  const Result<PreviewView> two = build_preview_view(
      preview(drawing, {0, 0, 0, 10, 0, 0, 0, 20, 0, /**/ 10, 0, 0, 10, 20, 0, 0, 20, 0}));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->mesh.vertices.size(), 18u);
  EXPECT_EQ(two->mesh.centre, (std::array<double, 3>{5, 10, 0}));
  EXPECT_EQ(two->mesh.extent, 20) << "a flat mesh takes the larger of its other spans";

  // Ten numbers are one triangle and a stray value. The whole preview fails, drawing included,
  // rather than the rest being dropped.
  const Result<PreviewView> ten = build_preview_view(preview(drawing, std::vector<double>(10, 1.0)));
  ASSERT_FALSE(ten);
  EXPECT_EQ(ten.error().message, "a triangle list is nine numbers a triangle, not 10");

  // Three equal corners are accepted. The extent is then 0, so a user of the mesh cannot divide by
  // it unchecked.
  const Result<PreviewView> point = build_preview_view(preview(drawing, std::vector<double>(9, 4.0)));
  ASSERT_TRUE(point);
  EXPECT_EQ(point->mesh.extent, 0);
  EXPECT_EQ(point->mesh.centre, (std::array<double, 3>{4, 4, 4}));

  // Corners near the largest double: the centre does not overflow.
  const double huge = std::numeric_limits<double>::max();
  // Adding two such corners first and halving afterwards would give infinity; the centre has to be
  // worked out without that sum.
  const SolidMesh far = preview_mesh({huge, huge, 0, huge, huge, 0, huge, huge, 0});
  EXPECT_EQ(far.centre[0], huge);
}

TEST(PreviewViewTest, AnSvgThatDoesNotReadFails) {
  for (const char* text : {"", "<!DOCTYPE svg><svg/>"}) {
    const Result<PreviewView> broken = build_preview_view(preview(text));
    ASSERT_FALSE(broken) << text;
    EXPECT_FALSE(broken.error().message.empty());
  }
}

// A preview for a row no picker shows (none is open here) leaves the 3-D
// view as it was.
TEST(PreviewShowTest, AnAnswerForARowNotShownChangesNothing) {
  ui_thread_state().bind_to_current_thread();
  show_solid_mesh({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 1, 1}, 3});
  // Lets the work queued by show_solid_mesh finish first, so that a redraw still pending at the
  // end could only come from the preview.
  run_ui_tasks();
  show_product_preview({"tray", ProductPreview{"tray", svg("0 0 10 10", path(kSquare, "cut")),
                                               {0, 0, 0, 10, 0, 0, 0, 20, 0}}});
  SolidView seen;
  // The view is handed to the callback only, so the checked members are copied out of it.
  ASSERT_TRUE(with_solid_view([&](SolidView& view) {
    seen.mesh = view.mesh;
    seen.extent = view.extent;
    seen.redraw_pending = view.redraw_pending;
  }));
  EXPECT_EQ(seen.mesh.vertices.size(), 9u);
  // The refused preview also has nine numbers, so the vertex count cannot tell the two meshes
  // apart. The extent does: it would be 20 for the preview's triangle.
  EXPECT_EQ(seen.extent, 3);
  EXPECT_FALSE(seen.redraw_pending);
}

}  // namespace picker_test
}  // namespace kolvo::ui::bridge
