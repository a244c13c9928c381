// Dark modules of a QR or Data Matrix symbol as filled polygons. Neighbouring
// dark modules merge, but no polygon ever has a hole: a dark region that would
// enclose light modules is split into several hole-free pieces, so any filling
// machine engraves exactly the dark modules. The traced rings are memoised per
// matrix (not per placement).
//
// Conventions: row 0 is the symbol's top row; lattice corner (c, r) is the
// top-left corner of module (r, c) and lands at (x0 + size·c, top − size·r), so
// rows run down while y grows up. Every ring runs clockwise (negative area).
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

// The grid of a symbol. `dark` is false for any position outside the matrix.
class ModuleMatrix {
 public:
  virtual ~ModuleMatrix() = default;
  virtual std::size_t rows() const = 0;
  virtual std::size_t columns() const = 0;
  virtual bool dark(std::size_t row, std::size_t column) const = 0;
};

// A bitmap of one byte per module, row-major, nonzero for dark (a Data Matrix
// symbol with its finder and clock patterns, or any plain grid).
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

// The rings of the hole-free pieces of `modules` (rows × columns bytes,
// row-major, 1 dark), without the memo. Exposed for tests and benchmarks.
std::vector<LatticeRing> trace_module_rings(const std::vector<std::uint8_t>& modules, std::size_t rows,
                                            std::size_t columns);

// How many corners the rings of trace_module_rings have together (a ring's
// corners are its edges), found without tracing the rings: a region of dark
// modules with no hole is counted from its corners, and only regions with
// holes are grown as the tracing grows them. What a code's art is charged
// before it is drawn.
std::size_t count_module_segments(const std::vector<std::uint8_t>& modules, std::size_t rows, std::size_t columns);

// The matrix's dark modules as clockwise polygons of straight edges placed
// with the top-left corner at (x0, top) and modules `module_size` wide.
Result<std::vector<geometry::Polygon>> outline_module_matrix(double x0, double top, double module_size,
                                                             const ModuleMatrix& matrix);

// The matrix in module units as plain art: filled areas, every token -1, bounds
// (0, 0, columns, rows) whatever the modules. Not memoised: its callers keep
// the art.
Result<std::shared_ptr<const ArtPiece>> module_matrix_art(const ModuleMatrix& matrix);

// How many tracings the memo has stored, for tests.
std::uint64_t module_outline_render_count();

}  // namespace kolvo::mark
