/*
 * Assembles placed parts into one list of world-space triangles, either detailed or plain. On the
 * detailed path, each part's panel mesh is fetched first, from the caller's store or from a
 * process-wide cache guarded by one lock, and only then are the meshes placed. The plain path
 * builds each mesh afresh and touches neither. Both check for cancellation before each part and
 * stop at the first failure.
 */
#include "assembly/solids/solid_model.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/solid_store.h"
#include "base/cancellation.h"

namespace kolvo::assembly {
namespace {

// A cached mesh with a share of its piece: while the entry lives no other
// piece can take the piece's address.
struct CachedMesh {
  std::shared_ptr<const part::PartGeometry> piece;
  PanelMesh mesh;
};

struct Slot {
  std::shared_ptr<const CachedMesh> mesh;
  std::uint64_t stamp = 0;
};

struct SolidCache {
  std::mutex lock;
  std::unordered_map<const part::PartGeometry*, Slot> entries;
  std::uint64_t counter = 0;
  std::uint64_t builds = 0;
};

SolidCache& cache() {
  static SolidCache* instance = new SolidCache();  // lives to the end of the process
  return *instance;
}

std::shared_ptr<const CachedMesh> look_up(SolidCache& c, const part::PartGeometry* key) {
  std::lock_guard guard(c.lock);
  ++c.counter;
  // The address is only compared here, not followed. A hit is restamped, which keeps it from being
  // the next to leave.
  auto found = c.entries.find(key);
  if (found == c.entries.end()) return nullptr;
  found->second.stamp = c.counter;
  return found->second.mesh;
}

std::shared_ptr<const CachedMesh> insert(SolidCache& c, std::shared_ptr<const CachedMesh> built) {
  std::lock_guard guard(c.lock);
  ++c.counter;
  // The key comes from the share stored in the entry, so the address stays taken for as long as
  // the map holds it.
  const part::PartGeometry* key = built->piece.get();
  if (auto found = c.entries.find(key); found != c.entries.end()) {
    found->second.stamp = c.counter;  // another thread was first
    return found->second.mesh;
  }
  c.entries.emplace(key, Slot{built, c.counter});
  if (c.entries.size() > kSolidCacheCapacity) {
    auto oldest = c.entries.begin();
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
      if (it->second.stamp < oldest->second.stamp) oldest = it;
    }
    // Drops only the cache's share; a model still being placed holds its own.
    c.entries.erase(oldest);
  }
  return built;
}

Result<std::shared_ptr<const CachedMesh>> cached_mesh(const std::shared_ptr<const part::PartGeometry>& piece) {
  SolidCache& c = cache();
  if (auto hit = look_up(c, piece.get())) return hit;
  {
    std::lock_guard guard(c.lock);
    // Counted before the build, so builds that fail, or lose the race to insert, count as well.
    ++c.builds;
  }
  // A failure returns before the insertion, so it is not remembered and the next call builds
  // again.
  KOLVO_TRY(PanelMesh mesh, build_panel_mesh(*piece, true));
  return insert(c, std::make_shared<const CachedMesh>(CachedMesh{piece, std::move(mesh)}));
}

}  // namespace

Result<PanelMeshes> panel_meshes(std::span<const part::PlacedPart> parts, SolidStore* store) {
  PanelMeshes out;
  out.keep.reserve(parts.size());
  out.meshes.reserve(parts.size());
  for (const part::PlacedPart& part : parts) {
    if (current_token_cancelled()) return fail(std::string(kCancelledText));
    if (!part.part) return fail("placed part " + part.name + " has no piece");
    if (store != nullptr) {
      KOLVO_TRY(SolidStore::Mesh mesh, store->mesh(*part.part, true));
      // The raw pointer is taken before the share moves into keep; it stays valid because moving a
      // share does not move the mesh.
      out.meshes.push_back(mesh.get());
      out.keep.push_back(std::move(mesh));
    } else {
      KOLVO_TRY(std::shared_ptr<const CachedMesh> mesh, cached_mesh(part.part));
      out.meshes.push_back(&mesh->mesh);
      out.keep.push_back(std::move(mesh));
    }
    // Counted per part, not per piece: four parts sharing one cached 12-triangle piece add 48, the
    // room build_solid_model reserves.
    out.triangles += out.meshes.back()->size();
  }
  return out;
}

Result<std::vector<SolidTriangle>> build_solid_model(std::span<const part::PlacedPart> parts, SolidStore* store) {
  // Every mesh first (shares keep evicted ones alive), then one allocation.
  KOLVO_TRY(const PanelMeshes held, panel_meshes(parts, store));
  std::vector<SolidTriangle> model;
  model.reserve(held.triangles);
  // The position in the list becomes each triangle's part number, so parts and meshes must keep
  // the same order.
  for (std::size_t i = 0; i < parts.size(); ++i) append_placed_triangles(model, parts[i], i, *held.meshes[i]);
  return model;
}

Result<std::vector<PlainTriangle>> build_plain_solid_model(std::span<const part::PlacedPart> parts) {
  std::vector<PlainTriangle> model;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (current_token_cancelled()) return fail(std::string(kCancelledText));
    if (!parts[i].part) return fail("placed part " + parts[i].name + " has no piece");
    KOLVO_TRY(const PanelMesh mesh, build_panel_mesh(*parts[i].part, false));
    // Only the corners are kept; the part number and engraving flag are dropped. One mesh and its
    // placed copy are alive at a time, besides the growing model.
    for (const SolidTriangle& t : place_solid_triangles(parts[i], i, mesh)) model.push_back({t.a, t.b, t.c});
  }
  return model;
}

SolidCacheStats solid_cache_stats() {
  SolidCache& c = cache();
  std::lock_guard guard(c.lock);
  return {c.entries.size(), c.builds};
}

bool solid_cache_holds(const part::PartGeometry* piece) {
  SolidCache& c = cache();
  std::lock_guard guard(c.lock);
  // Does not restamp the entry, so asking leaves the order of eviction unchanged.
  return c.entries.contains(piece);
}

void clear_solid_cache() {
  SolidCache& c = cache();
  std::lock_guard guard(c.lock);
  c.entries.clear();
}

}  // namespace kolvo::assembly
