#include "nest/nest_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <chrono>
#include <future>
#include <mutex>
#include <limits>
#include <cmath>
#include <optional>
#include <random>
#include <memory>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "base/numeric.h"
#include "geometry/measures.h"
#include "nest/progress.h"
#include "nest/search/pairs.h"
#include "nest/search/placement_cache.h"
#include "nest/search/obstacle.h"
#include "nest/search/shape_search.h"
#include "nest/search/worker_pool.h"
#include "nest/similar_blocks.h"
#include "nest/strip_compact.h"
#include "nest/strip_end.h"

namespace kolvo::nest {
namespace {

constexpr const char* kThreadPanicked = "a nest thread panicked";
// The side passes' wait in microseconds; negative: kSideStartDelay.
std::atomic<std::int64_t> side_start_delay_override{-1};

std::chrono::microseconds side_start_delay() {
  const std::int64_t set = side_start_delay_override.load(std::memory_order_relaxed);
  return set < 0 ? kSideStartDelay : std::chrono::microseconds{set};
}

// The walk's cost bound; negative: kOrderWalkWork.
std::atomic<double> walk_work_override{-1.0};

// The tests' watch over the passes' layouts; watched says whether there is one.
PassWatch pass_watch;
std::atomic<bool> pass_watched{false};

void watch_pass(SearchPass pass, const PassResult& layout) {
  if (pass_watched.load(std::memory_order_acquire)) pass_watch(pass, layout);
}

using ArrayOutcome = Result<std::optional<PassResult>, NestError>;

// Whether any part id the item stands for is among the ids.
bool touches(const NestPart& item, const PairTable& pairs, const std::set<std::int32_t>& ids) {
  const auto pair = pairs.find(item.id);
  if (pair == pairs.end()) return ids.contains(item.id);
  return ids.contains(pair->second.first.id) || ids.contains(pair->second.second.id);
}

// Of the parts' groups (group_identical_parts), those of three or more
// identical items, those with parts on the last board first (in their
// order), the rest by size, largest first.
std::vector<const std::vector<NestPart>*> retry_groups(const std::vector<std::vector<NestPart>>& groups,
                                                       const PairTable& pairs, const PassResult& best) {
  std::set<std::int32_t> last;
  if (!best.boards.empty())
    for (const PlacedShape& s : best.boards.back()) last.insert(s.part);
  std::vector<const std::vector<NestPart>*> first, rest;
  for (const std::vector<NestPart>& group : groups) {
    if (group.size() < 3) continue;
    const bool on_last = std::any_of(group.begin(), group.end(),
                                     [&](const NestPart& m) { return touches(m, pairs, last); });
    (on_last ? first : rest).push_back(&group);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

double extent_x(const geometry::Rect& b) { return b.max_x - b.min_x; }
double extent_y(const geometry::Rect& b) { return b.max_y - b.min_y; }

// Whether the area is a strip (at least kStripAspect times as long as wide)
// and the nest one of two items or more: its length is searched for, not its
// boards.
bool strip_area(const SearchSettings& settings, std::size_t items) {
  const bool along_x = !(settings.area_height > settings.area_width);
  const double long_side = along_x ? settings.area_width : settings.area_height;
  const double short_side = along_x ? settings.area_height : settings.area_width;
  return long_side >= kStripAspect * short_side && items >= 2;
}

// The share of the search's steps a cheap first pass counts (run_cheap_pass).
constexpr double kCheapPassShare = 0.1;

// A length that is not a positive number counts as none.
double length_or_zero(double v) { return v > 0 ? v : 0; }

// Whether a w x h box fits within u x v unturned or, when allowed, turned a quarter.
bool fits_within(double w, double h, bool may_turn, double u, double v) {
  constexpr double kSlack = 1e-6;
  return (w <= u + kSlack && h <= v + kSlack) || (may_turn && h <= u + kSlack && w <= v + kSlack);
}

// The outline is an axis-parallel rectangle: four straight edges enclosing
// its whole bounding box.
bool is_rectangle(const geometry::Polygon& outline) {
  if (outline.size() != 4 || outline.has_arcs()) return false;
  const double box = extent_x(outline.bounds()) * extent_y(outline.bounds());
  return box > 0 && std::fabs(outline.signed_area()) >= box * (1 - 1e-9);
}

// The area the part claims on a board: its outline grown by r, the half of
// the least gap any neighbour keeps. A rectangle grows by its perimeter times
// r plus the round corners; any other connected outline by at least 2r along
// each row through it (beyond its leftmost and rightmost points) or each
// column, plus the caps beyond its extreme points.
// With `notches` (at growth r), where the outline is not a rectangle, the
// rows and columns bound of grown_area_bound, which may count more: it counts
// notches too narrow for any neighbour as claimed too.
double claimed_area(const NestPart& part, double r, OutlineAreaBound* notches) {
  const geometry::Rect& b = part.outline->bounds();
  const double w = extent_x(b), h = extent_y(b);
  const bool rectangle = is_rectangle(*part.outline);
  const double grown = rectangle ? 2 * r * (w + h) : 2 * r * std::fmax(w, h);
  const double plain = std::fabs(part.outline->signed_area()) + grown + M_PI * r * r;
  if (rectangle || notches == nullptr) return plain;
  return std::fmax(plain, notches->of(part.outline));
}

// The area of the union of the keep-outs within the rectangle [x0, x1] x [y0, y1].
double keep_out_area_within(const std::vector<KeepOut>& keep_outs, double x0, double y0, double x1, double y1) {
  std::vector<double> xs{x0, x1}, ys{y0, y1};
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  // Past 64 keep-outs the rest are left out: the blocked area only shrinks,
  // so the bound stays a bound, and the count of cells stays small.
  for (const KeepOut& k : keep_outs) {
    if (boxes.size() == 64) break;
    const Box c{std::fmax(k.x, x0), std::fmax(k.y, y0), std::fmin(k.x + k.width, x1), std::fmin(k.y + k.height, y1)};
    if (!(c.x1 > c.x0 && c.y1 > c.y0)) continue;
    boxes.push_back(c);
    xs.insert(xs.end(), {c.x0, c.x1});
    ys.insert(ys.end(), {c.y0, c.y1});
  }
  if (boxes.empty()) return 0;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  double area = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const double cx = (xs[i] + xs[i + 1]) / 2, cy = (ys[j] + ys[j + 1]) / 2;
      const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const Box& c) {
        return cx > c.x0 && cx < c.x1 && cy > c.y0 && cy < c.y1;
      });
      if (covered) area += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
    }
  return area;
}

}  // namespace

namespace {

// The fewest boards the request could need and how full the parts' claimed
// area would leave them (1 where no part can be placed at all).
struct BoardNeed {
  std::uint32_t fewest = 0;
  double fill = 1;
};

BoardNeed board_need(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                     const std::vector<KeepOut>& keep_outs) {
  if (request_parts.empty()) return {0, 1};
  const double e = settings.edge_clearance > 0 ? settings.edge_clearance : 0;
  const double u = settings.area_width - 2 * e, v = settings.area_height - 2 * e;
  // Array cells of flagged parts may stand the second gap apart instead.
  double spacing = length_or_zero(settings.spacing);
  for (const NestPart& p : request_parts)
    if (p.spacing_b_x || p.spacing_b_y) spacing = std::fmin(spacing, length_or_zero(settings.spacing_b));
  // Every two parts stay the spacing apart, so the parts grown by half of it
  // (less the layout's tolerance) do not overlap and stay within the usable
  // area grown by as much, off the keep-outs. A hole counts as its part's
  // own area: the bound is a true one for parts without holes and, for parts
  // with holes, the target the search is content with, as the boards parts in
  // holes could save are seldom worth all its passes.
  const double r = length_or_zero(spacing / 2 - 1e-3);

  // Parts that fit no board in any turn never take one.
  std::vector<const NestPart*> placeable;
  for (const NestPart& p : request_parts) {
    const geometry::Rect& b = p.outline->bounds();
    if (fits_within(extent_x(b), extent_y(b), p.may_quarter_turn, u, v)) placeable.push_back(&p);
  }
  if (placeable.empty()) return {1, 1};

  // The fill the order walk reads is the one of the plain claims, as before
  // the notches were counted, so that the walk runs where it ran.
  double volume = 0, plain_volume = 0;
  OutlineAreaBound notches(r);
  for (const NestPart* p : placeable) {
    volume += claimed_area(*p, r, &notches);
    plain_volume += claimed_area(*p, r, nullptr);
  }
  const double x0 = e - r, y0 = e - r, x1 = settings.area_width - e + r, y1 = settings.area_height - e + r;
  const double usable = (x1 - x0) * (y1 - y0) - keep_out_area_within(keep_outs, x0, y0, x1, y1);
  if (!(usable > 0)) return {1, 1};  // no part can be placed: no board opens
  const auto by_area = saturating_cast<std::int32_t>(std::ceil(volume / usable - 1e-6));
  const auto by_plain_area = saturating_cast<std::int32_t>(std::ceil(plain_volume / usable - 1e-6));

  // Hole-free rectangles longer than half the usable length and, the spacing
  // added, wider than half its width, in every turn they may take: no two
  // share a board, as side by side their lengths overlap and one above the
  // other their widths leave no room for the gap. The same across.
  auto large_count = [&](bool along_x) {
    std::int64_t n = 0;
    auto large_as = [&](double a, double b) {
      const double along = along_x ? a : b, across = along_x ? b : a;
      const double room_along = along_x ? u : v, room_across = along_x ? v : u;
      return 2 * along > room_along + 1e-3 && 2 * across + spacing > room_across + 1e-3;
    };
    for (const NestPart* p : placeable) {
      if (!is_rectangle(*p->outline) || (p->holes && !p->holes->empty())) continue;
      const double w = extent_x(p->outline->bounds()), h = extent_y(p->outline->bounds());
      if (large_as(w, h) && (!p->may_quarter_turn || large_as(h, w))) ++n;
    }
    return n;
  };
  const std::int64_t large = std::max(large_count(true), large_count(false));
  auto boards_of = [&](std::int64_t by) {
    const std::int64_t fewest = std::max<std::int64_t>({by, large, 1});
    return static_cast<std::uint32_t>(std::min<std::int64_t>(fewest, std::numeric_limits<std::int32_t>::max()));
  };
  return {boards_of(by_area), plain_volume / (usable * static_cast<double>(boards_of(by_plain_area)))};
}

}  // namespace

std::uint32_t min_boards_for(const std::vector<NestPart>& request_parts, const SearchSettings& settings,
                             const std::vector<KeepOut>& keep_outs) {
  return board_need(request_parts, settings, keep_outs).fewest;
}

double last_board_area(const PassResult& result) {
  if (result.boards.empty()) return 0;
  double area = 0;
  for (const PlacedShape& s : result.boards.back()) area += std::fabs(geometry::shoelace_area(s.footprint));
  return area;
}

namespace {

// The area of the parts on one board, of all boards, and of the fullest.
double board_area(const std::vector<PlacedShape>& board) {
  double area = 0;
  for (const PlacedShape& s : board)
    if (s.part >= 0) area += std::fabs(geometry::shoelace_area(s.footprint));
  return area;
}
double placed_area(const PassResult& result) {
  double area = 0;
  for (const std::vector<PlacedShape>& board : result.boards) area += board_area(board);
  return area;
}
double fullest_board_area(const PassResult& result) {
  double area = 0;
  for (const std::vector<PlacedShape>& board : result.boards) area = std::fmax(area, board_area(board));
  return area;
}

}  // namespace

double last_board_reach(const PassResult& result, bool along_x) {
  if (result.boards.empty()) return 0;
  double reach = 0;
  for (const PlacedShape& s : result.boards.back())
    for (const Point& p : s.footprint) reach = std::fmax(reach, along_x ? p.x : p.y);
  return reach;
}

bool candidate_wins(const PassResult& candidate, const PassResult& best, std::uint32_t min_boards, bool along_x) {
  if (candidate.unplaced.size() != best.unplaced.size()) return candidate.unplaced.size() < best.unplaced.size();
  if (candidate.boards.size() != best.boards.size()) return candidate.boards.size() < best.boards.size();
  // Each key answers win, lose or undecided.
  auto grouped = [&]() -> std::optional<bool> {
    if (candidate.grouped == best.grouped) return std::nullopt;
    return candidate.grouped > best.grouped;
  };
  auto area = [&]() -> std::optional<bool> {
    const double a = last_board_area(candidate), b = last_board_area(best);
    if (a < b - 0.001) return true;
    if (b < a - 0.001) return false;
    return std::nullopt;
  };
  // The shorter the last board's used length, the larger its offcut.
  auto reach = [&]() -> std::optional<bool> {
    const double a = last_board_reach(candidate, along_x), b = last_board_reach(best, along_x);
    if (a < b - 0.001) return true;
    if (b < a - 0.001) return false;
    return std::nullopt;
  };
  const bool grouped_first = best.boards.size() > min_boards;
  const std::optional<bool> first = grouped_first ? grouped() : area();
  if (first) return *first;
  const std::optional<bool> second = grouped_first ? area() : reach();
  if (second) return *second;
  const std::optional<bool> third = grouped_first ? reach() : grouped();
  return third.value_or(false);
}

PassResult better_result(PassResult candidate, PassResult best, std::uint32_t min_boards, bool along_x) {
  return candidate_wins(candidate, best, min_boards, along_x) ? std::move(candidate) : std::move(best);
}

std::vector<ArrayPlan> array_plans(std::uint32_t n, std::uint32_t budget) {
  std::vector<ArrayPlan> plans;
  for (std::uint32_t k = n < 1 ? 0 : n - 1; k >= 2 && plans.size() < budget; --k) {
    for (std::uint32_t m = std::min(k, n - k); m >= 2 && plans.size() < budget; --m)
      plans.push_back({{k, m}, n - k - m});
    if (plans.size() < budget) plans.push_back({{k}, n - k});
  }
  return plans;
}

namespace {

struct PlannedPass {
  std::int32_t group = 0;  // the id of the group's first part
  ArrayPlan plan;
  friend bool operator==(const PlannedPass&, const PlannedPass&) = default;
};

// The plan passes to try, in order: each group's plans while the budget lasts.
std::vector<PlannedPass> planned_passes(const std::vector<const std::vector<NestPart>*>& groups) {
  std::vector<PlannedPass> out;
  for (const std::vector<NestPart>* group : groups) {
    const auto budget = static_cast<std::uint32_t>(kMaxPlanPasses - out.size());
    for (const ArrayPlan& plan : array_plans(static_cast<std::uint32_t>(group->size()), budget))
      out.push_back({group->front().id, plan});
    if (out.size() >= kMaxPlanPasses) break;
  }
  return out;
}

}  // namespace

namespace {

// A thread context that reports nothing, for a pass whose progress the caller
// counts for it; the thread's own context comes back when the scope ends.
class QuietProgress {
 public:
  QuietProgress() : saved_(exchange_progress_context({})) {}
  ~QuietProgress() { exchange_progress_context(std::move(saved_)); }
  QuietProgress(const QuietProgress&) = delete;
  QuietProgress& operator=(const QuietProgress&) = delete;

 private:
  NestProgressContext saved_;
};

// Plan passes run ahead of the loop that takes them, each by the one thread
// that claims it: slots of plans in the order they are wanted, open (to be
// claimed), running or done. Claims follow the latest guess of the order.
class PlanSlots {
 public:
  struct Claim {
    std::size_t slot;
    PlannedPass plan;
  };

  // The plans wanted, in order: open slots of other plans are dropped, the
  // ones claimed stay (their outcome may still be wanted), and new plans get
  // open slots.
  void guess(const std::vector<PlannedPass>& plans) {
    std::lock_guard lock(mutex_);
    open_.clear();
    for (const PlannedPass& plan : plans) {
      const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
      if (found != slots_.end()) {
        if (found->state == State::open) open_.push_back(static_cast<std::size_t>(found - slots_.begin()));
        continue;
      }
      open_.push_back(slots_.size());
      slots_.push_back({plan, State::open, std::nullopt});
    }
  }

  // The same, where nothing was guessed before.
  void guess_first(const std::vector<PlannedPass>& plans) {
    {
      std::lock_guard lock(mutex_);
      if (!slots_.empty()) return;
    }
    guess(plans);
  }

  std::size_t open_count() {
    std::lock_guard lock(mutex_);
    return closed_ ? 0 : open_.size();
  }

  // The first plan of the guess still open, now running; none once closed.
  std::optional<Claim> claim() { return claim_if([](const PlannedPass&) { return true; }); }
  // The first open one of these plans.
  std::optional<Claim> claim_among(std::span<const PlannedPass> among) {
    return claim_if([&](const PlannedPass& plan) { return std::find(among.begin(), among.end(), plan) != among.end(); });
  }

  // Keeps the plan from claims when its slot is open: false where a claim
  // already runs it or has ended, so that its outcome is to be taken.
  bool keep_for_caller(const PlannedPass& plan) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
    if (found == slots_.end() || found->state == State::taken) return true;
    if (found->state != State::open) return false;
    std::erase(open_, static_cast<std::size_t>(found - slots_.begin()));
    found->state = State::taken;
    return true;
  }

  // Whether the plan's slot is claimed and its outcome not yet there.
  bool running(const PlannedPass& plan) {
    std::lock_guard lock(mutex_);
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const Slot& s) { return s.plan == plan && s.state == State::running; });
  }

  void finish(std::size_t slot, ArrayOutcome outcome) {
    {
      std::lock_guard lock(mutex_);
      slots_[slot].outcome = std::move(outcome);
      slots_[slot].state = State::done;
    }
    ended_.notify_all();
  }

  // The plan's outcome once its claim has ended; none where it has no slot
  // or its slot is still open (then closed to claims: the caller runs it).
  std::optional<ArrayOutcome> take(const PlannedPass& plan) {
    std::unique_lock lock(mutex_);
    const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.plan == plan; });
    if (found == slots_.end() || found->state == State::taken) return std::nullopt;
    if (found->state == State::open) {
      std::erase(open_, static_cast<std::size_t>(found - slots_.begin()));
      found->state = State::taken;
      return std::nullopt;
    }
    const std::size_t slot = static_cast<std::size_t>(found - slots_.begin());
    ended_.wait(lock, [&] { return slots_[slot].state == State::done; });
    slots_[slot].state = State::taken;
    return std::move(slots_[slot].outcome);
  }

  // No more claims; the claims under way still finish.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  template <class Wanted>
  std::optional<Claim> claim_if(const Wanted& wanted) {
    std::lock_guard lock(mutex_);
    if (closed_) return std::nullopt;
    const auto next = std::find_if(open_.begin(), open_.end(), [&](std::size_t slot) { return wanted(slots_[slot].plan); });
    if (next == open_.end()) return std::nullopt;
    const std::size_t slot = *next;
    open_.erase(next);
    slots_[slot].state = State::running;
    return Claim{slot, slots_[slot].plan};
  }

  enum class State : std::uint8_t { open, running, done, taken };
  struct Slot {
    PlannedPass plan;
    State state;
    std::optional<ArrayOutcome> outcome;
  };
  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<Slot> slots_;  // guarded by mutex_
  std::vector<std::size_t> open_;  // guarded: the open slots in the order wanted
  bool closed_ = false;  // guarded
};

// Installs a token on this thread for an object's life; the thread's token
// before it comes back when the object goes, on every way out.
class TokenForScope {
 public:
  explicit TokenForScope(const CancelToken& token) : restore_(current_cancel_token()) { set_current_token(token); }

 private:
  RestoreTokenOnUnwind restore_;
};

// When the work beside the plain pass may begin. That work only counts
// where the plain pass does not settle the search, and a small nest's plain
// pass mostly ends before it would pay: the side passes would build shapes
// and obstacles of their own beside it, on processors its crew could use.
// So in a nest of a few items they wait until the plain pass can no longer
// settle (it needed a board more than the fewest, or left a part out), or
// has ended without settling, or has run for kSideStartDelay, whichever
// comes first; or until the search drops them. What they find never
// depends on when they began.
class SideStart {
 public:
  // Lets the waiting work begin (go) or end unbegun; the first call holds.
  void open(bool go) {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::waiting) return;
      state_ = go ? State::go : State::dropped;
    }
    opened_.notify_all();
  }
  // Whether the work is to run: false once it was dropped. Waits at most
  // `most`, then runs.
  bool wait(std::chrono::microseconds most) {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, most, [&] { return state_ != State::waiting; });
    return state_ != State::dropped;
  }

 private:
  enum class State : std::uint8_t { waiting, go, dropped };
  std::mutex mutex_;
  std::condition_variable opened_;
  State state_ = State::waiting;  // guarded by mutex_
};

// The true outlines of the parts whose ids are in `stood_in`, put back in a
// layout of their box stand-ins at the same positions and turns.
Result<void, NestError> put_back_outlines(PassResult& layout, const std::vector<NestPart>& parts,
                                          const std::set<std::int32_t>& stood_in) {
  std::unordered_map<std::int32_t, const NestPart*> part_of;
  for (const NestPart& part : parts) part_of.emplace(part.id, &part);
  for (std::vector<PlacedShape>& board : layout.boards)
    for (PlacedShape& placed : board) {
      if (!stood_in.contains(placed.part)) continue;
      KOLVO_TRY(placed.footprint, placed_outline(*part_of.at(placed.part), placed.turns, placed.position));
      placed.outline = placed.footprint;
      placed.core_source.reset();  // the box's core, not the outline's
    }
  return {};
}

// The passes before any order search, in four steps: the array pass and the
// pass over blocks of similar parts start beside this thread; the plain pass
// runs here; the two side passes' layouts are taken, with plans run here while
// the blocks' pass is still under way; and the plans' loop runs to its stop.
//
// A plan's pass depends on its plan alone, not on the layouts before it,
// which only decide the plans' order. So the plans the layouts known so far
// would try first are run ahead of the plan loop by whichever thread is
// free: workers the other passes leave spare (before the plain pass only
// those), and this thread while it would only wait for the blocks' pass.
// The plan loop takes an outcome run ahead only for a plan it names itself,
// in its own order and up to its own stop; the others are dropped unseen.
// The answer is the one of the passes run one by one.
//
// The members are declared in the order they must go: the side tasks are
// stopped (every task this search starts works under one token, a child of
// the caller's, so that one cancel stops them all at once and the joins wait
// for the slowest, not for each in turn), then joined, then the runners, and
// only then the slots and layouts they use.
class PassSearch {
 public:
  PassSearch(const std::vector<NestPart>& request_parts, const std::vector<NestPart>& parts, const PairTable& pairs,
             const SearchSettings& settings, const std::vector<KeepOut>& keep_outs, std::uint32_t min_boards,
             double steps)
      : request_parts_(request_parts),
        parts_(parts),
        pairs_(pairs),
        settings_(settings),
        keep_outs_(keep_outs),
        min_boards_(min_boards),
        along_x_(!(settings.area_height > settings.area_width)),
        count_(request_parts.size()),
        left_(steps),
        memory_(installed_placement_memory()),
        token_(side_work_),
        identical_(group_identical_parts(parts, settings.in_hole_clearance)),
        side_start_delay_(parts.size() <= kSmallNestItems ? side_start_delay() : std::chrono::microseconds{0}),
        alone_(nest_processor_count() <= 1),
        runners_spare_((nest_processor_count() - 1 -
                        std::min<std::size_t>(nest_processor_count() - 1, placement_crew_wanted(parts))) /
                       2) {}

  Result<PassResult, NestError> run() {
    KOLVO_TRY(const bool cheap, run_cheap_pass());
    if (cheap) return std::move(best_);
    // The plain pass is the one every answer waits for: its crew takes its
    // workers before the side passes take theirs from what is left.
    if (!alone_)
      if (PlacementCrew* crew = installed_placement_crew()) crew->workers();
    start_side_passes();
    KOLVO_TRY(const bool settled, run_plain_pass());
    if (settled) return std::move(best_);
    take_side_passes();
    watch_side_passes();
    if (!blocks_) return fail(blocks_.error());
    if (*blocks_) best_ = better_result(std::move(**blocks_), std::move(best_), min_boards_, along_x_);
    if (!arrays_) return fail(arrays_.error());
    if (*arrays_) best_ = better_result(std::move(**arrays_), std::move(best_), min_boards_, along_x_);
    if (best_.boards.size() <= min_boards_) return std::move(best_);
    return run_plan_loop();
  }

 private:
  // What becomes of the blocks' pass's worker once the pass has ended:
  // whichever comes first holds, its worker going on to plans, or this
  // thread dropping a pass it will not look at, so that no plan a worker
  // runs is stopped by the drop.
  enum : int { blocks_running, blocks_to_plans, blocks_dropped };

  // The threads running plans ahead; they end once no plan is left to claim,
  // and are stopped and joined (before the slots go) when the search ends.
  struct Runner {
    std::shared_ptr<std::atomic<bool>> ended;
    std::unique_ptr<SideTask<bool>> task;
  };
  struct Runners {
    PlanSlots& slots;
    std::vector<Runner> list;
    ~Runners() {
      slots.close();
      list.clear();
    }
  };
  struct SetOnExit {
    std::atomic<bool>& flag;
    ~SetOnExit() { flag.store(true, std::memory_order_release); }
  };
  // No claims once the search ends, so that the side workers stop at their
  // plans under way.
  struct CloseSlots {
    PlanSlots& slots;
    ~CloseSlots() { slots.close(); }
  };
  // Goes before the tasks it stops, whose joins follow. This thread's crew,
  // idle from here on, lets its workers go too, so that their ends overlap
  // those joins; a walk after the search starts new ones.
  struct CancelOnExit {
    const CancelToken& token;
    SideStart& start;
    PassBound& bound;
    ~CancelOnExit() {
      token.cancel();
      start.open(false);
      bound.close();  // a pass waiting for a layout to be noted goes on, to its cancel
      if (PlacementCrew* crew = installed_placement_crew()) crew->let_go();
    }
  };

  // The plans the layouts so far would try first: the first batch, and once
  // the plain pass has ended the batch after it too.
  static constexpr std::size_t kAhead = 2 * kPlanPassesWithoutGain;

  // Every pass counts each part once; the caller counts the search as one
  // step a part, so each pass gets its share of those steps.
  double share(double fraction) {
    const double s = left_ * fraction;
    left_ -= s;
    return s;
  }

  // The layouts every plan's outcome will be compared with, or better ones:
  // the plain pass's and the array pass's (both taken into the best before
  // the plan loop) and the loop's best. A plan's pass stops once it can no
  // longer beat them, and its outcome is then none, which the loop counts
  // as a plan without gain, as it would the whole pass: so the layout is the
  // same whenever, and on whichever thread, the bound was noted.
  void note_bound(const PassResult& layout) {
    if (layout.unplaced.empty()) plan_bound_.note(layout.boards.size(), layout.grouped);
  }

  ArrayOutcome plan_pass(const PlannedPass& planned, bool counted) {
    const ScopedPlacementMemory same_memory(memory_);
    // A pass run ahead is counted here once its outcome is taken.
    std::optional<QuietProgress> quiet;
    if (!counted || std::this_thread::get_id() != here_) quiet.emplace();
    const ScopedPassBound bound(plan_bound_);
    ArrayOutcome outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {{planned.group, planned.plan}});
    if (outcome && bound.stopped()) return std::optional<PassResult>{};
    return outcome;
  }

  // On a worker: the plans open to claims, one after the other, until none
  // is left. One crew serves every plan taken, so that no threads start and
  // end for each; of one worker, as plans side by side gain more from the
  // budget's workers than wider crews. A worker that kept such a crew from
  // its own pass keeps it.
  void run_claims() {
    if (!side_start_.wait(side_start_delay_)) return;
    std::optional<ScopedPlacementCrew> crew;
    if (installed_placement_crew() == nullptr) crew.emplace(std::min<std::size_t>(1, placement_crew_wanted(parts_)));
    while (std::optional<PlanSlots::Claim> claim = slots_.claim()) {
      ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
      try {
        outcome = plan_pass(claim->plan, false);
      } catch (...) {
        parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
      }
      slots_.finish(claim->slot, std::move(outcome));
    }
  }

  // Runners while the budget has workers to spare, up to `most` at once and
  // one for each plan not yet claimed: the workers left go to the runners'
  // crews, as a batch's plans are wanted soonest.
  void start_runners(std::size_t most) {
    if (alone_) return;
    // Runners that found nothing left to claim give their workers back.
    std::erase_if(runners_.list, [](const Runner& r) { return r.ended->load(std::memory_order_acquire); });
    const std::size_t open = slots_.open_count();
    for (std::size_t started = 0; started < open && runners_.list.size() < most; ++started) {
      auto ended = std::make_shared<std::atomic<bool>>(false);
      auto task = std::make_unique<SideTask<bool>>(
          [this, ended] {
            run_claims();
            ended->store(true, std::memory_order_release);
            return true;
          },
          false);
      if (!task->on_worker()) return;  // no worker left: the task never runs
      runners_.list.push_back({std::move(ended), std::move(task)});
    }
  }

  std::vector<PlannedPass> guess_plans(const PassResult& so_far, std::size_t ahead, std::size_t most) {
    std::vector<PlannedPass> guessed = planned_passes(retry_groups(identical_, pairs_, so_far));
    if (guessed.size() > ahead) guessed.resize(ahead);
    slots_.guess(guessed);
    start_runners(most);
    return guessed;
  }

  // Side tasks whose work has ended, plans included, give their workers back
  // to the budget for the plan loop's runners.
  void release_ended_side_tasks() {
    if (second_ && arrays_worker_done_.load(std::memory_order_acquire)) second_.reset();
    if (similar_ && blocks_worker_done_.load(std::memory_order_acquire)) similar_.reset();
  }

  // The first array pass, on a worker: its outcome is handed over, and the
  // worker then runs plans: the first batch its own layout would try, until
  // this thread guesses, and then those this thread guessed.
  ArrayOutcome array_pass_task() {
    const SetOnExit done{arrays_worker_done_};
    const ScopedPlacementMemory same_memory(memory_);
    if (std::this_thread::get_id() == here_) {
      ArrayOutcome outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {});
      if (outcome && *outcome) note_bound(**outcome);
      return outcome;
    }
    if (!side_start_.wait(side_start_delay_)) {
      arrays_handed_.set_value(std::optional<PassResult>{});
      return std::optional<PassResult>{};
    }
    // One crew serves the pass and the plans after it, so that its worker
    // does not start twice (a thread may take a millisecond to come up on a
    // busy machine); where the pass's crew is wider than a plan's, the plans
    // get their own.
    const std::size_t pass_wanted = placement_crew_wanted(parts_);
    std::optional<ScopedPlacementCrew> crew;
    crew.emplace(pass_wanted);
    ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
    try {
      outcome = run_array_pass(identical_, pairs_, settings_, keep_outs_, {});
      if (outcome && *outcome) note_bound(**outcome);
    } catch (...) {
      parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
    // The outcome is handed over whatever happens: the nest's thread waits
    // for it. A layout on the fewest boards already leaves the plans little
    // chance to run at all, and their passes would only slow the ones under
    // way.
    std::vector<PlannedPass> guessed;
    try {
      if (outcome && *outcome && (**outcome).boards.size() > min_boards_)
        guessed = planned_passes(retry_groups(identical_, pairs_, **outcome));
    } catch (...) {
      guessed.clear();
    }
    arrays_handed_.set_value(std::move(outcome));
    if (guessed.size() > kPlanPassesWithoutGain) guessed.resize(kPlanPassesWithoutGain);
    if (!guessed.empty()) slots_.guess_first(guessed);
    if (pass_wanted > 1) crew.reset();
    run_claims();
    return std::optional<PassResult>{};
  }

  // The blocks' pass, on a worker: its outcome is handed over the same way,
  // and the worker then runs the plans this thread guessed, if any are still
  // open: it guesses none of its own, as its layout seldom wins.
  ArrayOutcome blocks_pass_task() {
    const SetOnExit done{blocks_worker_done_};
    const ScopedPlacementMemory same_memory(memory_);
    auto pass = [&]() -> ArrayOutcome {
      KOLVO_TRY(SimilarBlocks made, make_similar_blocks(parts_, settings_));
      if (made.blocks.empty()) return std::optional<PassResult>{};
      // A block left out leaves its parts out: the pass can then beat no
      // layout that places every part, and the plain pass's mostly does, so
      // it waits there for the plain pass's outcome instead of running on
      // beside it for nothing, and stops once a layout with every part placed
      // is noted. It is then none, as it would have lost to that layout.
      const ScopedUnplacedStop stop(plan_bound_);
      KOLVO_TRY(PassResult blocks_pass, run_nest_pass(made.items, settings_, keep_outs_, pairs_, made.blocks));
      if (stop.stopped()) return std::optional<PassResult>{};
      return std::optional<PassResult>{std::move(blocks_pass)};
    };
    if (std::this_thread::get_id() == here_) return pass();
    if (!side_start_.wait(side_start_delay_)) {
      blocks_handed_.set_value(std::optional<PassResult>{});
      blocks_ended_.store(true, std::memory_order_release);
      return std::optional<PassResult>{};
    }
    // The blocks' packing and pass often end after the plain pass: a worker
    // the budget still has searches their placements' second orientation
    // beside this thread (where it runs on this thread, the crew there is
    // kept and this one adds nothing), and then serves the plans this worker
    // goes on to.
    const ScopedPlacementCrew crew(1);
    ArrayOutcome outcome = fail(NestError::from_message(kThreadPanicked));
    try {
      outcome = pass();
    } catch (...) {
      parallel_detail::note_panic(parallel_detail::panic_what(std::current_exception()));
    }
    // Handed over whatever happens: the nest's thread may wait for it.
    blocks_handed_.set_value(std::move(outcome));
    blocks_ended_.store(true, std::memory_order_release);
    int running = blocks_running;
    if (blocks_after_.compare_exchange_strong(running, blocks_to_plans)) run_claims();
    return std::optional<PassResult>{};
  }

  // Step one: the first array pass and the pass over blocks of similar parts
  // beside the plain one, without progress on their workers; with no worker
  // to spare a task runs after the plain pass, on this thread, and counts its
  // progress here.
  void start_side_passes() {
    // Alone, both run after the plain pass, on this thread, as they would
    // where the budget has no worker to spare, and no plan runs ahead.
    const SideWorker where = alone_ ? SideWorker::here : SideWorker::spare;
    second_.emplace([this] { return array_pass_task(); }, fail(NestError::from_message(kThreadPanicked)), where);
    arrays_beside_ = second_->on_worker();
    similar_.emplace([this] { return blocks_pass_task(); }, fail(NestError::from_message(kThreadPanicked)), where);
    blocks_beside_ = similar_->on_worker();
    if (alone_) return;
    // Before the plain pass no layout tells which groups reach the last
    // board, so the plans start before it only where one group has plans,
    // and only on spare workers.
    if (retry_groups(identical_, pairs_, PassResult{}).size() == 1)
      guess_plans(PassResult{}, kPlanPassesWithoutGain, kPlanPassesWithoutGain);
  }

  // Step zero, before any thread starts: where some parts have box stand-ins
  // (box_stand_in) and the stand-ins hold most of the nest's corners, a plain
  // pass with the stand-ins in their place, taken (the true outlines put
  // back) only where it settles the search as the plain pass would: every
  // part placed on the fewest boards. Otherwise nothing of it is kept.
  Result<bool, NestError> run_cheap_pass() {
    if (strip_area(settings_, parts_.size())) return false;
    std::vector<NestPart> items = parts_;
    std::set<std::int32_t> stood_in;
    std::size_t corners = 0, saved = 0;
    OutlineAreaBound bounds(settings_.spacing / 2);
    // A part that came as its box already (reach_box_stand_in) counts its
    // outline's corners, saved: such a nest too is settled here, if at all,
    // without starting a worker.
    std::unordered_map<std::int32_t, std::size_t> asked;
    for (const NestPart& part : request_parts_) asked.emplace(part.id, part.outline->size());
    for (NestPart& item : items) {
      const auto as_asked = asked.find(item.id);
      const std::size_t own = std::max(as_asked == asked.end() ? std::size_t{0} : as_asked->second, item.outline->size());
      corners += own;
      saved += own - item.outline->size();
      if (std::optional<NestPart> box = box_stand_in(item, settings_.spacing, bounds)) {
        saved += item.outline->size() - box->outline->size();
        stood_in.insert(item.id);
        item = std::move(*box);
      }
    }
    if (!(4 * saved >= 3 * corners)) return false;
    Result<PassResult, NestError> cheap = PassResult{};
    {
      // On this thread alone: the stand-ins' searches are short, and a nest
      // this pass settles then starts no worker at all.
      const ScopedPlacementCrew alone(0);
      ScopedProgressShare cheap_share(share(kCheapPassShare), count_);
      cheap = run_nest_pass(items, settings_, keep_outs_, pairs_, {});
    }
    if (!cheap) return fail(cheap.error());
    if (!(cheap->unplaced.empty() && cheap->boards.size() <= min_boards_)) return false;
    KOLVO_TRY_STATUS(put_back_outlines(*cheap, parts_, stood_in));
    best_ = std::move(*cheap);
    watch_pass(SearchPass::plain, best_);
    return true;
  }

  // Step two: the plain pass; true where it settles the search. When the
  // plain pass alone reached the fewest boards, both side passes are
  // abandoned and never looked at, so the layout does not depend on how far
  // either got.
  Result<bool, NestError> run_plain_pass() {
    Result<PassResult, NestError> plain = PassResult{};
    {
      ScopedProgressShare plain_share(share(arrays_beside_ ? 0.5 : 0.35), count_);
      const ScopedBoardsWatch watch(min_boards_, [this] { side_start_.open(true); });
      plain = run_nest_pass(parts_, settings_, keep_outs_, pairs_, {});
    }
    if (!plain) return fail(plain.error());
    best_ = std::move(*plain);
    watch_pass(SearchPass::plain, best_);
    note_bound(best_);
    // Nothing can beat a pass that placed every part on the fewest boards
    // the parts' area allows by more than the tie-breaks of the comparison,
    // and those are not worth a second whole pass.
    if (!(best_.unplaced.empty() && best_.boards.size() <= min_boards_)) {
      side_start_.open(true);
      return false;
    }
    // Both stopped at once, then joined; work still waiting never begins.
    side_start_.open(false);
    side_work_.cancel();
    slots_.close();
    second_->abandon();
    similar_->abandon();
    return true;
  }

  // Step three: the array pass's layout, then the blocks' pass's, which is
  // looked at only when the plain pass took more than one board (as when it
  // ran after it). While the blocks' pass runs on, this thread runs plans
  // beside the runners; where the pass is this thread's own, the runners
  // alone do.
  void take_side_passes() {
    // The plain pass has noted its layout where it placed every part; a
    // pass waiting for that note waits no longer.
    plan_bound_.close();
    {
      ScopedProgressShare arrays_share(arrays_beside_ ? 0.0 : share(0.25), count_);
      if (arrays_beside_) release_crew_until(arrays_ready_);
      arrays_ = arrays_beside_ ? arrays_ready_.get() : second_->result();
    }
    const bool blocks_wanted = best_.boards.size() > 1;
    if (blocks_ended_.load(std::memory_order_acquire) || !blocks_wanted) return take_blocks(blocks_wanted);
    const PassResult& so_far =
        arrays_ && *arrays_ && candidate_wins(**arrays_, best_, min_boards_, along_x_) ? **arrays_ : best_;
    const std::vector<PlannedPass> guessed =
        guess_plans(so_far, kAhead, blocks_beside_ ? kPlanPassesWithoutGain - 1 : kPlanPassesWithoutGain);
    // Of the first batch only: a plan after it may not be wanted, and would
    // hold this thread past the blocks' end.
    const std::span<const PlannedPass> first_batch(guessed.data(),
                                                   std::min<std::size_t>(guessed.size(), kPlanPassesWithoutGain));
    while (blocks_beside_ && !blocks_ended_.load(std::memory_order_acquire)) {
      std::optional<PlanSlots::Claim> claim = slots_.claim_among(first_batch);
      if (!claim) break;
      slots_.finish(claim->slot, plan_pass(claim->plan, false));
    }
    take_blocks(blocks_wanted);
  }

  // Where this thread would only wait for a side pass's outcome, its crew
  // gives its workers back, for that pass's crew to take up (a crew that
  // started short grows at its next placement); this thread's next pass
  // takes new ones.
  void release_crew_until(const std::future<ArrayOutcome>& outcome) {
    if (outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    if (PlacementCrew* crew = installed_placement_crew()) crew->release();
  }

  // The side passes' layouts, as run() compares them.
  void watch_side_passes() const {
    if (blocks_ && *blocks_) watch_pass(SearchPass::blocks, **blocks_);
    if (arrays_ && *arrays_) watch_pass(SearchPass::arrays, **arrays_);
  }

  // The blocks' pass's outcome, or the pass dropped where it is not wanted.
  void take_blocks(bool wanted) {
    if (!wanted) {
      int running = blocks_running;
      if (!blocks_beside_ || blocks_after_.compare_exchange_strong(running, blocks_dropped)) similar_->abandon();
      return;
    }
    if (blocks_beside_) {
      release_crew_until(blocks_ready_);
      blocks_ = blocks_ready_.get();
      return;
    }
    ScopedProgressShare blocks_share(share(0.2), count_);
    blocks_ = similar_->result();
  }

  // Step four. The plans' passes do not depend on one another: of each batch
  // of those that may still run before the stop, and of the batch after it,
  // a plan claimed ahead is taken from whichever thread ran it; the others
  // run here with their progress, or on spare workers beside, and the
  // outcomes are then taken in the plans' order as if they had run one by
  // one, so the layout is the same on any number of processors. A plan after
  // the stop is never looked at.
  Result<PassResult, NestError> run_plan_loop() {
    note_bound(best_);
    const std::vector<PlannedPass> plans = planned_passes(retry_groups(identical_, pairs_, best_));
    std::uint32_t without_gain = 0;
    for (std::size_t i = 0; i < plans.size();) {
      const std::size_t batch = std::min<std::size_t>(plans.size() - i, kPlanPassesWithoutGain - without_gain);
      // The plans from here on that may come soon replace the guesses; the
      // first, if still open, is this thread's own, and runners take the rest.
      slots_.guess({plans.begin() + static_cast<std::ptrdiff_t>(i),
                    plans.begin() + static_cast<std::ptrdiff_t>(std::min(plans.size(), i + std::max(batch, kAhead)))});
      const bool first_here = slots_.keep_for_caller(plans[i]);
      release_ended_side_tasks();
      start_runners(std::max(batch - 1, runners_spare_));
      for (std::size_t k = 0; k < batch; ++k, ++i) {
        KOLVO_TRY(std::optional<PassResult> planned,
                  take_plan(plans, i, batch - k - 1, k == 0 && first_here, without_gain));
        const bool gains = planned && candidate_wins(*planned, best_, min_boards_, along_x_);
        if (gains) {
          best_ = std::move(*planned);
          note_bound(best_);
        }
        if (best_.boards.size() <= min_boards_) return std::move(best_);
        // Plans tried in a row without a better layout rarely lead to one.
        without_gain = gains ? 0 : without_gain + 1;
        if (without_gain >= kPlanPassesWithoutGain) return std::move(best_);
      }
    }
    return std::move(best_);
  }

  // The outcome of plan `i`, with `rest` plans of its batch after it: run
  // here when `here_now`, else taken from the thread that claimed it (this
  // thread running the batch's plans still open after it meanwhile, to be
  // taken in their turn), or run here where nobody claimed it.
  ArrayOutcome take_plan(const std::vector<PlannedPass>& plans, std::size_t i, std::size_t rest,
                         bool here_now, std::uint32_t without_gain) {
    // Each pass takes its part of the steps left as if the fewest passes
    // that may still run were to: the plans left, or, while none is better,
    // those up to the stop; so the count reaches the end with the last pass.
    const std::size_t at_most = std::min<std::size_t>(plans.size() - i, kPlanPassesWithoutGain - without_gain);
    ArrayOutcome planned = std::optional<PassResult>{};
    {
      ScopedProgressShare plan_share(share(1.0 / static_cast<double>(at_most)), count_);
      const std::span<const PlannedPass> after(plans.data() + i + 1, rest);
      while (!here_now && slots_.running(plans[i]))
        if (std::optional<PlanSlots::Claim> claim = slots_.claim_among(after))
          slots_.finish(claim->slot, plan_pass(claim->plan, false));
        else
          break;
      std::optional<ArrayOutcome> ahead = here_now ? std::nullopt : slots_.take(plans[i]);
      planned = ahead ? std::move(*ahead) : plan_pass(plans[i], true);
    }
    if (!planned) return fail(planned.error());
    if (*planned) watch_pass(SearchPass::plan, **planned);
    if (auto reported = report_nest_progress(progress_context().done); !reported) return fail(reported.error());
    return planned;
  }

  const std::vector<NestPart>& request_parts_;
  const std::vector<NestPart>& parts_;
  const PairTable& pairs_;
  const SearchSettings& settings_;
  const std::vector<KeepOut>& keep_outs_;
  const std::uint32_t min_boards_;
  const bool along_x_;
  const std::uint64_t count_;
  double left_;
  const std::thread::id here_ = std::this_thread::get_id();
  const std::shared_ptr<PlacementMemory> memory_;
  const CancelToken side_work_ = CancelToken::child_of(current_cancel_token());
  const TokenForScope token_;
  // The parts' groups, which every array pass and every guess of the plans
  // starts from: found once for the search.
  const std::vector<std::vector<NestPart>> identical_;
  PassBound plan_bound_;
  // How long the side passes wait for the plain pass's word: a nest of a
  // few items only (a bigger one gains more from their head start than
  // their wasted work costs where its plain pass settles the search).
  const std::chrono::microseconds side_start_delay_;
  SideStart side_start_;
  // No worker beside this thread (one processor, or a nest run alone): the
  // side passes run here after the plain pass, and no runner starts.
  const bool alone_;
  PlanSlots slots_;
  Runners runners_{slots_, {}};
  // The runners the budget has room for beside this thread and its crew,
  // each with its crew of one, once the other passes have ended.
  const std::size_t runners_spare_;
  PassResult best_;
  ArrayOutcome arrays_ = std::optional<PassResult>{};
  ArrayOutcome blocks_ = std::optional<PassResult>{};
  std::promise<ArrayOutcome> arrays_handed_;
  std::future<ArrayOutcome> arrays_ready_ = arrays_handed_.get_future();
  std::promise<ArrayOutcome> blocks_handed_;
  std::future<ArrayOutcome> blocks_ready_ = blocks_handed_.get_future();
  std::atomic<int> blocks_after_{blocks_running};
  std::atomic<bool> blocks_ended_{false};
  // Set as each side task's work ends, all of it, plans included: its
  // worker then goes back to the budget for the plan loop's runners.
  std::atomic<bool> arrays_worker_done_{false}, blocks_worker_done_{false};
  bool arrays_beside_ = false;
  bool blocks_beside_ = false;
  std::optional<SideTask<ArrayOutcome>> second_;
  std::optional<SideTask<ArrayOutcome>> similar_;
  CloseSlots close_slots_{slots_};
  CancelOnExit cancel_side_work_{side_work_, side_start_, plan_bound_};
};

// The passes before any order search: the plain pass, the array and block
// passes and the plans, within `steps` of the progress count.
Result<PassResult, NestError> pass_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs,
                                          std::uint32_t min_boards, double steps) {
  PassSearch search(request_parts, parts, pairs, settings, keep_outs, min_boards, steps);
  return search.run();
}

using ItemsOfParts = std::unordered_map<std::int32_t, std::size_t>;

// The work item (its index in the order) each request part belongs to, by part id.
ItemsOfParts items_of_parts(const std::vector<NestPart>& order, const PairTable& pairs) {
  ItemsOfParts out;
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::uint32_t id : expand_pair_id(order[i].id, pairs)) out[static_cast<std::int32_t>(id)] = i;
  return out;
}

// The item whose part reaches furthest along the strip on the last board;
// `none` when no part of an item is there.
std::size_t furthest_item(const PassResult& result, const ItemsOfParts& item_of, bool along_x, std::size_t none) {
  std::size_t found = none;
  double reach = -std::numeric_limits<double>::infinity();
  if (result.boards.empty()) return found;
  for (const PlacedShape& s : result.boards.back()) {
    const auto item = item_of.find(s.part);
    if (item == item_of.end()) continue;
    for (const Point& p : s.footprint) {
      const double v = along_x ? p.x : p.y;
      if (v > reach) {
        reach = v;
        found = item->second;
      }
    }
  }
  return found;
}

// The far ends along the strip of every part on the last board, summed: how
// compact the pile is behind the part that sets its length.
double summed_reach(const PassResult& result, bool along_x) {
  double sum = 0;
  if (result.boards.empty()) return sum;
  for (const PlacedShape& s : result.boards.back()) {
    if (s.part < 0) continue;
    double far = -std::numeric_limits<double>::infinity();
    for (const Point& p : s.footprint) far = std::fmax(far, along_x ? p.x : p.y);
    if (std::isfinite(far)) sum += far;
  }
  return sum;
}

// Whether a beats b on a strip by the order search's own key: fewer unplaced,
// fewer boards, a last board less full by more than 0.001 mm², one whose
// parts reach less far by more than 0.001 mm, then a smaller summed reach.
bool strip_key_better(const PassResult& a, const PassResult& b, bool along_x) {
  if (a.unplaced.size() != b.unplaced.size()) return a.unplaced.size() < b.unplaced.size();
  if (a.boards.size() != b.boards.size()) return a.boards.size() < b.boards.size();
  const double area_a = last_board_area(a), area_b = last_board_area(b);
  if (std::fabs(area_a - area_b) > 0.001) return area_a < area_b;
  const double reach_a = last_board_reach(a, along_x), reach_b = last_board_reach(b, along_x);
  if (std::fabs(reach_a - reach_b) > 0.001) return reach_a < reach_b;
  return summed_reach(a, along_x) < summed_reach(b, along_x) - 0.001;
}

// For each item, the index of the first item of the same shape (the same
// turn flag, bit-equal outline and holes, and alike in being a block or a
// part). Looked up by the shape's hash: a job of many items in many shapes
// costs one lookup per item, not a comparison with every shape before it.
std::vector<std::size_t> shape_classes(const std::vector<NestPart>& order) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::unordered_map<ShapeKey, std::array<std::size_t, 2>, ShapeKeyHash> first_of;
  first_of.reserve(order.size());
  std::vector<std::size_t> out(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto [found, added] = first_of.try_emplace(ShapeKey::of(order[i]), std::array<std::size_t, 2>{kNone, kNone});
    std::size_t& first = found->second[order[i].id < 0 ? 1 : 0];
    if (first == kNone) first = i;
    out[i] = first;
  }
  return out;
}

// What a trial whose order first changes at item `first` costs, in placements
// weighted by the pile each meets: the items before it come from the
// placement cache, and a placement's search grows with the shapes already placed.
double trial_work(std::size_t first, std::size_t items) {
  double work = 0;
  for (std::size_t i = first; i < items; ++i) work += static_cast<double>(i + 1);
  return work;
}

// The trials of the order search: kOrderTrials, fewer for a handful of items.
std::uint32_t order_trials(std::size_t items) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(kOrderTrials, items * items));
}

// One move of the order search on `tried` (indices into the order); false
// when none changes the sequence of shapes.
bool move_in_order(std::vector<std::size_t>& tried, const std::vector<std::size_t>& shape_of,
                   const PassResult* current, const ItemsOfParts& item_of, bool along_x,
                   std::mt19937_64& moves) {
  const std::size_t n = tried.size();
  if (n < 2) return false;
  if (current != nullptr && moves() % 2 == 0) {
    const std::size_t far = furthest_item(*current, item_of, along_x, shape_of.size());
    const auto at = std::find(tried.begin(), tried.end(), far);
    if (at != tried.end()) {
      const auto first = std::find_if(tried.begin(), tried.end(),
                                      [&](std::size_t k) { return shape_of[k] == shape_of[far]; });
      const auto before = static_cast<std::size_t>(first - tried.begin());
      if (before > 0) {
        const std::size_t to = static_cast<std::size_t>(moves() % before);
        std::rotate(tried.begin() + static_cast<std::ptrdiff_t>(to), at, at + 1);
        return true;
      }
    }
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::size_t i = static_cast<std::size_t>(moves() % n);
    const std::size_t j = static_cast<std::size_t>(moves() % n);
    if (shape_of[tried[i]] == shape_of[tried[j]]) continue;
    std::swap(tried[i], tried[j]);
    return true;
  }
  return false;
}

}  // namespace

PassWatch set_pass_watch(PassWatch watch) {
  pass_watched.store(false, std::memory_order_release);
  PassWatch before = std::exchange(pass_watch, std::move(watch));
  pass_watched.store(static_cast<bool>(pass_watch), std::memory_order_release);
  return before;
}

std::optional<std::chrono::microseconds> set_side_start_delay_override(std::optional<std::chrono::microseconds> delay) {
  const std::int64_t before = side_start_delay_override.exchange(
      delay && delay->count() >= 0 ? static_cast<std::int64_t>(delay->count()) : -1, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<std::chrono::microseconds>(before);
}

std::optional<double> set_order_walk_work_override(std::optional<double> work) {
  const double before = walk_work_override.exchange(work && *work >= 0 ? *work : -1.0, std::memory_order_relaxed);
  return before < 0 ? std::nullopt : std::optional<double>(before);
}

namespace {

// The items' mean count of corners, outlines and holes together.
double mean_corners(const std::vector<NestPart>& items) {
  if (items.empty()) return 0;
  double corners = 0;
  for (const NestPart& item : items) {
    corners += static_cast<double>(item.outline->size());
    if (item.holes)
      for (const geometry::Polygon& hole : *item.holes) corners += static_cast<double>(hole.size());
  }
  return corners / static_cast<double>(items.size());
}

// Whether the nest's whole search is a millisecond or two on one thread, so
// that threads started beside it would cost more than they could save: a
// few items (kSmallNestItems at most) of few corners in all (kTinyNestCorners
// at most, outlines and holes, as the passes see them: parts nothing can
// enter count as their boxes). Decided from the items alone, before any pass,
// so the same nest always runs the same way.
bool tiny_nest(const std::vector<NestPart>& items) {
  if (items.size() > kSmallNestItems) return false;
  const double corners = mean_corners(items) * static_cast<double>(items.size());
  return corners <= static_cast<double>(kTinyNestCorners);
}

// On a strip the used length is what the nest is judged by, and the plain
// pass's largest-first order leaves room behind; on a board set the parts
// of the last board may have fitted on the others, had they come sooner:
// whole passes over orders a step away from the current one, which the
// search walks on while they are no worse by its own key (strip_key_better:
// the pile behind the part that sets the length counts too, so that the
// walk finds its way off a level stretch); the answer changes only for a
// layout that beats it by the search's comparison. Each trial either moves
// the item reaching furthest on the last board (the one bounding the used
// length) ahead of every item of its shape, or swaps two items of different
// shapes: swapping equal ones changes nothing. The moves come from a fixed
// seed, so the answer is the same on every run and every number of
// processors. The walk ends where its next trial would take its cost past
// kOrderWalkWork, a bound counted from the orders alone: a long list of
// items gets few trials, each of which places most of them again.
//
// A trial's layout depends on its order alone, and most trials lose to the
// current layout, which then stays, and with it the moves that follow. So
// while a trial runs, the next few as they would come after losing trials
// run on workers the budget has spare (never on this thread: one without a
// worker is dropped), each taken only when the walk reaches it with the
// same order; a trial that wins drops those after it unseen. The answer is
// the one of the trials run one by one.
class OrderWalk {
 public:
  struct Setting {
    std::uint32_t min_boards;
    bool along_x;
    bool strip;
    std::uint64_t count;  // the progress count's parts
    double steps;         // of the progress count, for the trials
    unsigned crew;        // the workers of this thread's crew
  };

  OrderWalk(const std::vector<NestPart>& parts, const PairTable& pairs, const SearchSettings& settings,
            const std::vector<KeepOut>& keep_outs, const Setting& setting)
      : pairs_(pairs),
        settings_(settings),
        keep_outs_(keep_outs),
        setting_(setting),
        order_(sorted_nest_parts(parts)),
        n_(order_.size()),
        item_of_(items_of_parts(order_, pairs)),
        shape_of_(shape_classes(order_)),
        trials_(order_trials(n_)),
        without_gain_bound_(setting.strip ? kOrderTrialsWithoutGain : kBoardWalkTrialsWithoutGain),
        left_(setting.steps),
        work_scale_(setting.strip ? 1.0 : std::fmax(1.0, mean_corners(order_) / kBoardWalkCorners)) {
    const double set_work = walk_work_override.load(std::memory_order_relaxed);
    walk_work_ = set_work < 0 ? kOrderWalkWork : set_work;
    // At most as many trials ahead as searches with crews like this thread's
    // fit the workers the budget has beside it, and three: most trials lose,
    // but rarely more than a few in a row before one that stays.
    const unsigned processors = nest_processor_count();
    const unsigned per_trial = 1 + setting.crew;
    most_ahead_ = std::min(3u, processors > per_trial ? (processors - per_trial) / per_trial : 0u);
  }

  // The best of `best` and the trials' layouts.
  Result<PassResult, NestError> run(PassResult best) {
    // Items all of one shape give no move that changes the layout.
    if (std::all_of(shape_of_.begin(), shape_of_.end(), [&](std::size_t c) { return c == shape_of_.front(); }))
      return best;
    WalkState state{0, std::vector<std::size_t>(n_), 0, 0, std::mt19937_64(0x6b6f6c766fULL + setting_.count)};
    for (std::size_t i = 0; i < n_; ++i) state.place[i] = i;
    for (;;) {
      std::optional<std::vector<std::size_t>> tried = next_order(state);
      if (!tried) break;
      KOLVO_TRY(PassResult candidate, run_trial(state, *tried));
      ++state.without_gain;
      ++state.trial;
      if (current_ && strip_key_better(*current_, candidate, setting_.along_x)) continue;
      // The current layout changes: the trials ahead assumed it would not.
      ahead_.clear();
      if (candidate_wins(candidate, best, setting_.min_boards, setting_.along_x)) {
        best = candidate;
        state.without_gain = 0;
        // Off a strip nothing beats the fewest boards by enough to walk on.
        if (!setting_.strip && best.boards.size() <= setting_.min_boards) break;
      }
      current_ = std::move(candidate);
      state.place = std::move(*tried);
    }
    return best;
  }

 private:
  // Where the walk stands: the trial to come, the current order (indices
  // into `order_`), the trials in a row without a better answer, the cost so
  // far and the moves' generator. Copied, it tells which trials would come
  // next were the trials under way all worse than the current layout.
  struct WalkState {
    std::uint32_t trial = 0;
    std::vector<std::size_t> place;
    std::uint32_t without_gain = 0;
    double work = 0;  // trial_work, times the work scale, summed over the trials so far
    std::mt19937_64 moves;
  };
  using TrialOutcome = Result<PassResult, NestError>;
  struct Ahead {
    std::vector<std::size_t> tried;
    std::unique_ptr<SideTask<TrialOutcome>> task;
  };

  // The order of the next trial to run, the state moved on to it; none where
  // the walk ends. The first trial is the plain pass's own order, whose layout
  // is mostly in the placement cache already: the walk starts from it.
  std::optional<std::vector<std::size_t>> next_order(WalkState& at) const {
    for (; at.trial <= trials_ && at.without_gain < without_gain_bound_; ++at.trial) {
      std::vector<std::size_t> tried = at.place;
      if (at.trial == 0) return tried;
      if (!move_in_order(tried, shape_of_, current_ ? &*current_ : nullptr, item_of_, setting_.along_x, at.moves))
        continue;
      std::size_t first_change = 0;
      while (first_change < n_ && tried[first_change] == at.place[first_change]) ++first_change;
      at.work += trial_work(first_change, n_) * work_scale_;
      if (at.work > walk_work_) return std::nullopt;
      return tried;
    }
    return std::nullopt;
  }

  std::vector<NestPart> items_in(const std::vector<std::size_t>& tried) const {
    std::vector<NestPart> items;
    items.reserve(n_);
    for (std::size_t k : tried) items.push_back(order_[k]);
    return items;
  }

  // The trials after `from`'s as they would come were each to lose in turn,
  // on spare workers, beside those already ahead.
  void start_ahead(const WalkState& from) {
    if (!current_) return;
    WalkState lost = from;
    for (std::size_t k = 0; k < most_ahead_; ++k) {
      ++lost.without_gain;
      ++lost.trial;
      std::optional<std::vector<std::size_t>> tried = next_order(lost);
      if (!tried) return;
      if (k < ahead_.size()) continue;
      auto task = std::make_unique<SideTask<TrialOutcome>>(
          [this, items = items_in(*tried), memory = installed_placement_memory()] {
            const ScopedPlacementMemory same_memory(memory);
            return run_nest_pass_in_order(items, settings_, keep_outs_, pairs_, {});
          },
          fail(NestError::from_message(kThreadPanicked)));
      if (!task->on_worker()) return;  // no worker left: the task never runs
      ahead_.push_back({std::move(*tried), std::move(task)});
    }
  }

  // The layout of the trial `tried`, taken from the worker that ran it ahead
  // or run here, with its share of the progress count.
  TrialOutcome run_trial(const WalkState& state, const std::vector<std::size_t>& tried) {
    // Each trial takes its part of the steps left as if the fewest trials
    // that may still run were to, so the count reaches the end with the last.
    const std::uint32_t at_most = std::min(trials_ + 1 - state.trial, without_gain_bound_ - state.without_gain);
    const double share_of_left = left_ / static_cast<double>(at_most);
    left_ -= share_of_left;
    std::unique_ptr<SideTask<TrialOutcome>> taken;
    if (!ahead_.empty() && ahead_.front().tried == tried) {
      taken = std::move(ahead_.front().task);
      ahead_.erase(ahead_.begin());
    } else {
      ahead_.clear();
    }
    start_ahead(state);
    TrialOutcome outcome = PassResult{};
    {
      ScopedProgressShare trial_share(share_of_left, setting_.count);
      if (taken) {
        // Counted here as if it had run here.
        count_nest_pass();
        outcome = taken->result();
      } else {
        outcome = run_nest_pass_in_order(items_in(tried), settings_, keep_outs_, pairs_, {});
      }
    }
    if (!outcome) return fail(outcome.error());
    if (taken)
      if (auto reported = report_nest_progress(progress_context().done); !reported) return fail(reported.error());
    return outcome;
  }

  const PairTable& pairs_;
  const SearchSettings& settings_;
  const std::vector<KeepOut>& keep_outs_;
  const Setting setting_;
  const std::vector<NestPart> order_;
  const std::size_t n_;
  const ItemsOfParts item_of_;
  const std::vector<std::size_t> shape_of_;
  const std::uint32_t trials_;
  const std::uint32_t without_gain_bound_;
  double left_;
  const double work_scale_;
  double walk_work_ = 0;
  std::size_t most_ahead_ = 0;
  std::optional<PassResult> current_;
  // Declared last, so that the trials ahead are joined before what they use goes.
  std::vector<Ahead> ahead_;
};

// The search without the strip end's packing: the passes, then the walk over
// orders.
Result<PassResult, NestError> passes_and_walk(const std::vector<NestPart>& request_parts,
                                              const std::vector<NestPart>& parts, const PairTable& pairs,
                                              const SearchSettings& settings, const std::vector<KeepOut>& keep_outs) {
  const BoardNeed need = board_need(request_parts, settings, keep_outs);
  const std::uint32_t min_boards = need.fewest;
  const bool along_x = !(settings.area_height > settings.area_width);
  const bool strip = strip_area(settings, parts.size());
  const std::uint64_t count = request_parts.size();
  const double steps = static_cast<double>(count);
  const double first_steps = strip ? steps * kOrderSearchShare : steps;
  const std::uint64_t done_before = progress_context().done;
  // A nest whose whole work is provably tiny runs on this thread alone
  // (tiny_nest): the passes, one by one, give the answer they give beside
  // one another.
  std::optional<ScopedNestAlone> alone;
  if (!strip && tiny_nest(parts)) alone.emplace();
  // Workers kept waiting for the placements' orientations through the passes
  // and the walk: one where every part is searched in two orientations, three
  // where some may take quarter turns, and one left in the budget for the
  // first array pass beside the plain one.
  const unsigned processors = nest_processor_count();
  const bool quarter_turns =
      std::any_of(parts.begin(), parts.end(), [](const NestPart& p) { return p.may_quarter_turn; });
  const unsigned wanted = std::min(quarter_turns ? 3u : 1u, processors >= 3 ? processors - 2 : 0u);
  const ScopedPlacementCrew crew(wanted);
  KOLVO_TRY(PassResult best, pass_search(request_parts, parts, pairs, settings, keep_outs, min_boards, first_steps));
  // Off a strip the walk runs only while the layout takes more boards than
  // the fewest the parts could need: a board saved is worth the trials there
  // as much as length is on a strip.
  // Nor where the fewest boards would have to be fuller than kBoardWalkFill,
  // or fuller by more than kBoardWalkReach times than the fullest board of
  // the passes: a few changed orders do not find such a layout, and the
  // walk would cost several whole passes for nothing.
  if (!strip && (parts.size() < 2 || best.boards.size() <= min_boards || need.fill > kBoardWalkFill ||
                 !(placed_area(best) <= kBoardWalkReach * static_cast<double>(min_boards) * fullest_board_area(best))))
    return best;
  // The steps the passes before did not spend (a search that ended at its
  // plain pass) go to the trials; off a strip the passes had every step, and
  // the trials count none.
  const double spent = static_cast<double>(progress_context().done - done_before);
  const double left = (steps - std::min(spent, steps)) * (1 - kStripEndShare);
  OrderWalk walk(parts, pairs, settings, keep_outs, {min_boards, along_x, strip, count, left, wanted});
  return walk.run(std::move(best));
}

}  // namespace

Result<PassResult, NestError> nest_search(const std::vector<NestPart>& request_parts,
                                          const std::vector<NestPart>& parts, const PairTable& pairs,
                                          const SearchSettings& settings, const std::vector<KeepOut>& keep_outs) {
  const std::uint64_t done_before = progress_context().done;
  if (!strip_area(settings, parts.size())) {
    // Parts whose boxes cost them nothing worth a search nest as their boxes
    // in every pass (reach_box_stand_in), their outlines put back after.
    std::vector<NestPart> items = parts;
    std::set<std::int32_t> stood_in;
    OutlineAreaBound bounds(settings.spacing);
    for (NestPart& item : items)
      if (std::optional<NestPart> box = reach_box_stand_in(item, settings, bounds)) {
        stood_in.insert(item.id);
        item = std::move(*box);
      }
    KOLVO_TRY(PassResult best, passes_and_walk(request_parts, items, pairs, settings, keep_outs));
    KOLVO_TRY_STATUS(put_back_outlines(best, parts, stood_in));
    return best;
  }
  KOLVO_TRY(PassResult best, passes_and_walk(request_parts, parts, pairs, settings, keep_outs));
  // What the passes and the walk left of the search's steps goes to the
  // packing of the strip's end and the compaction.
  const double steps = static_cast<double>(request_parts.size());
  const double spent = static_cast<double>(progress_context().done - done_before);
  const double left = steps - std::min(spent, steps);
  // The packing takes half of what is left, the compaction after it the rest.
  KOLVO_TRY(PassResult packed, pack_strip_end(std::move(best), request_parts, settings, keep_outs, left / 2));
  const double after = static_cast<double>(progress_context().done - done_before);
  return compact_strip(std::move(packed), request_parts, settings, keep_outs, steps - std::min(after, steps));
}

}  // namespace kolvo::nest
