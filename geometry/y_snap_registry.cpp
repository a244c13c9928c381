#include "geometry/y_snap_registry.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace kolvo::geometry {

namespace {

// What a snap answers does not hang on where the cell borders fall: it takes
// the nearest registered value within the tolerance among the cells from
// that of y − tolerance to that of y + tolerance, which hold every such value
// for any cell map that never decreases. So cells come from a product, not a
// quotient, truncated rather than floored (the cell about 0 is twice as wide).
constexpr double kCellsPerUnit = 1.0 / YSnapRegistry::kCellWidth;
std::int64_t cell_of(double v) { return saturating_cast<std::int64_t>(v * kCellsPerUnit); }

}  // namespace

YSnapRegistry::YSnapRegistry() : slots_(64), last_result_(std::numeric_limits<double>::quiet_NaN()) {
  exact_.fill(kNoHeight);
  values_.reserve(64);
  next_links_.reserve(64);
}

std::int64_t YSnapRegistry::key_of_slot(const Slot& s) const {
  return cell_of(values_[static_cast<std::size_t>(s.head)]);
}

std::size_t YSnapRegistry::find_slot(std::int64_t key) const {
  std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((h ^ (h >> 32)) & mask);
  const auto tag = static_cast<std::uint32_t>(key);
  while (slots_[i].head >= 0 && (slots_[i].tag != tag || key_of_slot(slots_[i]) != key)) i = (i + 1) & mask;
  return i;
}

void YSnapRegistry::grow() { rehash(slots_.size() * 2); }

void YSnapRegistry::clear() {
  exact_.fill(kNoHeight);
  slots_.assign(64, Slot{});
  values_.clear();
  next_links_.clear();
  key_count_ = 0;
  last_result_ = std::numeric_limits<double>::quiet_NaN();
}

void YSnapRegistry::rehash(std::size_t size) {
  spare_slots_.swap(slots_);
  const std::vector<Slot>& old = spare_slots_;
  slots_.assign(size, Slot{});
  for (const Slot& s : old) {
    if (s.head < 0) continue;
    slots_[find_slot(key_of_slot(s))] = s;
  }
}

void YSnapRegistry::reserve(std::size_t count) {
  values_.reserve(values_.size() + count);
  next_links_.reserve(next_links_.size() + count);
  // Where the table would have to grow on the way, it grows once to twice
  // what it needs: the engine reserves once per role, and the second reserve
  // (often as large as the first) then finds room without a rehash.
  if (slots_.size() >= 2 * (key_count_ + count) + 2) return;
  std::size_t size = slots_.size();
  while (size < 4 * (key_count_ + count) + 2) size *= 2;
  rehash(size);
}

double YSnapRegistry::register_value(double y, std::size_t probed) {
  std::int64_t k = cell_of(y);
  std::size_t i = probed;
  if (slots_.size() < 2 * key_count_ + 2) {
    grow();
    i = find_slot(k);
  } else if (i >= slots_.size() || !(slots_[i].head < 0 || (slots_[i].tag == static_cast<std::uint32_t>(k) && key_of_slot(slots_[i]) == k))) {
    i = find_slot(k);
  }
  Slot& slot = slots_[i];
  const std::size_t index = values_.size();
  values_.push_back(y);
  next_links_.push_back(slot.head);
  // Past 2^31 values a list cannot name its new head: that value stays
  // unlisted, and later heights near it are registered beside it.
  if (index >= (std::size_t{1} << 31)) return y;
  if (slot.head < 0) {
    slot.tag = static_cast<std::uint32_t>(k);
    ++key_count_;
  }
  slot.head = static_cast<std::int32_t>(index);
  return y;
}

double YSnapRegistry::snap_y(double y) {
  if (total_equal(y, last_result_)) return last_result_;
  // A height registered itself (and on a list) is its own answer: nothing
  // at or below it lies nearer, and the registry never lets it go.
  const auto bits = std::bit_cast<std::uint64_t>(y);
  std::uint64_t& known = exact_[exact_slot(bits)];
  if (known == bits && y == y) {
    last_result_ = y;
    return y;
  }
  std::int64_t lo = cell_of(y - kTolerance);
  std::int64_t hi = cell_of(y + kTolerance);
  if (hi < lo) hi = lo;
  bool has_up = false;
  bool has_down = false;
  double up = 0.0;
  double down = 0.0;
  // y's own cell is one of those read: its slot is where y goes if it is new
  const std::int64_t own = cell_of(y);
  std::size_t own_slot = slots_.size();
  for (std::int64_t k = lo;; ++k) {
    std::size_t i = find_slot(k);
    if (k == own) own_slot = i;
    if (slots_[i].head >= 0) {
      for (std::int32_t v = slots_[i].head; v >= 0; v = next_links_[static_cast<std::size_t>(v)]) {
        double value = values_[static_cast<std::size_t>(v)];
        if (total_less(y, value)) {
          if (!has_up || total_less(value, up)) up = value;
          has_up = true;
        } else {
          if (!has_down || total_less(down, value)) down = value;
          has_down = true;
        }
      }
    }
    if (k == hi) break;
  }
  double result;
  bool listed = false;  // result is y itself, found on a list or put on one
  if (has_down && y - down < kTolerance) {
    result = down;
    listed = std::bit_cast<std::uint64_t>(down) == bits;
  } else if (has_up && up - y < kTolerance) {
    result = up;
  } else {
    result = register_value(y, own_slot);
    listed = values_.size() <= (std::size_t{1} << 31);
  }
  if (listed && y == y) known = bits;
  last_result_ = result;
  return result;
}

}  // namespace kolvo::geometry
