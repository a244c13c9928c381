/*
 * Fetches a product's fit count and preview, decodes the JSON answers and turns them into a
 * sentence, flat shapes and a mesh for the picker. A fetch makes its request on the thread that
 * calls it, then posts the result through the task's executor; only there is it checked against
 * the window's design and shown. The row's key travels with the result from task to widget. A
 * failed fit becomes the note's text, while a failed preview is reported in the main window.
 */
#include "ui/bridge/picker_fetch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "api_model/json_record.h"
#include "base/log.h"
#include "client/decode.h"
#include "ui/app/answer_rule.h"
#include "ui/bridge/ui_thread.h"
#include "ui/core/sheet_drawing.h"
#include "ui/core/sheet_svg.h"
#include "ui/widgets/main_window.h"
#include "ui/widgets/picker.h"

namespace kolvo::ui::bridge {

namespace {

using api_model::FieldNeed;
using api_model::JsonKind;
using api_model::JsonReader;
using api_model::json_field;

// A drawing is flattened to within this share of its larger side.
constexpr double kFlatnessShare = 0.0005;
// Counts from here on lose their exact number: 499 reads "499 more fit", 500 and above read "500+
// more fit".
constexpr std::uint32_t kFitsShownAtMost = 500;

// A null counts as 0. Peeking leaves the null in place, so it has to be read before returning, or
// the reader would still stand on it when the next member is due.
Result<std::uint32_t> read_count(JsonReader& in) {
  KOLVO_TRY(JsonKind kind, in.peek());
  if (kind == JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return std::uint32_t{0};
  }
  return api_model::read_u32(in);
}

// A null in place of the list gives an empty list, which further on means a preview without a
// mesh. This covers the list as a whole; its elements go through read_f64.
Result<std::vector<double>> read_numbers(JsonReader& in) {
  KOLVO_TRY(JsonKind kind, in.peek());
  if (kind == JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return std::vector<double>{};
  }
  return api_model::list_form(api_model::read_f64)(in);
}

// Built on the first call and shared afterwards. Both numbers use read_count, so a null is taken
// as 0 rather than failing the record.
const api_model::JsonRecordSpec<ProductFit>& fit_fields() {
  static const api_model::JsonRecordSpec<ProductFit> fields{
      "ProductFit",
      {json_field("product", FieldNeed::Defaulted, &ProductFit::product, api_model::read_text),
       json_field("boards", FieldNeed::Defaulted, &ProductFit::boards, read_count),
       json_field("fits", FieldNeed::Defaulted, &ProductFit::fits, read_count)}};
  return fields;
}

const api_model::JsonRecordSpec<ProductPreview>& preview_fields() {
  static const api_model::JsonRecordSpec<ProductPreview> fields{
      "ProductPreview",
      {json_field("product", FieldNeed::Defaulted, &ProductPreview::product, api_model::read_text),
       json_field("svg", FieldNeed::Defaulted, &ProductPreview::svg, api_model::read_text),
       json_field("triangles", FieldNeed::Defaulted, &ProductPreview::triangles, read_numbers)}};
  return fields;
}

// The shared course of both fetches. A request that fails never reaches the decoder; one that is
// answered is decoded together with its path, which the decoder puts into the message of a fault.
template <class Record>
client::ClientResult<Record> fetch_record(const ProductFetchTask& task, std::string_view route,
                                          client::ClientResult<Record> (*decode)(std::string_view,
                                                                                 const client::Answer&)) {
  const std::string path = product_route_path(task.design, task.product, route);
  client::ClientResult<client::Answer> answer = task.client.request("GET", path);
  if (!answer) return client_failure(std::move(answer.error()));
  return decode(path, *answer);
}

// The larger of two sides, a side that is not a number passed over; 0 when
// neither is a finite number.
double larger_side(double width, double height) {
  // fmax returns the other side when one is NaN. An infinite side wins and then gives 0, so a
  // tolerance worked out from the result is finite.
  const double larger = std::fmax(width, height);
  return std::isfinite(larger) ? larger : 0.0;
}

// Starts inside out, so the first point sets all four edges without a special case. The edges mean
// something only once `any` is true; before that, subtracting them gives minus infinity.
struct PointBox {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
  bool any = false;
};

PointBox box_of(const std::vector<LayerPaths>& groups) {
  PointBox box;
  for (const LayerPaths& group : groups) {
    for (const PathPolyline& line : group.polylines) {
      // A polyline is a flat run of x, y pairs. The bound i + 1 passes over a last x that has no
      // y, and keeps an empty line from being read.
      for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
        box.min_x = std::min(box.min_x, line[i]);
        box.max_x = std::max(box.max_x, line[i]);
        box.min_y = std::min(box.min_y, line[i + 1]);
        box.max_y = std::max(box.max_y, line[i + 1]);
        box.any = true;
      }
    }
  }
  return box;
}

// The middle of two finite numbers without overflowing: the sum of the
// halves once either is beyond half the largest double.
double midpoint(double low, double high) {
  // With both at 1.5e308 the sum would be infinite, while the halves add up to 1.5e308. Smaller
  // numbers are summed first, because halving the tiniest doubles would round them to zero.
  constexpr double kHalfLargest = std::numeric_limits<double>::max() / 2;
  if (std::fabs(low) > kHalfLargest || std::fabs(high) > kHalfLargest) return low / 2 + high / 2;
  return (low + high) / 2;
}

// Makes one shape a group, in the same order, with the group's polylines laid end to end as rings.
// Ring starts count points, not numbers: rings of 4 and 3 points give starts 0 and 4 over 14
// numbers.
std::vector<FlatShape> flat_shapes(std::vector<LayerPaths> groups) {
  std::vector<FlatShape> shapes;
  shapes.reserve(groups.size());
  constexpr std::size_t kLargestStart = std::numeric_limits<std::uint32_t>::max();
  for (LayerPaths& group : groups) {
    FlatShape shape;
    std::size_t values = 0;
    for (const PathPolyline& line : group.polylines) values += line.size();
    shape.points.reserve(values);
    shape.ring_starts.reserve(group.polylines.size());
    for (const PathPolyline& line : group.polylines) {
      // Taken before the line is appended, so it is the index of the ring's first point. A start
      // too large for 32 bits is held at the largest value instead of wrapping to a low one.
      shape.ring_starts.push_back(static_cast<std::uint32_t>(std::min(shape.points.size() / 2, kLargestStart)));
      shape.points.insert(shape.points.end(), line.begin(), line.end());
    }
    shape.color = group.colour;
    shape.filled = group.filled;
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

// A preview's failure in the main window's status line; dropped when the
// window is busy or gone.
void report_preview_failure(std::string_view message) {
  const std::string text = "Preview: " + std::string(message);
  ui_thread_state().with_window([&](widgets::MainWindow& window) { window.set_label_text(text); });
}

}  // namespace

std::string product_route_path(std::string_view design, std::string_view product, std::string_view route) {
  return "/designs/" + client::encode_path_segment(design) + "/products/" + client::encode_path_segment(product) +
         "/" + std::string(route);
}

client::ClientResult<ProductFit> decode_product_fit(std::string_view path, const client::Answer& answer) {
  return client::decode_answer(path, answer, api_model::record_form(fit_fields()));
}

client::ClientResult<ProductPreview> decode_product_preview(std::string_view path, const client::Answer& answer) {
  return client::decode_answer(path, answer, api_model::record_form(preview_fields()));
}

// The cases run from the smallest count up, so each needs only one test. One board and 1 fit give
// "1 more fits on the current board"; three boards and 12 fits give "12 more fit on the current 3
// boards".
std::string fit_sentence(const ProductFit& fit) {
  const std::string boards =
      fit.boards == 1 ? std::string("the current board") : "the current " + std::to_string(fit.boards) + " boards";
  if (fit.fits == 0) return "Doesn't fit on " + boards;
  if (fit.fits == 1) return "1 more fits on " + boards;
  if (fit.fits < kFitsShownAtMost) return std::to_string(fit.fits) + " more fit on " + boards;
  return std::to_string(kFitsShownAtMost) + "+ more fit on " + boards;
}

std::string fit_status_text(const client::ClientResult<ProductFit>& fit) {
  return fit ? fit_sentence(*fit) : "Fit unknown: " + fit.error().message;
}

namespace {

// An answer is shown while the window still shows its design; a refusal
// only as the answer rule allows (none while an open of this window drops
// the design).
template <class Value>
bool answer_shown(const ProductFetchTask& task, const client::ClientResult<Value>& answer) {
  // Without an access handle there is no window to ask about, so the answer goes through.
  if (!task.access) return true;
  return answer ? !design_left(*task.access, task.design) : !refusal_dropped(*task.access, task.design, answer.error());
}

}  // namespace

// The design check sits inside the posted closure, so it sees the window as it is when the answer
// arrives, not when the request was made. Without an executor the result is dropped.
void fetch_product_fit(ProductFetchTask task) {
  ProductFitResult result{task.key, fetch_record<ProductFit>(task, "fit", decode_product_fit)};
  // Taken out of the task first: the call is made through this pointer while the task itself moves
  // into the closure.
  const std::shared_ptr<const service::Executor> ui = std::move(task.ui);
  if (ui) (*ui)([result = std::move(result), task = std::move(task)]() mutable {
    if (answer_shown(task, result.fit)) show_product_fit(std::move(result));
  });
}

// Takes the same steps as the fit. A failure passes the design check too, so a refusal the rule
// drops never reaches the status line.
void fetch_product_preview(ProductFetchTask task) {
  ProductPreviewResult result{task.key, fetch_record<ProductPreview>(task, "preview", decode_product_preview)};
  const std::shared_ptr<const service::Executor> ui = std::move(task.ui);
  if (ui) (*ui)([result = std::move(result), task = std::move(task)]() mutable {
    if (answer_shown(task, result.preview)) show_product_preview(std::move(result));
  });
}

SolidMesh preview_mesh(const std::vector<double>& triangles) {
  SolidMesh mesh;
  // With no corners the box would stay at its infinities, and its centre would not be a number.
  if (triangles.empty()) return mesh;
  std::array<double, 3> low{}, high{};
  low.fill(std::numeric_limits<double>::infinity());
  high.fill(-std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], triangles[i + axis]);
      high[axis] = std::max(high[axis], triangles[i + axis]);
    }
  }
  // The centre is that of the box, not the average of the corners. Corners spanning -1 to 3, 0 to
  // 2 and 0 to 1 give the centre 1, 1, 0.5 and the extent 4.
  for (std::size_t axis = 0; axis < 3; ++axis) {
    mesh.centre[axis] = midpoint(low[axis], high[axis]);
    const double span = high[axis] - low[axis];
    if (span > mesh.extent) mesh.extent = span;
  }
  mesh.vertices.reserve(triangles.size());
  // Narrowed to float only here, after the box has been measured in doubles.
  for (const double value : triangles) mesh.vertices.push_back(static_cast<float>(value));
  return mesh;
}

Result<PreviewView> build_preview_view(const ProductPreview& preview) {
  Result<SvgSheet> sheet = parse_svg_sheet(preview.svg);
  if (!sheet) return fail(sheet.error().message);

  // With a box and a drawing of no size the tolerance is 0: the path
  // reader's cap on chords an arc still ends the flattening.
  const double first = larger_side(sheet->width, sheet->height) * kFlatnessShare;
  // For a stated box of 1000 by 400 the first tolerance is 0.5. If the paths turn out to span only
  // 10 by 4, the second is 0.005, and the drawing is flattened again a hundred times finer.
  std::vector<LayerPaths> groups = preview_layer_paths(sheet->paths, first);
  const PointBox spanned = box_of(groups);
  const double second =
      spanned.any ? larger_side(spanned.max_x - spanned.min_x, spanned.max_y - spanned.min_y) * kFlatnessShare : 0;
  // The same tolerance flattens the same way: only a new one is run again.
  if (second > 0 && second != first) groups = preview_layer_paths(sheet->paths, second);

  PreviewView view;
  // Measured again, since a second flattening can move the outermost points. The sheet's stated
  // box stands in when the paths yield no points.
  const PointBox drawn = box_of(groups);
  view.rect = drawn.any ? std::array<double, 4>{drawn.min_x, drawn.min_y, drawn.max_x - drawn.min_x,
                                                drawn.max_y - drawn.min_y}
                        : std::array<double, 4>{sheet->min_x, sheet->min_y, sheet->width, sheet->height};

  // Must come before preview_mesh, which takes whole triangles for granted. An empty list passes,
  // as 0 divides evenly; 10 numbers fail the whole preview, drawing included.
  if (preview.triangles.size() % 9 != 0) {
    return fail("a triangle list is nine numbers a triangle, not " + std::to_string(preview.triangles.size()));
  }
  view.mesh = preview_mesh(preview.triangles);
  view.shapes = flat_shapes(std::move(groups));
  return view;
}

void show_product_fit(ProductFitResult result) {
  widgets::picker_set_note(result.key, fit_status_text(result.fit));
}

// Everything that can fail is done before the first widget call, so a preview that cannot be built
// leaves the picker's thumbnail and 3-D page untouched.
void show_product_preview(ProductPreviewResult result) {
  if (!result.preview) {
    report_preview_failure(result.preview.error().message);
    return;
  }
  Result<PreviewView> view = build_preview_view(*result.preview);
  if (!view) {
    report_preview_failure(view.error().message);
    return;
  }
  const auto [x, y, width, height] = view->rect;
  widgets::picker_set_shapes(result.key, std::move(view->shapes), x, y, width, height);
  // Read before the mesh is moved away. The mesh is handed over only if picker_set_solid returns
  // true, and before the redraw is requested, so that the redraw finds the new one.
  const bool solid = !view->mesh.vertices.empty();
  if (!widgets::picker_set_solid(result.key, solid)) return;
  show_solid_mesh(std::move(view->mesh));
  request_solid_redraw();
}

}  // namespace kolvo::ui::bridge
