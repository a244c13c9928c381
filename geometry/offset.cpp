// Polygon set offsetting: every ring through offset_ring, on the calling
// thread or on scoped workers that claim rings one at a time from a shared
// counter, then one union of the raw rings in the clip engine. The result does
// not depend on how the rings were divided among the workers.
#include "geometry/offset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.h"
#include "geometry/boolean_ops.h"
#include "geometry/clipper.h"
#include "geometry/offset_check.h"

namespace kolvo::geometry {
namespace {

using RingResults = std::vector<std::optional<Polygon>>;

std::size_t thread_count(const ThreadCount& threads) {
  switch (threads.kind) {
    case ThreadCount::Kind::One:
      return 1;
    case ThreadCount::Kind::AllProcessors:
      return std::max(1u, std::thread::hardware_concurrency());
    case ThreadCount::Kind::Count:
      // Never more threads than the machine runs at once: a large count asked
      // for would only start threads that wait on one another.
      return std::min<std::size_t>(threads.count, std::max(1u, std::thread::hardware_concurrency()));
  }
  return 1;
}

// One worker's share: the (ring index, raw offset) pairs in the order claimed.
struct WorkerOutput {
  std::vector<std::pair<std::size_t, std::optional<Polygon>>> results;
  std::exception_ptr failure;
};

void work(const std::vector<Polygon>& rings, const RingOffsetParams& params, std::atomic<std::size_t>& counter,
          WorkerOutput& out) {
  try {
    while (true) {
      const std::size_t i = counter.fetch_add(1);
      if (i >= rings.size()) return;
      out.results.emplace_back(i, offset_ring(params, rings[i]));
    }
  } catch (...) {
    out.failure = std::current_exception();
  }
}

RingResults offset_in_parallel(const std::vector<Polygon>& rings, const RingOffsetParams& params,
                               std::size_t workers) {
  std::atomic<std::size_t> counter{0};
  std::vector<WorkerOutput> outputs(workers + 1);  // the last slot serves the calling thread
  std::vector<std::thread> threads;
  threads.reserve(workers);
  std::exception_ptr start_failure;
  for (std::size_t t = 0; t < workers; ++t) {
    try {
      threads.emplace_back(work, std::cref(rings), std::cref(params), std::ref(counter), std::ref(outputs[t]));
    } catch (const std::system_error& e) {
      // The system refused another thread: the ones started, and this thread,
      // share the rings left.
      log::warn("kolvo::geometry::offset", std::string("could not start an offset worker: ") + e.what());
      break;
    } catch (...) {
      // Anything else (out of memory) is raised, but only once the workers
      // already running have ended: they borrow this frame's state.
      start_failure = std::current_exception();
      break;
    }
  }
  if (threads.size() < workers && !start_failure) work(rings, params, counter, outputs.back());
  for (std::thread& thread : threads) thread.join();
  if (start_failure) std::rethrow_exception(start_failure);

  RingResults slots(rings.size());
  for (WorkerOutput& out : outputs) {
    if (out.failure) std::rethrow_exception(out.failure);
    for (auto& [i, ring] : out.results) {
      if (i < slots.size()) slots[i] = std::move(ring);
    }
  }
  return slots;
}

}  // namespace

GeometryResult<PolygonSet> offset_polygon_set(const PolygonSet& set, double d, const OffsetOptions& options) {
  if (auto error = require_finite(d, "distance")) return fail(std::move(*error));
  if (std::fabs(d) < 1e-9) return set.clone();

  // A set of clockwise rings only is read as clockwise outer rings.
  const auto& rings = set.polygons();
  const bool has_outer = std::any_of(rings.begin(), rings.end(), [](const Polygon& r) { return r.signed_area() > 0; });
  const double distance = has_outer ? d : -d;
  const FillRule fill = has_outer ? FillRule::Positive : FillRule::Negative;
  const RingOffsetParams params = RingOffsetParams::from(distance, options);

  const std::size_t workers = std::min(thread_count(options.threads), rings.size());
  RingResults raw;
  if (workers < 2) {
    raw.reserve(rings.size());
    for (const Polygon& ring : rings) raw.push_back(offset_ring(params, ring));
  } else {
    raw = offset_in_parallel(rings, params, workers);
  }

  std::vector<Polygon> offset;
  for (auto& ring : raw) {
    if (ring) offset.push_back(std::move(*ring));
  }
  if (offset.empty()) return PolygonSet{};
  Clipper clipper;
  clipper.add_paths(offset, PathRole::Subject);
  PolygonSet result = clipper.execute(ClipOp::Union, fill);
  return clip_result(clipper, std::move(result));
}

GeometryResult<PolygonSet> offset_polygon_set_checked(const PolygonSet& set, double d, const OffsetOptions& options) {
  KOLVO_TRY(PolygonSet result, offset_polygon_set(set, d, options));
  if (!options.check) return result;
  if (auto gouge = find_offset_gouge(set, result, d)) return fail(std::move(*gouge));
  return result;
}

}  // namespace kolvo::geometry
