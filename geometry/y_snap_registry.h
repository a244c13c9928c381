// Heights the clip engine has accepted, so that y values differing only by
// floating-point noise (< 1e-9 mm) become one exact scanline. One per engine;
// it only grows. A snap reads the one or two 8e-9-wide cells around y through
// an open-addressing table; repeating the previous answer needs no lookup.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/point.h"

namespace kolvo::geometry {

class YSnapRegistry {
 public:
  static constexpr double kTolerance = 1e-9;
  static constexpr double kCellWidth = 8e-9;

  YSnapRegistry();

  // The point with y replaced by a registered value strictly within the
  // tolerance (the nearest at or below y first, else the nearest above), or
  // with y itself, which is then registered. x is never changed.
  Point snap(double x, double y) { return {x, snap_y(y)}; }
  // snap's y alone: the engine reads rings in with it, as a point returned
  // in two registers would be put together through memory, which stalls.
  double snap_y(double y);

  // No heights registered, as when new; the table's storage is kept.
  void clear();
  std::size_t capacity_bytes() const {
    return (slots_.capacity() + spare_slots_.capacity()) * sizeof(Slot) + values_.capacity() * sizeof(double) +
           next_links_.capacity() * sizeof(std::int32_t);
  }

  // Room for `count` more heights without the table growing on the way.
  void reserve(std::size_t count);

  std::size_t capacity() const { return slots_.size(); }
  const std::vector<double>& values() const { return values_; }

 private:
  // 8 bytes, so that the table of a large input stays in cache: the cell's
  // key is not stored, as every value on a slot's list lies in its cell;
  // the key's low bits tell most other cells' slots apart without reading
  // a value. An empty slot has no list (head −1).
  struct Slot {
    std::uint32_t tag = 0;  // low 32 bits of the cell's key
    std::int32_t head = -1;
  };

  std::int64_t key_of_slot(const Slot& s) const;
  std::size_t find_slot(std::int64_t key) const;
  void grow();
  void rehash(std::size_t size);  // size: a power of two above twice the keys
  // Registers y; `probed` is the slot find_slot gave for y's cell (or any
  // index, which is then looked up again).
  double register_value(double y, std::size_t probed);

  // Heights known registered, one per slot by their bits, so a height met
  // again (most of a lattice's are met at several vertices) skips the cells.
  // A NaN's bits fill the empty slots; no NaN is kept.
  static constexpr std::uint64_t kNoHeight = ~std::uint64_t{0};
  static constexpr std::size_t kExactSlots = 256;
  static std::size_t exact_slot(std::uint64_t bits) {
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 56);
  }
  std::array<std::uint64_t, kExactSlots> exact_;

  std::vector<Slot> slots_;
  std::vector<Slot> spare_slots_;  // the table before the last rehash, its storage kept for the next
  std::vector<double> values_;
  std::vector<std::int32_t> next_links_;
  std::size_t key_count_ = 0;
  double last_result_;
};

// IEEE 754 total order with every NaN taken as the canonical quiet NaN:
// −0 below +0, NaN above +∞. Inline: the sweep compares heights in its
// innermost loops.
inline std::uint64_t canonical_order_key(double v) {
  if (std::isnan(v)) return 0x7FF8000000000000ull | (1ull << 63);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  return (bits >> 63) != 0 ? ~bits : bits | (1ull << 63);
}
inline bool total_less(double a, double b) { return canonical_order_key(a) < canonical_order_key(b); }
inline bool total_equal(double a, double b) { return canonical_order_key(a) == canonical_order_key(b); }

}  // namespace kolvo::geometry
