// What the add-item picker fetches for its current product row: how many
// more of the product fit on the design's boards (a sentence under the
// preview) and its preview (the flat drawing for the thumbnail, the mesh for
// the 3-D view). Each fetch runs on a client lane and hands its answer to
// the Qt thread, where the picker takes it only while the row it was asked
// for is still current; nothing is cached or cancelled.
//
// Both answers are read strictly: one JSON object (or an array of the
// members in order), a member given twice or anything after the value is a
// fault; missing members read as empty, and null numbers and lists too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "client/client.h"
#include "service/scheduler.h"
#include "ui/app/client_context.h"
#include "ui/bridge/solid.h"
#include "ui/core/widget_records.h"

namespace kolvo::ui::bridge {

// One fetch for one selection, owned by its lane task.
struct ProductFetchTask {
  client::Client client;
  std::string design;
  std::string product;
  std::string key;  // the row's key the answer is shown for
  std::shared_ptr<const service::Executor> ui;
  // Whose current design the answer is checked against: once the window has
  // left `design`, the answer (the server's "unknown design") is dropped.
  std::shared_ptr<const ClientAccess> access;
};

// The fit route's answer; the server caps `fits` at 500.
struct ProductFit {
  std::string product;
  std::uint32_t boards = 0;
  std::uint32_t fits = 0;
  friend bool operator==(const ProductFit&, const ProductFit&) = default;
};

// The preview route's answer: one unit nested alone as a sheet SVG, and the
// assembled mesh as nine millimetre numbers a triangle (empty: none).
struct ProductPreview {
  std::string product;
  std::string svg;
  std::vector<double> triangles;
  friend bool operator==(const ProductPreview&, const ProductPreview&) = default;
};

struct ProductFitResult {
  std::string key;
  client::ClientResult<ProductFit> fit;
};
struct ProductPreviewResult {
  std::string key;
  client::ClientResult<ProductPreview> preview;
};

// "/designs/{design}/products/{product}/{route}", both ids one encoded
// segment each.
std::string product_route_path(std::string_view design, std::string_view product, std::string_view route);

// A 2xx answer's body read as the record; a fault is "transport", "answer to
// {path} (HTTP {status}) not decoded: {reason}".
client::ClientResult<ProductFit> decode_product_fit(std::string_view path, const client::Answer& answer);
client::ClientResult<ProductPreview> decode_product_preview(std::string_view path, const client::Answer& answer);

// The picker's sentence for a fit: "Doesn't fit on the current board",
// "1 more fits on …", "{n} more fit on …", "500+ more fit on …".
std::string fit_sentence(const ProductFit& fit);
// The sentence, or "Fit unknown: {message}".
std::string fit_status_text(const client::ClientResult<ProductFit>& fit);

// The lane steps: one GET each, no query; the result posted through `ui`,
// and dropped there once the window has left the task's design.
void fetch_product_fit(ProductFetchTask task);
void fetch_product_preview(ProductFetchTask task);

// What a preview shows: the drawing's shapes with the rectangle they fill
// (x, y, width, height), and the mesh.
struct PreviewView {
  std::vector<FlatShape> shapes;
  std::array<double, 4> rect{};
  SolidMesh mesh;
};

// The drawing flattened twice: first finely enough for its stated box, then
// for the box its paths really span, so a small drawing in a large box is
// not cut coarsely. Fails with the SVG reader's sentence, or "a triangle
// list is nine numbers a triangle, not {n}".
Result<PreviewView> build_preview_view(const ProductPreview& preview);
// The corners' box centre (never overflowing) and largest span (0 when
// none is above 0), every number as a float. Assumes whole triangles.
SolidMesh preview_mesh(const std::vector<double>& triangles);

// The Qt-thread steps. The fit's sentence goes under the preview; a preview
// fills the thumbnail, offers the 3-D page when there is a mesh and hands
// the mesh to the 3-D view. Answers for a row no longer current change
// nothing in the picker; a failure "Preview: {message}" goes to the main
// window's status line.
void show_product_fit(ProductFitResult result);
void show_product_preview(ProductPreviewResult result);

}  // namespace kolvo::ui::bridge
