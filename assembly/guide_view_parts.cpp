/*
 * Prepares an item's placed copies for drawing. guide_view_parts decides whether there is a view
 * and turns it over when the product is built that way; the other functions work on a given list,
 * handing frames round among identical copies or moving the whole list next to another. Positions
 * are compared with a tolerance, which rules out std::sort, so a local insertion sort does the
 * ordering.
 */
#include "assembly/guide_view_parts.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>

#include "assembly/assembled_view.h"

namespace kolvo::assembly {
namespace {

using part::PlacedPart;
using part::Vec3;

constexpr double kHalfMax = 8.988465674311579e307;

// Two values up to half the largest double add without overflow. Beyond that each is halved first:
// 1.5e308 twice would sum to infinity, while the halves give 1.5e308. Halving first can lose the
// last bit of a very tiny value, so ordinary ones take the plain form.
double middle(double a, double b) {
  if (std::fabs(a) <= kHalfMax && std::fabs(b) <= kHalfMax) return (a + b) / 2;
  return a / 2 + b / 2;
}

// Where the middle of the piece lands.
Vec3 world_centre(const PlacedPart& p) {
  const geometry::Rect& box = p.part->outline.bounds();
  return part::frame_point(p.frame, {middle(box.min_x, box.max_x), middle(box.min_y, box.max_y),
                                        p.part->thickness / 2});
}

// −1, 0 or 1 in the total order of doubles (−NaN < −inf < … < −0 < 0 < … < inf < NaN).
int total_compare(double a, double b) {
  const auto key = [](double x) {
    const auto bits = std::bit_cast<std::int64_t>(x);
    // Read as integers, negative doubles grow with their magnitude, the wrong way round. The
    // shifts give 63 ones for a set sign bit and 0 otherwise, so the XOR reverses the negatives
    // alone; −0 becomes −1, just below 0.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  const std::int64_t ka = key(a);
  const std::int64_t kb = key(b);
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

bool left_of(const Vec3& a, const Vec3& b) {
  // Not transitive: with x at 0, 0.8e-6 and 1.6e-6, neighbours are ordered by y but the outer two
  // by x.
  if (std::fabs(a[0] - b[0]) <= 1e-6) return total_compare(a[1], b[1]) < 0;
  return total_compare(a[0], b[0]) < 0;
}

// The copy number after "{part}_"; 0 when there is none or it does not read.
std::uint64_t copy_number(const std::string& name, const std::string& part) {
  if (name.size() <= part.size() + 1) return 0;
  std::string_view rest(name);
  // Skipped by length without comparing, so the name must begin with the part's name and one
  // separator: "leg_2" with part "leg" leaves "2".
  rest.remove_prefix(part.size() + 1);
  // from_chars does not accept a leading plus.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (error != std::errc() || end != rest.data() + rest.size() || rest.empty()) return 0;
  return n;
}

// A stable insertion sort: well defined for the tolerant comparison of positions.
template <class T, class Less>
void insertion_sort(std::vector<T>& items, Less less) {
  for (std::size_t i = 1; i < items.size(); ++i) {
    for (std::size_t k = i; k > 0 && less(items[k], items[k - 1]); --k) std::swap(items[k], items[k - 1]);
  }
}

}  // namespace

Result<std::optional<std::vector<PlacedPart>>> guide_view_parts(const product::Product& product,
                                                                const mark_base::Settings& settings) {
  {
    KOLVO_TRY(const std::vector<part::CutListEntry> pieces, product.cut_pieces(settings));
    // Sums quantities, not entries: one entry of quantity 2 is enough for a view. Fewer than two
    // pieces return before the view is asked for.
    std::uint64_t copies = 0;
    for (const part::CutListEntry& entry : pieces) copies += entry.quantity;
    if (copies < 2) return std::optional<std::vector<PlacedPart>>();
  }
  KOLVO_TRY(std::optional<std::vector<PlacedPart>> parts, assembly_model_for_view(product, settings));
  if (!parts || !product.is_built_upside_down(settings)) return parts;
  return std::optional(turned_upside_down(*parts));
}

std::vector<PlacedPart> turned_upside_down(std::span<const PlacedPart> parts) {
  const part::Bounds3 b = part::placed_parts_bounds(parts);
  const Vec3 centre{middle(b.min[0], b.max[0]), middle(b.min[1], b.max[1]), middle(b.min[2], b.max[2])};
  std::vector<PlacedPart> out = part::clone_placed_parts(parts);
  // Half a turn about y mirrors x and z through the centre and keeps y: with the centre at z = 50,
  // a point at z = 10 goes to z = 90.
  for (PlacedPart& p : out) p.frame = part::turn_placement(p.frame, centre, {0, 1, 0}, -std::numbers::pi);
  return out;
}

std::vector<PlacedPart> order_copies_by_position(std::span<const PlacedPart> parts) {
  std::vector<PlacedPart> out = part::clone_placed_parts(parts);
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k].part->name;
    auto [at, fresh] = groups.try_emplace(part);
    if (fresh) order.push_back(part);
    at->second.push_back(k);
  }
  for (const std::string& part : order) {
    const std::vector<std::size_t>& group = groups[part];
    const part::PartGeometry& first = *parts[group.front()].part;
    const bool identical =
        std::all_of(group.begin(), group.end(), [&](std::size_t k) { return *parts[k].part == first; });
    if (!identical) continue;
    std::vector<std::size_t> by_number = group;
    insertion_sort(by_number, [&](std::size_t a, std::size_t b) {
      return copy_number(parts[a].name, part) < copy_number(parts[b].name, part);
    });
    std::vector<std::size_t> by_place = group;
    insertion_sort(by_place, [&](std::size_t a, std::size_t b) {
      return left_of(world_centre(parts[a]), world_centre(parts[b]));
    });
    // The k-th copy by number gets the k-th frame by place. With copy 0 at x = 300 and copy 1 at x
    // = 0, by_number is {0, 1} and by_place {1, 0}, so they trade frames. Frames are read from
    // `parts`, since `out` is already partly overwritten.
    for (std::size_t k = 0; k < group.size(); ++k) {
      const PlacedPart& own = parts[by_number[k]];
      out[by_number[k]] = PlacedPart{own.name, own.part, parts[by_place[k]].frame};
    }
  }
  return out;
}

std::vector<PlacedPart> place_beside(std::span<const PlacedPart> moving, std::span<const PlacedPart> reference,
                                     double gap) {
  const part::Bounds3 r = part::placed_parts_bounds(reference);
  const part::Bounds3 m = part::placed_parts_bounds(moving);
  const double dx0 = (r.min[0] + r.max[0]) / 2 - (m.min[0] + m.max[0]) / 2;
  const double dy0 = (r.min[1] + r.max[1]) / 2 - (m.min[1] + m.max[1]) / 2;
  // Sliding by o on both axes raises the least corner's x + y by 2o, hence the last halving. With
  // a least corner at (0, 0), dx0 = dy0 = 30, gap 20 and height 100, o = (20 + 50 − 60) / 2 = 5,
  // and the corner lands at (35, 35), on x + y = 70.
  const double o = (gap + (r.max[2] - r.min[2]) / 2 - (m.min[0] + m.min[1] + dx0 + dy0)) / 2;
  part::Frame3 shift;
  shift.origin = {dx0 + o, dy0 + o, r.min[2] - m.min[2]};
  return part::transform_placed_parts(moving, shift);
}

Error no_assembled_view(const product::Product& product) {
  return Error(std::string(product.id()) + ": no assembled view");
}

NameSet placed_part_names(std::span<const PlacedPart> parts) {
  NameSet out;
  for (const PlacedPart& p : parts) out.insert(p.name);
  return out;
}

}  // namespace kolvo::assembly
