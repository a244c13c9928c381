// An assembled item as one triangle model in world coordinates: detailed
// (engraving cut, its floor marked, triangles carrying their part's index)
// over a process-wide mesh cache, or plain, for previews of very large items.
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

// One placed panel mesh per part, in list order, from the store when given
// (an export's), else cached by the shared piece's address (kept alive by the
// entry), at most 64, least recently looked up leaving first. No lock is held
// while a mesh is built: two threads may build one, the first to insert wins.
// The first failing part's text ends the call; the cache keeps what it had.
// A cancelled current token ends it between parts (and inside a panel's
// build) with kCancelledText.
Result<std::vector<SolidTriangle>> build_solid_model(std::span<const part::PlacedPart> parts,
                                                     SolidStore* store = nullptr);

// build_solid_model's meshes (its lookups and failures) before any is placed,
// held alive by `keep`, so a reader placing one part at a time never holds
// the whole model.
struct PanelMeshes {
  std::vector<std::shared_ptr<const void>> keep;
  std::vector<const PanelMesh*> meshes;
  std::size_t triangles = 0;  // over all meshes
};
Result<PanelMeshes> panel_meshes(std::span<const part::PlacedPart> parts, SolidStore* store = nullptr);

// Without engraving or cache: each part's mesh is built, placed and dropped.
Result<std::vector<PlainTriangle>> build_plain_solid_model(std::span<const part::PlacedPart> parts);

// For tests and benchmarks.
struct SolidCacheStats {
  std::size_t entries = 0;
  std::uint64_t panel_builds = 0;  // build_panel_mesh calls made for the cache, ever
};
SolidCacheStats solid_cache_stats();
bool solid_cache_holds(const part::PartGeometry* piece);
// The build count stays.
void clear_solid_cache();

}  // namespace kolvo::assembly
