#include "assembly/render/view_image.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "assembly/solids/solid_model.h"
#include "base/cancellation.h"
#include "base/parallel_map.h"

namespace kolvo::assembly {
namespace {

using formats::cross;
using formats::dot;
using formats::length;

constexpr double kNoDepth = -std::numeric_limits<double>::infinity();
// Neighbours within two samples along the axes: a covered sample next to a
// boundary within that reach is drawn as outline.
constexpr int kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {-2, 0}, {0, 2}, {0, -2}};
constexpr double kCreaseCosine = 0.9396926207859084;  // cos 20°
constexpr double kParallelCosine = 0.999999999;
constexpr double kPlaneGap = 0.05;  // mm between parallel planes that still counts as one face
constexpr double kDepthStep = 2.0;  // sample units of depth

bool finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::uint32_t shaded(std::uint32_t base, double shade) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double channel = std::floor(shade * static_cast<double>((base >> shift) & 0xFF) + 0.5);
    out |= static_cast<std::uint32_t>(std::clamp(channel, 0.0, 255.0)) << shift;
  }
  return out;
}

[[noreturn]] void picture_too_large(std::uint64_t width, std::uint64_t height) {
  std::fprintf(stderr, "rasterize_view: a %llu × %llu picture is beyond the %llu pixel side its callers promise\n",
               static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
               static_cast<unsigned long long>(kMaxViewSide));
  std::abort();
}

// The samples of one band: its own sample rows and two more above and below.
struct BandSamples {
  std::int64_t first_row;  // a
  std::int64_t end_row;    // b, exclusive
  std::int64_t columns;    // 2W
  std::vector<double> depth;
  std::vector<std::uint64_t> face;

  BandSamples(std::int64_t a, std::int64_t b, std::int64_t cols)
      : first_row(a), end_row(b), columns(cols),
        depth(static_cast<std::size_t>((b - a) * cols), kNoDepth),
        face(static_cast<std::size_t>((b - a) * cols), 0) {}

  std::size_t at(std::int64_t i, std::int64_t j) const {
    return static_cast<std::size_t>((j - first_row) * columns + i);
  }
  bool kept(std::int64_t i, std::int64_t j) const { return i >= 0 && i < columns && j >= first_row && j < end_row; }
};

// The sample rows a band of pixel rows s .. min(H, s + kBandRows) − 1 draws:
// its own and two more above and below, inside the grid; [first, end).
std::pair<std::int64_t, std::int64_t> band_sample_rows(std::int64_t s, std::int64_t H) {
  const std::int64_t e = std::min(H, s + static_cast<std::int64_t>(kBandRows));
  return {std::max<std::int64_t>(2 * s - 2, 0), std::min(2 * H, 2 * e + 2)};
}

// Twice the signed area in samples².
double face_area(const ViewRaster::Face& t) {
  return (t.sx[1] - t.sx[0]) * (t.sy[2] - t.sy[0]) - (t.sx[2] - t.sx[0]) * (t.sy[1] - t.sy[0]);
}

// The samples a face's bounding box covers, inclusive, cut to the grid of
// 2W × 2H samples; empty (first past last) when it lies outside.
struct FaceBox {
  std::int64_t first_column = 0, last_column = -1, first_row = 0, last_row = -1;
  bool empty() const { return first_column > last_column || first_row > last_row; }
};

FaceBox face_box(const ViewRaster::Face& t, std::uint64_t width, std::uint64_t height) {
  // Bounds in doubles first: the box is cut to the grid before it becomes integers.
  const double c0 = std::max(std::floor(std::min({t.sx[0], t.sx[1], t.sx[2]})), 0.0);
  const double c1 = std::min(std::ceil(std::max({t.sx[0], t.sx[1], t.sx[2]})), static_cast<double>(2 * width) - 1);
  const double r0 = std::max(std::floor(std::min({t.sy[0], t.sy[1], t.sy[2]})), 0.0);
  const double r1 = std::min(std::ceil(std::max({t.sy[0], t.sy[1], t.sy[2]})), static_cast<double>(2 * height) - 1);
  if (c0 > c1 || r0 > r1) return {};
  return {static_cast<std::int64_t>(c0), static_cast<std::int64_t>(c1), static_cast<std::int64_t>(r0),
          static_cast<std::int64_t>(r1)};
}

static_assert(2 * kMaxViewSide - 1 <= std::numeric_limits<std::int16_t>::max(), "a face's box holds sample numbers");

FaceBox box_of(const ViewRaster::Face& t) { return {t.first_column, t.last_column, t.first_row, t.last_row}; }

// For each band, the faces whose sample rows meet the band's, in order: a
// band visits those only, so a picture of many small faces costs about one
// visit a face, not one for every band.
std::vector<std::vector<std::uint32_t>> faces_by_band(const ViewRaster& raster) {
  const ViewRaster::Faces& faces = raster.faces;
  if (faces.size() >= std::numeric_limits<std::uint32_t>::max()) return {};
  const auto H = static_cast<std::int64_t>(raster.height);
  const auto rows = static_cast<std::int64_t>(kBandRows);
  const std::int64_t bands = (H + rows - 1) / rows;
  std::vector<std::vector<std::uint32_t>> by_band(static_cast<std::size_t>(bands));
  for (std::size_t index = 0; index < faces.size(); ++index) {
    const FaceBox t = box_of(faces[index]);
    // Bands reach one sample row past their own on each side: those from one
    // band before the first row's to one after the last row's are tested.
    const std::int64_t from = std::max<std::int64_t>(t.first_row / (2 * rows) - 1, 0);
    const std::int64_t to = std::min(t.last_row / (2 * rows) + 1, bands - 1);
    for (std::int64_t b = from; b <= to; ++b) {
      const auto [first, end] = band_sample_rows(b * rows, H);
      if (t.first_row <= end - 1 && t.last_row >= first) by_band[static_cast<std::size_t>(b)].push_back(
          static_cast<std::uint32_t>(index));
    }
  }
  return by_band;
}

// The span of sample row centre y across the triangle, widened to whole
// samples by the caller; false when no edge reaches the row.
bool row_span(const ViewRaster::Face& t, double y, double& low, double& high) {
  low = std::numeric_limits<double>::infinity();
  high = -low;
  bool any = false;
  for (int e = 0; e < 3; ++e) {
    const int f = (e + 1) % 3;
    const double ya = t.sy[e], yb = t.sy[f], xa = t.sx[e], xb = t.sx[f];
    if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
    any = true;
    if (std::fabs(ya - yb) < 2.220446049250313e-16) {
      low = std::min({low, xa, xb});
      high = std::max({high, xa, xb});
    } else {
      const double x = xa + (y - ya) * (xb - xa) / (yb - ya);
      low = std::min(low, x);
      high = std::max(high, x);
    }
  }
  return any;
}

// Calls at(i, j, px, py) for each sample of rows rows_from .. rows_to (inside
// the face's box) that may lie in the face, (px, py) its centre, row by row
// until it returns false; returns whether it did.
template <class At>
bool each_candidate_sample(const ViewRaster::Face& t, const FaceBox& box, std::int64_t rows_from,
                           std::int64_t rows_to, At&& at) {
  const double y_low = std::min({t.sy[0], t.sy[1], t.sy[2]});
  const double y_high = std::max({t.sy[0], t.sy[1], t.sy[2]});
  for (std::int64_t j = rows_from; j <= rows_to; ++j) {
    const double py = static_cast<double>(j) + 0.5;
    double low = 0, high = 0;
    if (!row_span(t, std::clamp(py, y_low, y_high), low, high)) continue;
    const std::int64_t from = std::max(static_cast<std::int64_t>(std::floor(low - 1)), box.first_column);
    const std::int64_t to = std::min(static_cast<std::int64_t>(std::ceil(high + 1)), box.last_column);
    for (std::int64_t i = from; i <= to; ++i)
      if (!at(i, j, static_cast<double>(i) + 0.5, py)) return false;
  }
  return true;
}

void draw_triangle(const ViewRaster& raster, std::uint64_t index, BandSamples& band) {
  const ViewRaster::Face& t = raster.faces[index];
  const FaceBox box = box_of(t);
  const double area = face_area(t);
  const auto draw = [&](std::int64_t i, std::int64_t j, double px, double py) {
    const double w0 = ((t.sx[1] - px) * (t.sy[2] - py) - (t.sx[2] - px) * (t.sy[1] - py)) / area;
    const double w1 = ((t.sx[2] - px) * (t.sy[0] - py) - (t.sx[0] - px) * (t.sy[2] - py)) / area;
    const double w2 = ((t.sx[0] - px) * (t.sy[1] - py) - (t.sx[1] - px) * (t.sy[0] - py)) / area;
    if (w0 < -1e-12 || w1 < -1e-12 || w2 < -1e-12) return true;
    const double depth = w0 * t.sz[0] + w1 * t.sz[1] + w2 * t.sz[2];
    const std::size_t s = band.at(i, j);
    if (depth > band.depth[s]) {  // strictly: on a tie the triangle drawn first stays
      band.depth[s] = depth;
      band.face[s] = index;
    }
    return true;
  };
  each_candidate_sample(t, box, std::max(box.first_row, band.first_row), std::min(box.last_row, band.end_row - 1),
                        draw);
}

// Whether any band would draw the face in a sample: a face that covers the
// centre of none can change no pixel, and a picture of a large item has many
// smaller than the samples' spacing. draw_triangle's samples and test; a
// weight whose numerator is well below −1e-12 times the area is below −1e-12
// however the division rounds, so most samples are turned away without the
// three divisions.
bool covers_a_sample(const ViewRaster::Face& t, const FaceBox& box) {
  const double area = face_area(t);
  const double sign = area < 0 ? -1.0 : 1.0;
  const double clearly_outside = -1.01e-12 * std::fabs(area);
  const auto outside = [&](std::int64_t, std::int64_t, double px, double py) {
    const double c0 = (t.sx[1] - px) * (t.sy[2] - py) - (t.sx[2] - px) * (t.sy[1] - py);
    if (c0 * sign < clearly_outside) return true;
    const double c1 = (t.sx[2] - px) * (t.sy[0] - py) - (t.sx[0] - px) * (t.sy[2] - py);
    if (c1 * sign < clearly_outside) return true;
    const double c2 = (t.sx[0] - px) * (t.sy[1] - py) - (t.sx[1] - px) * (t.sy[0] - py);
    if (c2 * sign < clearly_outside) return true;
    return c0 / area < -1e-12 || c1 / area < -1e-12 || c2 / area < -1e-12;
  };
  return !each_candidate_sample(t, box, box.first_row, box.last_row, outside);
}

bool is_outline_sample(const ViewRaster& raster, const BandSamples& band, std::int64_t i, std::int64_t j) {
  const std::uint64_t own = band.face[band.at(i, j)];
  const ViewRaster::Face& f = raster.faces[own];
  for (const auto& step : kNeighbours) {
    const std::int64_t ni = i + step[0], nj = j + step[1];
    if (!band.kept(ni, nj)) return true;
    const std::size_t n = band.at(ni, nj);
    if (band.depth[n] == kNoDepth) return true;
    const std::uint64_t other = band.face[n];
    if (other == own) continue;
    const ViewRaster::Face& g = raster.faces[other];
    if (g.part != f.part) return true;
    const double cosine = dot(f.normal, g.normal);
    if (cosine < kCreaseCosine) return true;
    if (cosine > kParallelCosine && std::fabs(f.offset - g.offset) > kPlaneGap) return true;
    const double plane = f.z0 + f.dz_dx * (static_cast<double>(ni) + 0.5) + f.dz_dy * (static_cast<double>(nj) + 0.5);
    if (std::fabs(band.depth[n] - plane) > kDepthStep) return true;
  }
  return false;
}

}  // namespace

ViewBasis view_basis(const Point3& direction) {
  const double size = length(direction);
  // A NaN length fails the test too: a direction that is not finite looks down.
  const Point3 d = size >= 1e-12 && std::isfinite(size) ? direction / size : Point3{0, 0, 1};
  Point3 r{-d.y, d.x, 0};
  const double across = length(r);
  // Looking straight up or down, every horizontal axis is perpendicular to d.
  r = across < 1e-12 ? Point3{1, 0, 0} : r / across;
  return {d, r, cross(d, r)};
}

namespace {

// Hands each of the parts' triangles that faces the viewer to `take`, shaded,
// in the model's order, one placed triangle at a time: neither a part's
// placed triangles nor (for a picture) the whole list are ever held.
// `start` is told the model's triangle count before the first is handed on.
template <class Start, class Take>
Result<void, nest::NestError> each_view_triangle(std::span<const part::PlacedPart> parts, const ViewBasis& basis,
                                                 SolidStore* solids, Start&& start, Take&& take) {
  auto held = panel_meshes(parts, solids);
  if (current_token_cancelled()) return nest::fail(nest::NestError::cancelled());
  if (!held) return nest::fail(nest::error_from_display(held.error()));
  start(held->triangles);
  const Point3& d = basis.toward;
  const Point3& r = basis.right;
  const Point3& u = basis.up;
  // Mostly from the viewer, somewhat from above and a little from the left.
  const Point3 light = d * 0.881917103688197 - r * 0.15430334996209194 + u * 0.44543540318737407;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TrianglePlacer place(parts[i], i);
    const PanelMesh& mesh = *held->meshes[i];
    for (std::size_t k = 0; k < mesh.size(); ++k) {
      const SolidTriangle t = place(mesh.triangle(k));
      if (!finite(t.a) || !finite(t.b) || !finite(t.c)) continue;
      Point3 n = cross(t.b - t.a, t.c - t.a);
      const double size = length(n);
      n = size < 1e-12 ? Point3{0, 0, 0} : n / size;
      if (!(dot(n, d) > 1e-9)) continue;  // turned away, edge-on or degenerate
      const double shade = 0.65 + 0.35 * std::max(dot(n, light), 0.0);
      ViewTriangle v;
      const Point3* corners[3] = {&t.a, &t.b, &t.c};
      for (int k = 0; k < 3; ++k) {
        v.x[k] = dot(r, *corners[k]);
        v.y[k] = -dot(u, *corners[k]);
        v.z[k] = dot(d, *corners[k]);
      }
      v.normal = n;
      v.offset = dot(n, t.a);
      v.part = t.part;
      v.colour = shaded(t.engraved ? kMarkColour : kFaceColour, shade);
      take(v);
    }
  }
  return {};
}

// The raster grown one given triangle at a time: its face, when it can show
// in a sample.
class RasterBuilder {
 public:
  RasterBuilder(double origin_x, double origin_y, double scale, std::uint64_t width, std::uint64_t height)
      : origin_x_(origin_x), origin_y_(origin_y), k_(2.0 * scale) {  // samples per millimetre
    if (width > kMaxViewSide || height > kMaxViewSide) picture_too_large(width, height);
    raster_.width = width;
    raster_.height = height;
  }

  void add(const ViewTriangle& v) {
    ViewRaster::Face face;
    face.normal = v.normal;
    face.offset = v.offset;
    face.part = static_cast<std::uint32_t>(v.part);
    face.colour = v.colour;
    bool usable = finite(v.normal) && std::isfinite(v.offset);
    for (int c = 0; c < 3; ++c) {
      face.sx[c] = (v.x[c] - origin_x_) * k_;
      face.sy[c] = (v.y[c] - origin_y_) * k_;
      face.sz[c] = v.z[c] * k_;
      usable = usable && std::isfinite(face.sx[c]) && std::isfinite(face.sy[c]) && std::isfinite(face.sz[c]);
    }
    // A triangle that is not finite takes part in nothing: no sample shows it.
    if (!usable) return;
    const double area = face_area(face);
    if (std::fabs(area) < 1e-12) return;
    const FaceBox box = face_box(face, raster_.width, raster_.height);
    if (box.empty() || !covers_a_sample(face, box)) return;
    face.first_column = static_cast<std::int16_t>(box.first_column);
    face.last_column = static_cast<std::int16_t>(box.last_column);
    face.first_row = static_cast<std::int16_t>(box.first_row);
    face.last_row = static_cast<std::int16_t>(box.last_row);
    const auto& sx = face.sx;
    const auto& sy = face.sy;
    const auto& sz = face.sz;
    face.dz_dx = ((sy[2] - sy[0]) * (sz[1] - sz[0]) - (sy[1] - sy[0]) * (sz[2] - sz[0])) / area;
    face.dz_dy = ((sx[1] - sx[0]) * (sz[2] - sz[0]) - (sx[2] - sx[0]) * (sz[1] - sz[0])) / area;
    face.z0 = sz[0] - sx[0] * face.dz_dx - sy[0] * face.dz_dy;
    raster_.faces.push_back(face);
  }

  ViewRaster finish() && {
    raster_.band_faces = faces_by_band(raster_);
    return std::move(raster_);
  }

 private:
  double origin_x_, origin_y_, k_;
  ViewRaster raster_;
};

// The bytes of the rasters being filled, shared by every picture of the process.
struct RasterBytes {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t held = 0;     // guarded by mutex
  std::size_t pictures = 0;  // guarded by mutex
  std::size_t most = 0;     // guarded by mutex
  std::optional<std::size_t> bound;  // guarded by mutex; none: kRasterBytesInFlight
};

RasterBytes& raster_bytes() {
  static RasterBytes bytes;
  return bytes;
}

// One picture's count against kRasterBytesInFlight, from take() until the
// picture is drawn (the turn's end). The wait ends when another picture ends
// (each is drawn without waiting on anything but its own bands) or when the
// current token is cancelled, looked at every 50 ms; a cancelled picture goes
// on to see the stop itself.
class RasterTurn {
 public:
  RasterTurn() = default;
  RasterTurn(const RasterTurn&) = delete;
  RasterTurn& operator=(const RasterTurn&) = delete;
  ~RasterTurn() {
    if (!taken_) return;
    RasterBytes& all = raster_bytes();
    {
      std::lock_guard lock(all.mutex);
      all.held -= bytes_;
      --all.pictures;
    }
    all.ended.notify_all();
  }

  void take(std::size_t bytes) {
    RasterBytes& all = raster_bytes();
    std::unique_lock lock(all.mutex);
    while (all.pictures > 0 && all.held + bytes > all.bound.value_or(kRasterBytesInFlight) &&
           !current_token_cancelled())
      all.ended.wait_for(lock, std::chrono::milliseconds(50));
    all.held += bytes;
    ++all.pictures;
    all.most = std::max(all.most, all.held);
    bytes_ = bytes;
    taken_ = true;
  }

 private:
  std::size_t bytes_ = 0;
  bool taken_ = false;
};

}  // namespace

void ViewRaster::Faces::push_back(const Face& face) {
  if (blocks_.empty() || blocks_.back().size() == kFirst << (blocks_.size() - 1))
    blocks_.emplace_back().reserve(kFirst << blocks_.size());
  blocks_.back().push_back(face);
  ++size_;
}

std::size_t raster_bytes_estimate(std::size_t triangles) { return triangles / 2 * sizeof(ViewRaster::Face); }

std::size_t raster_bytes_in_flight() {
  RasterBytes& all = raster_bytes();
  std::lock_guard lock(all.mutex);
  return all.held;
}

std::size_t raster_bytes_most_in_flight() {
  RasterBytes& all = raster_bytes();
  std::lock_guard lock(all.mutex);
  return all.most;
}

std::optional<std::size_t> set_raster_bytes_bound(std::optional<std::size_t> bytes) {
  RasterBytes& all = raster_bytes();
  std::optional<std::size_t> before;
  {
    std::lock_guard lock(all.mutex);
    before = std::exchange(all.bound, bytes);
    all.most = all.held;
  }
  all.ended.notify_all();
  return before;
}

Result<std::vector<ViewTriangle>, nest::NestError> project_view_triangles(std::span<const part::PlacedPart> parts,
                                                                          const ViewBasis& basis, SolidStore* solids) {
  std::vector<ViewTriangle> out;
  auto done = each_view_triangle(
      parts, basis, solids, [&](std::size_t held) { out.reserve(held / 2); },
      [&](const ViewTriangle& v) { out.push_back(v); });
  if (!done) return nest::fail(done.error());
  return out;
}

ViewRaster prepare_view_raster(std::span<const ViewTriangle> triangles, double origin_x, double origin_y, double scale,
                               std::uint64_t width, std::uint64_t height) {
  RasterBuilder builder(origin_x, origin_y, scale, width, height);
  for (const ViewTriangle& v : triangles) builder.add(v);
  return std::move(builder).finish();
}

std::vector<std::uint32_t> render_band(const ViewRaster& raster, std::uint64_t first_row) {
  const auto W = static_cast<std::int64_t>(raster.width);
  const auto H = static_cast<std::int64_t>(raster.height);
  const auto s = static_cast<std::int64_t>(first_row);
  const std::int64_t e = std::min(H, s + static_cast<std::int64_t>(kBandRows));
  if (s >= e || current_token_cancelled()) return {};
  const auto [first_sample, end_sample] = band_sample_rows(s, H);
  BandSamples band(first_sample, end_sample, 2 * W);
  const std::size_t index = first_row / kBandRows;
  if (first_row % kBandRows == 0 && index < raster.band_faces.size()) {
    for (const std::uint32_t t : raster.band_faces[index]) draw_triangle(raster, t, band);
  } else {
    for (std::size_t t = 0; t < raster.faces.size(); ++t) draw_triangle(raster, t, band);
  }

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>((e - s) * W), 0);
  for (std::int64_t y = s; y < e; ++y) {
    for (std::int64_t x = 0; x < W; ++x) {
      std::uint32_t red = 0, green = 0, blue = 0, covered = 0;
      for (std::int64_t j = 2 * y; j < 2 * y + 2; ++j) {
        for (std::int64_t i = 2 * x; i < 2 * x + 2; ++i) {
          const std::size_t at = band.at(i, j);
          if (band.depth[at] == kNoDepth) continue;
          const std::uint32_t colour =
              is_outline_sample(raster, band, i, j) ? kOutlineColour : raster.faces[band.face[at]].colour;
          red += (colour >> 16) & 0xFF;
          green += (colour >> 8) & 0xFF;
          blue += colour & 0xFF;
          ++covered;
        }
      }
      if (covered == 0) continue;
      const double c = covered;
      auto mean = [c](std::uint32_t sum) { return static_cast<std::uint32_t>(std::floor(sum / c + 0.5)); };
      const auto alpha = static_cast<std::uint32_t>(std::floor(c * 255 * 0.25 + 0.5));
      pixels[static_cast<std::size_t>((y - s) * W + x)] = alpha << 24 | mean(red) << 16 | mean(green) << 8 | mean(blue);
    }
  }
  return pixels;
}

ViewImage rasterize_view(std::span<const ViewTriangle> triangles, double origin_x, double origin_y, double scale,
                         std::uint64_t width, std::uint64_t height) {
  if (width > kMaxViewSide || height > kMaxViewSide) picture_too_large(width, height);
  return rasterize_prepared(prepare_view_raster(triangles, origin_x, origin_y, scale, width, height), scale);
}

ViewImage rasterize_prepared(const ViewRaster& raster, double scale) {
  const std::uint64_t width = raster.width;
  const std::uint64_t height = raster.height;
  std::vector<std::uint64_t> starts;
  for (std::uint64_t row = 0; row < height; row += kBandRows) starts.push_back(row);
  auto bands = parallel_map(std::span<const std::uint64_t>(starts),
                            [&raster](const std::uint64_t& first) { return render_band(raster, first); });
  // A band throws only when its memory runs out; the map has joined every band by now.
  if (!bands) throw std::runtime_error(bands.error().message);
  ViewImage image;
  image.width = width;
  image.height = height;
  image.scale = scale;
  image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  for (std::size_t b = 0; b < bands->size(); ++b) {
    const std::vector<std::uint32_t>& band = (*bands)[b];
    std::copy(band.begin(), band.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(starts[b] * width));
  }
  return image;
}

Result<ViewImage, nest::NestError> draw_view_image(std::span<const part::PlacedPart> parts,
                                                   const Point3& direction, const ViewFrame& frame,
                                                   SolidStore* solids) {
  if (frame.side > kMaxViewSide) {
    return nest::fail(nest::NestError::from_message("a picture of " + std::to_string(frame.side) +
                                                    " pixels a side is larger than the " +
                                                    std::to_string(kMaxViewSide) + " that can be drawn"));
  }
  if (parts.size() > std::numeric_limits<std::uint32_t>::max())
    return nest::fail(nest::NestError::from_message("a picture of more than 2^32 parts cannot be drawn"));
  const ViewBasis basis = view_basis(direction);
  const double margin = 1.06 * frame.radius;  // 6 % on every side
  const double scale = static_cast<double>(frame.side) / (2 * margin);
  const double origin_x = dot(basis.right, frame.centre) - margin;
  const double origin_y = -dot(basis.up, frame.centre) - margin;
  try {
    // Each projected triangle goes straight into the raster, which holds
    // what the bands read: no list of projected triangles is kept beside it.
    RasterBuilder builder(origin_x, origin_y, scale, frame.side, frame.side);
    RasterTurn turn;
    auto projected = each_view_triangle(
        parts, basis, solids,
        [&](std::size_t held) { turn.take(raster_bytes_estimate(held)); },
        [&](const ViewTriangle& v) { builder.add(v); });
    if (!projected) return nest::fail(projected.error());
    if (current_token_cancelled()) return nest::fail(nest::NestError::cancelled());
    const ViewRaster raster = std::move(builder).finish();
    ViewImage image = rasterize_prepared(raster, scale);
    // Bands that saw the stop drew nothing: such a picture is not one.
    if (current_token_cancelled()) return nest::fail(nest::NestError::cancelled());
    return image;
  } catch (const std::exception& e) {
    return nest::fail(nest::NestError::from_message(e.what()));
  }
}

}  // namespace kolvo::assembly
