// The guide pictures of one export drawn once each: many items of one product
// draw the same pictures, so an export's guides share a memo keyed by the
// digest of the scene as bytes (keeping no piece alive, nor the megabytes of a
// vented panel's bytes). Others asking for a picture being
// drawn wait for it (the drawer is at work, so the wait ends); storage is
// bounded in bytes, least recently used finished pictures leaving first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <optional>
#include <unordered_map>
#include <vector>

#include "assembly/render/view_image.h"
#include "assembly/solids/piece_key.h"
#include "assembly/solids/solid_store.h"
#include "base/result.h"
#include "guide/pdf/image.h"
#include "part/placed_part.h"

namespace kolvo::guide {

struct PictureScene {
  std::vector<part::PlacedPart> parts;
  assembly::Point3 direction;
  assembly::ViewFrame frame;
};

// Equal for scenes that draw the same pixels: the same parts in the same
// order (names, frames, every field of their pieces), direction and frame,
// floats bit for bit (0.0 and -0.0 differ, a NaN matches the same NaN only).
std::string scene_key(const PictureScene& scene);

inline constexpr std::size_t kGuidePictureMemoBytes = std::size_t{32} << 20;

class GuidePictureMemo {
 public:
  using Picture = std::shared_ptr<const GuidePdfImage>;
  using Draw = std::function<Result<Picture>()>;

  // Panel meshes come from `solids` when given, else the memo's own shared
  // store (bounded: solid_store.h); each guide's pictures ask through a store
  // of the guide's own over it (render_guide_views), so a guide's meshes go
  // with it beyond what the shared store keeps.
  explicit GuidePictureMemo(std::size_t max_bytes = kGuidePictureMemoBytes, assembly::SolidStore* solids = nullptr)
      : max_bytes_(max_bytes), solids_(solids != nullptr ? solids : &own_solids_) {}
  GuidePictureMemo(const GuidePictureMemo&) = delete;
  GuidePictureMemo& operator=(const GuidePictureMemo&) = delete;

  // A failed drawing goes to those that waited and is not stored (a cancelled
  // one included: the stop ends every waiter with the drawer).
  Result<Picture> get_or_draw(const PictureScene& scene, const Draw& draw);

  assembly::SolidStore& solids() const { return *solids_; }

  // Drawings made, for tests.
  std::uint64_t draw_count() const;
  std::size_t stored_bytes() const;

 private:
  struct Slot {
    assembly::KeyDigest key;  // of scene_key's bytes
    std::size_t hash = 0;
    bool done = false;
    std::optional<Result<Picture>> result;
    std::size_t weight = 0;
    std::uint64_t stamp = 0;
  };

  void finish(const std::shared_ptr<Slot>& slot, Result<Picture> result);
  void evict_locked();

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::unordered_multimap<std::size_t, std::shared_ptr<Slot>> slots_;
  std::size_t max_bytes_;
  std::size_t stored_ = 0;
  std::uint64_t clock_ = 0;
  std::uint64_t draws_ = 0;
  assembly::SolidStore own_solids_{assembly::kSharedMeshBytes};
  assembly::SolidStore* solids_;
};

}  // namespace kolvo::guide
