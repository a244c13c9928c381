// What the add-item picker fetches for its current row: how many more fit on
// the design's boards, and its preview (thumbnail drawing and 3-D mesh). Each
// runs on a client lane; the Qt thread takes the answer only while its row
// is still current. Nothing is cached or cancelled.
//
// Answers are read strictly: one JSON object (or an array of the members in
// order); a repeated member or anything after the value is a fault; missing
// members, null numbers and null lists read as empty.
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

// Owned by its lane task.
struct ProductFetchTask {
  client::Client client;
  std::string design;
  std::string product;
  std::string key;  // the row's key the answer is shown for
  std::shared_ptr<const service::Executor> ui;
  // Dropped once the window has left `design` (the server's "unknown design").
  std::shared_ptr<const ClientAccess> access;
};

// The server caps `fits` at 500.
struct ProductFit {
  std::string product;
  std::uint32_t boards = 0;
  std::uint32_t fits = 0;
  friend bool operator==(const ProductFit&, const ProductFit&) = default;
};

// One unit nested alone as a sheet SVG; the mesh nine mm numbers a triangle
// (empty: none).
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

// "/designs/{design}/products/{product}/{route}", each id one encoded segment.
std::string product_route_path(std::string_view design, std::string_view product, std::string_view route);

// For a 2xx answer; a fault is "transport",
// "answer to {path} (HTTP {status}) not decoded: {reason}".
client::ClientResult<ProductFit> decode_product_fit(std::string_view path, const client::Answer& answer);
client::ClientResult<ProductPreview> decode_product_preview(std::string_view path, const client::Answer& answer);

// "Doesn't fit on the current board", "1 more fits on …", "{n} more fit on …",
// "500+ more fit on …".
std::string fit_sentence(const ProductFit& fit);
// Or "Fit unknown: {message}".
std::string fit_status_text(const client::ClientResult<ProductFit>& fit);

// One GET each, no query; the result posted through `ui`, dropped there once
// the window has left the task's design.
void fetch_product_fit(ProductFetchTask task);
void fetch_product_preview(ProductFetchTask task);

// `rect`: x, y, width, height the shapes fill.
struct PreviewView {
  std::vector<FlatShape> shapes;
  std::array<double, 4> rect{};
  SolidMesh mesh;
};

// Flattened twice, for the stated box then for the box the paths span, so a
// small drawing in a large box is not cut coarsely. Fails with the SVG
// reader's sentence, or "a triangle list is nine numbers a triangle, not {n}".
Result<PreviewView> build_preview_view(const ProductPreview& preview);
// The corners' box centre (never overflowing) and largest span (0 when none
// is above 0), as floats. Assumes whole triangles.
SolidMesh preview_mesh(const std::vector<double>& triangles);

// Qt thread. The fit's sentence goes under the preview; a preview fills the
// thumbnail and, with a mesh, offers the 3-D page. Answers for a row no
// longer current change nothing in the picker; a failure
// "Preview: {message}" goes to the main window's status line.
void show_product_fit(ProductFitResult result);
void show_product_preview(ProductPreviewResult result);

}  // namespace kolvo::ui::bridge
