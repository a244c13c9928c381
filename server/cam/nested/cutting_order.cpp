#include "server/cam/nested/cutting_order.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "server/cam/nested/shape_index.h"

namespace kolvo::server {
namespace {

std::string_view owner_of(const NestedShape& shape) {
  const std::string_view id = shape.id;
  return id.substr(0, id.find('-'));
}

bool bounds_within(const NestedShape& outer, const NestedShape& inner) {
  return inner.min_x >= outer.min_x && inner.min_y >= outer.min_y && outer.max_x >= inner.max_x &&
         outer.max_y >= inner.max_y;
}

// Whether the inside contour `outer` holds `inner`: every vertex inside its
// polygon; a contour without vertices holds only shapes without vertices.
bool holds(const NestedShape& outer, const NestedShape& inner) {
  if (!bounds_within(outer, inner)) return false;
  if (outer.vertices.empty()) return inner.vertices.empty();
  return std::all_of(inner.vertices.begin(), inner.vertices.end(),
                     [&](const geometry::Point& v) { return inside_even_odd(outer.vertices, v); });
}

PartDependencies dependencies_of(std::span<const NestedShape> shapes) {
  PartDependencies dependencies;
  const detail::ShapeIndex index(shapes);
  for (const NestedShape& s : shapes) {
    if (!s.inside) continue;
    const std::string_view owner = owner_of(s);
    for (const std::size_t t : index.x_candidates(s.min_x, s.max_x)) {
      const std::string_view other = owner_of(shapes[t]);
      if (other == owner || !holds(s, shapes[t])) continue;
      dependencies[std::string(owner)].emplace_back(other);
    }
  }
  return dependencies;
}

// The midpoint of a and b without overflowing when both are finite.
double midpoint(double a, double b) {
  constexpr double kHalfMax = std::numeric_limits<double>::max() / 2;
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return 0.5 * (a + b);
  return 0.5 * a + 0.5 * b;
}

// Each owner's bounding-box centre over all its shapes; a bound that is not a
// number never replaces a number (fmin and fmax keep the number).
std::map<std::string, geometry::Point> centres_of(std::span<const NestedShape> shapes) {
  struct Bounds {
    double min_x, min_y, max_x, max_y;
  };
  std::map<std::string, Bounds, std::less<>> bounds;
  for (const NestedShape& s : shapes) {
    const std::string_view owner = owner_of(s);
    auto it = bounds.find(owner);
    if (it == bounds.end()) {
      bounds.emplace(std::string(owner), Bounds{s.min_x, s.min_y, s.max_x, s.max_y});
      continue;
    }
    Bounds& b = it->second;
    b.min_x = std::fmin(b.min_x, s.min_x);
    b.min_y = std::fmin(b.min_y, s.min_y);
    b.max_x = std::fmax(b.max_x, s.max_x);
    b.max_y = std::fmax(b.max_y, s.max_y);
  }
  std::map<std::string, geometry::Point> centres;
  for (const auto& [owner, b] : bounds)
    centres.emplace(owner, geometry::Point{midpoint(b.min_x, b.max_x), midpoint(b.min_y, b.max_y)});
  return centres;
}

// A key of the total order of 64-bit floats (-NaN < -inf < … < -0 < +0 < … < inf < +NaN).
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// The readiness rule of the walk: no entry, or every owner of it placed.
template <class Entry, class IsPlaced>
bool is_ready(const Entry* entry, const IsPlaced& is_placed) {
  return entry == nullptr || std::all_of(entry->begin(), entry->end(), is_placed);
}

}  // namespace

std::vector<std::string> ready_parts(std::span<const std::string> remaining, const PartDependencies& dependencies,
                                     const std::set<std::string>& placed) {
  std::vector<std::string> ready;
  for (const std::string& owner : remaining) {
    const auto entry = dependencies.find(owner);
    if (is_ready(entry == dependencies.end() ? nullptr : &entry->second,
                 [&](const std::string& before) { return placed.contains(before); }))
      ready.push_back(owner);
  }
  return ready;
}

std::vector<std::string> part_cutting_order(std::span<const NestedShape> shapes) {
  const PartDependencies dependencies = dependencies_of(shapes);
  const std::map<std::string, geometry::Point> centres = centres_of(shapes);

  // The walk runs over owner numbers in byte order (the centres map's order),
  // each with its centre and its dependency entry resolved to numbers once,
  // so that a step costs no look-ups by text.
  struct Owner {
    const std::string* name;
    geometry::Point centre;
    std::optional<std::vector<std::size_t>> entry;  // the owners to place first, by number
  };
  std::vector<Owner> owners;
  std::map<std::string_view, std::size_t> number;
  for (const auto& [name, centre] : centres) {
    number.emplace(name, owners.size());
    owners.push_back({&name, centre, std::nullopt});
  }
  // Owners named only in entries, never by a shape of their own, cannot occur
  // (every shape has a centre); such a name would count as never placed.
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  for (Owner& owner : owners) {
    const auto entry = dependencies.find(*owner.name);
    if (entry == dependencies.end()) continue;
    owner.entry.emplace();
    for (const std::string& before : entry->second) {
      const auto it = number.find(before);
      owner.entry->push_back(it == number.end() ? kNever : it->second);
    }
  }
  std::vector<bool> placed(owners.size(), false);
  const auto is_placed = [&](std::size_t before) { return before != kNever && placed[before]; };

  std::vector<std::size_t> remaining(owners.size());
  for (std::size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  std::vector<std::string> order;
  geometry::Point position{0.0, 0.0};
  std::vector<std::size_t> candidates;
  while (!remaining.empty()) {
    candidates.clear();
    for (const std::size_t i : remaining)
      if (is_ready(owners[i].entry ? &*owners[i].entry : nullptr, is_placed)) candidates.push_back(i);
    // No owner ready: a cycle of mutual cutouts; every remaining owner may go.
    if (candidates.empty()) candidates = remaining;
    std::size_t chosen = candidates.front();
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    bool first = true;
    for (const std::size_t i : candidates) {
      const double distance = std::hypot(owners[i].centre.x - position.x, owners[i].centre.y - position.y);
      const std::int64_t key = total_order_key(distance);
      if (first || key < best) {
        chosen = i;
        best = key;
        first = false;
      }
    }
    remaining.erase(std::find(remaining.begin(), remaining.end(), chosen));
    position = owners[chosen].centre;
    placed[chosen] = true;
    order.push_back(*owners[chosen].name);
  }
  return order;
}

std::vector<std::string> part_cutting_order(std::string_view svg) {
  const std::vector<NestedShape> shapes = read_nested_shapes(svg);
  return part_cutting_order(shapes);
}

}  // namespace kolvo::server
