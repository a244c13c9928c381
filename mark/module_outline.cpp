#include "mark/module_outline.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "mark/memo_cache.h"
#include "mark/part_art.h"

namespace kolvo::mark {

using geometry::Point;
using geometry::Polygon;

bool ModuleBitmap::dark(std::size_t row, std::size_t column) const {
  if (row >= rows_ || column >= columns_) return false;
  const std::size_t index = row * columns_ + column;
  return index < modules_.size() && modules_[index] != 0;
}

namespace {

// Whether the ring of a module's region turns at one of the module's corners,
// counted from this module alone: `side_a` and `side_b` say whether the two
// modules sharing an edge with it beside that corner are in the region, and
// `diagonal` whether the one across the corner is. The corner of a lone
// module turns outwards; one of an L's inner module (both sides in, the
// diagonal out) turns inwards, and of the three modules round it only the
// inner one counts it.
inline std::size_t corner_turns(std::uint8_t side_a, std::uint8_t side_b, std::uint8_t diagonal) {
  return (side_a | side_b) == 0 || (side_a & side_b & static_cast<std::uint8_t>(diagonal ^ 1u)) != 0 ? 1 : 0;
}

// Grows hole-free components module by module. A component is grown by always
// adding the first module in raster order that is dark, free, next to it and
// keeps everything outside it connected to the margin. That last test is
// local: while the outside is connected, adding a module m disconnects it
// exactly when the outside cells round m fall into more than one run of the
// ring of its eight neighbours, with m's edge neighbours in different runs (a
// path through the component then closes a loop through m). So a candidate's
// standing only changes when a module of its ring joins the component, and the
// candidates are updated around each added module: a flag per module says
// whether it stands, and a min-heap of indices gives the first that does (an
// entry whose module no longer stands, or stands twice, is passed over).
class Tracer {
 public:
  Tracer(const std::vector<std::uint8_t>& modules, std::size_t rows, std::size_t columns)
      : modules_(modules), rows_(static_cast<std::int64_t>(rows)), columns_(static_cast<std::int64_t>(columns)) {
    const std::size_t n = rows * columns;
    taken_.assign(n, 0);
    padded_ = columns_ + 2;
    in_component_.assign(static_cast<std::size_t>((rows_ + 2) * padded_), 0);
    free_.assign(in_component_.size(), 0);
    for (std::int64_t m = 0; m < rows_ * columns_; ++m) free_[padded_index(m)] = modules_[static_cast<std::size_t>(m)] != 0 ? 1 : 0;
    candidate_.assign(n, 0);
  }

  std::vector<LatticeRing> run() {
    std::vector<LatticeRing> rings;
    each_component([&] { rings.push_back(trace()); });
    return rings;
  }

  // The corners of every ring run() would give, without tracing them.
  std::size_t corners() {
    std::size_t total = 0;
    each_component([&] { total += component_corners(); });
    return total;
  }

 private:
  static constexpr std::int64_t kNone = -1;

  // Grows the components in raster order of their seeds, handing each to
  // `take` while its modules are marked.
  template <class Take>
  void each_component(Take&& take) {
    const std::int64_t n = rows_ * columns_;
    for (std::int64_t m = 0; m < n; ++m) {
      if (!modules_[static_cast<std::size_t>(m)] || taken_[static_cast<std::size_t>(m)]) continue;
      grow(m);
      take();
      for (std::int64_t cell : component_) in_component_[padded_index(cell)] = 0;
      component_.clear();
    }
  }

  // The corners of the grown component's ring: it has neither holes nor two
  // modules meeting only at a corner, so its ring turns at each lattice corner
  // with one or three of the component's four modules round it, and each such
  // corner is seen once by corner_turns.
  std::size_t component_corners() const {
    std::size_t total = 0;
    const auto w = static_cast<std::ptrdiff_t>(padded_);
    for (std::int64_t m : component_) {
      const std::uint8_t* centre = in_component_.data() + padded_index(m);
      total += corner_turns(centre[-w], centre[-1], centre[-w - 1]) + corner_turns(centre[-w], centre[1], centre[-w + 1]) +
               corner_turns(centre[w], centre[1], centre[w + 1]) + corner_turns(centre[w], centre[-1], centre[w - 1]);
    }
    return total;
  }

  bool inside(std::int64_t r, std::int64_t c) const { return r >= 0 && c >= 0 && r < rows_ && c < columns_; }
  bool member(std::int64_t r, std::int64_t c) const {
    return in_component_[static_cast<std::size_t>((r + 1) * padded_ + c + 1)] != 0;
  }
  std::size_t padded_index(std::int64_t m) const {
    return static_cast<std::size_t>((m / columns_ + 1) * padded_ + m % columns_ + 1);
  }

  // Whether a module whose ring of eight neighbours holds members where
  // `members` has bits (bit k for ring place k: TL, T, TR, R, BR, B, BL, L,
  // each edge-adjacent to the next) may join: it touches the component by
  // an edge, and its outside neighbours make one run as far as its edge
  // neighbours go. Worked out once for all 256 rings.
  static bool ring_admits(unsigned members) {
    if ((members & 0xAAu) == 0) return false;  // no edge neighbour is a member
    int first_member = 0;
    while ((members >> first_member & 1u) == 0) ++first_member;
    // Walk the ring from a member cell, numbering the runs of outside cells;
    // every edge neighbour outside must lie in one run.
    int run = -1;
    int edge_run = -1;
    bool in_run = false;
    for (int step = 1; step <= 8; ++step) {
      const int k = (first_member + step) % 8;
      if (members >> k & 1u) {
        in_run = false;
        continue;
      }
      if (!in_run) {
        ++run;
        in_run = true;
      }
      if (k % 2 == 1) {  // an edge neighbour
        if (edge_run >= 0 && edge_run != run) return false;
        edge_run = run;
      }
    }
    return true;
  }

  static const std::array<std::uint8_t, 256>& admitting_rings() {
    static const std::array<std::uint8_t, 256> table = [] {
      std::array<std::uint8_t, 256> out{};
      for (unsigned members = 0; members < 256; ++members) out[members] = ring_admits(members) ? 1 : 0;
      return out;
    }();
    return table;
  }

  bool eligible(std::int64_t r, std::int64_t c) const {
    // The component's cells and the free dark modules on grids with a margin
    // of one, so that the ring round any module is read without bounds
    // checks, and without a branch on the modules, which are random.
    const std::size_t at = static_cast<std::size_t>((r + 1) * padded_ + c + 1);
    const std::uint8_t* centre = in_component_.data() + at;
    const auto w = static_cast<std::ptrdiff_t>(padded_);
    const unsigned members = static_cast<unsigned>(centre[-w - 1]) | static_cast<unsigned>(centre[-w]) << 1 |
                             static_cast<unsigned>(centre[-w + 1]) << 2 | static_cast<unsigned>(centre[1]) << 3 |
                             static_cast<unsigned>(centre[w + 1]) << 4 | static_cast<unsigned>(centre[w]) << 5 |
                             static_cast<unsigned>(centre[w - 1]) << 6 | static_cast<unsigned>(centre[-1]) << 7;
    return (free_[at] & rings_[members]) != 0;
  }

  void refresh_around(std::int64_t r, std::int64_t c) {
    for (std::int64_t dr = -1; dr <= 1; ++dr) {
      for (std::int64_t dc = -1; dc <= 1; ++dc) {
        const std::int64_t rr = r + dr, cc = c + dc;
        if (!inside(rr, cc)) continue;
        const std::int64_t index = rr * columns_ + cc;
        const std::uint8_t stands = eligible(rr, cc) ? 1 : 0;
        std::uint8_t& flag = candidate_[static_cast<std::size_t>(index)];
        if (stands && !flag) {
          heap_.push_back(index);
          std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
        }
        flag = stands;
      }
    }
  }

  void add(std::int64_t m) {
    const auto i = static_cast<std::size_t>(m);
    taken_[i] = 1;
    free_[padded_index(m)] = 0;
    in_component_[padded_index(m)] = 1;
    component_.push_back(m);
    refresh_around(m / columns_, m % columns_);
  }

  void grow(std::int64_t seed) {
    add(seed);
    while (!heap_.empty()) {
      std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
      const std::int64_t next = heap_.back();
      heap_.pop_back();
      std::uint8_t& flag = candidate_[static_cast<std::size_t>(next)];
      if (!flag) continue;
      flag = 0;
      add(next);
    }
  }

  std::int64_t corner(std::int64_t column, std::int64_t row) const { return row * (columns_ + 1) + column; }

  LatticeRing trace() {
    // Only tracing needs a successor per lattice corner; counting does not.
    if (successor_.empty()) successor_.assign(static_cast<std::size_t>((rows_ + 1) * (columns_ + 1)), kNone);
    std::sort(component_.begin(), component_.end());
    // Kept between components: a code has thousands of them.
    std::vector<std::int64_t>& touched = touched_;
    std::vector<std::int64_t>& walk = walk_;
    touched.clear();
    walk.clear();
    std::int64_t start = kNone;
    auto edge = [&](std::int64_t from, std::int64_t to) {
      if (successor_[static_cast<std::size_t>(from)] == kNone) touched.push_back(from);
      successor_[static_cast<std::size_t>(from)] = to;
      start = from;
    };
    for (std::int64_t m : component_) {
      const std::int64_t r = m / columns_, c = m % columns_;
      const std::int64_t tl = corner(c, r), tr = corner(c + 1, r), br = corner(c + 1, r + 1),
                         bl = corner(c, r + 1);
      if (!member(r - 1, c)) edge(tl, tr);
      if (!member(r, c + 1)) edge(tr, br);
      if (!member(r + 1, c)) edge(br, bl);
      if (!member(r, c - 1)) edge(bl, tl);
    }
    const std::size_t cap = static_cast<std::size_t>((rows_ + 1) * (columns_ + 1) + 1);
    std::int64_t at = start;
    do {
      walk.push_back(at);
      at = successor_[static_cast<std::size_t>(at)];
    } while (at != start && at != kNone && walk.size() < cap);
    for (std::int64_t t : touched) successor_[static_cast<std::size_t>(t)] = kNone;

    LatticeRing ring;
    const std::size_t n = walk.size();
    const std::int64_t width = columns_ + 1;
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t p = walk[(k + n - 1) % n], q = walk[k], s = walk[(k + 1) % n];
      const std::int64_t pc = p % width, pr = p / width, qc = q % width, qr = q / width, sc = s % width,
                         sr = s / width;
      if ((qc - pc) * (qr - sr) != (qr - pr) * (qc - sc)) ring.emplace_back(qc, qr);
    }
    return ring;
  }

  const std::vector<std::uint8_t>& modules_;
  std::int64_t rows_;
  std::int64_t columns_;
  std::vector<std::uint8_t> taken_;
  std::int64_t padded_ = 0;               // a row of in_component_: the columns and a margin each side
  std::vector<std::uint8_t> in_component_;  // with a margin of one module all round
  std::vector<std::uint8_t> free_;          // dark and in no component yet, with the same margin
  const std::array<std::uint8_t, 256>& rings_ = admitting_rings();
  std::vector<std::int64_t> component_;
  std::vector<std::int64_t> successor_;
  std::vector<std::int64_t> touched_;  // the corners given a successor by the ring being traced
  std::vector<std::int64_t> walk_;     // the ring's corners in order, before the straight ones go
  std::vector<std::uint8_t> candidate_;  // whether the module stands as a candidate now
  std::vector<std::int64_t> heap_;        // a min-heap of candidate modules, with stale entries
};

struct MatrixKey {
  std::vector<std::uint8_t> modules;
  std::size_t rows = 0;
  std::size_t columns = 0;
  friend bool operator==(const MatrixKey&, const MatrixKey&) = default;
};

struct MatrixKeyHash {
  std::size_t operator()(const MatrixKey& key) const {
    const std::string_view bytes(reinterpret_cast<const char*>(key.modules.data()), key.modules.size());
    std::size_t h = std::hash<std::string_view>{}(bytes);
    h = hash_combine(h, key.rows);
    return hash_combine(h, key.columns);
  }
};

using RingList = std::vector<LatticeRing>;

MemoCache<MatrixKey, RingList, MatrixKeyHash>& ring_memo() {
  static MemoCache<MatrixKey, RingList, MatrixKeyHash> memo(64);
  return memo;
}

double lattice_coordinate(std::int64_t value) {
  return static_cast<double>(std::clamp<std::int64_t>(value, 0, 4294967295LL));
}

}  // namespace

std::vector<LatticeRing> trace_module_rings(const std::vector<std::uint8_t>& modules, std::size_t rows,
                                            std::size_t columns) {
  if (rows == 0 || columns == 0) return {};
  return Tracer(modules, rows, columns).run();
}

std::size_t count_module_segments(const std::vector<std::uint8_t>& modules, std::size_t rows, std::size_t columns) {
  if (rows == 0 || columns == 0) return 0;
  // The regions of edge-joined dark modules, numbered from 1 on a grid with a
  // margin of light modules all round.
  const std::size_t width = columns + 2;
  std::vector<std::uint8_t> dark((rows + 2) * width, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t i = r * columns + c;
      dark[(r + 1) * width + c + 1] = i < modules.size() && modules[i] != 0 ? 1 : 0;
    }
  }
  std::vector<std::uint32_t> region((rows + 2) * width, 0);
  std::vector<std::size_t> stack;
  std::uint32_t regions = 0;
  for (std::size_t at = width; at < (rows + 1) * width; ++at) {
    if (region[at] != 0 || !dark[at]) continue;
    region[at] = ++regions;
    stack.push_back(at);
    while (!stack.empty()) {
      const std::size_t p = stack.back();
      stack.pop_back();
      for (const std::size_t q : {p - width, p + width, p - 1, p + 1}) {
        if (region[q] != 0 || !dark[q]) continue;
        region[q] = regions;
        stack.push_back(q);
      }
    }
  }
  // Each region's outward corners, inward corners and corners where two of
  // its modules meet only diagonally, each seen from one of its modules (a
  // module beside a dark one by an edge is in its region).
  struct Turns {
    std::int64_t outward = 0;
    std::int64_t inward = 0;
    std::int64_t pinched = 0;
  };
  std::vector<Turns> turns(static_cast<std::size_t>(regions) + 1);
  for (std::size_t r = 1; r <= rows; ++r) {
    for (std::size_t c = 1; c <= columns; ++c) {
      const std::size_t p = r * width + c;
      const std::uint32_t own = region[p];
      if (own == 0) continue;
      Turns& t = turns[own];
      // Without branches: the modules round a code's corners are random.
      const auto corner = [&](std::size_t side_a, std::size_t side_b, std::size_t diagonal) {
        const int a = region[side_a] != 0, b = region[side_b] != 0, d = region[diagonal] == own;
        const int alone = (a | b) ^ 1;
        t.outward += alone & (d ^ 1);
        t.pinched += alone & d;
        t.inward += a & b & (d ^ 1);
      };
      corner(p - width, p - 1, p - width - 1);
      corner(p - width, p + 1, p - width + 1);
      corner(p + width, p + 1, p + width + 1);
      corner(p + width, p - 1, p + width - 1);
    }
  }
  // A region with no hole (its outward corners four more than its inward
  // ones, the Euler number of its squares one) and no diagonal meeting is one
  // piece of the tracing, whose ring turns at each of those corners. Only the
  // other regions are grown as the tracing grows them; each region's pieces
  // depend on its own modules alone.
  std::size_t total = 0;
  std::vector<std::uint8_t> kept;
  for (std::uint32_t k = 1; k <= regions; ++k) {
    const Turns& t = turns[k];
    if (t.pinched == 0 && t.outward - t.inward == 4) {
      total += static_cast<std::size_t>(t.outward + t.inward);
    } else {
      if (kept.empty()) kept.assign(static_cast<std::size_t>(regions) + 1, 0);
      kept[k] = 1;
    }
  }
  if (kept.empty()) return total;
  std::vector<std::uint8_t> holed(rows * columns, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) holed[r * columns + c] = kept[region[(r + 1) * width + c + 1]];
  }
  return total + Tracer(holed, rows, columns).corners();
}

namespace {

MatrixKey matrix_key(const ModuleMatrix& matrix) {
  MatrixKey key{{}, matrix.rows(), matrix.columns()};
  key.modules.reserve(key.rows * key.columns);
  for (std::size_t r = 0; r < key.rows; ++r) {
    for (std::size_t c = 0; c < key.columns; ++c) key.modules.push_back(matrix.dark(r, c) ? 1 : 0);
  }
  return key;
}

Result<std::vector<Polygon>> placed_rings(double x0, double top, double module_size, const RingList& rings) {
  std::vector<Polygon> polygons;
  polygons.reserve(rings.size());
  for (const LatticeRing& ring : rings) {
    std::vector<Point> points;
    points.reserve(ring.size());
    for (const auto& [column, row] : ring) {
      points.push_back({x0 + module_size * lattice_coordinate(column), top - module_size * lattice_coordinate(row)});
    }
    auto polygon = Polygon::create(std::move(points));
    if (!polygon) return fail(polygon.error().text());
    polygons.push_back(std::move(polygon).value());
  }
  return polygons;
}

}  // namespace

Result<std::vector<Polygon>> outline_module_matrix(double x0, double top, double module_size,
                                                   const ModuleMatrix& matrix) {
  const MatrixKey key = matrix_key(matrix);
  KOLVO_TRY(std::shared_ptr<const RingList> rings, ring_memo().get_or_render(key, [&key] {
              return Result<RingList>(trace_module_rings(key.modules, key.rows, key.columns));
            }));
  return placed_rings(x0, top, module_size, *rings);
}

Result<std::shared_ptr<const ArtPiece>> module_matrix_art(const ModuleMatrix& matrix) {
  constexpr std::size_t kMaxCount = 4294967295ULL;
  const auto rows = static_cast<double>(std::min(matrix.rows(), kMaxCount));
  const auto columns = static_cast<double>(std::min(matrix.columns(), kMaxCount));
  // Traced past the rings' memo: the art is kept by its callers' memos (a
  // code's by its payload), and a large code's rings held here as well would
  // double what its outline holds.
  const MatrixKey key = matrix_key(matrix);
  KOLVO_TRY(std::vector<Polygon> polygons,
            placed_rings(0.0, rows, 1.0, trace_module_rings(key.modules, key.rows, key.columns)));
  return std::make_shared<const ArtPiece>(art_from_lists({}, {}, std::move(polygons)),
                                          geometry::Rect{0.0, 0.0, columns, rows}, false);
}

std::uint64_t module_outline_render_count() { return ring_memo().render_count(); }

}  // namespace kolvo::mark
