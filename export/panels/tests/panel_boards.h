// Seeded nested jobs for the panel builder's tests and benchmark: boards of
// 150 mm cells, each holding a rectangle or disc (turned at random), a holed
// host with one or two pieces nested in its window (close enough to its edge
// to crowd it, or not), or a frame of four bars set 1.1 cutter diameters apart
// round a void, as an array's copies are under WEB_REMOVAL "arrays".
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/polygon.h"
#include "job/job_nest_records.h"
#include "part/part_geometry.h"

namespace kolvo::exporting::test_boards {

using geometry::Polygon;
using part::PartGeometry;

inline constexpr double kCell = 150.0;

struct BoardOptions {
  int columns = 4;
  int rows = 3;
  double d = 6.0;
  bool arrays = true;  // array copies 1.1 d apart with a part spacing of 10
};

inline void add_hole(PartGeometry& p, const Polygon& hole, bool window) {
  const Polygon cw = hole.signed_area() > 0 ? hole.reversed() : hole;
  p.holes.push_back(cw);
  p.holes_groups.emplace_back(window ? "window" : "");
  p.block_tokens.push_back(0);
  p.glyph_tokens.push_back(0);
  if (window) p.windows.push_back(cw);
}

class JobMaker {
 public:
  JobMaker(const BoardOptions& options, unsigned seed) : options_(options), random_(seed) {
    job_.sheet.width = options.columns * kCell + 20;
    job_.sheet.length = options.rows * kCell + 20;
    job_.sheet.keep_stock = 10;
    job_.sheet.array_gap = options.arrays ? 1.1 * options.d : 10;
    job_.sheet.cut_width = options.d;
  }

  // One board of columns x rows cells.
  void add_board() {
    job_.boards.emplace_back();
    for (int i = 0; i < options_.columns; ++i) {
      for (int j = 0; j < options_.rows; ++j) add_cell(10 + kCell * i, 10 + kCell * j);
    }
  }

  job::JobNest take() && { return std::move(job_); }

 private:
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }

  // A piece built at its place on the board (placed as it is), or built at the
  // origin and turned into its place.
  void place(PartGeometry piece, std::uint32_t turns = 0) {
    const geometry::Rect box = piece.outline.bounds();
    const auto index = static_cast<std::int32_t>(job_.parts.size());
    job_.parts.push_back({"item", "1/p#" + std::to_string(index),
                          std::make_shared<const PartGeometry>(std::move(piece)), nullptr});
    job_.boards.back().placements.push_back({box.min_x, box.min_y, index, static_cast<std::int32_t>(turns)});
  }

  void turned_into(PartGeometry piece, double x, double y) {
    const auto turns = static_cast<std::uint32_t>(std::uniform_int_distribution<int>(0, 3)(random_));
    const auto at = piece.placed({x, y, 0, turns}).value();
    const geometry::Rect box = at.outline.bounds();
    const auto index = static_cast<std::int32_t>(job_.parts.size());
    job_.parts.push_back({"item", "1/p#" + std::to_string(index),
                          std::make_shared<const PartGeometry>(std::move(piece)), nullptr});
    job_.boards.back().placements.push_back({box.min_x, box.min_y, index, static_cast<std::int32_t>(turns)});
  }

  void add_cell(double x, double y) {
    const double d = options_.d;
    switch (std::uniform_int_distribution<int>(0, 3)(random_)) {
      case 0: {
        const double w = uniform(20, 130), h = uniform(20, 130);
        turned_into(PartGeometry("rect", Polygon::rect(0, 0, w, h).value(), 6), x, y);
        break;
      }
      case 1: {
        const double r = uniform(10, 65);
        turned_into(PartGeometry("disc", Polygon::circle(r, r, r).value(), 6), x, y);
        break;
      }
      case 2: {
        PartGeometry host("host", Polygon::rect(x, y, 140, 140).value(), 6);
        add_hole(host, Polygon::circle(x + 10, y + 10, 4).value(), false);
        add_hole(host, Polygon::rect(x + 20, y + 20, 100, 100).value(), true);
        place(std::move(host));
        const double s = uniform(20, 60), m = uniform(1, 30), n = uniform(1, 98 - s);
        place(PartGeometry("nested", Polygon::rect(x + 20 + m, y + 20 + n, s, s).value(), 6));
        if (uniform(0, 1) < 0.5 && m + s < 60) {
          place(PartGeometry("nested", Polygon::circle(x + 105, y + 105, uniform(5, 14)).value(), 6));
        }
        break;
      }
      default: {
        const double g = 1.1 * d;
        const double bar = 110 - g - (20 + g);
        place(PartGeometry("bar", Polygon::rect(x, y, 130, 20).value(), 6));
        place(PartGeometry("bar", Polygon::rect(x, y + 110, 130, 20).value(), 6));
        place(PartGeometry("bar", Polygon::rect(x, y + 20 + g, 20, bar).value(), 6));
        place(PartGeometry("bar", Polygon::rect(x + 110, y + 20 + g, 20, bar).value(), 6));
        break;
      }
    }
  }

  BoardOptions options_;
  std::mt19937 random_;
  job::JobNest job_;
};

inline job::JobNest seeded_job(const BoardOptions& options, unsigned seed, int boards) {
  JobMaker maker(options, seed);
  for (int b = 0; b < boards; ++b) maker.add_board();
  return std::move(maker).take();
}

}  // namespace kolvo::exporting::test_boards
