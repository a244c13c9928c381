#include "nest_peer.h"

#include <libnest2d/libnest2d.hpp>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include <dirent.h>
#include <sched.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kolvo::bench {
namespace {

// Whether every thread of the process but this one is asleep or stopped: none
// is running or waiting for a processor ('R' in its /proc stat line).
bool others_asleep() {
  const std::string self = std::to_string(static_cast<long>(syscall(SYS_gettid)));
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return true;
  bool asleep = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string tid = entry->d_name;
    if (tid.empty() || tid[0] == '.' || tid == self) continue;
    std::ifstream stat("/proc/self/task/" + tid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in parentheses and may hold spaces.
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') {
      asleep = false;
      break;
    }
  }
  closedir(dir);
  return asleep;
}

// The threads of the step before a timed run must not share its processors:
// OpenMP's idle threads spin for several milliseconds after the peer's last
// parallel region (libgomp's default wait policy), and a nest frees its
// boards on a thread of its own after it returns. Pinned to as many
// processors as workers, a nest timed right after the peer's shared them with
// the spinners and took up to twice its time. So the peer starts, and returns,
// once the process's other threads are all asleep (or after half a second).
// This thread watches rather than sleeps, so that the step after it starts on
// a processor as busy as the step before left it. (The process's processor
// clock cannot tell: it counts the other threads' time only at the
// scheduler's ticks.)
void wait_for_idle_threads() {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + 500ms;
  while (!others_asleep() && std::chrono::steady_clock::now() < give_up) {
    const auto until = std::chrono::steady_clock::now() + 100us;
    while (std::chrono::steady_clock::now() < until) {
    }
  }
}

// The processors this process may run on, as the nest counts them for "all".
unsigned allowed_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

namespace {

using libnest2d::Coord;
using libnest2d::Item;

Coord to_coord(double mm) { return static_cast<Coord>(std::llround(mm * 1e6)); }

// The convex hull, clockwise (the peer's outer contours run so) and closed.
libnest2d::PolygonImpl clockwise_hull(const std::vector<PeerPoint>& points) {
  std::vector<PeerPoint> p = points;
  std::sort(p.begin(), p.end(), [](const PeerPoint& a, const PeerPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const PeerPoint& o, const PeerPoint& a, const PeerPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<PeerPoint> hull(2 * p.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  hull.resize(k > 1 ? k - 1 : k);  // counter-clockwise, not closed
  libnest2d::PolygonImpl out;
  for (auto it = hull.rbegin(); it != hull.rend(); ++it) out.Contour.push_back({to_coord(it->x), to_coord(it->y)});
  if (!out.Contour.empty()) out.Contour.push_back(out.Contour.front());
  return out;
}

}  // namespace

PeerResult libnest2d_nest(const std::vector<PeerPart>& parts, double length, double width, double spacing,
                          double margin, unsigned threads) {
  std::vector<Item> items;
  items.reserve(parts.size());
  bool all_turn = true;
  for (const PeerPart& part : parts) {
    items.emplace_back(clockwise_hull(part.outline));
    all_turn = all_turn && part.may_quarter_turn;
  }
  // The peer grows every item by half the spacing and leaves the bin as it
  // is, so its bin reaches half the spacing past the band Kolvo keeps free
  // along the edges (the larger of the margin and half the spacing): the
  // parts themselves keep the same distance from the edge in both.
  const double band = std::max(margin, spacing / 2) - spacing / 2;
  const libnest2d::Box bin(to_coord(length - 2 * band), to_coord(width - 2 * band));
  libnest2d::NestConfig<libnest2d::NfpPlacer, libnest2d::FirstFitSelection> config;
  config.placer_config.alignment = libnest2d::NfpPlacer::Config::Alignment::DONT_ALIGN;
  if (all_turn)
    config.placer_config.rotations = {0.0, libnest2d::Pi / 2, libnest2d::Pi, 3 * libnest2d::Pi / 2};
  else
    config.placer_config.rotations = {0.0, libnest2d::Pi};
  const int old_threads = omp_get_max_threads();
  omp_set_num_threads(static_cast<int>(threads == 0 ? allowed_processors() : threads));
  wait_for_idle_threads();
  // The team is woken before the clock starts, so that the peer's first
  // parallel region finds its threads already spinning, as its later ones do.
#pragma omp parallel
  {
  }
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = process_cpu_seconds();
  PeerResult result;
  result.boards = libnest2d::nest(items, bin, to_coord(spacing), config);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpu_seconds = process_cpu_seconds() - cpu_start;
  omp_set_num_threads(old_threads);
  wait_for_idle_threads();
  double first_min_x = INFINITY, first_max_x = -INFINITY;
  for (const Item& item : items) {
    if (item.binId() < 0) continue;
    ++result.placed;
    result.hull_area += std::fabs(item.area()) / 1e12;
    if (item.binId() == 0) {
      const auto box = item.boundingBox();
      first_min_x = std::min(first_min_x, static_cast<double>(box.minCorner().X) / 1e6);
      first_max_x = std::max(first_max_x, static_cast<double>(box.maxCorner().X) / 1e6);
    }
  }
  // The pile's own extent: where the peer put it along the strip does not count.
  if (first_max_x > first_min_x) result.used_length = first_max_x - first_min_x;
  return result;
}

}  // namespace kolvo::bench
