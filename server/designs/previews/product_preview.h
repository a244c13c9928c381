// What the add-item dialog shows of a catalog product: one unit at its
// defaults on a stock of the open design, flat on a board shrunk round it and
// assembled as a triangle list (the preview), and how many more whole units
// fit the room the design's boards leave (the fit). Neither changes the
// design: the preview never waits for the design's nest, the fit waits for the
// stock's nest and counts against it. Every private nest runs on a nest thread
// under a token the design's close and the server's stop cancel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "base/result.h"
#include "job/job_nest_records.h"
#include "mark_base/settings.h"
#include "nest/nest_error.h"
#include "part/placed_part.h"
#include "product/product.h"
#include "server/designs/state/design_state.h"
#include "server/state/server_state.h"
#include "service/router/http.h"

namespace kolvo::server {

// A detailed mesh of more triangles than this is previewed plain.
inline constexpr std::size_t kDetailTriangleLimit = 20000;
// The board compaction's estimate: the padded pieces' area times this.
inline constexpr double kPreviewAreaFactor = 1.4;
// The compaction's side grows by this after each try that does not fit.
inline constexpr double kPreviewGrowth = 1.2;
// Then the first layout is kept.
inline constexpr std::uint32_t kPreviewCompactionTries = 64;

struct ProductPreview {
  std::string product;             // id
  std::string svg;                 // the unit's flat sheet, in the sheet route's dialect
  std::vector<double> triangles;   // nine per triangle: x y z of each corner, mm, world frame
};

// No sheet furniture, no clamp border, no borders.
mark_base::Settings preview_settings();

// The compaction's re-nest of the unit.
using PreviewNest = std::function<Result<job::JobNest, nest::NestError>(const mark_base::Settings& settings)>;

// The first layout unless it lies on exactly one board with nothing unplaced;
// then boards of min(side, W) by min(side, L) are tried, side from G + max(the
// largest padded piece side, sqrt(1.4 × padded area)) growing by 1.2, until
// one holds the unit on one board with nothing unplaced (a failed re-nest is
// no fit), the side reaches max(W, L), or 64 tries: then the first layout.
// Pieces are padded by the layout's gap G. Fails only when cancelled.
Result<job::JobNest, nest::NestError> compact_preview_board(job::JobNest first, const mark_base::Settings& flat,
                                                            const PreviewNest& renest);

// The detailed model's when it has at most `limit` triangles, else the plain
// model's. Fails with the solid builder's sentence.
Result<std::vector<double>> preview_triangles(std::span<const part::PlacedPart> parts,
                                              std::size_t limit = kDetailTriangleLimit);

// On the stock (none: the default). NotFound "no stock {id}"; Invalid with the
// unit's, nest's, writer's, assembly's or solids' sentence; DesignClosed when
// the design closes or the server stops meanwhile.
EditResult<ProductPreview> build_product_preview(DesignSession& session,
                                                 std::shared_ptr<const product::Product> product,
                                                 const std::optional<std::string>& stock,
                                                 std::size_t triangle_limit = kDetailTriangleLimit);

// Compact.
Result<std::string> product_preview_json(const ProductPreview& preview);

// Tests only: runs on the nest thread before each preview's or fit's work,
// with its token. Returns the hook it replaced.
std::function<void(const CancelToken&)> set_preview_work_hook(std::function<void(const CancelToken&)> hook);

// GET /designs/{id}/products/{product}/preview.
service::Response preview_product_route(const AppState& state, service::Request& request);
// GET /designs/{id}/products/{product}/fit.
service::Response fit_product_route(const AppState& state, service::Request& request);

}  // namespace kolvo::server
