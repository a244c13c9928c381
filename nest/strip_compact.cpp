#include "nest/strip_compact.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/progress.h"
#include "nest/search/board.h"
#include "nest/search/depth_field.h"
#include "nest/search/no_fit.h"
#include "nest/search/obstacle.h"
#include "nest/search/placement_search.h"
#include "nest/search/part_shape.h"
#include "nest/search/placement_tests.h"
#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

// The cost bound; negative: kStripCompactWork.
std::atomic<double> strip_compact_work_override{-1.0};
// The seed of the chains' draws.
constexpr std::uint64_t kChainSeed = 0x636f6d70ULL;
std::atomic<std::uint64_t> strip_compact_seed{kChainSeed};

// Piles larger than this are left alone: the pair weights are a square table.
constexpr std::size_t kMostParts = 400;
// Piles of at least this many parts get the whole default work bound.
constexpr std::size_t kFullWorkParts = 24;
// The first cut, as a share of the used length, and the smallest one tried;
// after a clean pile the cut grows by kCutGrowth (unless the attempt before
// it failed: the cut that just worked is tried again, as the larger one
// failed), after a failed one it halves. An attempt after a failed one
// starts from the pile of least overlap the failed one left (see RoundRun's
// `warm`), not from the clean pile again. A failed smallest cut is not the
// end: the next attempt starts again from kRetryCut (each round draws from
// seeds of its own, so it tries other places), until the work is spent or
// kFailuresInARow attempts have failed since the last clean pile (the end
// for piles that cannot shorten).
constexpr double kFirstCut = 0.005;
constexpr double kSmallestCut = 0.0002;
constexpr double kCutGrowth = 2.0;
constexpr double kRetryCut = 0.0003;
constexpr unsigned kFailuresInARow = 40;
// Once kKickAfter attempts in a row have failed, the pile is taken as stuck
// where moves of one part at a time do not free it: each chain then starts
// from a kicked copy of the clean pile, where the parts standing within
// kKickBand of the strip's length from a place drawn along it are turned half
// round together about the middle of their joint bounds. The group keeps its
// own fit, the overlaps at its edges are worked away by the attempt, and rows
// whose tapered ends left gaps meet the next rows the other way round. An
// attempt after one that ran short of work is not kicked (kAttemptWorkGrowth).
constexpr unsigned kKickAfter = 3;
constexpr double kKickBand = 0.05;
// Rounds over the overlapping parts without a smaller total overlap after
// which an attempt stalls (kStallsInARow); its share of the remaining work,
// and at most kMostAttemptWork of the whole bound, so that the large cuts
// tried early, which fail after long runs, leave enough work for the kicked
// attempts that come later.
constexpr unsigned kRoundsWithoutGain = 150;
constexpr double kAttemptShare = 0.25;
constexpr double kMostAttemptWork = 0.05;
// A failed attempt whose chain of least overlap was still lowering it when
// its work ran out (it neither stalled out nor ended clean) was short of
// work, not of room: the next attempt goes on from that chain's pile of least
// overlap even past kKickAfter failures (it is not kicked), and its chains
// may spend kAttemptWorkGrowth times as much, up to kMostAttemptScale times
// kMostAttemptWork; the larger share holds for the attempts after it. A pile
// whose parts abut along the whole strip in several rows at once (parts of
// whole-unit sizes set edge to edge) gives way only to a rearrangement longer
// than one capped attempt, and each kicked attempt began it again from the
// clean pile: on a 25-part pile of squares, crosses, L-shapes and triangles
// on a 40-wide strip every one of 34 attempts failed and the pile kept its
// length. With the congruent turns tried once (see the turn lists), on the
// strip benchmark at 6 workers that pile (JAKOBS1) came within 4.07 points of
// its record at the shipped seed, 4.51 and 2.34 at seeds 0 and 1, where 7.42,
// 5.44 and 7.42 were left before; with every congruent turn tried it was
// left 6.39 behind, and 7.03 going on warm without the growth.
constexpr double kAttemptWorkGrowth = 2.0;
constexpr double kMostAttemptScale = 8.0;
// At a stall the attempt goes back to the pile of the least total overlap it
// has seen, keeping the pair weights grown since, and goes on from there; the
// kStallsInARow-th stall in a row without a new least gives it up. The grown
// weights steer the moves off the pairs that kept that pile overlapping, so
// the same start leads elsewhere, and attempts that would give up at their
// first stall run on, some of them to a clean pile.
constexpr unsigned kStallsInARow = 3;
// Places tried for a moving part in each of its turns: drawn anywhere on the
// strip, and drawn near where it stands.
constexpr unsigned kWideDraws = 24;
constexpr unsigned kNearDraws = 24;
// Of the draws anywhere, this many put a corner of the part on a corner of
// another part.
constexpr unsigned kCornerDraws = 12;
// The depth fields' cells: about this many across a turn's shorter side, at
// most this many along either side.
constexpr std::size_t kDepthCellsAcross = 32;
constexpr std::size_t kDepthCellsMost = 192;
// The work of the compaction is counted in corners of the exact test; a
// point's depth read from a field costs about as much as this many, the
// bounds test of a pair about as much as kPassWork.
constexpr double kReadWork = 2.5;
constexpr double kPassWork = 0.3;
// Sample points a run: a run away from the other shape is passed over whole.
constexpr std::size_t kRunCorners = 6;
// The most the sample points whose depths are read stand apart along an
// edge, as a share of the turn's smaller side; closer for an outline of fewer
// than kFewCorners corners. Such an outline has long edges whose middles its
// corners miss, and closer points price how deep they cross into another
// part; an outline of many corners is read closely by its corners already,
// and more points on it only take reads.
constexpr double kSampleSpacing = 0.5;
constexpr std::size_t kFewCorners = 10;
constexpr double kFewCornerSpacing = 0.35;
// After each round a pair that still overlaps weighs kWeightGrowth times more,
// up to kDeepWeightGrowth more for the deepest pair. Slow growth lets the
// pairs that must give way change gradually, and the deep pairs growing
// faster pull the moves to them.
constexpr double kWeightGrowth = 1.05;
constexpr double kDeepWeightGrowth = 0.4;
// An overlapping pair's measure starts from this share of the moving part's
// smaller side, so that any overlap costs more than none. The measure is the
// sum of the sample points' depths.
constexpr double kOverlapFloor = 0.01;
// A place where a copy of the same outline in the same turn stands within
// this share of the part's size along both axes is not taken: the corner
// depths of two nearly coincident copies are close to nothing, so the
// overlap measure would draw copies onto each other and keep them there.
constexpr double kTwinReach = 0.1;
// A move's place is refined by steps along x and y that halve from 0.1 to
// 1e-5 of the part's size, each size until none lowers the cost. No place is
// priced twice at a step, and from kBoundedStep of the size down a step is
// not priced when the slopes of the depth fields at the best place prove
// that it cannot lower the cost (a bilinear reading is linear along an axis
// inside its cell and changes by at most its field's steepest slope beyond
// it), with the exact test of the pairs whose overlap the step might end or
// begin: the refinement reaches the places it reached, at fewer prices, so
// the compaction makes more moves within its work.
constexpr double kBoundedStep = 0.013;
// The chains of the compaction: a fixed count, not the processor count, so
// the answer does not depend on how many run at once.
constexpr std::size_t kChains = 6;
// A pair of parts is priced by its no-fit polygon (nest/search/no_fit.h),
// made once for every pair of the pile's turns, moving and fixed: the depth
// of the moving part's offset inside it, the least distance it must go to
// come clear of the other, read from a depth field over it (with
// kDepthCellsAcross and kDepthCellsMost) at one point, times kNoFitScale,
// plus the floor. The sample points' depths it replaces read little of two
// copies of one outline in opposite turns lying nearly on top of each other,
// so the moves kept drawing such copies together; the no-fit depth of such a
// pair is about half the part's size, grows with every overlap and costs one
// reading where the sample points cost tens. Its fields are read far apart,
// so a reading is counted as kNoFitReadWork.
constexpr double kNoFitScale = 10;
constexpr double kNoFitReadWork = 6;
// Pairs of turns whose outlines have more corners than this multiplied
// together are read by their sample points, and a pile with more turns than
// kNoFitMostTurns gets no no-fit fields at all, so that their making time and
// memory stay small beside the compaction on every pile.
constexpr std::size_t kNoFitMostCornerPairs = 4096;
constexpr std::size_t kNoFitMostTurns = 48;
// A pile of fewer than kGoOnParts parts is compacted a second time, with
// draws of rounds numbered from kSecondFirstRound; the first compaction's
// rounds are the same as without it, so the pile is never longer for it.
// Below kFullWorkParts, where the bound shrinks with the size (kSmallPilePower),
// the second starts again from the search's pile at the same bound and the
// shorter of the two is kept: over seeds the one compaction of such a pile
// ends far apart (20 strongly concave parts on the strip benchmark: 3.5 to
// 5.1 points behind its record), as its last clean pile is stuck where a
// longer run from it gains nothing (a whole bound more from it left it as
// long), and two of them cost at most 1.27 times one full bound (20 parts).
// From kFullWorkParts on, the second goes on from the first's clean pile
// with kGoOnShare of the bound, its attempts' shares counted from the whole
// bound (`attempt_unit`), so its first attempts are as large as the first
// compaction's: a 25-part pile of squares, crosses, L-shapes and triangles
// on a 40-wide strip (JAKOBS1) came within 4.72 points of its record at one
// seed where it was left 5.14 behind.
constexpr std::size_t kGoOnParts = 48;
constexpr double kGoOnShare = 0.3;
// Below kFullWorkParts the bound is the default times this power of the
// pile's share of kFullWorkParts. With the cube, on the strip benchmark at 6
// workers over the shipped seed and seeds 0-2, 20 strongly concave parts
// were left 3.55 to 4.97 points behind their record and 12 small convex ones
// 1.93 to 3.40; with 2.5 (a tenth more work for 20 parts, two fifths more
// for 12) 3.22 to 3.64 and 2.53 to 3.86, so both stay more than a point
// inside the five; with the square (a fifth more, twice as much) 3.45 to
// 3.97 and 2.54 to 3.69.
constexpr double kSmallPilePower = 2.5;
constexpr std::size_t kSecondFirstRound = 1u << 20;

// One turn of a part: its prepared shape and its outline at the origin
// (position (0, 0)) as an obstacle, moved by the part's position when tested.
// The depth fields price an overlap; the exact test decides whether there is
// one when the fields cannot.
struct Orientation {
  std::shared_ptr<const PartShape> shape;
  Obstacle at_origin;
  DepthField outline_depth;    // of at_origin's outline, in its frame
  DepthField collision_depth;  // of the shape's collision ring, in the shape's frame
  // The points whose depths are read: the rings' corners and points along
  // their edges (sampled_ring), in runs.
  Ring collision_samples;
  std::vector<double> collision_edges;  // the length of the edge into each collision sample
  std::vector<CornerRun> collision_runs;
  Ring outline_samples;  // of at_origin's outline
  std::vector<CornerRun> outline_runs;
  double size = 0;  // the smaller side of the outline's bounds
  std::size_t id = 0;  // among the compaction's turns, for its no-fit fields
  // The turns (bit t: t quarter turns) this one stands for: its own and
  // those congruent with it.
  unsigned covers = 0;
};

struct Piece {
  const std::vector<Orientation>* turns = nullptr;
  std::size_t turn = 0;
  double x = 0;
  double y = 0;
  std::int32_t part = 0;
  const Orientation& at() const { return (*turns)[turn]; }
};

// Whether the core moved by (dx, dy) and the other core share some area: the
// shapes then overlap (kNoBox shares none).
bool cores_meet(const Bounds& k, double dx, double dy, const Bounds& o) {
  return k.min_x + dx < o.max_x && o.min_x < k.max_x + dx && k.min_y + dy < o.max_y && o.min_y < k.max_y + dy;
}

// Which of a fixed set of spans along a line may meet a given span: the line
// from the lowest span's start to the highest one's end cut into kStretches
// stretches, each with the set of spans reaching into it as bits. The spans
// are widened by a margin far above rounding, so a span left out surely keeps
// apart from the given one however its bounds are added up; the ones given
// come in ascending order.
class NearSpans {
 public:
  static constexpr std::size_t kStretches = 64;

  void build(const std::vector<std::pair<double, double>>& spans) {
    count = spans.size();
    words = (count + 63) / 64;
    bits.assign(kStretches * words, 0);
    every = false;
    from = std::numeric_limits<double>::infinity();
    double to = -from;
    for (const auto& [lo, hi] : spans) {
      from = std::fmin(from, lo);
      to = std::fmax(to, hi);
      // Written so that NaN makes every span a candidate.
      if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) every = true;
    }
    if (every || count == 0) return;
    margin = 1e-6 * (1 + std::fmax(std::fabs(from), std::fabs(to)));
    per = to > from ? static_cast<double>(kStretches) / (to - from) : 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t last = stretch(spans[k].second + margin);
      for (std::size_t t = stretch(spans[k].first - margin); t <= last; ++t)
        bits[t * words + k / 64] |= std::uint64_t{1} << (k % 64);
    }
  }

  // Calls f(k) for each span k that may meet [lo, hi], in ascending order,
  // until f returns false.
  template <class F>
  void for_each_near(double lo, double hi, F f) const {
    if (every || !(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) {
      for (std::size_t k = 0; k < count; ++k)
        if (!f(k)) return;
      return;
    }
    const std::size_t first = stretch(lo - margin), last = stretch(hi + margin);
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t near = 0;
      for (std::size_t t = first; t <= last; ++t) near |= bits[t * words + w];
      for (; near != 0; near &= near - 1)
        if (!f(w * 64 + static_cast<std::size_t>(std::countr_zero(near)))) return;
    }
  }

 private:
  // The stretch of a finite v; those past the line's ends go to the end ones.
  std::size_t stretch(double v) const {
    const double t = (v - from) * per;
    if (!(t > 0)) return 0;
    if (t >= static_cast<double>(kStretches - 1)) return kStretches - 1;
    return static_cast<std::size_t>(t);
  }

  std::size_t count = 0;
  std::size_t words = 0;
  std::vector<std::uint64_t> bits;  // kStretches x words
  bool every = false;  // a span not finite: every one is a candidate
  double from = 0;
  double per = 0;  // stretches per unit
  double margin = 0;
};

// A pair of turns' no-fit polygon as a depth field, to price an overlap, and
// in bands, to tell one.
struct NoFit {
  DepthField field;
  NoFitBands bands;
};

struct Compactor {
  std::vector<Piece> pieces;
  std::vector<Obstacle> fixed;  // keep-outs
  std::vector<DepthField> fixed_depth;  // of each keep-out's outline
  std::vector<Ring> fixed_samples;  // of each keep-out's outline, as Orientation's
  std::vector<std::vector<CornerRun>> fixed_runs;
  std::vector<double> weights;  // pieces x pieces, then pieces x fixed
  bool along_x = true;
  double length = 0;  // the strip's end along its long side, for this attempt
  double work = 0;        // spent by the attempt running
  double work_bound = 0;  // of the whole compaction
  std::size_t first_round = 0;  // the draws' number of the compaction's first round
  double attempt_unit = 0;      // the work an attempt's share is of (kMostAttemptWork)
  std::mt19937_64 draws{0x636f6d70ULL};
  std::vector<std::size_t> twins;  // move's: the other copies of the moving part
  // separate's: each pile of a new least total overlap, in order, with the
  // work at the test of the bound before it.
  struct LeastPile {
    double at = 0;
    double total = 0;
    std::shared_ptr<const std::vector<Piece>> pieces;
  };
  std::vector<LeastPile> least_piles;
  // The no-fit fields of the pairs of turns, by the moving turn's id times
  // `turn_count` plus the fixed one's; none for a pair read by its points.
  std::shared_ptr<const std::vector<std::optional<NoFit>>> no_fit;
  std::size_t turn_count = 0;
  // The no-fit polygon of the moving turn o with obstacle j; none for a
  // keep-out or a pair without one.
  const NoFit* no_fit_pair(const Orientation& o, std::size_t j) const {
    if (!no_fit || j >= n()) return nullptr;
    const std::optional<NoFit>& f = (*no_fit)[o.id * turn_count + pieces[j].at().id];
    return f ? &*f : nullptr;
  }
  // Its depth field.
  const DepthField* no_fit_of(const Orientation& o, std::size_t j) const {
    const NoFit* f = no_fit_pair(o, j);
    return f ? &f->field : nullptr;
  }

  std::size_t n() const { return pieces.size(); }
  double& weight(std::size_t i, std::size_t j) {
    if (i > j) std::swap(i, j);
    return weights[i * (n() + fixed.size()) + j];
  }

  // What the depth fields tell of a pair whose bounds meet.
  enum class Reading : std::uint8_t { Apart, Overlap, Unsure };
  struct PairReading {
    Reading kind = Reading::Unsure;
    double depth = 0;  // the overlap's measure, should the pair overlap
  };

  // How far the moving piece's collision ring, moved by (dx, dy) into the
  // frame of obstacle j (a piece, then the keep-outs), reaches into it:
  // the depth of the sample points of each inside the other plus a floor, so
  // that any overlap costs more than none. Points along the edges as well as
  // the corners are read, so that edges which cross deep into the other
  // shape count too. The overlap is proven when the cores meet or a point
  // reads deeper than its field's error; the two are proven apart when every
  // piece of the ring between samples keeps clear of the obstacle (both ends
  // outside it, further away together than the piece is long) and a point of
  // the obstacle lies outside the ring. Otherwise only the exact test can say.
  // Once an overlap is proven past `limit` the depth is not summed further:
  // the caller has a better place already. A pair of pieces with a no-fit
  // field is read from it instead (kNoFitScale): the offset reading deeper
  // than the field's error proves the overlap, one reading below minus the
  // error proves them apart.
  PairReading read(const Orientation& o, double dx, double dy, std::size_t j, double limit) {
    work += 1;
    if (const DepthField* f = no_fit_of(o, j)) {
      work += kNoFitReadWork;
      const double r = f->at(dx, dy);
      const double depth = kOverlapFloor * o.size + (r > 0 ? kNoFitScale * r : 0.0);
      if (r > f->error || cores_meet(o.shape->collision_core, dx, dy, obstacle(j).core))
        return {Reading::Overlap, depth};
      return {r < -f->error ? Reading::Apart : Reading::Unsure, depth};
    }
    const DepthField& other_depth = obstacle_depth(j);
    const DepthField& own = o.collision_depth;
    const Walk w = walk(
        o, dx, dy, j, limit, [&](const Point& p, const Bounds*) { return other_depth.at(p.x + dx, p.y + dy); },
        [&](const Point& q, const Bounds&) { return own.at(q.x - dx, q.y - dy); });
    work += kReadWork * static_cast<double>(w.reads);
    if (w.proven) return {Reading::Overlap, w.depth};
    return {w.clear && w.obstacle_outside ? Reading::Apart : Reading::Unsure, w.depth};
  }

  // What a walk over a pair's sample points found (read's measure and proofs).
  struct Walk {
    bool proven = false;
    bool clear = false;
    bool obstacle_outside = false;
    double depth = 0;
    std::size_t reads = 0;
  };
  // The sample points of the moving piece's pair with obstacle j at offset
  // (dx, dy) that `read` prices, in its order, each read by `ring_at(point,
  // run bounds)` (the ring's points near the obstacle, with the point before
  // a run, given no bounds, while the ring may still be clear) or
  // `obstacle_at(point, run bounds)` (the obstacle's points inside the
  // ring's bounds), which return the reading. Once an overlap is proven past
  // `limit` the rest are left. Without branches on the readings, which vary
  // from one point to the next.
  template <class RingAt, class ObstacleAt>
  Walk walk(const Orientation& o, double dx, double dy, std::size_t j, double limit, RingAt ring_at,
            ObstacleAt obstacle_at) const {
    const Obstacle& other = obstacle(j);
    const DepthField& other_depth = obstacle_depth(j);
    const Ring& other_samples = obstacle_samples(j);
    const PartShape& s = *o.shape;
    const Ring& ring = o.collision_samples;
    const std::size_t m = ring.size();
    Walk w;
    w.proven = cores_meet(s.collision_core, dx, dy, other.core);
    w.clear = !w.proven && m > 0;
    w.depth = kOverlapFloor * o.size;
    const Bounds& ob = other.bounds;
    // The ring's runs near the obstacle; a run whose bounds are apart from the
    // obstacle's has its points outside it and its pieces clear of it.
    double last = 0;       // the clearance of the point last read
    std::size_t next = m;  // the point after the one last read
    auto ring_point = [&](std::size_t k, const Bounds* rb) {
      const double d = ring_at(ring[k], rb);
      w.depth += d > 0 ? d : 0.0;
      w.proven |= d > other_depth.error;
      ++w.reads;
      return -d - other_depth.error;
    };
    for (const CornerRun& run : o.collision_runs) {
      const Bounds& rb = run.bounds;
      if (rb.max_x + dx < ob.min_x || rb.min_x + dx > ob.max_x || rb.max_y + dy < ob.min_y || rb.min_y + dy > ob.max_y)
        continue;
      if (w.proven && w.depth > limit) break;
      if (w.clear && next != run.begin) last = ring_point((run.begin + m - 1) % m, nullptr);
      for (std::size_t k = run.begin; k < run.end; ++k) {
        const double away = ring_point(k, &rb);
        w.clear &= (last > 0) & (away > 0) & (last + away > o.collision_edges[k]);
        last = away;
      }
      next = run.end;
    }
    // The obstacle's points inside the ring's bounds; one outside them lies
    // outside the ring.
    const DepthField& own = o.collision_depth;
    const Bounds& cb = s.collision_bounds;
    for (const CornerRun& run : obstacle_runs(j)) {
      const Bounds& rb = run.bounds;
      if (rb.max_x - dx < cb.min_x || rb.min_x - dx > cb.max_x || rb.max_y - dy < cb.min_y ||
          rb.min_y - dy > cb.max_y) {
        w.obstacle_outside = true;
        continue;
      }
      if (w.proven && w.depth > limit) break;
      for (std::size_t k = run.begin; k < run.end; ++k) {
        const double d = obstacle_at(other_samples[k], rb);
        w.depth += d > 0 ? d : 0.0;
        w.proven |= d > own.error;
        w.obstacle_outside |= d < -own.error;
      }
      w.reads += run.end - run.begin;
    }
    return w;
  }

  // The exact test of a pair the fields left unsure of, with obstacle j at
  // offset (dx, dy): the pair's no-fit polygon answers it unless the offset
  // lies near its edges. Counted as the exact test whichever answers, so
  // that the work, and with it the answer, does not depend on which did.
  bool exact_overlap(const Orientation& o, double dx, double dy, std::size_t j) {
    const Obstacle& other = obstacle(j);
    const PartShape& s = *o.shape;
    work += static_cast<double>(s.collision_points.size() + other.outline.size());
    if (const NoFit* f = no_fit_pair(o, j)) {
      const NoFitBands::Verdict v = f->bands.at(dx, dy);
      if (v != NoFitBands::Verdict::Near) return v == NoFitBands::Verdict::Inside;
    }
    return overlaps(s.collision_points, s.collision_bands, dx, dy, other);
  }

  // The slopes of the cost at a place of the moving piece, for the bound on
  // what a step along an axis can change (`slopes`, `least_growth`). A
  // positive reading of an overlapping pair, with what bounds its change over
  // a step towards +x, -x, +y, -y of the moving piece:
  struct Bend {
    double depth = 0;
    double steepest = 0;  // its field's
    double slack = 0;     // a step shorter than this leaves the reading read
    std::array<double, 4> slope{};    // change per mm stepped, inside its cell
    std::array<double, 4> to_side{};  // the step that leaves its cell
    std::array<double, 4> to_edge{};  // the step that leaves its field's grid
  };
  // A pair that overlaps there, with its positive readings [first, end).
  struct Hold {
    double weight = 0;
    double margin = 0;  // a step shorter than this leaves the overlap proven by the fields
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t j = 0;
  };
  std::vector<Bend> bends;
  std::vector<Hold> holds;
  std::vector<std::size_t> touching;  // pairs near there that the exact test found apart

  // Whether this call checks its invariants in full, where assertions are
  // on: one call in kCheckEvery. The full checks (every obstacle the
  // spans passed over tested apart, every step the slopes passed over priced
  // again) cost as much as the work they check, and run in every call of the
  // tests and of builds made with them; one in kCheckEvery still meets each
  // kind of place and pile thousands of times a compaction. The checks leave
  // the work and every answer as they were, so the layouts do not depend on
  // which calls are checked.
  static constexpr std::uint64_t kCheckEvery = 16;
  std::uint64_t calls = 0;
  bool checks_in_full() { return ++calls % kCheckEvery == 0; }

  // The reading of field f at (px, py) as `read` takes it, its bend kept
  // when positive, and `margin` raised to how far the piece may step before
  // a reading that proves the overlap might stop proving it; `turned`: the
  // point moves against the piece (an obstacle's point read in the piece's
  // own field).
  double bend(const DepthField& f, double px, double py, bool turned, double slack, double& margin) {
    const DepthField::Slope sl = f.slope_at(px, py);
    const double v = sl.value;
    if (v > f.error) {
      const double keeps = f.steepest > 0 ? (v - f.error) / f.steepest : std::numeric_limits<double>::infinity();
      margin = keeps > margin ? keeps : margin;
    }
    if (!(v > 0)) return v;
    Bend b;
    b.depth = v;
    b.steepest = f.steepest;
    b.slack = slack;
    // Off the grid (which a positive reading never is) every step leaves it.
    if (sl.in_grid && !turned) {
      b.slope = {sl.along_x, -sl.along_x, sl.along_y, -sl.along_y};
      b.to_side = sl.to_side;
      b.to_edge = sl.to_edge;
    } else if (sl.in_grid) {
      b.slope = {-sl.along_x, sl.along_x, -sl.along_y, sl.along_y};
      b.to_side = {sl.to_side[1], sl.to_side[0], sl.to_side[3], sl.to_side[2]};
      b.to_edge = {sl.to_edge[1], sl.to_edge[0], sl.to_edge[3], sl.to_edge[2]};
    }
    bends.push_back(b);
    return v;
  }

  // `read` of the pair with obstacle j at offset (dx, dy), every point read,
  // into `holds` (an overlapping pair) or `touching` (one the exact test
  // finds apart where the fields cannot tell); a pair the fields prove apart
  // is left out. Counts the reads and the exact test as they do. It reads
  // the points `read` reads, in its order: a change to one is a change to
  // the other (the debug build checks every step the bound passes over). A
  // no-fit reading is its pair's one bend, weighed by kNoFitScale; it is
  // taken at every step, as a pair that overlaps after one has its bounds
  // meet the piece's.
  void slope_pair(const Orientation& o, double dx, double dy, std::size_t j, double w) {
    const Obstacle& other = obstacle(j);
    const DepthField& other_depth = obstacle_depth(j);
    const PartShape& s = *o.shape;
    work += 1;
    const Bounds& k = s.collision_core;
    const Bounds& oc = other.core;
    double margin = cores_meet(k, dx, dy, oc)
                        ? std::fmin(std::fmin(oc.max_x - (k.min_x + dx), k.max_x + dx - oc.min_x),
                                    std::fmin(oc.max_y - (k.min_y + dy), k.max_y + dy - oc.min_y))
                        : -std::numeric_limits<double>::infinity();
    const std::size_t first = bends.size();
    if (const DepthField* f = no_fit_of(o, j)) {
      work += kNoFitReadWork;
      const double v = bend(*f, dx, dy, false, std::numeric_limits<double>::infinity(), margin);
      const bool proven = v > f->error || cores_meet(k, dx, dy, oc);
      if (!proven && v < -f->error) {
        bends.resize(first);
      } else if (!proven && !exact_overlap(o, dx, dy, j)) {
        bends.resize(first);
        touching.push_back(j);
      } else {
        holds.push_back(
            {w * kNoFitScale, proven ? margin : -std::numeric_limits<double>::infinity(), first, bends.size(), j});
      }
      return;
    }
    const Bounds& ob = other.bounds;
    const DepthField& own = o.collision_depth;
    const Bounds& cb = s.collision_bounds;
    // A step shorter than a run's slack keeps the run near the other shape,
    // and so its points read; the point before a run is read only while the
    // ring is still clear, which a step may change, so its reading may drop out.
    const Walk walked = walk(
        o, dx, dy, j, std::numeric_limits<double>::infinity(),
        [&](const Point& p, const Bounds* rb) {
          const double slack = rb ? std::fmin(std::fmin(rb->max_x + dx - ob.min_x, ob.max_x - (rb->min_x + dx)),
                                              std::fmin(rb->max_y + dy - ob.min_y, ob.max_y - (rb->min_y + dy)))
                                  : -1;
          return bend(other_depth, p.x + dx, p.y + dy, false, slack, margin);
        },
        [&](const Point& q, const Bounds& rb) {
          const double slack = std::fmin(std::fmin(rb.max_x - dx - cb.min_x, cb.max_x - (rb.min_x - dx)),
                                         std::fmin(rb.max_y - dy - cb.min_y, cb.max_y - (rb.min_y - dy)));
          return bend(own, q.x - dx, q.y - dy, true, slack, margin);
        });
    const bool proven = walked.proven, clear = walked.clear, obstacle_outside = walked.obstacle_outside;
    const std::size_t reads = walked.reads;
    work += kReadWork * static_cast<double>(reads);
    if (!proven && clear && obstacle_outside) {
      bends.resize(first);
    } else if (!proven && !exact_overlap(o, dx, dy, j)) {
      bends.resize(first);
      touching.push_back(j);
    } else {
      holds.push_back({w, proven ? margin : -std::numeric_limits<double>::infinity(), first, bends.size(), j});
    }
  }

  // The slopes of the cost of piece i at (x, y) in turn o, from `others`.
  void slopes(std::size_t i, const Orientation& o, double x, double y) {
    work += kPassWork * static_cast<double>(n() + fixed.size() - 1);
    bends.clear();
    holds.clear();
    touching.clear();
    for_each_near(o, x, y, [&](std::size_t j) {
      if (j == i) return true;
      const std::optional<Point> d = offset_to(o, x, y, others[j]);
      if (d) slope_pair(o, d->x, d->y, j, others[j].weight);
      return true;
    });
  }

  // A step shorter than this by a margin for rounding is taken as shorter
  // than `step` in the bounds.
  static double reach_of(double step, double size) { return step * (1 + 1e-6) + 1e-9 * size; }

  // The least the cost grows over a step of `step` towards each of +x, -x,
  // +y, -y from the place of `slopes`, should every overlapping pair keep
  // overlapping: a positive reading inside its cell changes linearly, one
  // that may leave it by at most its field's steepest slope, and one that may
  // drop out of the reading (or off the grid) loses its depth; the pairs near
  // that do not overlap can only add to the cost.
  std::array<double, 4> least_growth(double step, double size) const {
    const double reach = reach_of(step, size);
    std::array<double, 4> growth{};
    for (const Hold& h : holds) {
      std::array<double, 4> sum{};
      for (std::size_t k = h.first; k < h.end; ++k) {
        const Bend& b = bends[k];
        const bool read = b.slack > reach;
        for (std::size_t e = 0; e < 4; ++e) {
          const double c = !read                   ? -b.depth
                           : b.to_side[e] > reach ? step * b.slope[e]
                           : b.to_edge[e] > reach ? -step * b.steepest
                                                  : -b.depth;
          sum[e] += c > -b.depth ? c : -b.depth;
        }
      }
      for (std::size_t e = 0; e < 4; ++e) growth[e] += h.weight * sum[e];
    }
    return growth;
  }

  // Whether the step of piece i in turn o to (x, y), of `step` from the place
  // of `slopes`, is proven not to lower the cost below `best`, given `growth`
  // (least_growth): every overlapping pair whose overlap the fields do not
  // prove beyond the step still overlaps there under the exact test, and
  // the growth, with the floor of each pair near that the exact test finds
  // overlapping there, is positive beyond rounding.
  bool rises(const Orientation& o, double x, double y, double step, double size, double growth, double best) {
    const double enough = 1e-9 * best;
    for (std::size_t k = 0; k < touching.size() && !(growth > enough); ++k) {
      const std::size_t j = touching[k];
      const std::optional<Point> d = offset_to(o, x, y, others[j]);
      if (d && exact_overlap(o, d->x, d->y, j)) growth += others[j].weight * kOverlapFloor * o.size;
    }
    if (!(growth > enough)) return false;
    const double reach = reach_of(step, size);
    for (const Hold& h : holds) {
      if (h.margin > reach) continue;
      const std::optional<Point> d = offset_to(o, x, y, others[h.j]);
      if (!d || !exact_overlap(o, d->x, d->y, h.j)) return false;
    }
    return true;
  }

  // Where obstacle j (a piece, then the keep-outs) stands: its bounds in its
  // own frame and that frame's place on the strip.
  struct Placed {
    Bounds bounds;
    double x = 0;
    double y = 0;
    double weight = 0;  // move's: the pair weight with the moving piece
  };
  Placed placed(std::size_t j) const {
    return j < n() ? Placed{obstacle(j).bounds, pieces[j].x, pieces[j].y} : Placed{fixed[j - n()].bounds};
  }

  // The piece's collision ring at (x, y) in turn o moved into the frame of
  // the obstacle standing at `other`; nothing when their bounds are apart.
  static std::optional<Point> offset_to(const Orientation& o, double x, double y, const Placed& other) {
    const PartShape& s = *o.shape;
    const double dx = x - s.bounds.min_x - other.x, dy = y - s.bounds.min_y - other.y;
    const Bounds& cb = s.collision_bounds;
    const Bounds& ob = other.bounds;
    if (cb.max_x + dx <= ob.min_x || cb.min_x + dx >= ob.max_x || cb.max_y + dy <= ob.min_y ||
        cb.min_y + dy >= ob.max_y)
      return std::nullopt;
    return Point{dx, dy};
  }
  const Obstacle& obstacle(std::size_t j) const { return j < n() ? pieces[j].at().at_origin : fixed[j - n()]; }
  const DepthField& obstacle_depth(std::size_t j) const {
    return j < n() ? pieces[j].at().outline_depth : fixed_depth[j - n()];
  }
  const std::vector<CornerRun>& obstacle_runs(std::size_t j) const {
    return j < n() ? pieces[j].at().outline_runs : fixed_runs[j - n()];
  }
  const Ring& obstacle_samples(std::size_t j) const {
    return j < n() ? pieces[j].at().outline_samples : fixed_samples[j - n()];
  }

  // The overlap of the piece at (x, y) in turn o with obstacle j: 0 when the
  // exact test finds none, the measure of `read` otherwise. Takes j's place
  // from `others`.
  double overlap(const Orientation& o, double x, double y, std::size_t j) {
    const std::optional<Point> d = offset_to(o, x, y, others[j]);
    if (!d) return 0;
    const PairReading r = read(o, d->x, d->y, j, std::numeric_limits<double>::infinity());
    if (r.kind == Reading::Apart) return 0;
    if (r.kind == Reading::Unsure && !exact_overlap(o, d->x, d->y, j)) return 0;
    return r.depth;
  }

  // `others` and `near` from where the pieces stand, with the weights of
  // their pairs with piece i (none for i past the pieces).
  void list_others(std::size_t i) {
    others.clear();
    for (std::size_t j = 0; j < n() + fixed.size(); ++j) {
      others.push_back(placed(j));
      if (i < n() && j != i) others.back().weight = weight(i, j);
    }
    spans.clear();
    for (const Placed& q : others)
      spans.push_back(along_x ? std::pair{q.x + q.bounds.min_x, q.x + q.bounds.max_x}
                              : std::pair{q.y + q.bounds.min_y, q.y + q.bounds.max_y});
    near.build(spans);
  }

  // Calls f(j) for each obstacle j in `others` whose bounds may meet the
  // collision bounds of the piece at (x, y) in turn o, in ascending order,
  // until f returns false; offset_to passes over every one left out.
  template <class F>
  void for_each_near(const Orientation& o, double x, double y, F f) const {
    const PartShape& s = *o.shape;
    const double from = along_x ? x - s.bounds.min_x : y - s.bounds.min_y;
    const Bounds& cb = s.collision_bounds;
    near.for_each_near(from + (along_x ? cb.min_x : cb.min_y), from + (along_x ? cb.max_x : cb.max_y), f);
  }

  // The weighted overlap of piece i standing at (x, y) in turn o; once it
  // reaches `stop`, any figure from `stop` up. The pairs the fields prove
  // overlapping are summed first, and the exact tests of the rest run deepest
  // first, so that a place worse than `stop` is mostly told without them.
  // Called by move, which lists the obstacles' places and weights with piece
  // i in `others` once for all its trial places.
  double cost(std::size_t i, const Orientation& o, double x, double y, double stop) {
    work += kPassWork * static_cast<double>(n() + fixed.size() - 1);
    double total = 0;
    unsure.clear();
    // Only the obstacles near the piece along the strip may have bounds that
    // meet its own; the rest are passed over as offset_to would pass them.
    bool reached = false;
    std::size_t next = 0;  // the first obstacle not yet looked at
#ifndef NDEBUG
    const bool in_full = checks_in_full();
#endif
    for_each_near(o, x, y, [&](std::size_t j) {
      for (; next < j; ++next) assert(!in_full || next == i || !offset_to(o, x, y, others[next]));
      next = j + 1;
      if (j == i) return true;
      const std::optional<Point> d = offset_to(o, x, y, others[j]);
      if (!d) return true;
      const double w = others[j].weight;
      const PairReading r = read(o, d->x, d->y, j, (stop - total) / w);
      if (r.kind == Reading::Overlap) {
        total += w * r.depth;
        reached = total >= stop;
        return !reached;
      }
      if (r.kind == Reading::Unsure) unsure.push_back({w * r.depth, j, *d});
      return true;
    });
    if (reached) return total;
    for (; next < others.size(); ++next) assert(!in_full || next == i || !offset_to(o, x, y, others[next]));
    std::sort(unsure.begin(), unsure.end(), [](const Pending& a, const Pending& b) {
      return a.value > b.value || (a.value == b.value && a.j < b.j);
    });
    for (const Pending& u : unsure) {
      if (!exact_overlap(o, u.offset.x, u.offset.y, u.j)) continue;
      total += u.value;
      if (total >= stop) return total;
    }
    return total;
  }
  struct Pending {
    double value;  // the weighted measure, should the pair overlap
    std::size_t j;
    Point offset;
  };
  std::vector<Pending> unsure;
  std::vector<Placed> others;  // move's: every obstacle's place, by j
  NearSpans near;  // move's: the obstacles' spans along the strip, by j
  std::vector<std::pair<double, double>> spans;  // move's, for `near`

  // The allowed positions of the turn inside this attempt's strip.
  Bounds range(const Orientation& o) const {
    Bounds r = o.shape->position_range;
    const Bounds& b = o.shape->bounds;
    if (along_x) {
      r.max_x = std::fmin(r.max_x, length - (b.max_x - b.min_x));
    } else {
      r.max_y = std::fmin(r.max_y, length - (b.max_y - b.min_y));
    }
    return r;
  }

  double uniform(double a, double b) {
    if (!(b > a)) return a;
    return a + (b - a) * std::uniform_real_distribution<double>(0.0, 1.0)(draws);
  }

  // Whether a copy of piece i's outline other than i stands in turn t within
  // kTwinReach of (x, y); `twins` lists the copies.
  bool on_twin(std::size_t i, std::size_t t, double x, double y) const {
    const double reach = kTwinReach * (*pieces[i].turns)[t].size;
    for (std::size_t j : twins)
      if (pieces[j].turn == t && std::fabs(pieces[j].x - x) < reach && std::fabs(pieces[j].y - y) < reach) return true;
    return false;
  }

  // A place of piece i in turn o where a corner of its outline, drawn at
  // random, stands on a corner of another piece's outline, drawn at random:
  // the places where a part would touch another, which uniform draws over a
  // long strip seldom hit.
  void corner_on_corner(std::size_t i, const Orientation& o, double& x, double& y) {
    std::size_t j = draws() % (n() - 1);
    if (j >= i) ++j;
    const Piece& q = pieces[j];
    const Ring& theirs = q.at().at_origin.outline;
    const Ring& mine = o.at_origin.outline;
    const Point& a = theirs[draws() % theirs.size()];
    const Point& b = mine[draws() % mine.size()];
    x = q.x + a.x - b.x;
    y = q.y + a.y - b.y;
  }

  // Moves piece i to the least weighted overlap found among drawn places in
  // each turn, refined by steps along x and y that halve; places on a copy of
  // its outline are passed over (and its own place left when it is on one).
  void move(std::size_t i) {
    Piece& p = pieces[i];
    twins.clear();
    for (std::size_t j = 0; j < n(); ++j)
      if (j != i && pieces[j].turns == p.turns) twins.push_back(j);
    // The others stand still while piece i tries its places.
    list_others(i);
    double best = on_twin(i, p.turn, p.x, p.y) ? std::numeric_limits<double>::infinity()
                                                : cost(i, p.at(), p.x, p.y, std::numeric_limits<double>::infinity());
    if (best == 0) return;
    std::size_t best_turn = p.turn;
    double bx = p.x, by = p.y;
    const double size = p.at().size;
    for (std::size_t t = 0; t < p.turns->size(); ++t) {
      const Orientation& o = (*p.turns)[t];
      const Bounds r = range(o);
      if (r.max_x < r.min_x || r.max_y < r.min_y) continue;
      for (unsigned k = 0; k < kWideDraws + kNearDraws; ++k) {
        double x, y;
        if (k < kCornerDraws && n() > 1) {
          corner_on_corner(i, o, x, y);
          x = std::clamp(x, r.min_x, r.max_x);
          y = std::clamp(y, r.min_y, r.max_y);
        } else if (k < kWideDraws) {
          x = uniform(r.min_x, r.max_x);
          y = uniform(r.min_y, r.max_y);
        } else {
          const double reach = size * (k % 3 == 0 ? 1.0 : k % 3 == 1 ? 0.2 : 0.04);
          x = std::clamp(p.x + uniform(-reach, reach), r.min_x, r.max_x);
          y = std::clamp(p.y + uniform(-reach, reach), r.min_y, r.max_y);
        }
        if (on_twin(i, t, x, y)) continue;
        const double c = cost(i, o, x, y, best);
        if (c < best) {
          best = c;
          best_turn = t;
          bx = x;
          by = y;
        }
      }
    }
    const Orientation& o = (*p.turns)[best_turn];
    const Bounds r = range(o);
    bool sloped = false;  // whether `slopes` holds the best place's
    for (double step = 0.1 * size; step > 1e-5 * size && best > 0; step *= 0.5) {
      // No place is priced twice at a step: not the best place (a step cut
      // to nothing by the strip's bounds), not the one the best came from,
      // and no step already priced from the best place.
      double from_x = bx, from_y = by;
      unsigned priced = 0;  // the steps priced from the best place, as bits
      std::array<double, 4> growth{};
      bool grown = false;  // whether `growth` holds this step's from the best place
      bool moved = true;
      while (moved && best > 0) {
        moved = false;
        const double tries[4][2] = {{step, 0}, {-step, 0}, {0, step}, {0, -step}};
        for (std::size_t e = 0; e < 4; ++e) {
          const double x = std::clamp(bx + tries[e][0], r.min_x, r.max_x);
          const double y = std::clamp(by + tries[e][1], r.min_y, r.max_y);
          if (on_twin(i, best_turn, x, y)) continue;
          if ((priced >> e & 1) != 0 || (x == bx && y == by) || (x == from_x && y == from_y)) continue;
          priced |= 1u << e;
          // A step cut short by the strip's bounds is priced: the bound takes it whole.
          if (step <= kBoundedStep * size && x == bx + tries[e][0] && y == by + tries[e][1]) {
            if (!sloped) {
              slopes(i, o, bx, by);
              sloped = true;
              grown = false;
            }
            if (!grown) {
              growth = least_growth(step, size);
              grown = true;
            }
            if (rises(o, x, y, step, size, growth[e], best)) {
#ifndef NDEBUG
              // Priced in full, uncounted, the step passed over lowers nothing.
              if (checks_in_full()) {
                const double spent = work;
                assert(!(cost(i, o, x, y, std::numeric_limits<double>::infinity()) < best));
                work = spent;
              }
#endif
              continue;
            }
          }
          const double c = cost(i, o, x, y, best);
          if (c < best) {
            best = c;
            from_x = bx;
            from_y = by;
            bx = x;
            by = y;
            priced = 0;
            moved = true;
            sloped = false;
          }
        }
      }
    }
    p.turn = best_turn;
    p.x = bx;
    p.y = by;
  }

  // The unweighted overlap of every pair, and the pieces that overlap.
  double total_overlap(std::vector<std::size_t>& overlapping, std::vector<double>& pair_overlap) {
    double total = 0;
    overlapping.clear();
    pair_overlap.assign(weights.size(), 0);
    std::vector<bool> flagged(n(), false);
    list_others(n());
    for (std::size_t i = 0; i < n(); ++i) {
      const Piece& p = pieces[i];
      std::size_t next = i + 1;  // the first obstacle not yet looked at
#ifndef NDEBUG
      const bool in_full = checks_in_full();
#endif
      for_each_near(p.at(), p.x, p.y, [&](std::size_t j) {
        if (j <= i) return true;
        for (; next < j; ++next) assert(!in_full || !offset_to(p.at(), p.x, p.y, others[next]));
        next = j + 1;
        const double v = overlap(p.at(), p.x, p.y, j);
        if (v <= 0) return true;
        total += v;
        pair_overlap[i * (n() + fixed.size()) + j] = v;
        flagged[i] = true;
        if (j < n()) flagged[j] = true;
        return true;
      });
      for (; next < others.size(); ++next) assert(!in_full || !offset_to(p.at(), p.x, p.y, others[next]));
    }
    for (std::size_t i = 0; i < n(); ++i)
      if (flagged[i]) overlapping.push_back(i);
    return total;
  }

  // Works the overlaps away: true when none is left, false when the attempt
  // stalled kStallsInARow times in a row or its work ran out; Cancelled when
  // noticed. The work is counted from `work` as the attempt found it against
  // `budget`, which may be lowered while the attempt runs; `checks` gets the
  // work at each test of the budget, so that the attempt's end under a lower
  // budget can be told afterwards (its moves do not depend on the budget).
  Result<bool, NestError> separate(const std::atomic<double>& budget, std::vector<double>& checks) {
    std::fill(weights.begin(), weights.end(), 1.0);
    std::vector<std::size_t> overlapping;
    std::vector<double> pair_overlap;
    double least = std::numeric_limits<double>::infinity();
    unsigned without_gain = 0;
    unsigned stalls = 0;  // in a row since the last gain
    // The pile of the least total overlap seen, which a stall goes back to.
    std::vector<Piece> least_pile;
    double least_pile_total = std::numeric_limits<double>::infinity();
    // Bounded: every round adds work (a stall's too, by reading the
    // overlaps), and the budget ends the loop.
    for (;;) {
      checks.push_back(work);
      if (!(work < budget.load(std::memory_order_relaxed))) break;
      if (current_token_cancelled()) return fail(NestError::cancelled());
      const double total = total_overlap(overlapping, pair_overlap);
      if (overlapping.empty()) return true;
      if (total < least_pile_total) {
        least_pile_total = total;
        least_pile = pieces;
        least_piles.push_back({checks.back(), total, std::make_shared<const std::vector<Piece>>(pieces)});
      }
      if (total < least * (1 - 1e-3)) {
        least = total;
        without_gain = 0;
        stalls = 0;
      } else if (++without_gain >= kRoundsWithoutGain) {
        if (++stalls >= kStallsInARow) return false;
        pieces = least_pile;
        without_gain = 0;
        continue;
      }
      // Pairs that still overlap weigh more, the deepest most.
      const double deepest = *std::max_element(pair_overlap.begin(), pair_overlap.end());
      for (std::size_t k = 0; k < pair_overlap.size(); ++k)
        if (pair_overlap[k] > 0) weights[k] *= kWeightGrowth + kDeepWeightGrowth * pair_overlap[k] / deepest;
      for (std::size_t k = overlapping.size(); k > 1; --k) std::swap(overlapping[k - 1], overlapping[draws() % k]);
      for (std::size_t i : overlapping) move(i);
    }
    return false;
  }

  // Every piece stands in the strip, no longer than this attempt's, clear of
  // the keep-outs, and apart from every other piece by the placement test
  // taken either way round: its grown ring keeps clear of the other's
  // outline, or the other's grown ring keeps clear of its own. Either proves
  // the pair the spacing apart, as each grown ring holds its outline grown by
  // the spacing. The nest takes a part where its own ring keeps clear of the
  // parts placed before it, and a ring's flattened round corners stand off
  // the true offset by up to the flattening's tolerance where its straight
  // edges do not: a pair the nest put the spacing apart, a corner of one
  // facing an edge of the other, may pass the test one way only (tested
  // both ways, a pile with a spacing and slanted or curved edges was seldom
  // taken as clean, and so never compacted).
  bool clean() const {
    std::vector<Obstacle> all;
    all.reserve(n() + fixed.size());
    for (const Piece& p : pieces) {
      PlacedShape placed;
      const PartShape& s = *p.at().shape;
      for (const Point& q : s.points) placed.footprint.push_back({q.x - s.bounds.min_x + p.x, q.y - s.bounds.min_y + p.y});
      placed.outline = placed.footprint;
      all.push_back(Obstacle::from_placed(placed));
    }
    for (std::size_t i = 0; i < n(); ++i) {
      const Piece& p = pieces[i];
      std::vector<std::reference_wrapper<const Obstacle>> others;
      for (std::size_t j = 0; j < n(); ++j)
        if (j != i) others.push_back(all[j]);
      for (const Obstacle& k : fixed) others.push_back(k);
      if (!fits_among(*p.at().shape, p.x, p.y, others)) {
        // In range and clear of the keep-outs, with every piece it meets
        // clear of it the other way round.
        std::vector<std::reference_wrapper<const Obstacle>> keep_outs(others.begin() + static_cast<std::ptrdiff_t>(n() - 1),
                                                                      others.end());
        if (!fits_among(*p.at().shape, p.x, p.y, keep_outs)) return false;
        for (std::size_t j = 0; j < n(); ++j) {
          if (j == i || fits_among(*p.at().shape, p.x, p.y, {all[j]})) continue;
          const Piece& q = pieces[j];
          if (!fits_among(*q.at().shape, q.x, q.y, {all[i]})) return false;
        }
      }
      const Bounds r = range(p.at());
      if (!(p.x <= r.max_x + 1e-9 && p.y <= r.max_y + 1e-9)) return false;
    }
    return true;
  }

  double reach() const {
    double far = 0;
    for (const Piece& p : pieces) {
      const Bounds& b = p.at().shape->bounds;
      far = std::fmax(far, along_x ? p.x + b.max_x - b.min_x : p.y + b.max_y - b.min_y);
    }
    return far;
  }

  // One attempt from a clean pile: the strip cut by `cut` of the pile's
  // reach, the parts past the new end pushed back inside it, and the overlaps
  // worked away within `budget` (as separate). True when the pile left is clean.
  Result<bool, NestError> attempt(const std::vector<Piece>& from, double from_reach, double cut,
                                  const std::atomic<double>& budget, std::vector<double>& checks) {
    pieces = from;
    length = from_reach * (1 - cut);
    for (Piece& p : pieces) {
      const Bounds r = range(p.at());
      p.x = std::clamp(p.x, r.min_x, std::fmax(r.min_x, r.max_x));
      p.y = std::clamp(p.y, r.min_y, std::fmax(r.min_y, r.max_y));
    }
    KOLVO_TRY(bool separated, separate(budget, checks));
    return separated && clean();
  }
};

struct CleanPile {
  std::vector<Piece> pieces;
  double reach = 0;
};

// The draws of one chain in one round, a stream of their own.
std::uint64_t chain_seed(std::size_t chain, std::size_t round) {
  std::seed_seq seq{strip_compact_seed.load(std::memory_order_relaxed), std::uint64_t{chain}, std::uint64_t{round}};
  std::uint32_t out[2];
  seq.generate(out, out + 2);
  return (std::uint64_t{out[0]} << 32) | out[1];
}

// The pile with the parts whose middles stand within kKickBand of the
// strip's length from a place drawn along it turned half round as one group
// about the middle of their joint bounds (a part without the opposite turn
// keeps its place). The kicked parts may overlap the others and stand past
// the strip's end: the attempt pushes them in and works the overlaps away.
void kick(Compactor& c, std::vector<Piece>& pile) {
  const auto span = [&](const Piece& p) {
    const Bounds& b = p.at().shape->bounds;
    const double from = c.along_x ? p.x : p.y;
    return std::pair{from, from + (c.along_x ? b.max_x - b.min_x : b.max_y - b.min_y)};
  };
  const double at = c.uniform(0, c.length), band = kKickBand * c.length;
  std::vector<std::size_t> group;
  Bounds joint{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (std::size_t i = 0; i < pile.size(); ++i) {
    const auto [from, to] = span(pile[i]);
    if (std::fabs(0.5 * (from + to) - at) >= band) continue;
    group.push_back(i);
    const Piece& p = pile[i];
    const Bounds& b = p.at().shape->bounds;
    joint.min_x = std::fmin(joint.min_x, p.x);
    joint.min_y = std::fmin(joint.min_y, p.y);
    joint.max_x = std::fmax(joint.max_x, p.x + b.max_x - b.min_x);
    joint.max_y = std::fmax(joint.max_y, p.y + b.max_y - b.min_y);
  }
  for (std::size_t i : group) {
    Piece& p = pile[i];
    const PartShape& s = *p.at().shape;
    for (std::size_t t = 0; t < p.turns->size(); ++t) {
      if (!((*p.turns)[t].covers >> ((s.turns + 2) % 4) & 1u)) continue;
      p.x = joint.min_x + joint.max_x - p.x - (s.bounds.max_x - s.bounds.min_x);
      p.y = joint.min_y + joint.max_y - p.y - (s.bounds.max_y - s.bounds.min_y);
      p.turn = t;
      break;
    }
  }
}

// The attempts in rounds: every chain makes the same cut from the last clean
// pile, each with draws of its own (from a kicked copy of the pile once
// kKickAfter rounds in a row have failed); the lowest chain that ends clean
// wins the round and all go on from its pile. Chains above a clean one are
// stopped, as their piles could no longer win. A round costs the most work
// spent by a chain up to the winner (by every chain, without one), so the
// bound and the answer do not depend on how many chains ran at once.
//
// The processors a round leaves idle while its chains below a clean one
// still run go ahead: they start the next round's chains as if every chain
// still running were to fail, from the lowest clean chain's pile (with none
// clean, once half its chains have ended, with the failed round's smaller
// cut from the pile of least overlap its chains ended so far left, a guess
// dropped when a chain ending later leaves less). All such a round starts from is then known but the work
// spent before it, and that
// only bounds its chains: they run under a bound above their own until it is
// known, and their ends under it are told from the work each recorded at its
// tests of the bound. A round whose guess turns out wrong is dropped with
// the rounds ahead of it, so the answer is that of the rounds one after
// another, at any processor count.
struct ChainRun {
  enum class State : std::uint8_t { waiting, running, done, dropped };
  State state = State::waiting;
  std::uint64_t start = 0;  // counts the chain's starts: a report of an earlier one is stale
  CancelToken stop;
  // Once done: the attempt's outcome, the work it spent, the work at each of
  // its tests of the bound, and its pile when it ended clean.
  std::optional<Result<bool, NestError>> outcome;
  double spent = 0;
  std::vector<double> checks;
  std::shared_ptr<const CleanPile> pile;
  std::vector<Compactor::LeastPile> least;  // its piles of a new least overlap

  bool clean() const { return state == State::done && *outcome && **outcome; }
};

struct RoundRun {
  std::size_t round = 0;
  std::shared_ptr<const CleanPile> from;
  // Where the chains start when not from `from`'s pieces: after a failed
  // round (not yet kicked), the pile of least total overlap over its chains.
  // That pile had most of the failed cut's overlaps worked away already, and
  // the longer strip of this round's smaller cut leaves it room for the
  // rest; starting from the clean pile again threw that work away, and a
  // failed round costs as much as several clean ones. On the strip benchmark
  // at 6 workers, over three seeds and with the same work bound, it left SWIM
  // 3.72 points behind its record on the mean where 5.32 were left before,
  // ALBANO 1.06 (1.74), SHIRTS 1.82 (2.44) and TROUSERS 1.36 (1.62). Taking
  // the lowest chain's pile alone instead left SWIM 5.31 behind, and the
  // kicked rounds kicking this pile rather than the clean one left SWIM and
  // TROUSERS a little shorter and ALBANO longer.
  std::shared_ptr<const std::vector<Piece>> warm;
  double cut = 0;
  unsigned failures = 0;  // rounds failed in a row before this one
  // A round ahead: the winner the round before it was taken to have (none:
  // taken to fail).
  std::optional<std::size_t> basis;
  bool known = false;  // the work spent before the round is known
  double before = 0;   // that work, once known
  // The chains' bound on their own work: exact once `known`, until then
  // above it. Lowered while the chains run, hence atomic.
  std::atomic<double> budget{0};
  std::array<ChainRun, kChains> chains;
  bool dropped = false;

  double scale = 1;  // the chains' own bound, in kMostAttemptWork of the whole bound
  bool kicked() const { return failures >= kKickAfter && !warm; }
};

// The rounds of one compaction, shared by its workers under one mutex: the
// first round is the one whose start is known, the rest run ahead of it.
class Rounds {
 public:
  // Rounds ahead of the first at most: each holds a pile and its chains'
  // records, and a guess so far ahead seldom holds.
  static constexpr std::size_t kMostAhead = 8;
  // A round ahead on a guessed failure starts once this many of the last
  // round's chains have ended, all failed: it starts from the pile of least
  // overlap they left, and a chain ending later with less drops it. Started
  // on the first chain's end, such rounds were dropped so often that they
  // made a sixth to a fifth of the chains' work at six workers (SHIRTS,
  // TROUSERS and 24 strongly concave parts on the strip benchmark), on
  // processors a busy machine had no room for; from half the chains, about a
  // twentieth, for the idle wait of a few tenths of a second per compaction
  // while the others end.
  static constexpr std::size_t kFailedChainsToGuess = kChains / 2;

  Rounds(const Compactor& c, CleanPile clean, double steps)
      : c_(c),
        token_(current_cancel_token()),
        caller_(std::this_thread::get_id()),
        clean_(std::make_shared<const CleanPile>(std::move(clean))),
        left_(steps) {
    rounds_.push_back(make_round(0, clean_, kFirstCut, 0, std::nullopt, nullptr, 1.0));
    set_known(*rounds_.front(), 0);
  }

  // One worker: takes the chains in order of round and chain, runs them and
  // reports them, until the rounds end. On the calling thread it also counts
  // the progress of the rounds ended so far.
  void work() {
    Compactor chain = c_;
    std::unique_lock lock(mutex_);
    // Should an exception leave the loop, the others stop too.
    struct StopOthers {
      Rounds& rounds;
      std::unique_lock<std::mutex>& lock;
      ~StopOthers() {
        if (std::uncaught_exceptions() == 0) return;
        if (!lock.owns_lock()) lock.lock();
        rounds.end_all();
        rounds.changed_.notify_all();
      }
    } stop_others{*this, lock};
    const bool caller = std::this_thread::get_id() == caller_;
    // Bounded: the rounds end once the work or the failures in a row are
    // spent, each wait is bounded, and the loop also ends on a cancel.
    while (!finished_) {
      if (caller) {
        lock.unlock();
        const Result<void, NestError> counted = count_rounds();
        lock.lock();
        if (!counted) end_with(counted.error());
        if (finished_) break;
      }
      if (token_ && token_->is_cancelled()) {
        end_with(NestError::cancelled());
        break;
      }
      std::optional<Task> task = take();
      if (!task) {
        changed_.wait_for(lock, std::chrono::milliseconds(20));
        continue;
      }
      lock.unlock();
      Ran ran = run(chain, *task);
      lock.lock();
      report(*task, std::move(ran));
      changed_.notify_all();
    }
    changed_.notify_all();
  }

  // Once every worker has ended, on the calling thread: the last clean pile,
  // or the failure that ended the rounds.
  Result<CleanPile, NestError> answer() {
    {
      std::lock_guard lock(mutex_);
      if (failure_) return fail(*failure_);
    }
    KOLVO_TRY_STATUS(count_rounds());
    if (current_token_cancelled()) return fail(NestError::cancelled());
    return *clean_;
  }

 private:
  struct Task {
    std::shared_ptr<RoundRun> round;
    std::size_t chain = 0;
    std::uint64_t start = 0;
    CancelToken stop;
  };
  struct Ran {
    Result<bool, NestError> outcome;
    double spent = 0;
    std::vector<double> checks;
    std::shared_ptr<const CleanPile> pile;
    std::vector<Compactor::LeastPile> least;
  };

  std::shared_ptr<RoundRun> make_round(std::size_t round, std::shared_ptr<const CleanPile> from, double cut,
                                       unsigned failures, std::optional<std::size_t> basis,
                                       std::shared_ptr<const std::vector<Piece>> warm, double scale) {
    auto r = std::make_shared<RoundRun>();
    r->scale = scale;
    r->round = round;
    r->from = std::move(from);
    r->warm = std::move(warm);
    r->cut = cut < kSmallestCut ? kRetryCut : cut;
    r->failures = failures;
    r->basis = basis;
    // The work before a round is at least that before the first one.
    r->budget.store(attempt_bound(rounds_.empty() ? 0.0 : rounds_.front()->before, scale), std::memory_order_relaxed);
    for (ChainRun& ch : r->chains) ch.stop = CancelToken::child_of(token_);
    return r;
  }

  // A chain's own bound with `before` spent by the rounds ahead of it: it
  // falls as `before` grows, so a bound from a lower guess stays above it.
  double attempt_bound(double before, double scale) const {
    return std::fmin(kAttemptShare * (c_.work_bound - before), scale * kMostAttemptWork * c_.attempt_unit);
  }

  // A chain's end under the bound `budget`, from its recorded tests: the
  // first test the bound fails ends it, failed, when its own run went past.
  static void end_under(ChainRun& ch, double budget) {
    if (ch.state != ChainRun::State::done || !*ch.outcome) return;
    for (double at : ch.checks)
      if (!(at < budget)) {
        ch.outcome = Result<bool, NestError>(false);
        ch.spent = at;
        ch.pile.reset();
        while (!ch.least.empty() && !(ch.least.back().at < budget)) ch.least.pop_back();
        return;
      }
  }

  void set_known(RoundRun& r, double before) {
    r.known = true;
    r.before = before;
    const double budget = attempt_bound(before, r.scale);
    r.budget.store(budget, std::memory_order_relaxed);
    for (ChainRun& ch : r.chains) end_under(ch, budget);
  }

  // After a chain of round i ended (or its end changed): chains above the
  // lowest clean one stop, those below it that were stopped start again, and
  // the rounds ahead go when their guess no longer holds.
  void refresh(std::size_t i) {
    RoundRun& r = *rounds_[i];
    std::optional<std::size_t> lowest;
    for (std::size_t k = 0; k < kChains && !lowest; ++k)
      if (r.chains[k].clean()) lowest = k;
    for (std::size_t k = 0; k < kChains; ++k) {
      ChainRun& ch = r.chains[k];
      if (lowest && k > *lowest) {
        if (ch.state == ChainRun::State::running) ch.stop.cancel();
        if (ch.state == ChainRun::State::running || ch.state == ChainRun::State::waiting)
          ch.state = ChainRun::State::dropped;
      } else if (ch.state == ChainRun::State::dropped) {
        ch.state = ChainRun::State::waiting;
        ch.stop = CancelToken::child_of(token_);
      }
    }
    if (i + 1 < rounds_.size() &&
        (rounds_[i + 1]->basis != lowest ||
         (!lowest && (rounds_[i + 1]->warm != warm_after(r, r.failures + 1) || rounds_[i + 1]->scale != scale_after(r)))))
      drop_from(i + 1);
  }

  // The ended chain of round r that left the least overlap (the lowest on a
  // tie), if any left a pile of overlap.
  static const ChainRun* least_chain(const RoundRun& r) {
    const ChainRun* least = nullptr;
    for (const ChainRun& ch : r.chains)
      if (ch.state == ChainRun::State::done && !ch.least.empty() &&
          (!least || ch.least.back().total < least->least.back().total))
        least = &ch;
    return least;
  }
  // Whether that chain ran to its bound still lowering its overlap.
  static bool ran_short(const RoundRun& r) {
    const ChainRun* least = least_chain(r);
    return least && !(least->spent < r.budget.load(std::memory_order_relaxed));
  }
  // Where a round after the failed round r starts, with `failures` in a row:
  // from the pile of least overlap its ended chains left, unless it starts
  // from a kicked copy of the clean pile (past kKickAfter failures, when r's
  // least chain did not run short).
  static std::shared_ptr<const std::vector<Piece>> warm_after(const RoundRun& r, unsigned failures) {
    const ChainRun* least = least_chain(r);
    if (!least) return nullptr;
    if (failures < kKickAfter) return least->least.back().pieces;
    return ran_short(r) ? least->least.back().pieces : nullptr;
  }
  // The chains' share of the work in a round after the failed round r.
  static double scale_after(const RoundRun& r) {
    return ran_short(r) ? std::fmin(kAttemptWorkGrowth * r.scale, kMostAttemptScale) : r.scale;
  }

  void drop_from(std::size_t i) {
    for (std::size_t j = i; j < rounds_.size(); ++j) {
      rounds_[j]->dropped = true;
      for (ChainRun& ch : rounds_[j]->chains)
        if (ch.state == ChainRun::State::running) ch.stop.cancel();
    }
    rounds_.resize(i);
  }

  void end_all() {
    finished_ = true;
    drop_from(0);
  }
  void end_with(NestError e) {
    if (!failure_) failure_ = std::move(e);
    end_all();
  }

  // The next chain to run, in order of round and chain; with none waiting, a
  // round ahead of the last one, when one of its chains has ended.
  std::optional<Task> take() {
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::shared_ptr<RoundRun>& r : rounds_)
        for (std::size_t k = 0; k < kChains; ++k) {
          ChainRun& ch = r->chains[k];
          if (ch.state != ChainRun::State::waiting) continue;
          ch.state = ChainRun::State::running;
          return Task{r, k, ++ch.start, ch.stop};
        }
      if (pass == 0 && !go_ahead()) break;
    }
    return std::nullopt;
  }

  // Starts a round ahead of the last one as if its chains still running
  // failed; false when there is nothing to guess from yet.
  bool go_ahead() {
    if (rounds_.size() > kMostAhead) return false;
    const RoundRun& last = *rounds_.back();
    std::optional<std::size_t> winner;
    std::size_t done = 0;
    for (std::size_t k = 0; k < kChains && !winner; ++k) {
      const ChainRun& ch = last.chains[k];
      if (ch.state != ChainRun::State::done) continue;
      if (!*ch.outcome) return false;
      ++done;
      if (**ch.outcome) winner = k;
    }
    if (done == 0 || (!winner && done < kFailedChainsToGuess)) return false;
    if (winner) {
      rounds_.push_back(make_round(last.round + 1, last.chains[*winner].pile,
                                   last.failures == 0 ? last.cut * kCutGrowth : last.cut, 0, winner, nullptr,
                                   last.scale));
    } else {
      if (last.failures + 1 >= kFailuresInARow) return false;
      // Guessed from the chains ended so far; dropped should one ending
      // later leave less overlap.
      rounds_.push_back(make_round(last.round + 1, last.from, last.cut * 0.5, last.failures + 1, std::nullopt,
                                   warm_after(last, last.failures + 1), scale_after(last)));
    }
    return true;
  }

  Ran run(Compactor& chain, const Task& task) {
    const RoundRun& r = *task.round;
    chain.work = 0;
    chain.draws.seed(chain_seed(task.chain, c_.first_round + r.round));
    chain.least_piles.clear();
    std::vector<Piece> from = r.warm ? *r.warm : r.from->pieces;
    if (r.kicked()) {
      chain.length = r.from->reach * (1 - r.cut);
      kick(chain, from);
    }
    std::vector<double> checks;
    Result<bool, NestError> outcome =
        run_with_token(&task.stop, [&] { return chain.attempt(from, r.from->reach, r.cut, r.budget, checks); });
    std::shared_ptr<const CleanPile> pile;
    if (outcome && *outcome) pile = std::make_shared<const CleanPile>(CleanPile{chain.pieces, chain.reach()});
    return {std::move(outcome), chain.work, std::move(checks), std::move(pile), std::move(chain.least_piles)};
  }

  void report(const Task& task, Ran ran) {
    RoundRun& r = *task.round;
    ChainRun& ch = r.chains[task.chain];
    if (r.dropped || ch.state != ChainRun::State::running || ch.start != task.start) return;
    if (!ran.outcome && token_ && token_->is_cancelled()) {
      end_with(NestError::cancelled());
      return;
    }
    ch.state = ChainRun::State::done;
    ch.outcome = std::move(ran.outcome);
    ch.spent = ran.spent;
    ch.checks = std::move(ran.checks);
    ch.pile = std::move(ran.pile);
    ch.least = std::move(ran.least);
    // The bound may have been lowered to the round's own while it ran.
    if (r.known) end_under(ch, r.budget.load(std::memory_order_relaxed));
    std::size_t i = 0;
    while (rounds_[i].get() != &r) ++i;
    refresh(i);
    commit();
  }

  // Ends the first round while all its chains up to the winner (all, with
  // none) are done, and goes on from its outcome: with the round ahead when
  // it guessed right, else with a new one.
  void commit() {
    while (!finished_ && !rounds_.empty()) {
      const std::shared_ptr<RoundRun> first = rounds_.front();
      std::optional<std::size_t> winner;
      double most = 0;
      for (std::size_t k = 0; k < kChains && !winner; ++k) {
        const ChainRun& ch = first->chains[k];
        if (ch.state != ChainRun::State::done) return;
        if (!*ch.outcome) {
          end_with(ch.outcome->error());
          return;
        }
        most = std::fmax(most, ch.spent);
        if (**ch.outcome) winner = k;
      }
      work_ = first->before + most;
      ++ended_;
      std::shared_ptr<const CleanPile> from = first->from;
      double cut = first->cut * 0.5;
      unsigned failures = first->failures + 1;
      std::shared_ptr<const std::vector<Piece>> warm;
      double scale = first->scale;
      if (!winner) {
        warm = warm_after(*first, failures);
        scale = scale_after(*first);
      }
      if (winner) {
        clean_ = from = first->chains[*winner].pile;
        cut = first->failures == 0 ? first->cut * kCutGrowth : first->cut;
        failures = 0;
      }
      rounds_.pop_front();
      first->dropped = true;  // a late report of a chain above the winner is stale
      if (!(failures < kFailuresInARow && work_ < c_.work_bound)) {
        end_all();
        return;
      }
      if (!rounds_.empty() && rounds_.front()->basis == winner &&
          (winner || (rounds_.front()->warm == warm && rounds_.front()->scale == scale))) {
        set_known(*rounds_.front(), work_);
        refresh(0);
      } else {
        drop_from(0);
        rounds_.push_back(make_round(first->round + 1, from, cut, failures, winner, std::move(warm), scale));
        set_known(*rounds_.front(), work_);
      }
    }
  }

  // On the calling thread: one step for each round ended since the last
  // call, its share of what is left by the work.
  Result<void, NestError> count_rounds() {
    std::size_t ended = 0;
    {
      std::lock_guard lock(mutex_);
      ended = ended_;
    }
    for (; counted_ < ended; ++counted_) {
      const double share = left_ * kAttemptShare;
      left_ -= share;
      ScopedProgressShare round_share(share, 1);
      KOLVO_TRY_STATUS(count_progress(1));
    }
    return {};
  }

  const Compactor& c_;
  const std::optional<CancelToken> token_;
  const std::thread::id caller_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<RoundRun>> rounds_;
  std::shared_ptr<const CleanPile> clean_;  // the last clean pile of an ended round
  double work_ = 0;                         // the work of the ended rounds
  std::size_t ended_ = 0;                   // rounds ended
  bool finished_ = false;
  std::optional<NestError> failure_;
  // The calling thread's alone: rounds counted, and the steps left.
  std::size_t counted_ = 0;
  double left_ = 0;
};

Result<CleanPile, NestError> compact_in_rounds(const Compactor& c, CleanPile clean, double steps) {
  Rounds rounds(c, std::move(clean), steps);
  // More workers than the chains of every round that may run at once would
  // find nothing to do.
  std::vector<int> workers(std::min<std::size_t>(nest_processor_count(), kChains * (Rounds::kMostAhead + 1)), 0);
  auto ran = parallel_map(std::span<int>(workers), workers.size(), [&](int&) {
    rounds.work();
    return 0;
  });
  if (!ran) return fail(NestError::from_message(ran.error().message));
  return rounds.answer();
}

using PartsById = std::unordered_map<std::int32_t, const NestPart*>;
// One list of turns per part outline and the turns it may take.
using TurnLists = std::map<std::pair<const geometry::Polygon*, bool>, std::unique_ptr<std::vector<Orientation>>>;

// The part in turn `t` with what the compaction tests it by; none where the
// turn gives no shape.
Result<std::optional<Orientation>, NestError> orientation_of(const NestPart& part, std::int32_t t,
                                                             const SearchSettings& settings) {
  KOLVO_TRY(std::optional<PartShape> shape, build_part_shape(part, t, settings));
  if (!shape) return std::optional<Orientation>{};
  Orientation o;
  PlacedShape at_origin;
  for (const Point& q : shape->points)
    at_origin.footprint.push_back({q.x - shape->bounds.min_x, q.y - shape->bounds.min_y});
  at_origin.outline = at_origin.footprint;
  o.at_origin = Obstacle::from_placed(at_origin);
  o.size = std::fmin(shape->bounds.max_x - shape->bounds.min_x, shape->bounds.max_y - shape->bounds.min_y);
  o.outline_depth = DepthField::build(o.at_origin.outline, kDepthCellsAcross, kDepthCellsMost);
  o.collision_depth = DepthField::build(shape->collision_points, kDepthCellsAcross, kDepthCellsMost);
  const double spacing =
      (o.at_origin.outline.size() < kFewCorners ? kFewCornerSpacing : kSampleSpacing) * o.size;
  o.collision_samples = sampled_ring(shape->collision_points, spacing);
  // A little longer than they are, so that a ring proven clear keeps clear by some margin.
  const Ring& ring = o.collision_samples;
  for (std::size_t k = 0; k < ring.size(); ++k) {
    const Point& a = ring[(k + ring.size() - 1) % ring.size()];
    const double length = std::hypot(ring[k].x - a.x, ring[k].y - a.y);
    o.collision_edges.push_back(length * (1 + 1e-9) + 1e-9 * o.size);
  }
  o.outline_samples = sampled_ring(o.at_origin.outline, spacing);
  o.collision_runs = corner_runs(ring, kRunCorners);
  o.outline_runs = corner_runs(o.outline_samples, kRunCorners);
  o.shape = std::make_shared<const PartShape>(std::move(*shape));
  return std::optional<Orientation>{std::move(o)};
}

// The keep-outs as the fixed obstacles the pile is compacted against.
void add_keep_outs(Compactor& c, const std::vector<KeepOut>& keep_outs) {
  for (const PlacedShape& k : keep_out_shapes(keep_outs)) {
    c.fixed.push_back(Obstacle::from_placed(k));
    c.fixed_depth.push_back(DepthField::build(c.fixed.back().outline, kDepthCellsAcross, kDepthCellsMost));
    const Bounds& b = c.fixed.back().bounds;
    c.fixed_samples.push_back(
        sampled_ring(c.fixed.back().outline, kSampleSpacing * std::fmin(b.max_x - b.min_x, b.max_y - b.min_y)));
    c.fixed_runs.push_back(corner_runs(c.fixed_samples.back(), kRunCorners));
  }
}

// The no-fit fields of every pair of turns, on the workers, where the turns
// are few enough for them to pay.
Result<void, NestError> add_no_fits(Compactor& c, TurnLists& turns_of) {
  std::vector<const Orientation*> all;
  for (auto& [key, list] : turns_of)
    for (Orientation& o : *list) {
      o.id = all.size();
      all.push_back(&o);
    }
  if (all.size() > kNoFitMostTurns) return {};
  // Each turn's rings cut into convex pieces once, not once per pair.
  std::vector<std::optional<std::vector<Ring>>> outline_pieces, collision_pieces;
  for (const Orientation* o : all) {
    outline_pieces.push_back(convex_pieces(o->at_origin.outline));
    collision_pieces.push_back(convex_pieces(o->shape->collision_points));
  }
  std::vector<std::size_t> pairs(all.size() * all.size());
  std::iota(pairs.begin(), pairs.end(), std::size_t{0});
  auto fields = parallel_map(std::span<std::size_t>(pairs), nest_processor_count(), [&](std::size_t& k) {
    const std::size_t m = k / all.size(), x = k % all.size();
    const Orientation& moving = *all[m];
    const Orientation& fixed = *all[x];
    std::optional<NoFit> f;
    if (moving.shape->collision_points.size() * fixed.at_origin.outline.size() > kNoFitMostCornerPairs) return f;
    if (!outline_pieces[x] || !collision_pieces[m]) return f;
    const std::optional<std::vector<Ring>> rings = no_fit_polygon_of_pieces(*outline_pieces[x], *collision_pieces[m]);
    if (rings) f = NoFit{DepthField::build(*rings, kDepthCellsAcross, kDepthCellsMost), NoFitBands(*rings)};
    return f;
  });
  if (!fields) return fail(NestError::from_message(fields.error().message));
  c.no_fit = std::make_shared<const std::vector<std::optional<NoFit>>>(std::move(*fields));
  c.turn_count = all.size();
  return {};
}

// The board with the pile's pieces where the compaction left them, and the
// shapes that are no piece (keep-outs and the like) as they were.
std::vector<PlacedShape> board_of(const CleanPile& found, const std::vector<PlacedShape>& before,
                                  const PartsById& part_of) {
  std::vector<PlacedShape> board;
  for (const PlacedShape& s : before)
    if (s.part < 0 || !part_of.contains(s.part)) board.push_back(s.clone());
  for (const Piece& p : found.pieces) {
    const PartShape& s = *p.at().shape;
    const double dx = p.x - s.bounds.min_x, dy = p.y - s.bounds.min_y;
    PlacedShape placed;
    for (const Point& q : s.points) placed.footprint.push_back({q.x + dx, q.y + dy});
    placed.outline = placed.footprint;
    for (const Ring& hole : s.holes) {
      Ring moved;
      for (const Point& q : hole) moved.push_back({q.x + dx, q.y + dy});
      placed.holes.push_back(std::move(moved));
    }
    placed.position = {p.x, p.y};
    placed.part = p.part;
    placed.turns = s.turns;
    board.push_back(std::move(placed));
  }
  return board;
}

}  // namespace

std::optional<std::uint64_t> set_strip_compact_seed_override(std::optional<std::uint64_t> seed) {
  const std::uint64_t before = strip_compact_seed.exchange(seed ? *seed : kChainSeed, std::memory_order_relaxed);
  return before == kChainSeed ? std::nullopt : std::optional<std::uint64_t>(before);
}

std::optional<double> set_strip_compact_work_override(std::optional<double> work) {
  const double before =
      strip_compact_work_override.exchange(work && *work >= 0 ? *work : -1.0, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<double>(before);
}

Result<PassResult, NestError> compact_strip(PassResult best, const std::vector<NestPart>& request_parts,
                                            const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                            double steps) {
  if (best.boards.size() != 1) return best;
  const double set_work = strip_compact_work_override.load(std::memory_order_relaxed);
  const double work_bound = set_work < 0 ? kStripCompactWork : set_work;
  if (work_bound <= 0) return best;
  PartsById part_of;
  for (const NestPart& p : request_parts) part_of.emplace(p.id, &p);

  Compactor c;
  c.along_x = !(settings.area_height > settings.area_width);
  c.work_bound = work_bound;
  // One list of turns per part outline and the turns it may take: copies of
  // an outline may differ in those, and a copy placed in a turn its list
  // lacks would leave the pile uncompacted.
  TurnLists turns_of;
  for (const PlacedShape& s : best.boards.front()) {
    if (s.part < 0 || !part_of.contains(s.part)) continue;
    const NestPart& part = *part_of.at(s.part);
    if (part.holes && !part.holes->empty()) return best;
    auto& list = turns_of[{part.outline.get(), part.may_quarter_turn}];
    if (!list) {
      list = std::make_unique<std::vector<Orientation>>();
      // A turn congruent with one before it (a symmetric part's half turn, a
      // square's quarter turn) is not tried again: its moves would find the
      // same places at the same prices, and a pile of such parts had half
      // or a quarter of its moves' work wasted on them.
      for (std::int32_t t : part.may_quarter_turn ? std::vector<std::int32_t>{0, 1, 2, 3} : std::vector<std::int32_t>{0, 2}) {
        KOLVO_TRY(std::optional<Orientation> o, orientation_of(part, t, settings));
        if (!o) continue;
        const auto same = std::find_if(list->begin(), list->end(),
                                       [&](const Orientation& kept) { return congruent(*kept.shape, *o->shape); });
        if (same != list->end()) {
          same->covers |= 1u << t;
          continue;
        }
        o->covers = 1u << t;
        list->push_back(std::move(*o));
      }
    }
    Piece p;
    p.turns = list.get();
    p.part = s.part;
    p.x = s.position.x;
    p.y = s.position.y;
    bool found = false;
    for (std::size_t t = 0; t < list->size(); ++t)
      if ((*list)[t].covers >> (s.turns & 3) & 1u) {
        p.turn = t;
        found = true;
      }
    if (!found) return best;
    c.pieces.push_back(p);
  }
  if (c.pieces.size() < 2 || c.pieces.size() > kMostParts) return best;
  // A round's cost grows with the square of the pile's size and the moves a
  // pile needs with its size, so the default bound, made for piles of
  // kFullWorkParts or more, shrinks with a power of the size below it
  // (kSmallPilePower, between the square and the cube): a
  // small pile gets the search its size needs, not as much time (a few boxes
  // in an order's strip would otherwise spend seconds on attempts that cannot
  // succeed). A bound set by a test is taken as it is.
  if (set_work < 0) {
    const double share = std::fmin(1.0, static_cast<double>(c.pieces.size()) / static_cast<double>(kFullWorkParts));
    c.work_bound = work_bound * std::pow(share, kSmallPilePower);
  }
  c.attempt_unit = c.work_bound;
  add_keep_outs(c, keep_outs);
  c.weights.assign(c.n() * (c.n() + c.fixed.size()), 1.0);

  c.length = std::numeric_limits<double>::infinity();
  if (!c.clean()) return best;
  const double first_reach = c.reach();
  KOLVO_TRY_STATUS(add_no_fits(c, turns_of));
  // The second compaction (see kGoOnParts) only under the shipped bound: a
  // bound set by a test is the whole compaction's.
  const bool twice = set_work < 0 && c.pieces.size() < kGoOnParts;
  KOLVO_TRY(CleanPile found, compact_in_rounds(c, {c.pieces, first_reach}, twice ? steps / 2 : steps));
  if (twice) {
    // The rounds leave `c` as it was (each chain works on a copy), so the
    // second compaction starts from it, the search's pile and all.
    c.first_round = kSecondFirstRound;
    if (c.pieces.size() < kFullWorkParts) {
      KOLVO_TRY(CleanPile other, compact_in_rounds(c, {c.pieces, first_reach}, steps / 2));
      if (other.reach < found.reach - 0.001) found = std::move(other);
    } else {
      c.work_bound *= kGoOnShare;
      KOLVO_TRY(found, compact_in_rounds(c, std::move(found), steps / 2));
    }
  }
  if (!(found.reach < first_reach - 0.001)) return best;

  best.boards.front() = board_of(found, best.boards.front(), part_of);
  return best;
}

}  // namespace kolvo::nest
