#include "assembly/render/view_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "geometry/polygon.h"
#include "tests/support/scoped_override.h"

namespace kolvo::assembly {
namespace view_image_test {

using test_support::ScopedOverride;
using part::PlacedPart;

std::shared_ptr<const part::PartGeometry> box(double w, double h, double t) {
  return std::make_shared<const part::PartGeometry>("box", geometry::Polygon::rect(0, 0, w, h).value(), t);
}

part::Frame3 at(double x, double y, double z) {
  part::Frame3 f;
  f.origin = {x, y, z};
  return f;
}

std::uint32_t rgb(std::uint32_t word) { return word & 0xFFFFFF; }
std::uint32_t alpha(std::uint32_t word) { return word >> 24; }
std::uint32_t brightness(std::uint32_t word) { return ((word >> 16) & 0xFF) + ((word >> 8) & 0xFF) + (word & 0xFF); }

// Where a point of the parts' frame lands in a picture drawn by draw_view_image.
struct Camera {
  ViewBasis basis;
  ViewFrame frame;
  std::pair<int, int> pixel(const Point3& p) const {
    const double m = 1.06 * frame.radius;
    const double scale = static_cast<double>(frame.side) / (2 * m);
    const double x = (formats::dot(basis.right, p) - (formats::dot(basis.right, frame.centre) - m)) * scale;
    const double y = (-formats::dot(basis.up, p) - (-formats::dot(basis.up, frame.centre) - m)) * scale;
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
  }
};

std::uint32_t at_pixel(const ViewImage& image, std::pair<int, int> p) {
  return image.pixels.at(static_cast<std::size_t>(p.second) * image.width + static_cast<std::size_t>(p.first));
}

// The pixels of the square of (2·reach + 1)² around p.
std::vector<std::uint32_t> around(const ViewImage& image, std::pair<int, int> p, int reach) {
  std::vector<std::uint32_t> out;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) out.push_back(at_pixel(image, {p.first + dx, p.second + dy}));
  return out;
}

bool has_outline(const std::vector<std::uint32_t>& pixels) {
  for (std::uint32_t p : pixels)
    if (p == (0xFF000000u | kOutlineColour)) return true;
  return false;
}

// floor(s × base + 0.5) per channel.
std::uint32_t shade_of(std::uint32_t base, double s) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) out |= static_cast<std::uint32_t>(std::floor(s * ((base >> shift) & 0xFF) + 0.5)) << shift;
  return out;
}

TEST(ViewImage, NoPartsGiveATransparentSquareOfTheFramesSide) {
  auto image = draw_view_image({}, {1, 1, 1}, {{0, 0, 0}, 10, 64});
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_EQ(image->width, 64u);
  EXPECT_EQ(image->height, 64u);
  EXPECT_EQ(image->pixels, std::vector<std::uint32_t>(64 * 64, 0));
  EXPECT_DOUBLE_EQ(image->scale, 64 / (2 * 10.6));
}

TEST(ViewImage, ACubeAlongOneOneOneShowsThreeShadedFacesOutlinedAtItsEdges) {
  const std::vector<PlacedPart> parts = {{"cube", box(40, 40, 40), at(0, 0, 0)}};
  const Camera camera{view_basis({1, 1, 1}), {{20, 20, 20}, 40 * std::sqrt(3.0) / 2, 240}};
  auto image = draw_view_image(parts, {1, 1, 1}, camera.frame);
  ASSERT_TRUE(image) << image.error().text();

  // n · L for the three faces, from the light's components along d, r and u:
  // d = (1, 1, 1)/√3, r = (−1, 1, 0)/√2, u = (−1, −1, 2)/√6.
  const double a = 0.881917103688197 / std::sqrt(3.0), b = 0.15430334996209194 / std::sqrt(2.0),
               c = 0.44543540318737407 / std::sqrt(6.0);
  const std::uint32_t top = at_pixel(*image, camera.pixel({20, 20, 40}));
  const std::uint32_t right = at_pixel(*image, camera.pixel({40, 20, 20}));
  const std::uint32_t left = at_pixel(*image, camera.pixel({20, 40, 20}));
  EXPECT_EQ(top, 0xFF000000u | shade_of(kFaceColour, 0.65 + 0.35 * (a + 2 * c)));
  EXPECT_EQ(right, 0xFF000000u | shade_of(kFaceColour, 0.65 + 0.35 * (a + b - c)));
  EXPECT_EQ(left, 0xFF000000u | shade_of(kFaceColour, 0.65 + 0.35 * (a - b - c)));
  EXPECT_GT(brightness(top), brightness(right));
  EXPECT_GT(brightness(right), brightness(left));

  // Each face is two triangles meeting on a diagonal through its centre: no
  // line inside a face.
  for (const Point3& centre : {Point3{20, 20, 40}, Point3{40, 20, 20}, Point3{20, 40, 20}}) {
    const std::uint32_t own = at_pixel(*image, camera.pixel(centre));
    for (std::uint32_t p : around(*image, camera.pixel(centre), 6)) EXPECT_EQ(p, own);
  }
  // The three edges where the faces meet are drawn dark and whole...
  for (const Point3& edge : {Point3{40, 20, 40}, Point3{20, 40, 40}, Point3{40, 40, 20}}) {
    EXPECT_TRUE(has_outline(around(*image, camera.pixel(edge), 1))) << edge.x << " " << edge.y << " " << edge.z;
  }
  // ...and the silhouette dark, its border pixels part covered.
  for (const Point3& edge : {Point3{0, 20, 40}, Point3{40, 0, 20}, Point3{20, 40, 0}}) {
    bool dark = false;
    for (std::uint32_t p : around(*image, camera.pixel(edge), 1)) dark = dark || (p != 0 && rgb(p) == kOutlineColour);
    EXPECT_TRUE(dark) << edge.x << " " << edge.y << " " << edge.z;
  }
  // Just outside the silhouette nothing is drawn; on it, dark and part covered.
  const auto [sx, sy] = camera.pixel({0, 0, 40});  // the top corner of the picture's outline
  EXPECT_EQ(at_pixel(*image, {sx, sy - 3}), 0u);
  bool part_covered_dark = false;
  for (int dy = -2; dy <= 2; ++dy) {
    const std::uint32_t p = at_pixel(*image, {sx, sy + dy});
    if (alpha(p) > 0 && alpha(p) < 255 && rgb(p) == kOutlineColour) part_covered_dark = true;
  }
  EXPECT_TRUE(part_covered_dark);
}

TEST(ViewImage, TouchingPartsAreOutlinedBetweenThemAndOnePartIsNot) {
  auto piece = box(40, 40, 10);
  const std::vector<PlacedPart> two = {{"a", piece, at(0, 0, 0)}, {"b", piece, at(40, 0, 0)}};
  const std::vector<PlacedPart> one = {{"ab", box(80, 40, 10), at(0, 0, 0)}};
  const Camera camera{view_basis({0, 0, 1}), {{40, 20, 10}, 45, 200}};
  // From straight above the walls are edge-on (n · d = 0) and are not drawn.
  auto triangles = project_view_triangles(two, camera.basis);
  ASSERT_TRUE(triangles);
  ASSERT_FALSE(triangles->empty());
  for (const ViewTriangle& t : *triangles) EXPECT_EQ(t.normal, (Point3{0, 0, 1}));

  auto split = draw_view_image(two, {0, 0, 1}, camera.frame);
  auto whole = draw_view_image(one, {0, 0, 1}, camera.frame);
  ASSERT_TRUE(split && whole);
  const auto seam = camera.pixel({40, 20, 10});
  EXPECT_TRUE(has_outline(around(*split, seam, 1)));
  for (std::uint32_t p : around(*whole, seam, 3)) EXPECT_EQ(p, at_pixel(*whole, camera.pixel({20, 20, 10})));
}

// Two triangles covering the view rectangle [x0, x1] × [y0, y1] at depth 0,
// facing the viewer.
std::vector<ViewTriangle> rectangle(double x0, double y0, double x1, double y1, std::uint32_t colour,
                                    std::uint64_t part = 0) {
  ViewTriangle a;
  a.x = {x0, x1, x1};
  a.y = {y0, y0, y1};
  a.normal = {0, 0, 1};
  a.part = part;
  a.colour = colour;
  ViewTriangle b = a;
  b.x = {x0, x1, x0};
  b.y = {y0, y1, y1};
  return {a, b};
}

TEST(ViewImage, AlphaCountsCoveredSamplesAndColourAveragesThemAlone) {
  // One pixel is 2 × 2 samples of half a millimetre at scale 1.
  const auto square = rectangle(0.5, 0.5, 3.5, 3.5, kFaceColour);
  const ViewImage image = rasterize_view(square, 0, 0, 1, 8, 8);
  struct Case {
    int x, y;
    std::uint32_t alpha;
  };
  for (const Case& c : {Case{0, 0, 64}, Case{1, 0, 128}, Case{0, 1, 128}, Case{4, 4, 0}}) {
    const std::uint32_t p = image.pixels[c.y * 8 + c.x];
    EXPECT_EQ(alpha(p), c.alpha) << c.x << " " << c.y;
    // Border samples are outline samples; uncovered ones do not darken them.
    if (c.alpha != 0) {
      EXPECT_EQ(rgb(p), kOutlineColour) << c.x << " " << c.y;
    }
  }
  // Three samples within two of the border and one further in:
  // ((3 × 20 + 242) / 4, (3 × 20 + 222) / 4, (3 × 20 + 185) / 4), rounded.
  EXPECT_EQ(image.pixels[1 * 8 + 1], 0xFF4C473Du);
  ViewTriangle corner;
  corner.x = {0, 1.25, 0};
  corner.y = {0, 0, 1.25};
  corner.normal = {0, 0, 1};
  const ViewImage three = rasterize_view(std::vector<ViewTriangle>{corner}, 0, 0, 1, 2, 2);
  EXPECT_EQ(three.pixels[0], 0xBF000000u | kOutlineColour);  // alpha 191

  // One plane of one part in two colours: no line between them, and a pixel
  // on the seam averages two samples of each.
  auto halves = rectangle(0, 0, 4.5, 8, kFaceColour);
  for (const ViewTriangle& t : rectangle(4.5, 0, 8, 8, kMarkColour)) halves.push_back(t);
  const ViewImage seam = rasterize_view(halves, 0, 0, 1, 8, 8);
  EXPECT_EQ(seam.pixels[4 * 8 + 4], 0xFF877B68u);  // (135, 123, 104)
  EXPECT_EQ(seam.pixels[4 * 8 + 2], 0xFF000000u | kFaceColour);
  EXPECT_EQ(seam.pixels[4 * 8 + 5], 0xFF000000u | kMarkColour);
  // The same split between two parts is outlined.
  auto parts = rectangle(0, 0, 4.5, 8, kFaceColour, 0);
  for (const ViewTriangle& t : rectangle(4.5, 0, 8, 8, kMarkColour, 1)) parts.push_back(t);
  EXPECT_EQ(rasterize_view(parts, 0, 0, 1, 8, 8).pixels[4 * 8 + 4], 0xFF000000u | kOutlineColour);
}

TEST(ViewImage, EdgeOnAndDegenerateTrianglesAreNotDrawn) {
  ViewTriangle flat;  // all three corners on one view line
  flat.x = {1, 1, 1};
  flat.y = {0, 2, 4};
  flat.normal = {1, 0, 0};
  ViewTriangle point = flat;
  point.x = {2, 2, 2};
  point.y = {2, 2, 2};
  const ViewImage image = rasterize_view(std::vector<ViewTriangle>{flat, point}, 0, 0, 1, 4, 4);
  EXPECT_EQ(image.pixels, std::vector<std::uint32_t>(16, 0));
}

// An orthonormal camera under which the light is exactly (0, 0, −1), the
// normal of a part's face at z = 0, where its engraving is cut.
ViewBasis lit_from_below() {
  const Point3 l{0.881917103688197, -0.15430334996209194, 0.44543540318737407};  // L along d, r, u
  Point3 e1 = formats::cross(l, Point3{0, 1, 0});
  e1 = e1 / formats::length(e1);
  const Point3 e2 = formats::cross(l, e1);
  // Under these d, r, u the light is (0, 0, 1); a half turn about x makes it (0, 0, −1).
  auto turned = [](Point3 p) { return Point3{p.x, -p.y, -p.z}; };
  return {turned({e1.x, e2.x, l.x}), turned({e1.y, e2.y, l.y}), turned({e1.z, e2.z, l.z})};
}

TEST(ViewImage, FaceAndMarkColoursAtFullAndLeastLight) {
  part::PartGeometry engraved("plate", geometry::Polygon::rect(0, 0, 60, 30).value(), 6);
  engraved.engrave_contours.push_back(geometry::Polygon::rect(25, 5, 10, 10).value());
  const std::vector<PlacedPart> parts = {{"plate", std::make_shared<const part::PartGeometry>(std::move(engraved)),
                                          at(0, 0, 0)}};
  const std::uint32_t dim_face = 0x9D9078, dim_mark = 0x12100E;  // 0.65 of each: (157, 144, 120), (18, 16, 14)
  EXPECT_EQ(kFaceColour, 0xF2DEB9u);
  EXPECT_EQ(kMarkColour, 0x1C1816u);
  struct Case {
    ViewBasis basis;
    std::uint32_t face, mark;
  };
  // A face whose normal is the light gets its base colour itself; seen from
  // a little below, the face at z = 0 is turned toward the viewer but away
  // from the light, and gets 0.65 of it.
  for (const Case& c : {Case{lit_from_below(), kFaceColour, kMarkColour},
                        Case{view_basis({0, -1, -0.2}), dim_face, dim_mark}}) {
    auto triangles = project_view_triangles(parts, c.basis);
    ASSERT_TRUE(triangles) << triangles.error().text();
    int faces = 0, marks = 0;
    for (const ViewTriangle& t : *triangles) {
      if (std::fabs(t.normal.z + 1) > 1e-12) continue;
      faces += t.colour == c.face;
      marks += t.colour == c.mark;
      EXPECT_TRUE(t.colour == c.face || t.colour == c.mark) << std::hex << t.colour;
    }
    EXPECT_GT(faces, 0);
    EXPECT_GT(marks, 0);
  }
}

TEST(ViewImage, VerticalZeroAndBrokenDirectionsGiveAPicture) {
  const std::vector<PlacedPart> parts = {{"cube", box(20, 20, 20), at(0, 0, 0)}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Point3& direction : {Point3{0, 0, 1}, Point3{0, 0, -3}, Point3{0, 0, 0}, Point3{1e-13, 0, 1},
                                  Point3{nan, 0, 1}, Point3{0, std::numeric_limits<double>::infinity(), 0}}) {
    const ViewBasis basis = view_basis(direction);
    for (const Point3& axis : {basis.toward, basis.right, basis.up}) {
      EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
      EXPECT_NEAR(formats::length(axis), 1, 1e-12);
    }
    EXPECT_NEAR(formats::dot(basis.toward, basis.right), 0, 1e-12);
    EXPECT_NEAR(formats::dot(basis.toward, basis.up), 0, 1e-12);
    EXPECT_NEAR(formats::dot(basis.right, basis.up), 0, 1e-12);
    auto image = draw_view_image(parts, direction, {{10, 10, 10}, 18, 80});
    ASSERT_TRUE(image);
    // The middle of the picture shows the cube's face, fully covered.
    EXPECT_EQ(alpha(image->pixels[40 * 80 + 40]), 255u) << direction.x << " " << direction.y << " " << direction.z;
  }
  EXPECT_EQ(view_basis({0, 0, 0}).toward, (Point3{0, 0, 1}));
  EXPECT_EQ(view_basis({0, 0, 2}).right, (Point3{1, 0, 0}));
}

TEST(ViewImage, TrianglesThatAreNotFiniteLeaveTheRestOfThePicture) {
  const std::vector<PlacedPart> parts = {{"cube", box(20, 20, 20), at(0, 0, 0)}};
  auto triangles = project_view_triangles(parts, view_basis({1, 0.5, 0.7}));
  ASSERT_TRUE(triangles);
  const ViewImage clean = rasterize_view(*triangles, -20, -30, 4, 160, 160);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<ViewTriangle> broken = *triangles;
  for (std::size_t at : {std::size_t{0}, broken.size() / 2, broken.size()}) {
    ViewTriangle bad = (*triangles)[0];
    bad.x[1] = nan;
    bad.z[2] = std::numeric_limits<double>::infinity();
    broken.insert(broken.begin() + static_cast<std::ptrdiff_t>(at), bad);
  }
  ViewTriangle bad_normal = (*triangles)[1];
  bad_normal.normal.y = nan;
  broken.push_back(bad_normal);
  EXPECT_EQ(rasterize_view(broken, -20, -30, 4, 160, 160).pixels, clean.pixels);

  // A placed part whose frame is not finite draws nothing and hides nothing.
  std::vector<PlacedPart> with_nan = parts;
  with_nan.push_back({"lost", box(20, 20, 20), at(nan, 0, 0)});
  auto a = draw_view_image(parts, {1, 0.5, 0.7}, {{10, 10, 10}, 20, 96});
  auto b = draw_view_image(with_nan, {1, 0.5, 0.7}, {{10, 10, 10}, 20, 96});
  ASSERT_TRUE(a && b) << (b ? "" : b.error().text());
  EXPECT_EQ(a->pixels, b->pixels);
}

TEST(ViewRaster, EachBandVisitsOnlyTheFacesReachingItAndDrawsAsIfItVisitedAll) {
  // A tall picture of many small boxes: every band lists the faces whose
  // samples it draws, about one band per face, and draws exactly the pixels
  // it would after visiting every face.
  std::vector<PlacedPart> parts;
  auto piece = box(6, 4, 3);
  for (int i = 0; i < 40; ++i) parts.push_back({"p", piece, at((i % 5) * 9.0, (i / 5) * 14.0, 0)});
  auto triangles = project_view_triangles(parts, view_basis({0.4, -1, 0.9}));
  ASSERT_TRUE(triangles);
  const ViewRaster raster = prepare_view_raster(*triangles, -20, -140, 2.0, 120, 320);
  ASSERT_EQ(raster.band_faces.size(), 20u);
  std::size_t listed = 0;
  for (const auto& band : raster.band_faces) listed += band.size();
  EXPECT_GE(listed, raster.faces.size());
  EXPECT_LE(listed, 3 * raster.faces.size());
  ViewRaster unbanded = raster;
  unbanded.band_faces.clear();
  for (std::uint64_t start = 0; start < 320; start += 16)
    EXPECT_EQ(render_band(raster, start), render_band(unbanded, start)) << start;
}

// A face that covers no sample's centre changes no pixel and is not kept (a
// large item's picture has many below the samples' spacing); one as small
// that does cover a centre is kept and shows there. One sample a millimetre.
TEST(ViewRaster, KeepsOnlyTheFacesThatCoverASamplesCentre) {
  const auto flat = [](std::array<double, 3> x, std::array<double, 3> y) {
    ViewTriangle v;
    v.x = x;
    v.y = y;
    v.z = {1, 1, 1};
    v.normal = {0, 0, 1};
    v.colour = kFaceColour;
    return v;
  };
  const std::vector<ViewTriangle> triangles = {
      flat({0.6, 0.9, 0.6}, {0.6, 0.6, 0.9}),        // between the centres (0.5, 0.5) and (1.5, 1.5)
      flat({2.4, 2.7, 2.4}, {0.4, 0.4, 0.7}),        // round the centre (2.5, 0.5)
      flat({4.3, 6.3, 6.31}, {0.0, 2.0, 2.0}),       // a sliver passing between the centres
      flat({8.5, 9.5, 8.5}, {0.5, 0.5, 1.5}),        // its corner on the centre (8.5, 0.5)
  };
  const ViewRaster raster = prepare_view_raster(triangles, 0, 0, 0.5, 8, 4);
  ASSERT_EQ(raster.faces.size(), 2u);
  EXPECT_EQ(raster.faces[0].sx[0], 2.4);
  EXPECT_EQ(raster.faces[1].sx[0], 8.5);
  const std::vector<std::uint32_t> band = render_band(raster, 0);
  ASSERT_EQ(band.size(), 8u * 4u);
  for (std::size_t p = 0; p < band.size(); ++p) {
    const bool shown = p == 1 || p == 4;  // the pixels of the samples (2, 0) and (8, 0)
    EXPECT_EQ(band[p] != 0, shown) << p;
  }
}

TEST(ViewImageThreads, AHundredRowPictureIsSevenBandsAndTheSameOnAnyNumberOfThreads) {
  std::vector<PlacedPart> parts;
  auto piece = box(30, 20, 8);
  for (int i = 0; i < 4; ++i) parts.push_back({"p", piece, at(i * 31.0, i * 5.0, i * 9.0)});
  auto triangles = project_view_triangles(parts, view_basis({0.6, -1, 0.8}));
  ASSERT_TRUE(triangles);
  const double ox = -40, oy = -80, scale = 1.1;
  const ViewRaster raster = prepare_view_raster(*triangles, ox, oy, scale, 150, 100);
  std::vector<std::uint32_t> by_bands;
  for (std::uint64_t start = 0; start < 100; start += 16) {
    const auto band = render_band(raster, start);
    EXPECT_EQ(band.size(), (start == 96 ? 4u : 16u) * 150) << start;
    by_bands.insert(by_bands.end(), band.begin(), band.end());
  }
  ASSERT_EQ(by_bands.size(), 150u * 100);
  std::size_t covered = 0;
  for (std::uint32_t p : by_bands) covered += p != 0;
  EXPECT_GT(covered, 1000u);
  for (unsigned processors : {1u, 4u, 64u}) {
    ScopedOverride pinned(set_processor_count_override, processors);
    EXPECT_EQ(rasterize_view(*triangles, ox, oy, scale, 150, 100).pixels, by_bands) << processors;
  }

  // Pictures drawn by the workers of an outer map, each drawing its own bands.
  ScopedOverride pinned(set_processor_count_override, 64);
  std::vector<Point3> directions = {{1, 1, 1}, {0, 0, 1}, {-1, 2, 0.5}, {0.3, -1, 0.2}, {2, 0, -1}, {0, 0, 0}};
  auto draw = [&](const Point3& d) { return draw_view_image(parts, d, {{50, 20, 20}, 70, 100}).value().pixels; };
  auto together = parallel_map(std::span<const Point3>(directions), draw);
  ASSERT_TRUE(together);
  pinned.change(1);
  for (std::size_t i = 0; i < directions.size(); ++i) EXPECT_EQ((*together)[i], draw(directions[i])) << i;
}

// Pictures drawn side by side count their rasters against one bound: those
// that would pass it wait for others to end, so no more is counted at once
// than the bound (or than one picture, when one alone is larger), and every
// picture is the one drawn alone.
TEST(ViewImageThreads, PicturesDrawnSideBySideKeepTheirRastersUnderTheBound) {
  std::vector<PlacedPart> parts;
  auto piece = box(30, 20, 8);
  for (int i = 0; i < 4; ++i) parts.push_back({"p", piece, at(i * 31.0, i * 5.0, i * 9.0)});
  std::vector<Point3> directions = {{1, 1, 1}, {0, 0, 1}, {-1, 2, 0.5}, {0.3, -1, 0.2}, {2, 0, -1}, {1, -1, 1},
                                    {0.5, 0.5, 1}, {-1, -1, 1}};
  auto draw = [&](const Point3& d) { return draw_view_image(parts, d, {{50, 20, 20}, 70, 64}).value().pixels; };
  // One picture's count, drawn alone: the bound's unit below.
  std::size_t one = 0;
  std::vector<std::vector<std::uint32_t>> alone;
  {
    ScopedOverride fresh(set_raster_bytes_bound, std::optional<std::size_t>());
    for (const Point3& d : directions) alone.push_back(draw(d));
    one = raster_bytes_most_in_flight();
  }
  ASSERT_GT(one, 0u);
  ASSERT_EQ(one, raster_bytes_estimate(parts.size() * 12)) << "a box is twelve triangles";
  ScopedOverride pinned(set_processor_count_override, 8);
  struct Case {
    const char* name;
    std::size_t bound;
    std::size_t most;  // the most that may be counted at once
  };
  for (const Case& c : {Case{"two pictures' room", 2 * one + one / 2, 2 * one + one / 2},
                        Case{"less than one picture's", one / 2, one}}) {
    ScopedOverride bound(set_raster_bytes_bound, c.bound);
    auto together = parallel_map(std::span<const Point3>(directions), draw);
    ASSERT_TRUE(together) << c.name;
    EXPECT_EQ(*together, alone) << c.name;
    EXPECT_LE(raster_bytes_most_in_flight(), c.most) << c.name;
    EXPECT_GE(raster_bytes_most_in_flight(), one) << c.name;
    EXPECT_EQ(raster_bytes_in_flight(), 0u) << c.name;
  }
}

TEST(ViewImage, ASideBeyondTheLimitIsRefusedBeforeDrawing) {
  auto image = draw_view_image({}, {1, 1, 1}, {{0, 0, 0}, 10, kMaxViewSide + 1});
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().text(), "a picture of 4097 pixels a side is larger than the 4096 that can be drawn");
  EXPECT_DEATH((void)rasterize_view({}, 0, 0, 1, std::uint64_t{1} << 40, 1), "pixel side");
}

// A picture the stop reaches is no picture: every band looks at the stop as
// it starts and draws nothing after it, and the call ends cancelled.
TEST(ViewImage, TheStopEndsEveryBandAndThePicture) {
  const std::vector<PlacedPart> parts = {{"cube", box(40, 40, 40), at(0, 0, 0)}};
  const ViewFrame frame{{20, 20, 20}, 40, 256};
  auto triangles = project_view_triangles(parts, view_basis({1, 1, 1}));
  ASSERT_TRUE(triangles);
  const ViewRaster raster = prepare_view_raster(*triangles, -40, -40, 3, 256, 256);
  EXPECT_EQ(render_band(raster, 112).size(), 16u * 256u);
  CancelToken stop;
  stop.cancel();
  run_with_token(&stop, [&] {
    EXPECT_TRUE(render_band(raster, 112).empty());
    auto image = draw_view_image(parts, {1, 1, 1}, frame);
    ASSERT_FALSE(image);
    EXPECT_TRUE(image.error().is_cancelled());
    auto projected = project_view_triangles(parts, view_basis({1, 1, 1}));
    ASSERT_FALSE(projected);
    EXPECT_TRUE(projected.error().is_cancelled());
  });
  EXPECT_TRUE(draw_view_image(parts, {1, 1, 1}, frame)) << "a later picture draws";
}

}  // namespace
}  // namespace kolvo::assembly
