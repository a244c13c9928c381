// The panel meshes of an export, asked for by every guide picture and STEP
// model, so each distinct piece is extruded once however often it is shown.
// Pieces are keyed by content (piece_key.h), not address: the guides and the
// models build their pieces apart, and a posed copy is a new piece of equal
// content. About 26 bytes a triangle (solid_faces.h's PanelMesh: the deck of
// an 8 U shelf 800 deep with vents, 409,000 triangles, is 11 MB), so an
// export never keeps all of them:
//  - a store of one scope (one guide, one item's models) keeps every mesh it
//    was asked for as long as it lives, evicting nothing;
//  - a scope's store over a shared one takes its meshes from that one, where
//    a mesh is built once for every scope asking while another holds it;
//  - the shared store keeps, besides the meshes some scope still holds, up to
//    its bound of those none holds any more, the least recently asked first
//    to go, for the scopes after (items of one product share their pieces).
// So an export holds its scopes' meshes and the shared store's bound, never
// every item's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "assembly/solids/piece_key.h"
#include "assembly/solids/solid_faces.h"
#include "base/result.h"
#include "part/part_geometry.h"

namespace kolvo::assembly {

// What a shared store keeps of meshes no scope holds.
inline constexpr std::size_t kSharedMeshBytes = std::size_t{16} << 20;

class SolidStore {
 public:
  using Mesh = std::shared_ptr<const PanelMesh>;

  // A store of one scope, on its own.
  SolidStore() = default;
  // A store of one scope over `shared`, which outlives it.
  explicit SolidStore(SolidStore* shared) : shared_(shared) {}
  // A shared store keeping up to `kept_bytes` of meshes no scope holds.
  explicit SolidStore(std::size_t kept_bytes) : bound_(kept_bytes) {}
  // A scope's store lets its meshes go, and the shared store then forgets
  // those no scope holds beyond its bound.
  ~SolidStore();
  SolidStore(const SolidStore&) = delete;
  SolidStore& operator=(const SolidStore&) = delete;

  // build_panel_mesh(piece, with_engraving), built by the first asker (in
  // the shared store, when this one is over one); others asking meanwhile
  // wait for that build (it always ends). A failure (a cancellation
  // included) goes to those that waited and is not kept. Safe from several
  // threads at once.
  Result<Mesh> mesh(const part::PartGeometry& piece, bool with_engraving);

  // build_panel_mesh calls made here (none in a store over a shared one,
  // whose are counted there), for tests and benchmarks.
  std::uint64_t builds() const;
  // The meshes this store holds or still knows of, and the triangles it built.
  std::size_t meshes() const;
  std::size_t triangles() const;
  // The bytes of the meshes this store keeps itself (a shared store's at
  // most its bound beyond those its scopes hold).
  std::size_t kept_bytes() const;

 private:
  struct Slot {
    bool done = false;
    std::optional<Result<Mesh>> failure;  // a failed build, for those that waited
    std::weak_ptr<const PanelMesh> alive;
    Mesh kept;  // held by this store; a shared store lets go of the oldest past its bound
    std::size_t bytes = 0;
    std::uint64_t stamp = 0;
  };

  Result<Mesh> mesh_for_key(const KeyDigest& key, const part::PartGeometry& piece, bool with_engraving);
  Result<Mesh> build(const KeyDigest& key, const part::PartGeometry& piece, bool with_engraving);
  void finish(const KeyDigest& key, const std::shared_ptr<Slot>& slot, const Result<Mesh>& built);
  void keep_locked(Slot& slot, const Mesh& mesh);
  void bound_locked();

  SolidStore* shared_ = nullptr;
  std::optional<std::size_t> bound_;  // a shared store's; none: keeps all
  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::unordered_map<KeyDigest, std::shared_ptr<Slot>, KeyDigestHash> slots_;
  std::uint64_t builds_ = 0;
  std::size_t triangles_ = 0;
  std::size_t kept_bytes_ = 0;
  std::uint64_t clock_ = 0;
};

}  // namespace kolvo::assembly
