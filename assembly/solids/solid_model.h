// An assembled item as one triangle model in world coordinates: the detailed
// model (engraving cut, its floor marked, each triangle carrying its placed
// part's index) over a process-wide cache of panel meshes, and a plain model
// without engraving or cache for previews of very large items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "assembly/solids/solid_faces.h"
#include "base/result.h"
#include "part/placed_part.h"

namespace kolvo::assembly {

inline constexpr std::size_t kSolidCacheCapacity = 64;

class SolidStore;

// One placed panel mesh per part, in list order. Given a store (an export's),
// the panel meshes are the store's, built once for the whole export.
// Otherwise panel meshes are cached by
// the identity of the shared piece (its address, kept alive by the entry), so
// copies sharing one piece are extruded once; the cache holds at most 64
// meshes, the least recently looked up leaving first. The cache's lock is
// never held while a mesh is built: two threads may build one mesh at once,
// and the first to insert wins. The first failing part's text ends the call;
// what was cached before stays. A cancelled current token ends the call
// between parts (and inside a panel's build) with kCancelledText.
Result<std::vector<SolidTriangle>> build_solid_model(std::span<const part::PlacedPart> parts,
                                                     SolidStore* store = nullptr);

// The panel meshes build_solid_model places, one per part in list order,
// before any is placed (its lookups and failures), held alive by `keep`: a
// reader placing one part at a time never holds the whole model at once.
struct PanelMeshes {
  std::vector<std::shared_ptr<const void>> keep;
  std::vector<const std::vector<SolidTriangle>*> meshes;
  std::size_t triangles = 0;  // over all meshes
};
Result<PanelMeshes> panel_meshes(std::span<const part::PlacedPart> parts, SolidStore* store = nullptr);

// The same without engraving and without the cache: each part's mesh is built,
// placed and dropped.
Result<std::vector<PlainTriangle>> build_plain_solid_model(std::span<const part::PlacedPart> parts);

// What the process-wide panel mesh cache holds and has done, for tests and
// benchmarks.
struct SolidCacheStats {
  std::size_t entries = 0;
  std::uint64_t panel_builds = 0;  // build_panel_solid calls made for the cache, ever
};
SolidCacheStats solid_cache_stats();
bool solid_cache_holds(const part::PartGeometry* piece);
// Empties the cache; the build count stays. For tests and benchmarks.
void clear_solid_cache();

}  // namespace kolvo::assembly
