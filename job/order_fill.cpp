/*
 * Picks a layout for a single order by running whole nests and comparing them. order_fill chooses
 * the path by mode: an auto order goes to two trimming searches that share one loop and differ in
 * which sheet side they vary, and the smaller board found is kept. A fixed order goes through
 * one-board nests, as given and turned. A search that finds nothing returns an empty optional,
 * which is kept apart from a failed nest: emptiness leads on to the next choice, while a failure
 * ends the fill.
 */
#include "job/order_fill.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "nest/nest_driver.h"
#include "nest/nest_engine.h"

namespace kolvo::job {
namespace {

using nest::NestError;
using nest::NestPart;
using nest::NestResult;

constexpr const char* kOrderPanicked = "an order's nest panicked";

std::atomic<std::uint64_t> trial_count{0};

struct Estimate {
  double area = 0;     // sum of the grown bounding boxes
  double largest = 0;  // the largest grown side
};

// Each box grows by one spacing per axis, half on either side. Two parts of 100 by 50 with spacing
// 10 give 110 * 60 each, so an area of 13200 and a largest side of 110. Without parts the area is
// 0 and the largest side minus infinity. Every outline pointer must be set.
Estimate estimate_of(const std::vector<NestPart>& parts, double spacing) {
  Estimate e;
  e.largest = -std::numeric_limits<double>::infinity();
  for (const NestPart& p : parts) {
    const geometry::Rect& b = p.outline->bounds();
    const double w = b.max_x - b.min_x + spacing, h = b.max_y - b.min_y + spacing;
    e.area += w * h;
    e.largest = std::fmax(e.largest, std::fmax(w, h));  // NaN ignored
  }
  return e;
}

std::vector<std::uint32_t> all_ids(const std::vector<NestPart>& parts) {
  std::vector<std::uint32_t> ids;
  for (const NestPart& p : parts) ids.push_back(static_cast<std::uint32_t>(p.id));
  return ids;
}

// One trimming search along the axis whose sheet extent is `along`, the
// other extent `across` kept whole.
using TrialSize = nest::NestOptions (*)(const OrderNestOptions&, double trial);

Result<std::optional<TrimmedBoard>, NestError> trim_search(const std::vector<NestPart>& parts,
                                                           const OrderNestOptions& options, double along,
                                                           double across, TrialSize trial_options) {
  const double m = options.margin;
  // Written as a negated comparison so that NaN ends the search too.
  if (!(across - 2 * m > 0)) return std::optional<TrimmedBoard>{};
  const Estimate e = estimate_of(parts, options.spacing);
  // f is the usable extent, margins excluded. It starts at the strip that would hold the boxes
  // with 30 percent to spare, but not below the largest side: an area of 490000 on a sheet 1000
  // across with margin 10 gives 637000 / 980 = 650.
  double f = std::fmax(e.largest, e.area * 1.3 / (across - 2 * m));
  // A start of zero never grows and a negative one runs away from the sheet.
  if (!(std::isfinite(f) && f > 0)) return std::optional<TrimmedBoard>{};
  // With 980 usable and a start of 650 the trials are 650 and 812.5; 1015.625 ends the loop. The
  // full sheet is left to the caller.
  while (along - 2 * m > f) {
    const nest::NestOptions trial = trial_options(options, f + 2 * m);
    trial_count.fetch_add(1, std::memory_order_relaxed);
    auto nested = nest::nest_parts_on_boards(parts, trial);
    if (!nested) return fail(nested.error());
    // The first trial that fits is the smallest tried, so the search stops there. The area counts
    // the margins: 670 * 1000 for a usable 650.
    if (nested->boards.size() == 1 && nested->unplaced.empty())
      return std::optional<TrimmedBoard>{TrimmedBoard{std::move(*nested), (f + 2 * m) * across}};
    f *= 1.25;
  }
  return std::optional<TrimmedBoard>{};
}

nest::NestOptions trimmed_width(const OrderNestOptions& o, double width) {
  return nest_options_of(o, width, o.board_length);
}
nest::NestOptions trimmed_length(const OrderNestOptions& o, double length) {
  return nest_options_of(o, o.board_width, length);
}

Result<NestResult, NestError> auto_fill(const std::vector<NestPart>& parts, const OrderNestOptions& options) {
  using Outcome = Result<std::optional<TrimmedBoard>, NestError>;
  Outcome by_width = std::optional<TrimmedBoard>{};
  Outcome by_length = std::optional<TrimmedBoard>{};
  {
    // The width search on a spare worker, or after the length search on this
    // thread when none is free.
    SideTask<Outcome> width(
        [&, memory = nest::installed_placement_memory()] {
          // The placement memory is read on the calling thread when the lambda is made and
          // installed again here, so both searches work with the same one.
          const nest::ScopedPlacementMemory same_memory(memory);
          return search_board_width(parts, options);
        },
        fail(NestError::from_message(kOrderPanicked)));
    // This search runs before the other's result is asked for; waiting first would put the two one
    // after the other.
    by_length = search_board_length(parts, options);
    by_width = width.result();
  }

  // Both searches have ended here, and the width error is looked at first, so which error is
  // returned does not depend on which thread finished first.
  if (!by_width) return fail(by_width.error());
  if (!by_length) return fail(by_length.error());
  // On equal areas the width search wins.
  if (*by_width && *by_length)
    return (*by_length)->area < (*by_width)->area ? std::move((*by_length)->result) : std::move((*by_width)->result);
  if (*by_width) return std::move((*by_width)->result);
  if (*by_length) return std::move((*by_length)->result);
  return nest::nest_parts_on_boards(parts, nest_options_of(options, options.board_width, options.board_length));
}

}  // namespace

std::uint64_t order_fill_trial_count() { return trial_count.load(std::memory_order_relaxed); }

Result<std::optional<TrimmedBoard>, NestError> search_board_width(const std::vector<NestPart>& parts,
                                                                   const OrderNestOptions& options) {
  return trim_search(parts, options, options.board_width, options.board_length, trimmed_width);
}

Result<std::optional<TrimmedBoard>, NestError> search_board_length(const std::vector<NestPart>& parts,
                                                                  const OrderNestOptions& options) {
  return trim_search(parts, options, options.board_length, options.board_width, trimmed_length);
}

Result<NestResult, NestError> nest_on_one_board(const std::vector<NestPart>& parts, double x, double y,
                                                const OrderNestOptions& options) {
  // The small allowance lets a rectangle equal to the sheet through despite rounding. Too large a
  // rectangle is no error, just a layout with nothing placed.
  if (x > options.board_width + 1e-9 || y > options.board_length + 1e-9) return NestResult{{}, all_ids(parts)};
  auto nested = nest::nest_parts_on_boards(parts, nest_options_of(options, x, y));
  if (!nested) return fail(nested.error());
  if (nested->boards.empty()) return NestResult{{}, all_ids(parts)};
  NestResult out;
  out.unplaced = std::move(nested->unplaced);
  // If the nest fills boards with 5 and 3 parts and leaves 1 out, the result has one board of 5
  // and 4 unplaced, the one left out coming first.
  for (std::size_t b = 1; b < nested->boards.size(); ++b)
    for (const nest::Placement& p : nested->boards[b].placements) out.unplaced.push_back(static_cast<std::uint32_t>(p.part));
  out.boards.push_back(std::move(nested->boards.front()));
  return out;
}

Result<NestResult, NestError> nest_on_fixed_board(const std::vector<NestPart>& parts, double a, double b,
                                                  const OrderNestOptions& options) {
  auto first = nest_on_one_board(parts, a, b, options);
  if (!first) return first;
  // Equal sides would repeat the same nest, so the second one is skipped.
  if (!(std::fabs(a - b) > 2.220446049250313e-16)) return first;
  auto turned = nest_on_one_board(parts, b, a, options);
  if (!turned) return turned;
  return turned->unplaced.size() < first->unplaced.size() ? std::move(turned) : std::move(first);
}

Result<NestResult, NestError> order_fill(const OrderPlacing& placing, const std::vector<NestPart>& parts,
                                         const OrderNestOptions& options) {
  switch (placing.mode) {
    case OrderPlacing::Mode::Auto: return auto_fill(parts, options);
    case OrderPlacing::Mode::Fixed: return nest_on_fixed_board(parts, placing.width, placing.length, options);
    case OrderPlacing::Mode::Distribute: break;
  }
  return fail(NestError::input("a distribute order has no layout of its own"));
}

}  // namespace kolvo::job
