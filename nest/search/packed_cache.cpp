/*
 * Flattens a ShapeSearchCache into one byte block and rebuilds it. Packing runs put_cache over a
 * Writer on the thread's scratch buffer and copies the result into data_; unpack walks data_ with
 * a Reader. The block carries no tags or field names, so the order and width of the puts are the
 * whole format, and each read must mirror its put. Numbers are stored as their raw bytes in
 * memory, so a block is meant for the process that made it.
 */
#include "nest/search/packed_cache.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace kolvo::nest {
namespace {

// The block is written into the thread's scratch buffer, then copied into
// one allocation of its size.
struct Writer {
  std::vector<std::byte>& buffer;
  void put(const void* from, std::size_t k) {
    // An empty vector may hand over a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (k == 0) return;
    const std::size_t at = buffer.size();
    buffer.resize(at + k);
    std::memcpy(buffer.data() + at, from, k);
  }
};

// 1,048,576 bytes: a scratch buffer with more capacity than this is released after packing, a
// smaller one stays for the thread's next pack.
constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;

// One buffer per thread, so packing needs no lock. Its contents last only until the next pack on
// the same thread, which clears it.
std::vector<std::byte>& scratch_buffer() {
  thread_local std::vector<std::byte> buffer;
  return buffer;
}

// The end of the run of `fit[i]` that starts at i, eight rows at a time.
std::size_t run_end(std::span<const std::int8_t> fit, std::size_t i) {
  // Needs i below fit.size(), as fit[i] is read at once. The result is at least i + 1, so a caller
  // stepping from run to run moves on each time.
  const std::size_t n = fit.size();
  const auto value = static_cast<std::uint8_t>(fit[i]);
  // Multiplying copies the byte into all eight places: 2 gives 0x0202020202020202. The value is
  // made unsigned first, as a sign-extended -1 would spoil the product; as 0xff it gives eight
  // 0xff bytes.
  const std::uint64_t pattern = 0x0101010101010101ull * value;
  std::size_t j = i + 1;
  for (; j + 8 <= n; j += 8) {
    std::uint64_t word;
    std::memcpy(&word, fit.data() + j, 8);
    // Equal bytes cancel to zero. If the rows at j and j + 1 match and the one at j + 2 does not,
    // the lowest set bit is among bits 16 to 23, and dividing by 8 gives 2.
    if (const std::uint64_t differ = word ^ pattern; differ != 0) {
      // The lowest differing byte comes first in memory on a little-endian
      // machine; elsewhere the rows are looked at one by one.
      if constexpr (std::endian::native == std::endian::little) return j + std::countr_zero(differ) / 8;
      // j still stands at the start of this word, so the loop below finds the differing row within
      // it.
      break;
    }
  }
  while (j < n && static_cast<std::uint8_t>(fit[j]) == value) ++j;
  return j;
}

// The type of the argument sets the width written, so callers cast to a fixed-width type wherever
// Reader::get names one.
template <class T>
void put(Writer& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.put(&value, sizeof value);
}

// Counts take four bytes, so a length has to fit in 32 bits; Reader::count widens it again.
void put_count(Writer& out, std::size_t n) {
  put(out, static_cast<std::uint32_t>(n));
}

template <class T>
void put_all(Writer& out, const std::vector<T>& values) {
  static_assert(std::is_trivially_copyable_v<T>);
  put_count(out, values.size());
  out.put(values.data(), values.size() * sizeof(T));
}

void put_bounds(Writer& out, const Bounds& b) {
  put(out, b.min_x);
  put(out, b.min_y);
  put(out, b.max_x);
  put(out, b.max_y);
}

// Candidate lists: a count per column, none as -1, then its points.
void put_slots(Writer& out, const std::vector<std::optional<ColumnStarts>>& slots) {
  put_count(out, slots.size());
  for (const std::optional<ColumnStarts>& slot : slots) {
    // The -1 keeps a missing list apart from an empty one, which is written as 0 and comes back as
    // a list without points.
    put(out, slot ? static_cast<std::int32_t>(slot->size()) : std::int32_t{-1});
    if (slot) out.put(slot->data(), slot->size() * sizeof(Point));
  }
}

// Row fits as runs of one value: a column's rows mostly hold a few. The
// columns holding rows are counted first, so that unpacking sizes its list
// of blocks once; the count of a column's runs is written once they are.
void put_rows(Writer& out, const ColumnRowFits& columns) {
  put_count(out, columns.size());
  std::size_t holding = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) holding += columns.fit(c).empty() ? 0 : 1;
  put_count(out, holding);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Stored apart from the row count, as a scanned column may hold no rows and must still come
    // back as scanned.
    put(out, static_cast<std::uint8_t>(columns.scanned(c)));
    const std::span<const std::int8_t> fit = columns.fit(c);
    put_count(out, fit.size());
    // Kept as an offset, not a pointer: the puts below may grow the buffer and move its bytes.
    const std::size_t runs_at = out.buffer.size();
    put_count(out, 0);
    std::uint32_t runs = 0;
    // Each run takes five bytes, its value and then its length. Rows 3, 3, 3, 0, 0 are written as
    // count 5, runs 2, then (3, 3) and (0, 2).
    for (std::size_t i = 0; i < fit.size(); ++runs) {
      const std::size_t j = run_end(fit, i);
      put(out, fit[i]);
      put_count(out, j - i);
      i = j;
    }
    // Overwrites the four zero bytes reserved above; memcpy, since that place need not be aligned
    // for a 32-bit number.
    std::memcpy(out.buffer.data() + runs_at, &runs, sizeof runs);
  }
}

// Any change here needs the same change in unpack, at the same place in the order. The rows must
// precede both sets of row fits, because unpack takes the width of those from the size of c.rows.
void put_cache(Writer& out, const ShapeSearchCache& c) {
  put_bounds(out, c.collision_bounds);
  put(out, static_cast<std::uint64_t>(c.placed_forgotten));
  put(out, static_cast<std::uint8_t>(c.hole_starts_known));
  put_all(out, c.columns);
  put_all(out, c.rows);
  put_all(out, c.frontier_columns);
  put_slots(out, c.column_slots);
  put_slots(out, c.frontier_slots);
  put_rows(out, c.column_rows);
  put_rows(out, c.frontier_rows);
  put_all(out, c.corner_offsets);
  put_all(out, c.corner_fit);
  put_count(out, c.hole_starts.size());
  for (const std::vector<HoleStarts>& holes : c.hole_starts) {
    put_count(out, holes.size());
    for (const HoleStarts& h : holes) {
      put(out, static_cast<std::uint8_t>(h.known));
      if (!h.known) continue;  // its reach and starts are never read
      put_bounds(out, h.reach);
      put_all(out, h.starts);
    }
  }
  put_count(out, c.settled.size());
  // The order of the entries carries no meaning, as unpack files each start under its key again.
  for (const auto& [key, start] : c.settled) {
    put(out, key.x);
    put(out, key.y);
    put(out, start.position);
    put_bounds(out, start.swept);
    // The flags do not decide what is written: score, heights and gap follow even when not known,
    // so every entry has the same length.
    put(out, static_cast<std::uint8_t>(start.score_known));
    put(out, start.score);
    put_bounds(out, start.scored);
    put(out, static_cast<std::uint8_t>(start.first_known));
    put(out, start.first_height);
    put(out, start.first_gap);
    put(out, static_cast<std::uint8_t>(start.first_by_gap));
    put(out, static_cast<std::uint8_t>(start.settled));
  }
}

// A cursor over bytes it does not own: the vector must outlive it and stay unchanged. Each call
// moves on past what it read, so calls must come in the order of the puts.
class Reader {
 public:
  explicit Reader(const std::vector<std::byte>& data) : at_(data.data()), end_(data.data() + data.size()) {}

  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    take(&value, sizeof value);
    return value;
  }
  std::size_t count() { return get<std::uint32_t>(); }
  Bounds bounds() {
    Bounds b;
    b.min_x = get<double>();
    b.min_y = get<double>();
    b.max_x = get<double>();
    b.max_y = get<double>();
    return b;
  }
  template <class T>
  void all(std::vector<T>& out) {
    out.resize(count());
    take(out.data(), out.size() * sizeof(T));
  }
  void slots(std::vector<std::optional<ColumnStarts>>& out) {
    out.resize(count());
    for (std::optional<ColumnStarts>& slot : out) {
      const auto n = get<std::int32_t>();
      // Leaves the slot as resize made it, without a list; this relies on `out` arriving empty, as
      // it does from the fresh cache in unpack.
      if (n < 0) continue;
      slot.emplace(static_cast<std::size_t>(n));
      take(slot->data(), slot->size() * sizeof(Point));
    }
  }
  // Rows of `width` (the cache's rows) per column.
  void rows(ColumnRowFits& out, std::size_t width) {
    // The two counts are read in separate statements because their order matters: first the number
    // of columns, then how many of them hold rows.
    out = ColumnRowFits(count(), width);
    out.reserve_scanned(count());
    for (std::size_t c = 0; c < out.size(); ++c) {
      const bool scanned = get<std::uint8_t>() != 0;
      const std::size_t known = count();
      const std::size_t runs = count();
      assert((scanned || known == 0) && known <= width && "a packed column's rows are as no scan leaves them");
      // An unscanned column is never started, so it stays unscanned; its empty span agrees with
      // the zero rows and zero runs packed for it.
      const std::span<std::int8_t> fit = scanned ? out.start(c, known) : std::span<std::int8_t>();
      auto at = fit.begin();
      for (std::size_t r = 0; r < runs; ++r) {
        const auto value = get<std::int8_t>();
        const std::size_t n = count();
        assert(static_cast<std::size_t>(fit.end() - at) >= n);
        // Moves `at` past the run just filled. With runs (3, 3) and (0, 2) it goes from 0 to 3 to
        // 5, the column's end, which the assertion after the loop expects.
        at = std::fill_n(at, n, value);
      }
      assert(at == fit.end());
    }
  }
  bool done() const { return at_ == end_; }

 private:
  void take(void* to, std::size_t k) {
    // Compares against the bytes left instead of forming at_ + k, which could itself point past
    // the block.
    assert(static_cast<std::size_t>(end_ - at_) >= k && "a packed search cache is read past its end");
    if (k == 0) return;
    std::memcpy(to, at_, k);
    at_ += k;
  }

  const std::byte* at_;
  const std::byte* end_;
};

}  // namespace

PackedSearchCache::PackedSearchCache(const ShapeSearchCache& cache) {
  std::vector<std::byte>& buffer = scratch_buffer();
  // Drops what the last pack wrote but keeps the capacity, so repeated packs on a thread seldom
  // allocate here.
  buffer.clear();
  Writer writer{buffer};
  put_cache(writer, cache);
  data_ = std::vector<std::byte>(buffer.begin(), buffer.end());
  // A rare large cache leaves no large buffer behind on the thread.
  if (buffer.capacity() > kKeptScratchBytes) std::vector<std::byte>().swap(buffer);
}

ShapeSearchCache PackedSearchCache::unpack() const {
  ShapeSearchCache c;
  // Only a default-made object holds no bytes, since packing even an empty cache writes its bounds
  // and counts; it unpacks to a default cache.
  if (data_.empty()) return c;
  Reader in(data_);
  c.collision_bounds = in.bounds();
  c.placed_forgotten = static_cast<std::size_t>(in.get<std::uint64_t>());
  c.hole_starts_known = in.get<std::uint8_t>() != 0;
  in.all(c.columns);
  in.all(c.rows);
  in.all(c.frontier_columns);
  in.slots(c.column_slots);
  in.slots(c.frontier_slots);
  in.rows(c.column_rows, c.rows.size());
  in.rows(c.frontier_rows, c.rows.size());
  in.all(c.corner_offsets);
  in.all(c.corner_fit);
  c.hole_starts.resize(in.count());
  for (std::vector<HoleStarts>& holes : c.hole_starts) {
    holes.resize(in.count());
    for (HoleStarts& h : holes) {
      h.known = in.get<std::uint8_t>() != 0;
      // No reach or starts were packed for such a hole, so reading them here would take the bytes
      // of the next one.
      if (!h.known) continue;
      h.reach = in.bounds();
      in.all(h.starts);
    }
  }
  const std::size_t settled = in.count();
  // Room for all entries up front spares the map from growing step by step while they are added.
  c.settled.reserve(settled);
  for (std::size_t i = 0; i < settled; ++i) {
    StartKey key;
    key.x = in.get<std::uint64_t>();
    key.y = in.get<std::uint64_t>();
    SettledStart start;
    start.position = in.get<Point>();
    start.swept = in.bounds();
    start.score_known = in.get<std::uint8_t>() != 0;
    start.score = in.get<double>();
    start.scored = in.bounds();
    start.first_known = in.get<std::uint8_t>() != 0;
    start.first_height = in.get<double>();
    start.first_gap = in.get<double>();
    start.first_by_gap = in.get<std::uint8_t>() != 0;
    start.settled = in.get<std::uint8_t>() != 0;
    c.settled.emplace(key, start);
  }
  assert(in.done() && "a packed search cache holds bytes past its last part");
  return c;
}

}  // namespace kolvo::nest
