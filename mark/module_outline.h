// Dark modules of a QR or Data Matrix symbol as filled polygons. Neighbours
// merge, but a region that would enclose light modules is split into hole-free
// pieces, so any filling machine engraves exactly the dark modules. Rings are
// memoised per matrix, not per placement.
//
// Row 0 is the top row; lattice corner (c, r), the top-left of module (r, c),
// lands at (x0 + size·c, top − size·r). Every ring runs clockwise (negative area).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/polygon.h"
#include "mark/art_fit.h"

namespace kolvo::mark {

// `dark` is false for any position outside the matrix.
class ModuleMatrix {
 public:
  virtual ~ModuleMatrix() = default;
  virtual std::size_t rows() const = 0;
  virtual std::size_t columns() const = 0;
  virtual bool dark(std::size_t row, std::size_t column) const = 0;
};

// One byte per module, row-major, nonzero for dark.
class ModuleBitmap final : public ModuleMatrix {
 public:
  ModuleBitmap(std::size_t rows, std::size_t columns, std::vector<std::uint8_t> modules)
      : rows_(rows), columns_(columns), modules_(std::move(modules)) {}
  std::size_t rows() const override { return rows_; }
  std::size_t columns() const override { return columns_; }
  bool dark(std::size_t row, std::size_t column) const override;

 private:
  std::size_t rows_;
  std::size_t columns_;
  std::vector<std::uint8_t> modules_;
};

// A ring of lattice corners (column, row).
using LatticeRing = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Without the memo; for tests and benchmarks.
std::vector<LatticeRing> trace_module_rings(const std::vector<std::uint8_t>& modules, std::size_t rows,
                                            std::size_t columns);

// The corners (so edges) of trace_module_rings' rings, counted without tracing
// regions that have no hole: what a code's art is charged before it is drawn.
std::size_t count_module_segments(const std::vector<std::uint8_t>& modules, std::size_t rows, std::size_t columns);

Result<std::vector<geometry::Polygon>> outline_module_matrix(double x0, double top, double module_size,
                                                             const ModuleMatrix& matrix);

// In module units: filled areas, every token -1, bounds (0, 0, columns, rows)
// whatever the modules. Not memoised: its callers keep the art.
Result<std::shared_ptr<const ArtPiece>> module_matrix_art(const ModuleMatrix& matrix);

// For tests.
std::uint64_t module_outline_render_count();

}  // namespace kolvo::mark
