// What one open may hold, across every design it includes. Crafted files can
// name one row, file or include thousands of times, so what the open builds is
// counted (each reference charged again), not what the file stores. Counts
// ignore time and machine, so an open fails the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/result.h"

namespace kolvo::design::store {

struct OpenLimits {
  std::size_t items = 10'000;
  std::size_t decals_per_item = 1'000;  // and as many mounts
  // Parameter values and list entries, of every item and stock.
  std::size_t values = 500'000;
  // Nodes of the extra and unreadable value trees.
  std::size_t nodes = 100'000;
  // Embedded files and texts as the open holds them.
  std::size_t bytes = std::size_t{128} << 20;
  // YAML text the open reads, the design's and its includes', aliases and
  // each inclusion counted as the copies they make. A byte of it is held
  // some ten to twelve times over at the peak of the open and its first
  // build (the read, an included design's own copy, the imported and migrated
  // copy, the items and their answer), so 40 MiB keeps such an open within
  // half a gigabyte, and still holds a design at its decals' bound.
  std::size_t yaml_text_bytes = std::size_t{40} << 20;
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
  // Pixels of the raster images the decals decode, each distinct image
  // counted once: decoding costs its frame whatever the decal's size, a
  // 8192 × 8192 frame some 0.4 s, so three such frames in all.
  std::uint64_t decal_pixels = std::uint64_t{3} << 26;
};

// Each `take_*` adds to its count and fails, with a sentence naming the limit,
// once the count passes it.
class OpenBudget {
 public:
  explicit OpenBudget(OpenLimits limits = {}) : limits_(limits) {}

  Status take_items(std::size_t count);
  // Decals (or mounts) of one item: `what` is "decals" or "mounts".
  Status check_per_item(std::size_t count_in_item, const std::string& what) const;
  Status take_values(std::size_t count);
  Status take_nodes(std::size_t count);
  Status take_bytes(std::size_t count);
  Status take_yaml_text(std::size_t count);
  Status take_decal_bytes(std::size_t count);
  // A decal's edges: fails, taking nothing, when they would pass the limit,
  // so a later, smaller decal may still be drawn; the sentence gives the
  // decal's edges and those taken so far.
  Status take_decal_segments(std::size_t count);
  // An image already charged costs nothing again (it is decoded once); one
  // that would pass the limit fails, taking nothing.
  Status take_decal_image(std::uint64_t image, std::uint64_t pixels);

  // Another budget's segments and not-yet-charged images, taken as one: fails,
  // taking nothing, when they would pass a limit. Each of its charges fit
  // there, so when the sum fits here each, taken in turn, fits too.
  Status take_decals_of(const OpenBudget& other);
  bool has_decal_charges() const { return decal_segments != 0 || !image_pixels_.empty(); }

  const OpenLimits& limits() const { return limits_; }

  std::size_t designs = 0;  // opened by includes so far
  std::size_t items = 0;
  std::size_t values = 0;
  std::size_t nodes = 0;
  std::size_t bytes = 0;
  std::size_t yaml_text_bytes = 0;
  std::size_t decal_segments = 0;
  std::size_t decal_bytes = 0;
  std::uint64_t decal_pixels = 0;
  std::size_t decal_refusals = 0;  // decal charges refused so far

 private:
  std::unordered_map<std::uint64_t, std::uint64_t> image_pixels_;  // each charged image's pixels
  OpenLimits limits_;
};

}  // namespace kolvo::design::store
