// One attempt of the strip compaction (compact_strip): the parts' turns with
// their depth fields and sample points, the pile, the pair weights and the
// moves that work the overlaps away; with the constants the compaction is
// tuned by, which its rounds and its setup read too. Internal to nest/;
// compactor.cpp holds the attempt's code.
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

// A pair of turns' no-fit polygon as a depth field, to price an overlap, and
// in bands, to tell one.
struct NoFit {
  DepthField field;
  NoFitBands bands;
};

// What one attempt works on, copied for each chain: the pile, the keep-outs,
// the pair weights, the draws and the work counted so far.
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
  PairReading read(const Orientation& o, double dx, double dy, std::size_t j, double limit);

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
            ObstacleAt obstacle_at) const;

  // The exact test of a pair the fields left unsure of, with obstacle j at
  // offset (dx, dy): the pair's no-fit polygon answers it unless the offset
  // lies near its edges. Counted as the exact test whichever answers, so
  // that the work, and with it the answer, does not depend on which did.
  bool exact_overlap(const Orientation& o, double dx, double dy, std::size_t j);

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
  double bend(const DepthField& f, double px, double py, bool turned, double slack, double& margin);

  // `read` of the pair with obstacle j at offset (dx, dy), every point read,
  // into `holds` (an overlapping pair) or `touching` (one the exact test
  // finds apart where the fields cannot tell); a pair the fields prove apart
  // is left out. Counts the reads and the exact test as they do. It reads
  // the points `read` reads, in its order: a change to one is a change to
  // the other (the debug build checks every step the bound passes over). A
  // no-fit reading is its pair's one bend, weighed by kNoFitScale; it is
  // taken at every step, as a pair that overlaps after one has its bounds
  // meet the piece's.
  void slope_pair(const Orientation& o, double dx, double dy, std::size_t j, double w);

  // The slopes of the cost of piece i at (x, y) in turn o, from `others`.
  void slopes(std::size_t i, const Orientation& o, double x, double y);

  // A step shorter than this by a margin for rounding is taken as shorter
  // than `step` in the bounds.
  static double reach_of(double step, double size) { return step * (1 + 1e-6) + 1e-9 * size; }

  // The least the cost grows over a step of `step` towards each of +x, -x,
  // +y, -y from the place of `slopes`, should every overlapping pair keep
  // overlapping: a positive reading inside its cell changes linearly, one
  // that may leave it by at most its field's steepest slope, and one that may
  // drop out of the reading (or off the grid) loses its depth; the pairs near
  // that do not overlap can only add to the cost.
  std::array<double, 4> least_growth(double step, double size) const;

  // Whether the step of piece i in turn o to (x, y), of `step` from the place
  // of `slopes`, is proven not to lower the cost below `best`, given `growth`
  // (least_growth): every overlapping pair whose overlap the fields do not
  // prove beyond the step still overlaps there under the exact test, and
  // the growth, with the floor of each pair near that the exact test finds
  // overlapping there, is positive beyond rounding.
  bool rises(const Orientation& o, double x, double y, double step, double size, double growth, double best);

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

  // The overlap of the piece at (x, y) in turn o with obstacle j: 0 when the
  // exact test finds none, the measure of `read` otherwise. Takes j's place
  // from `others`.
  double overlap(const Orientation& o, double x, double y, std::size_t j);

  // `others` and `near` from where the pieces stand, with the weights of
  // their pairs with piece i (none for i past the pieces).
  void list_others(std::size_t i);

  // Calls f(j) for each obstacle j in `others` whose bounds may meet the
  // collision bounds of the piece at (x, y) in turn o, in ascending order,
  // until f returns false; offset_to passes over every one left out.
  template <class F>
  void for_each_near(const Orientation& o, double x, double y, F f) const;

  // The weighted overlap of piece i standing at (x, y) in turn o; once it
  // reaches `stop`, any figure from `stop` up. The pairs the fields prove
  // overlapping are summed first, and the exact tests of the rest run deepest
  // first, so that a place worse than `stop` is mostly told without them.
  // Called by move, which lists the obstacles' places and weights with piece
  // i in `others` once for all its trial places.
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

  // Whether a copy of piece i's outline other than i stands in turn t within
  // kTwinReach of (x, y); `twins` lists the copies.
  bool on_twin(std::size_t i, std::size_t t, double x, double y) const;

  // A place of piece i in turn o where a corner of its outline, drawn at
  // random, stands on a corner of another piece's outline, drawn at random:
  // the places where a part would touch another, which uniform draws over a
  // long strip seldom hit.
  void corner_on_corner(std::size_t i, const Orientation& o, double& x, double& y);

  // Moves piece i to the least weighted overlap found among drawn places in
  // each turn, refined by steps along x and y that halve; places on a copy of
  // its outline are passed over (and its own place left when it is on one).
  void move(std::size_t i);

  // The unweighted overlap of every pair, and the pieces that overlap.
  double total_overlap(std::vector<std::size_t>& overlapping, std::vector<double>& pair_overlap);

  // Works the overlaps away: true when none is left, false when the attempt
  // stalled kStallsInARow times in a row or its work ran out; Cancelled when
  // noticed. The work is counted from `work` as the attempt found it against
  // `budget`, which may be lowered while the attempt runs; `checks` gets the
  // work at each test of the budget, so that the attempt's end under a lower
  // budget can be told afterwards (its moves do not depend on the budget).
  Result<bool, NestError> separate(const std::atomic<double>& budget, std::vector<double>& checks);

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
  bool clean() const;

  double reach() const;

  // One attempt from a clean pile: the strip cut by `cut` of the pile's
  // reach, the parts past the new end pushed back inside it, and the overlaps
  // worked away within `budget` (as separate). True when the pile left is clean.
  Result<bool, NestError> attempt(const std::vector<Piece>& from, double from_reach, double cut,
                                  const std::atomic<double>& budget, std::vector<double>& checks);
};

struct CleanPile {
  std::vector<Piece> pieces;
  double reach = 0;
};

}  // namespace kolvo::nest
