// A search cache packed into one block of bytes, for keeping many of them
// (carried_caches.h). A live cache holds a vector per column and per hole and
// a node per settled start: some four hundred blocks of the allocator, whose
// copy and release cost the nest more than the bytes do, and whose headers and
// slack make its resident size several times its contents. Packed, a cache is
// one block, the rows of each column as runs of equal fits.
//
// Unpacking gives a cache that every search treats as the packed one: the same
// columns, rows, candidate lists, row fits, starts beside obstacles, hole
// starts and settled starts. A hole whose starts were not known comes back
// empty, as forgetting leaves it.
#pragma once

#include <cstddef>
#include <vector>

#include "nest/search/shape_search.h"

namespace kolvo::nest {

class PackedSearchCache {
 public:
  PackedSearchCache() = default;
  explicit PackedSearchCache(const ShapeSearchCache& cache);

  ShapeSearchCache unpack() const;

  // The bytes held: the block is allocated at its exact size.
  std::size_t bytes() const { return data_.capacity(); }

 private:
  std::vector<std::byte> data_;
};

}  // namespace kolvo::nest
