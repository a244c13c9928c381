// The panel meshes of one export, asked for by every guide picture and STEP
// model, so each distinct piece is extruded once however often it is shown.
// Pieces are keyed by content (piece_key.h), not address: the guides and the
// models build their pieces apart, and a posed copy is a new piece of equal
// content. The store lives as long as its export and evicts nothing, 88 bytes
// a triangle (the deck of an 8 U shelf 800 deep with vents, 409,000
// triangles, is 36 MB).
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

  // build_panel_solid(piece, with_engraving), built by the first asker; others
  // asking meanwhile wait for that build (it always ends). A failure (a
  // cancellation included) goes to those that waited and is not kept. Safe
  // from several threads at once.
  Result<Mesh> mesh(const part::PartGeometry& piece, bool with_engraving);

  // build_panel_solid calls made, for tests and benchmarks.
  std::uint64_t builds() const;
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
