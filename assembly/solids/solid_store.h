// The panel meshes of one export: every picture of every guide and every
// STEP model of the export asks this store for a piece's mesh, so each
// distinct piece is extruded once however many items, pictures, poses and
// models show it. Pieces are told apart by their content (piece_key.h), not
// their address: the guides and the models build their items' pieces apart,
// and a bent or posed copy is a new piece of equal content. The store lives
// as long as its export and holds every mesh it built until then, 88 bytes
// a triangle (the deck of an 8 U shelf 800 deep with vents, 409,000
// triangles, is 36 MB); nothing is evicted, which is what makes "once" hold.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembly/solids/solid_faces.h"
#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::assembly {

class SolidStore {
 public:
  using Mesh = std::shared_ptr<const std::vector<SolidTriangle>>;

  SolidStore() = default;
  SolidStore(const SolidStore&) = delete;
  SolidStore& operator=(const SolidStore&) = delete;

  // build_panel_solid(piece, with_engraving), built by the first asker and
  // kept; another thread asking for the same mesh meanwhile waits for that
  // build (it always ends, a failure included) instead of building it again.
  // A failed build (a cancelled one included) is handed to those that waited
  // and kept for no one after. Safe from several threads at once.
  Result<Mesh> mesh(const part::PartGeometry& piece, bool with_engraving);

  // Meshes built (build_panel_solid calls this store made), for tests and
  // benchmarks.
  std::uint64_t builds() const;
  // Meshes held and their triangles.
  std::size_t meshes() const;
  std::size_t triangles() const;

 private:
  struct Slot {
    bool done = false;
    std::optional<Result<Mesh>> result;
  };

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::unordered_map<std::string, std::shared_ptr<Slot>> slots_;
  std::uint64_t builds_ = 0;
  std::size_t triangles_ = 0;
};

}  // namespace kolvo::assembly
