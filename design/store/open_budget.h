// What one open of a design may hold, counted across every design it
// includes: crafted files can name one row, one embedded file or one include
// thousands of times, so what is counted is what the open builds (each
// reference charged again), never what the file stores. The counts are
// independent of time and machine, so an open fails, or not, the same way
// everywhere.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"

namespace kolvo::design::store {

struct OpenLimits {
  std::size_t items = 10'000;
  std::size_t decals_per_item = 1'000;  // and as many mounts
  // Parameter values and list entries, of every item and stock.
  std::size_t values = 500'000;
  // Nodes of the extra and unreadable value trees.
  std::size_t nodes = 100'000;
  // Embedded files and texts as the open holds them. A byte of text read
  // is held some eight to nine times over by the open and its first build
  // (the read, the imported and migrated copy of a text design, the items
  // and their answer), so 48 MiB keeps an open of texts within about half a
  // gigabyte; the decals' payloads, counted here too, have a lower bound of
  // their own.
  std::size_t bytes = std::size_t{48} << 20;
  // Edges of decal art as drawn before fitting, each placement charged again
  // (999 decals of one artwork cost 999 times its edges; a raster dot is
  // four). A placed edge costs a few hundred bytes over the copies a load
  // and its first build hold, so this keeps the art of one open within a few
  // hundred megabytes, and leaves room for a raster of a quarter million dots.
  std::size_t decal_segments = 1'000'000;
  // Payloads and fonts of the decals, each decal charged for its own copy
  // (the build copies every decal): 999 decals of one 100 KB artwork read as
  // 100 MB, and every rebuild copies them again.
  std::size_t decal_bytes = std::size_t{32} << 20;
};

// One open's counts. Each `take_*` adds to its count and fails, with a
// sentence naming the limit, once the count passes it.
class OpenBudget {
 public:
  explicit OpenBudget(OpenLimits limits = {}) : limits_(limits) {}

  Status take_items(std::size_t count);
  // Decals (or mounts) of one item: `what` is "decals" or "mounts".
  Status check_per_item(std::size_t count_in_item, const std::string& what) const;
  Status take_values(std::size_t count);
  Status take_nodes(std::size_t count);
  Status take_bytes(std::size_t count);
  // A decal's payload or font bytes.
  Status take_decal_bytes(std::size_t count);
  // A decal's edges: fails, taking nothing, when they would pass the limit,
  // so a later, smaller decal may still be drawn.
  Status take_decal_segments(std::size_t count);

  const OpenLimits& limits() const { return limits_; }

  std::size_t designs = 0;  // opened by includes so far
  std::size_t items = 0;
  std::size_t values = 0;
  std::size_t nodes = 0;
  std::size_t bytes = 0;
  std::size_t decal_segments = 0;
  std::size_t decal_bytes = 0;

 private:
  OpenLimits limits_;
};

}  // namespace kolvo::design::store
