// One attempt of the strip compaction (compact_strip): the parts' turns, the
// pile, the pair weights and the moves that work the overlaps away, with the
// constants they are tuned by. Internal to nest/.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "base/result.h"
#include "nest/near_spans.h"
#include "nest/nest_error.h"
#include "nest/search/depth_field.h"
#include "nest/search/no_fit.h"
#include "nest/search/obstacle.h"
#include "nest/search/part_shape.h"

namespace kolvo::nest {

// Piles larger than this are left alone: the pair weights are a square table.
constexpr std::size_t kMostParts = 400;
// Piles of at least this many parts get the whole default work bound.
constexpr std::size_t kFullWorkParts = 24;
// The first and smallest cut, as shares of the used length. After a clean pile
// the cut grows by kCutGrowth (repeats if the attempt before failed); after a
// failed one it halves, from that attempt's pile of least overlap (RoundRun's
// `warm`). A failed smallest cut restarts from kRetryCut with new seeds, until
// the work is spent or kFailuresInARow attempts failed since the last clean pile.
constexpr double kFirstCut = 0.005;
constexpr double kSmallestCut = 0.0002;
constexpr double kCutGrowth = 2.0;
constexpr double kRetryCut = 0.0003;
constexpr unsigned kFailuresInARow = 40;
// After kKickAfter failed attempts in a row the pile is stuck for one-part
// moves: each chain starts from a kicked copy of the clean pile, the parts
// within kKickBand of the strip's length of a drawn place turned half round
// together about their joint bounds' middle, so rows whose tapered ends left
// gaps meet the next rows the other way round. Not after an attempt that ran
// short of work (kAttemptWorkGrowth).
constexpr unsigned kKickAfter = 3;
constexpr double kKickBand = 0.05;
// Rounds without a smaller total overlap before an attempt stalls; its share
// of the remaining work, at most kMostAttemptWork of the whole bound, so the
// large early cuts, which fail after long runs, leave work for kicked attempts.
constexpr unsigned kRoundsWithoutGain = 150;
constexpr double kAttemptShare = 0.25;
constexpr double kMostAttemptWork = 0.05;
// A failed attempt whose least-overlap chain was still lowering it when its
// work ran out was short of work, not of room: the next goes on from that pile,
// unkicked even past kKickAfter failures, with kAttemptWorkGrowth times the
// work (up to kMostAttemptScale times kMostAttemptWork), kept for the attempts
// after. Whole-unit parts abutting in rows along the strip give way only to a
// rearrangement longer than one capped attempt: on a 25-part pile (JAKOBS1)
// every one of 34 attempts failed. With this, and
// the congruent turns tried once, at 6 workers it came within 4.07 points of
// its record at the shipped seed, 4.51 and 2.34 at seeds 0 and 1 (7.42, 5.44
// and 7.42 without); every congruent turn tried left it 6.39 behind, going on
// warm without the growth 7.03.
constexpr double kAttemptWorkGrowth = 2.0;
constexpr double kMostAttemptScale = 8.0;
// At a stall the attempt goes back to its pile of least total overlap, keeping
// the weights grown since (they steer moves off the pairs that kept that pile
// overlapping, so some such attempts reach a clean pile); the kStallsInARow-th
// stall in a row without a new least gives it up.
constexpr unsigned kStallsInARow = 3;
// Places drawn for a moving part in each turn: anywhere on the strip, and near
// where it stands; of the former, kCornerDraws put a corner of the part on a
// corner of another part.
constexpr unsigned kWideDraws = 24;
constexpr unsigned kNearDraws = 24;
constexpr unsigned kCornerDraws = 12;
// Depth field cells: about this many across a turn's shorter side, at most
// this many along either side.
constexpr std::size_t kDepthCellsAcross = 32;
constexpr std::size_t kDepthCellsMost = 192;
// Work is counted in corners of the exact test; a field reading costs about
// kReadWork of them, a pair's bounds test kPassWork.
constexpr double kReadWork = 2.5;
constexpr double kPassWork = 0.3;
// Sample points a run: a run away from the other shape is passed over whole.
constexpr std::size_t kRunCorners = 6;
// The most sample points stand apart along an edge, as a share of the turn's
// smaller side; closer below kFewCorners corners, whose long edges' middles
// the corners miss (many corners read an outline closely already).
constexpr double kSampleSpacing = 0.5;
constexpr std::size_t kFewCorners = 10;
constexpr double kFewCornerSpacing = 0.35;
// After each round a pair still overlapping weighs kWeightGrowth times more,
// up to kDeepWeightGrowth for the deepest: slow growth lets the pairs that must
// give way change gradually, and deep pairs pull the moves to them.
constexpr double kWeightGrowth = 1.05;
constexpr double kDeepWeightGrowth = 0.4;
// An overlapping pair's measure (the sum of its sample points' depths) starts
// from this share of the moving part's smaller side, so any overlap costs more
// than none.
constexpr double kOverlapFloor = 0.01;
// No place is taken within this share of the part's size, on both axes, of a
// copy of its outline in the same turn: nearly coincident copies read almost no
// depth, so the measure would draw them together.
constexpr double kTwinReach = 0.1;
// A move's place is refined by x and y steps halving from 0.1 to 1e-5 of the
// part's size, each size until none lowers the cost. From kBoundedStep down, a
// step is not priced when the fields' slopes at the best place, with the exact
// test of pairs it might start or end, prove it cannot lower the cost (a
// bilinear reading is linear in its cell, changing by at most the field's
// steepest slope beyond): the same places at fewer prices.
constexpr double kBoundedStep = 0.013;
// A fixed count, not the processor count, so the answer does not depend on
// how many run at once.
constexpr std::size_t kChains = 6;
// A pair with a no-fit polygon (one per pair of the pile's turns) is priced by
// the offset's depth inside it (the least distance to come clear), read at one
// point from a depth field, times kNoFitScale, plus the floor. Sample points
// read little of two copies in opposite turns lying nearly on top of each
// other, so moves would draw them together; their no-fit depth is about half
// the part's size, at one reading where points cost tens. The fields are read
// far apart, so a reading counts as kNoFitReadWork.
constexpr double kNoFitScale = 10;
constexpr double kNoFitReadWork = 6;
// Pairs of turns whose corner counts multiply past this, and piles of more
// than kNoFitMostTurns turns, are read by sample points, so no-fit fields'
// time and memory stay small beside the compaction.
constexpr std::size_t kNoFitMostCornerPairs = 4096;
constexpr std::size_t kNoFitMostTurns = 48;
// A pile of fewer than kGoOnParts parts is compacted a second time, with draws
// of rounds from kSecondFirstRound; the first is unchanged by it, so the pile
// is never longer. Below kFullWorkParts the second starts again
// from the search's pile and the shorter is kept: one compaction of such a
// pile ends far apart over seeds (20 strongly concave parts: 3.5 to 5.1 points
// behind their record), stuck where a whole bound more gains nothing, and two
// cost at most 1.27 times one full bound. From kFullWorkParts on, the second
// goes on from the first's clean pile with kGoOnShare of the bound, attempt
// shares counted from the whole bound (`attempt_unit`): JAKOBS1 came within
// 4.72 points of its record at one seed, 5.14 without.
constexpr std::size_t kGoOnParts = 48;
constexpr double kGoOnShare = 0.3;
// Below kFullWorkParts the bound is the default times this power of the pile's
// share of kFullWorkParts. At 6 workers over the shipped seed and seeds 0-2,
// 20 strongly concave parts / 12 small convex ones were left behind their
// record by: cube 3.55-4.97 / 1.93-3.40; 2.5 (a tenth / two fifths more work)
// 3.22-3.64 / 2.53-3.86, both more than a point inside the five; square (a
// fifth more / twice) 3.45-3.97 / 2.54-3.69.
constexpr double kSmallPilePower = 2.5;
constexpr std::size_t kSecondFirstRound = 1u << 20;

// One turn of a part: its shape and its outline at position (0, 0) as an
// obstacle, moved by the part's position when tested. The depth fields price
// an overlap; the exact test decides one when the fields cannot.
struct Orientation {
  std::shared_ptr<const PartShape> shape;
  Obstacle at_origin;
  DepthField outline_depth;    // of at_origin's outline, in its frame
  DepthField collision_depth;  // of the shape's collision ring, in the shape's frame
  // Corners and points along edges (sampled_ring), in runs.
  Ring collision_samples;
  std::vector<double> collision_edges;  // the length of the edge into each collision sample
  std::vector<CornerRun> collision_runs;
  Ring outline_samples;  // of at_origin's outline
  std::vector<CornerRun> outline_runs;
  double size = 0;  // the smaller side of the outline's bounds
  std::size_t id = 0;  // among the compaction's turns, for its no-fit fields
  // Bit t: t quarter turns; this one's own and those congruent with it.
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

// A pair of turns' no-fit polygon as a depth field, to price an overlap, and
// in bands, to tell one.
struct NoFit {
  DepthField field;
  NoFitBands bands;
};

// What one attempt works on, copied for each chain.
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
  // By the moving turn's id times `turn_count` plus the fixed one's; none for
  // a pair read by its points.
  std::shared_ptr<const std::vector<std::optional<NoFit>>> no_fit;
  std::size_t turn_count = 0;
  // None for a keep-out or a pair without one.
  const NoFit* no_fit_pair(const Orientation& o, std::size_t j) const {
    if (!no_fit || j >= n()) return nullptr;
    const std::optional<NoFit>& f = (*no_fit)[o.id * turn_count + pieces[j].at().id];
    return f ? &*f : nullptr;
  }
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

  // How far the moving piece's collision ring, moved by (dx, dy) into obstacle
  // j's frame (pieces, then keep-outs), reaches into it: each one's sample
  // points' depths inside the other, plus the floor, summed up to `limit`.
  // Overlap is proven when the cores meet or a point reads deeper than its
  // field's error; apart when every ring piece between samples keeps clear
  // (both ends outside, further apart together than the piece is long) and a
  // point of the obstacle lies outside the ring; otherwise Unsure. A pair with
  // a no-fit field reads it instead: beyond plus or minus its error proves.
  PairReading read(const Orientation& o, double dx, double dy, std::size_t j, double limit);

  // What a walk over a pair's sample points found (read's measure and proofs).
  struct Walk {
    bool proven = false;
    bool clear = false;
    bool obstacle_outside = false;
    double depth = 0;
    std::size_t reads = 0;
  };
  // The sample points `read` prices, in its order, each read by
  // `ring_at(point, run bounds)` (the ring's points near the obstacle; the point
  // before a run, given no bounds, while the ring may still be clear) or
  // `obstacle_at(point, run bounds)` (the obstacle's points inside the ring's
  // bounds); stops once an overlap is proven past `limit`. Branch-free on the
  // readings, which vary point to point.
  template <class RingAt, class ObstacleAt>
  Walk walk(const Orientation& o, double dx, double dy, std::size_t j, double limit, RingAt ring_at,
            ObstacleAt obstacle_at) const;

  // The no-fit polygon answers unless the offset lies near its edges. Counted
  // as the exact test whichever answers, so work and answer do not depend on it.
  bool exact_overlap(const Orientation& o, double dx, double dy, std::size_t j);

  // For the bound on what an axis step can change (`slopes`, `least_growth`):
  // a positive reading of an overlapping pair, with what bounds its change over
  // a step of the moving piece towards +x, -x, +y, -y.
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

  // Where assertions are on, one call in kCheckEvery checks in full (every
  // obstacle the spans skipped tested apart, every step the slopes skipped
  // priced again): full checks cost as much as the work, and one in
  // kCheckEvery still meets each kind of place thousands of times. They change
  // no answer.
  static constexpr std::uint64_t kCheckEvery = 16;
  std::uint64_t calls = 0;
  bool checks_in_full() { return ++calls % kCheckEvery == 0; }

  // The reading of field f at (px, py) as `read` takes it, its bend kept when
  // positive, `margin` raised to how far the piece may step before a reading
  // that proves the overlap might stop proving it; `turned`: the point moves
  // against the piece (an obstacle's point in the piece's own field).
  double bend(const DepthField& f, double px, double py, bool turned, double slack, double& margin);

  // `read` of the pair, every point read, into `holds` (overlapping) or
  // `touching` (apart by the exact test where the fields cannot tell). Counts
  // and reads in `read`'s order: change one, change the other (the debug build
  // checks every step the bound skips). A no-fit reading is the pair's one
  // bend, weighed by kNoFitScale, taken at every step.
  void slope_pair(const Orientation& o, double dx, double dy, std::size_t j, double w);

  // The slopes of the cost of piece i at (x, y) in turn o, from `others`.
  void slopes(std::size_t i, const Orientation& o, double x, double y);

  // `step` with a margin for rounding.
  static double reach_of(double step, double size) { return step * (1 + 1e-6) + 1e-9 * size; }

  // The least the cost grows over `step` towards +x, -x, +y, -y from the place
  // of `slopes`, should every overlapping pair keep overlapping: linear inside
  // a cell, at most the steepest slope beyond, a reading that may drop out
  // loses its depth; pairs that do not overlap can only add.
  std::array<double, 4> least_growth(double step, double size) const;

  // Whether the step to (x, y) is proven not to lower the cost below `best`:
  // every overlapping pair the fields do not prove beyond the step still
  // overlaps by the exact test, and `growth`, with the floor of each near pair
  // found overlapping there, is positive beyond rounding.
  bool rises(const Orientation& o, double x, double y, double step, double size, double growth, double best);

  // Obstacle j (a piece, then the keep-outs): bounds in its own frame and that
  // frame's place on the strip.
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
  static std::optional<Point> offset_to(const Orientation& o, double x, double y, const Placed& other);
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

  // 0 when the exact test finds none, `read`'s measure otherwise; j's place
  // from `others`.
  double overlap(const Orientation& o, double x, double y, std::size_t j);

  // `others` and `near` from where the pieces stand, with the weights of
  // their pairs with piece i (none for i past the pieces).
  void list_others(std::size_t i);

  // f(j), ascending, for each obstacle in `others` whose bounds may meet the
  // piece's collision bounds, until f returns false; offset_to passes over
  // every one left out.
  template <class F>
  void for_each_near(const Orientation& o, double x, double y, F f) const;

  // The weighted overlap; once it reaches `stop`, any figure from `stop` up.
  // Proven pairs are summed first and exact tests run deepest first, so a
  // place worse than `stop` is mostly told without them. `others` must hold
  // the obstacles' places and weights (move).
  double cost(std::size_t i, const Orientation& o, double x, double y, double stop);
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
  Bounds range(const Orientation& o) const;

  double uniform(double a, double b) {
    if (!(b > a)) return a;
    return a + (b - a) * std::uniform_real_distribution<double>(0.0, 1.0)(draws);
  }

  // Whether another copy of piece i's outline stands in turn t within
  // kTwinReach of (x, y); `twins` lists the copies.
  bool on_twin(std::size_t i, std::size_t t, double x, double y) const;

  // A random corner of its outline on a random corner of another piece's:
  // touching places, which uniform draws over a long strip seldom hit.
  void corner_on_corner(std::size_t i, const Orientation& o, double& x, double& y);

  // To the least weighted overlap among drawn places in each turn, refined by
  // halving x and y steps; places on a copy of its outline are passed over
  // (and its own place left when it is on one).
  void move(std::size_t i);

  // The unweighted overlap of every pair, and the pieces that overlap.
  double total_overlap(std::vector<std::size_t>& overlapping, std::vector<double>& pair_overlap);

  // True when no overlap is left, false when it stalled kStallsInARow times in
  // a row or its work ran out; Cancelled when noticed. Work counts from `work`
  // against `budget`, which may be lowered meanwhile; `checks` gets the work at
  // each budget test, so the end under a lower budget can be told afterwards
  // (moves do not depend on it).
  Result<bool, NestError> separate(const std::atomic<double>& budget, std::vector<double>& checks);

  // Every piece stands in this attempt's strip, clear of the keep-outs, apart
  // from every other by the placement test either way round (either grown ring
  // clear of the other's outline proves the spacing). One way suffices:
  // flattened round corners stand off the true offset by up to the tolerance,
  // so a corner facing an edge may pass one way only; requiring both left piles
  // with a spacing and slanted or curved edges seldom clean.
  bool clean() const;

  double reach() const;

  // From a clean pile: the strip cut by `cut` of its reach, parts past the new
  // end pushed back inside, overlaps worked away within `budget` (as separate).
  // True when the pile left is clean.
  Result<bool, NestError> attempt(const std::vector<Piece>& from, double from_reach, double cut,
                                  const std::atomic<double>& budget, std::vector<double>& checks);
};

struct CleanPile {
  std::vector<Piece> pieces;
  double reach = 0;
};

}  // namespace kolvo::nest
