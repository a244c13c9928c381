// One orientation of a part, prepared for the candidate search and the
// placement tests: its rings (outline, grown by the spacing with edge bands,
// grown by the in-hole clearance, holes), reference bounds and position range.
//
// Conventions as in nest/nest_engine.h. Bounds of a point list skip NaN
// coordinates; an empty list has bounds (+inf, +inf, -inf, -inf), apart from
// every box. A position (x, y) puts the min x, min y corner of the reference
// bounds (the turned outline before growing) on (x, y).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"
#include "nest/nest_engine.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "nest/search/hull.h"
#include "nest/search/two_generations.h"

namespace kolvo::nest {

struct Edge {
  Point from;
  Point to;
};

// About the most times over a ring's bands list its edges.
inline constexpr std::size_t kBandListings = 8;

// A closed ring's edges by horizontal bands: an edge is listed, in ring order
// (closing edge last), in every band its height range touches, so every edge a
// line at height y crosses is in y's band. One array, so walks read contiguous
// memory.
struct EdgeBands {
  std::vector<Edge> edges;            // band 0's edges, then band 1's, ...
  std::vector<std::uint32_t> starts;  // band k is edges[starts[k], starts[k + 1]); count() + 1 entries
  double min_x = 0;
  double max_x = 0;
  double min_y = 0;
  double max_y = 0;
  double bands_per_unit = 0;  // bands per mm of height; 0 for a ring without height
  // Each band's edge ends' x range (NaN skipped; +inf and -inf without finite
  // ends), so a walk along x skips bands wholly behind the point or beyond the
  // best gap. Empty from from_bands, read as the ring's own box.
  std::vector<double> band_min_x;
  std::vector<double> band_max_x;
  // Made by build_transposed alone (empty otherwise), for walks along a
  // column: each band's level edges (both ends at one finite x, which the
  // transposed frame reads as one height) listed in bands strictly between
  // their first and last, as those x, least first: every line of the band
  // crosses each of them at that x exactly. level_starts has count() + 1
  // entries; band k's other edges are edges[others[j]] for j in
  // [others_starts[k], others_starts[k + 1]), in band order.
  std::vector<double> levels;
  std::vector<std::uint32_t> level_starts;
  std::vector<std::uint32_t> others;
  std::vector<std::uint32_t> others_starts;

  // 1 band below 2 points, n / 2 below 128 points, 64 from there on; fewer
  // where the edges would then be listed more than kBandListings times the
  // corners over (long edges across many bands), about that many.
  static EdgeBands build(const Ring& points);
  // With x and y exchanged: vertical bands, for slides along y.
  static EdgeBands build_transposed(const Ring& points);
  // The band of height y: (y - min_y) * bands_per_unit truncated (saturating,
  // NaN giving 0), below 1 giving band 0 and beyond the last band the last.
  std::size_t band_of(double y) const;
  // 1 to 64 bands, band 0 at the bottom (0 only for a default-made value).
  std::size_t count() const { return starts.empty() ? 0 : starts.size() - 1; }
  std::span<const Edge> band(std::size_t k) const {
    return {edges.data() + starts[k], edges.data() + starts[k + 1]};
  }
  // Lays out the given bands, each edge kept in its band and order.
  static EdgeBands from_bands(const std::vector<std::vector<Edge>>& bands);
};

// A box with nothing inside: apart from every box, overlapping none.
inline constexpr Bounds kNoBox{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

struct ContactSample {
  Point point;   // on the hull of the shape's points, in shape coordinates
  Point offset;  // pointing out of the hull, of length spacing + 0.5
  double weight = 0;  // the length of hull the sample stands for
};

// Consecutive samples with the bounds of their points and offsets (NaN when
// any is): a sample's place, point + move + offset added in that order, lies
// within the same sums of the bounds, as a rounded sum never falls when an
// addend grows.
struct ContactGroup {
  std::size_t first = 0;
  std::size_t last = 0;  // one past the group's last sample
  Bounds points;
  Bounds offsets;
};

// The most samples a group holds, and groups a block.
inline constexpr std::size_t kContactGroupSize = 16;
inline constexpr std::size_t kContactBlockSize = 8;

struct ContactSampling {
  std::vector<ContactSample> samples;
  std::vector<ContactGroup> groups;  // every sample in one, in order
  // Runs of groups (first and last count groups) with the bounds of their
  // groups' bounds (NaN when any is).
  std::vector<ContactGroup> blocks;
};

// One sample per piece of at most 2 mm of each hull edge (edges shorter than
// 1e-6 give none), at the piece's middle.
std::vector<ContactSample> contact_samples(const Ring& points, double spacing);
// contact_samples in groups of kContactGroupSize, and those in blocks.
ContactSampling contact_sampling(const Ring& points, double spacing);

// The ring turned n quarter turns counter-clockwise about the origin, as
// turned_quarters turns a polygon: (x, y) -> (-y, x), exact, a zero kept +0.
Ring turned_ring(Ring ring, unsigned n);
// The box turned as turned_ring turns its corners (a box with nothing inside
// stays one).
Bounds turned_box(Bounds box, unsigned n);

// A large axis-aligned box wholly inside the closed ring, kNoBox when none is
// found: grown from points inside (area centroid, a 3 x 3 grid) as a square,
// then side by side by bisection, each try checked in full; the largest, less
// a micrometre on every side. Shapes whose boxes overlap overlap, which spares
// the exact test for most positions deep inside another part.
Bounds inner_box(const Ring& ring);
// The same box from the ring's bands and transposed bands already made.
Bounds inner_box(const Ring& ring, const EdgeBands& bands, const EdgeBands& columns);
// Every try put to the box test and every centre grown (inner_box passes over
// a centre whose box cannot beat the best so far): the plain form inner_box
// is checked against.
Bounds inner_box_by_tests(const Ring& ring);

// Made by the first call of any thread, then kept.
class ContactSamplingOnce {
 public:
  ContactSamplingOnce(Ring points, double spacing) : points_(std::move(points)), spacing_(spacing) {}
  const ContactSampling& sampling() const;
  // What it holds: its ring, and the sampling once made.
  std::size_t bytes() const;

 private:
  Ring points_;
  double spacing_;
  mutable std::once_flag made_;
  mutable std::atomic<bool> done_{false};
  mutable ContactSampling sampling_;
};

// A shape's turned outline and its core (inner_box), found on first use and
// kept: every placed copy's ring and core are these moved, not found again.
class OutlineCore {
 public:
  explicit OutlineCore(Ring points) : points_(std::move(points)) {}
  // `known` lies inside the ring by inner_box's inset.
  OutlineCore(Ring points, const Bounds& known) : points_(std::move(points)), known_(true), core_(known) {}
  const Ring& points() const { return points_; }
  // The known box, else inner_box(points()), found by the first call of any thread.
  const Bounds& core() const;

 private:
  Ring points_;
  bool known_ = false;
  mutable std::once_flag found_;
  mutable Bounds core_ = kNoBox;
};

// What is known of a shape's congruence with its part's shapes at other turns
// (placement_search.h's congruent): the test walks every corner of both, and
// a part is looked for on every open board of every pass. Bit t set when
// known for turns t, bit 4 + t when congruent; copied with the shape, as
// congruence reads the turned rings alone, not the area or the spacing.
class CongruenceMemo {
 public:
  CongruenceMemo() = default;
  CongruenceMemo(const CongruenceMemo& other) : bits_(other.bits_.load(std::memory_order_relaxed)) {}
  CongruenceMemo& operator=(const CongruenceMemo& other) {
    bits_.store(other.bits_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
  // Whether known for `turns` (0 to 3), and if so the answer.
  std::optional<bool> find(std::int32_t turns) const {
    const std::uint8_t b = bits_.load(std::memory_order_relaxed);
    if ((b >> (turns & 3) & 1) == 0) return std::nullopt;
    return (b >> (4 + (turns & 3)) & 1) != 0;
  }
  void note(std::int32_t turns, bool congruent) {
    const auto t = static_cast<unsigned>(turns & 3);
    bits_.fetch_or(static_cast<std::uint8_t>((1u << t) | (congruent ? 1u << (4 + t) : 0u)), std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint8_t> bits_{0};
};

// A shape's holes, turned and not grown, shared by its copies: a vented
// part's hundreds of rings are the bulk of its shape, and every part of the
// same outline and turn, on every pass, takes a copy of the kept shape.
class SharedRings {
 public:
  SharedRings() = default;
  explicit SharedRings(std::vector<Ring> rings)
      : rings_(rings.empty() ? nullptr : std::make_shared<const std::vector<Ring>>(std::move(rings))) {}
  const std::vector<Ring>& rings() const { return rings_ ? *rings_ : none(); }
  std::vector<Ring>::const_iterator begin() const { return rings().begin(); }
  std::vector<Ring>::const_iterator end() const { return rings().end(); }
  std::size_t size() const { return rings().size(); }
  bool empty() const { return rings().empty(); }
  const Ring& operator[](std::size_t i) const { return rings()[i]; }
  friend bool operator==(const SharedRings& a, const SharedRings& b) {
    return a.rings_ == b.rings_ || a.rings() == b.rings();
  }

 private:
  static const std::vector<Ring>& none() {
    static const std::vector<Ring> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<Ring>> rings_;
};

struct PartShape {
  Ring points;              // the turned outline, not grown
  Ring collision_points;    // grown by the spacing: must overlap no obstacle
  EdgeBands collision_bands;
  EdgeBands collision_columns;  // EdgeBands::build_transposed of the collision ring
  Ring collision_rising;        // the collision ring's corners, lowest first
  bool rising_ordered = false;  // no corner's height is NaN, so the sort above is an order
  Ring collision_leftmost;        // the collision ring's corners, least x first
  bool leftmost_ordered = false;  // no corner's x is NaN, so the sort above is an order
  Bounds collision_bounds;
  Bounds collision_core = kNoBox;  // a box wholly inside the collision ring (inner_box)
  Ring in_hole_points;      // grown by the in-hole clearance: must lie inside a hole
  bool in_hole_is_collision = false;  // the clearance is the spacing: the in-hole ring is the collision ring
  Bounds in_hole_bounds;
  SharedRings holes;  // the part's holes, turned, not grown
  // Shared with the shapes placed from this one (solid cores, holes left out).
  std::shared_ptr<const OutlineCore> outline_core;
  NestPart part;            // shared, not copied
  Bounds bounds;            // the reference bounds: the turned outline before growing
  Bounds position_range;    // allowed positions of the reference corner
  std::int32_t turns = 0;
  // contact_sampling(points, contact_spacing), made on the shape's first search
  // (a shape may never be searched: the second of two congruent orientations);
  // a search at another spacing (or NaN) makes its own. Null for a shape not
  // made by build_part_shape.
  std::shared_ptr<const ContactSamplingOnce> contact;
  double contact_spacing = std::numeric_limits<double>::quiet_NaN();
  // Its congruence with the same part's shapes at other turns, as found.
  mutable CongruenceMemo congruent_turns;
};

// Which side of the true (arc) boundary a straight-edged ring keeps to.
enum class RingSide : std::uint8_t {
  Enclosing,  // the ring contains the true region: convex arcs become tangents outside them
  Enclosed,   // the ring lies in the true region: concave arcs become tangents, convex ones chords
};

// Each arc replaced by chords inside or tangents outside, each at most 0.1 mm
// off the arc and turning at most a quarter turn (at most 1024 pieces an arc;
// a longer arc's stand further off, still on their side). This makes the
// spacing a guarantee: the grown ring holds the true grown outline and the
// obstacle ring the true part.
Result<Ring, NestError> polygon_points_on_side(const geometry::Polygon& polygon, RingSide side);

// Round joins; the largest (by box area) outer piece, or a copy of the input
// when none is left or d is NaN. Fails with the polygon library's sentence.
Result<geometry::Polygon, NestError> grow_outline(const geometry::Polygon& polygon, double distance);

// The part's unturned outline grown and flattened for the collision ring and
// (empty unless the in-hole clearance differs from the spacing) the in-hole
// ring, which build_part_shape turns into each orientation's. Reads spacing and
// in_hole_clearance; fails when growing or flattening fails.
struct GrownRings {
  Ring collision;
  Ring in_hole;
};
Result<GrownRings, NestError> grown_rings(const NestPart& part, const SearchSettings& settings);

// The part's outline ring in its own frame (unturned) and its core (found on
// first use), one for every caller with the same outline to the bit until
// clear_own_outline_cores: each orientation's shape and each copy placed
// through a pair or block carry this one core. The same store keeps each
// outline's grown rings (GrownRingsOnce::rings) for the spacing and in-hole
// clearance grown by, so a pass after the first finds them made. At most
// kOwnOutlineCoreBytes of outline rings, and as much of grown rings, each
// emptied when that would be passed. Null where the outline has no ring.
std::shared_ptr<const OutlineCore> own_outline_core(const NestPart& part);
void clear_own_outline_cores();
inline constexpr std::size_t kOwnOutlineCoreBytes = std::size_t{16} << 20;

// Made by the first call of any thread, then kept for the part's other
// orientations.
class GrownRingsOnce {
 public:
  // Every call passes the same part and settings. Taken from the rings an
  // earlier GrownRingsOnce of the same outline and settings grew (kept with
  // own_outline_core's), else grown here and kept.
  const Result<GrownRings, NestError>& rings(const NestPart& part, const SearchSettings& settings) const;
  // own_outline_core's core, taken by the first call of any thread, so that
  // a part's four orientations share one search for it (the search's
  // costliest step for a shape of hundreds of corners). kNoBox where the
  // outline has no ring.
  const Bounds& outline_core(const NestPart& part) const;
  // outline_core turned `turns` quarter turns where the ring turned so is
  // `points` (equal coordinates): the box then lies inside `points` as the
  // core lies inside the unturned ring, a quarter turn being exact. Else
  // nothing (an arc flattened otherwise once turned).
  std::optional<Bounds> turned_outline_core(const NestPart& part, const Ring& points, unsigned turns) const;
  // A box inside the collision ring as made (unturned), found by the first
  // call of any thread once rings() has made it: the outline's core grown by
  // what the spacing surely adds round it where that is more than nothing,
  // else inner_box of the grown ring. Turned as outline_core. kNoBox where
  // rings() failed.
  const Bounds& collision_core(const NestPart& part, const SearchSettings& settings) const;
  // The bands and columns (EdgeBands::build and build_transposed) of
  // `points`, the collision ring as made turned `turns` quarter turns, where
  // the spacing leaves that ring as made (more than the touch slack) and its
  // coordinates are finite; else nothing. The same to the bit as built from
  // `points`: a quarter turn only mirrors a frame and keeps its bands, so
  // three builds, each made by the first orientation that needs it and
  // mirrored for another, serve six of the four orientations' eight.
  struct Bands {
    EdgeBands rows;
    EdgeBands columns;
  };
  std::optional<Bands> turned_bands(const NestPart& part, const SearchSettings& settings, const Ring& points,
                                    unsigned turns) const;
  // `points` (as turned_bands takes them) sorted by height (rising) or by x
  // as std::sort orders them, the same to the bit as sorting `points`, where
  // turned_bands would serve; else nothing. A quarter turn makes one
  // orientation's x the next one's height, with the same comparisons, so
  // sorting the corners by x, by height and by either reversed serves all
  // eight sorts of the four orientations: the orientation that comes later
  // (more turns) turns the earlier one's sort rather than sorting again.
  std::optional<Ring> turned_sort(const NestPart& part, const SearchSettings& settings, const Ring& points,
                                  unsigned turns, bool rising) const;

 private:
  // Frame `frame`'s bands for its one orientation that takes them as they
  // are or mirrored for its other, the second of the two taking the build
  // itself.
  EdgeBands frame_bands(const Ring& collision, unsigned frame, bool mirrored) const;

  mutable std::once_flag made_;
  mutable std::optional<Result<GrownRings, NestError>> rings_;
  mutable std::once_flag outline_core_found_;
  mutable std::shared_ptr<const OutlineCore> own_core_;
  mutable Bounds outline_core_ = kNoBox;
  mutable std::once_flag core_found_;
  mutable Bounds core_ = kNoBox;
  mutable std::once_flag finite_checked_;
  mutable bool finite_ = false;
  struct Frame {
    std::mutex mutex;
    bool made = false;
    bool taken = false;     // as it is
    bool mirrored = false;  // mirrored
    EdgeBands bands;
  };
  mutable std::array<Frame, 3> frames_;
  // By the key in the unturned ring's frame: height, x, height reversed, x
  // reversed. Kept by its first use; taken by a later orientation's.
  struct Sorted {
    std::mutex mutex;
    bool made = false;
    unsigned turns = 0;  // of the orientation it was sorted for
    Ring ring;
  };
  mutable std::array<Sorted, 4> sorts_;
};

// One orientation of the part; nothing when the turned outline does not fit
// the area less twice the edge clearance (1e-6 of slack; a NaN size never
// fits); a failure when turning or flattening fails. Reads area_width,
// area_length, spacing, edge_clearance and in_hole_clearance.
//
// The collision and in-hole rings enclose the true part grown by the spacing
// and the in-hole clearance less a nanometre (parts exactly the spacing apart
// are not refused for touching); for a gap of a nanometre or less they lie
// inside the part grown by the gap by rounding only (1e-12 of the area's
// longer side), so no two parts ever share area. Hole rings lie in the true
// holes. `grown`, shared by the part's orientations, makes the offset once for
// all (it differs from their own by rounding only); null makes it here.
Result<std::optional<PartShape>, NestError> build_part_shape(const NestPart& part, std::int32_t turns,
                                                             const SearchSettings& settings,
                                                             const GrownRingsOnce* grown = nullptr);
// build_part_shape's shape, shared (null where it does not fit): one built
// anew is the very one kept for other areas, not a copy of it.
Result<std::shared_ptr<const PartShape>, NestError> build_shared_part_shape(const NestPart& part, std::int32_t turns,
                                                                           const SearchSettings& settings,
                                                                           const GrownRingsOnce* grown = nullptr);

// build_part_shape keeps each shape, less what the area decides (fit, position
// range, the part's record); a later call for the same polygons, turns,
// spacing and in-hole clearance on another area copies it, the same to the bit.
void clear_area_free_shapes();
std::size_t area_free_shape_count();
// What the kept shapes hold (part_shape_bytes of each).
std::size_t area_free_shape_bytes();
// As settle_prepared_shapes (placement_search.h).
std::shared_ptr<void> settle_area_free_shapes(GenerationStep step);

// The bytes a ring or bands hold: their elements' capacity and the vectors.
std::size_t ring_bytes(const Ring& ring);
std::size_t bands_bytes(const EdgeBands& bands);
// What a shape holds: its rings, bands and contact sampling as made by now,
// and its holes' rings (shared with the shape's copies, counted with each, so
// that a bound on the count holds whatever outlives one copy).
std::size_t part_shape_bytes(const PartShape& shape);

// What a first, cheap pass may nest in place of the part: the part with its
// outline's bounding box as outline (holes and flags kept), where the outline
// has no arcs, at least kStandInCorners corners, and claims (grown_area_bound
// at half the spacing) at least kStandInFill of its box grown as much: a comb
// whose notches nothing can enter. Nothing otherwise. The box keeps the
// reference bounds, so positions and turns carry over.
inline constexpr std::size_t kStandInCorners = 64;
inline constexpr double kStandInFill = 0.8;
class OutlineAreaBound;
std::optional<NestPart> box_stand_in(const NestPart& part, double spacing, OutlineAreaBound& bounds);

// The same box, for a part it costs nothing worth a search in any pass: no
// arcs, at least kStandInCorners corners, the box within the spacing of the
// outline along every row or column (grown_cover), so notches are narrower
// than twice the spacing and no neighbour kept the spacing off reaches in. The
// box refuses only what would come nearer than the spacing over a notch's
// mouth, a corner narrower than the notch (over a mouth g wide, never nearer
// than sqrt(spacing² - g²/4)). The in-hole clearance must be at least the
// spacing (a hole's edge is such a neighbour); a part with spacing_b flags
// never stands in (its arrays' gaps may be smaller). `bounds` grows by the
// spacing. Nothing for any other part.
std::optional<NestPart> reach_box_stand_in(const NestPart& part, const SearchSettings& settings,
                                           OutlineAreaBound& bounds);

// grown_area_bound of outlines' enclosed rings at growth r, remembering the
// last kRemembered outlines (bit-equal ones alike): copies come near one
// another, and a comb of 1,248 corners costs about as much as nesting its box.
// 0 where the ring cannot be made.
class OutlineAreaBound {
 public:
  static constexpr std::size_t kRemembered = 8;
  explicit OutlineAreaBound(double r) : r_(r) {}
  double r() const { return r_; }
  double of(const std::shared_ptr<const geometry::Polygon>& outline) { return cover(outline).area; }
  GrownCover cover(const std::shared_ptr<const geometry::Polygon>& outline);

 private:
  double r_;
  std::vector<std::pair<std::shared_ptr<const geometry::Polygon>, GrownCover>> known_;  // oldest first
};

// The turned outline ring (as build_part_shape makes it) with its reference
// corner on `position`.
Result<Ring, NestError> placed_outline(const NestPart& part, std::int32_t turns, Point position);

}  // namespace kolvo::nest
