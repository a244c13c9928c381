// The software renderer of the guide pictures, the 3-D item picture and the
// assembled view: solids' front faces become shaded triangles, drawn in bands
// of 16 rows on parallel_map's workers with a 2 × 2-sample depth buffer per
// pixel and outlines where faces meet at an edge.
//
// Conventions: millimetres in the placed parts' frame, z up. View x runs along
// the basis' right axis, view y downward (−up, so that it grows with the rows),
// view z toward the viewer (larger is nearer). Sample coordinates are view
// millimetres times 2 × scale, measured from the picture's top-left corner; a
// sample (i, j) has its centre at (i + 0.5, j + 0.5).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assembly/solids/solid_faces.h"
#include "base/result.h"
#include "nest/nest_error.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

class SolidStore;

// A rendered picture. Each pixel word holds alpha in bits 24-31, red in 16-23,
// green in 8-15 and blue in 0-7, not premultiplied; 0 where no part shows.
struct ViewImage {
  std::vector<std::uint32_t> pixels;  // row by row from the top, width × height of them
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double scale = 0.0;  // pixels per millimetre
};

// Orthographic: three unit vectors in the placed parts' frame.
struct ViewBasis {
  Point3 toward;  // d, from the item toward the viewer
  Point3 right;   // r
  Point3 up;      // u
};

struct ViewTriangle {
  std::array<double, 3> x{};  // r · P of the three vertices
  std::array<double, 3> y{};  // −(u · P)
  std::array<double, 3> z{};  // d · P
  Point3 normal;              // the unit normal of the triangle, in the parts' frame
  double offset = 0.0;        // normal · P0
  std::uint64_t part = 0;     // index of the triangle's placed part in the drawn list
  std::uint32_t colour = 0;   // red, green, blue packed as in the pixels, alpha bits 0
};

// `side` is the square picture's side in pixels.
struct ViewFrame {
  Point3 centre;
  double radius = 0.0;
  std::uint64_t side = 0;
};

inline constexpr std::uint32_t kFaceColour = 0xF2DEB9;     // (242, 222, 185)
inline constexpr std::uint32_t kMarkColour = 0x1C1816;     // (28, 24, 22)
inline constexpr std::uint32_t kOutlineColour = 0x141414;  // (20, 20, 20)
// The largest side rasterize_view takes; its callers bound their sizes to it.
inline constexpr std::uint64_t kMaxViewSide = 4096;
inline constexpr std::uint64_t kBandRows = 16;
// Estimated bytes of the rasters draw_view_image fills at once across threads:
// a picture that would pass it waits for others (one alone is always drawn),
// so large models drawn side by side hold about this much. (As many
// triangles as a bound of 64 MB let through when a face took 192 bytes.)
inline constexpr std::size_t kRasterBytesInFlight = std::size_t{48} << 20;

// The camera looking along −direction. A zero or non-finite direction looks
// down from above (d = (0, 0, 1)); a vertical one, where the horizontal right
// axis (0, 0, 1) × d vanishes, takes r = (1, 0, 0).
ViewBasis view_basis(const Point3& direction);

// Front faces shaded with one fixed light, in model order; faces turned away,
// edge-on, degenerate or not finite are dropped. Fails with the solid model's
// message. Panel meshes come from the store when one is given.
Result<std::vector<ViewTriangle>, nest::NestError> project_view_triangles(std::span<const part::PlacedPart> parts,
                                                                          const ViewBasis& basis,
                                                                          SolidStore* solids = nullptr);

// Built once per picture, shared read-only by the band workers.
struct ViewRaster {
  // One per given triangle that covers the centre of some sample (finite, of
  // some area, inside the grid), in the given order. Twice its area is worked
  // out again from its corners where it is needed.
  struct Face {
    std::array<double, 3> sx{};  // sample coordinates of the corners
    std::array<double, 3> sy{};
    std::array<double, 3> sz{};
    Point3 normal;        // the unit normal of the triangle, in the parts' frame
    double offset = 0.0;  // normal · P0
    double dz_dx = 0.0;   // the depth plane in sample units: z = z0 + dz_dx·x + dz_dy·y
    double dz_dy = 0.0;
    double z0 = 0.0;
    std::uint32_t part = 0;  // a picture draws fewer than 2³² parts
    std::uint32_t colour = 0;
    // The samples its bounding box covers, inclusive, inside the grid (a
    // side of at most 2 × kMaxViewSide samples).
    std::int16_t first_column = 0, last_column = 0, first_row = 0, last_row = 0;
  };
  // Faces in blocks that stay where they are: the list grows to its count
  // without a vector's growth holding it twice over (a large item's picture
  // has 200,000 faces, 29 MB). Each block is twice the one before, from 256
  // faces: a small picture takes little, and a block past the megabyte from
  // which the allocator maps blocks alone (app/memory.h) goes back to the
  // system when the picture ends, its pages never filled never touched.
  class Faces {
   public:
    std::size_t size() const { return size_; }
    const Face& operator[](std::size_t i) const {
      // Block b holds the faces from kFirst·(2^b − 1) on.
      const std::size_t j = i + kFirst;
      const int b = std::bit_width(j) - 1 - kFirstBits;
      return blocks_[static_cast<std::size_t>(b)][j - (kFirst << b)];
    }
    void push_back(const Face& face);

   private:
    static constexpr int kFirstBits = 8;
    static constexpr std::size_t kFirst = std::size_t{1} << kFirstBits;
    std::vector<std::vector<Face>> blocks_;
    std::size_t size_ = 0;
  };
  Faces faces;
  // Per band of kBandRows rows from row 0: the indices of the faces that
  // reach its samples, in order (empty for a raster made by hand: every face
  // is then visited).
  std::vector<std::vector<std::uint32_t>> band_faces;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

ViewRaster prepare_view_raster(std::span<const ViewTriangle> triangles, double origin_x, double origin_y, double scale,
                               std::uint64_t width, std::uint64_t height);

// The pixels of the band of rows first_row .. min(height, first_row + 16) − 1,
// row by row. Reads the raster only; may run on several threads at once.
// With the current token cancelled it draws nothing and returns no pixels.
std::vector<std::uint32_t> render_band(const ViewRaster& raster, std::uint64_t first_row);

// The picture of width × height pixels whose top-left corner lies at view
// point (origin_x, origin_y), at `scale` pixels per millimetre. Cannot fail:
// a width or height above kMaxViewSide is a contract violation that ends the
// process before anything is allocated. Throws only when a band's memory
// runs out (std::runtime_error, once every band has ended).
ViewImage rasterize_view(std::span<const ViewTriangle> triangles, double origin_x, double origin_y, double scale,
                         std::uint64_t width, std::uint64_t height);
// `scale` as prepared; lets the caller drop the triangles before the bands run.
ViewImage rasterize_prepared(const ViewRaster& raster, double scale);

// About half the triangles face the viewer.
std::size_t raster_bytes_estimate(std::size_t triangles);
// The bytes counted against the bound now, and the most counted at once since
// the bound was last set, for tests.
std::size_t raster_bytes_in_flight();
std::size_t raster_bytes_most_in_flight();
// Tests: a bound in place of kRasterBytesInFlight (none restores it), the most
// counted starting again from what is counted now. Returns the bound it
// replaced, for the tests' scoped guard (tests/support/scoped_override.h).
std::optional<std::size_t> set_raster_bytes_bound(std::optional<std::size_t> bytes);

// The parts seen along `direction`, the frame's centre in the middle of a
// square picture of frame.side pixels that spans 2 × 1.06 × radius
// millimetres. Fails with the solid model's message, or when frame.side is
// above kMaxViewSide, or cancelled (NestError::cancelled) when the current
// token is cancelled before the picture is whole: a band sees the stop as it
// starts, so even a 4096 px picture ends within a few bands of it.
Result<ViewImage, nest::NestError> draw_view_image(std::span<const part::PlacedPart> parts,
                                                   const Point3& direction, const ViewFrame& frame,
                                                   SolidStore* solids = nullptr);

}  // namespace kolvo::assembly
