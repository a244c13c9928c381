// A search cache packed into one block of bytes, for keeping many of them
// (carried_caches.h). A live cache is some four hundred allocator blocks (a
// vector per column and hole, a node per settled start), whose copy and
// release cost more than the bytes, and whose headers and slack make it
// several times its contents. Packed, each column's rows are runs of equal fits.
// Every search treats the unpacked cache as the packed one; a hole whose starts
// were not known comes back empty, as forgetting leaves it.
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
