/*
 * Hands out panel meshes by content key and lets concurrent askers for one key share a single
 * build. A request becomes a digest, then claims or waits on that key's slot under the mutex. The
 * claimer builds with no lock held, itself or through the shared store, then publishes the result
 * under the lock and wakes the waiters. A slot reaches its mesh by a strong pointer, counted in
 * bytes, and by a weak one that finds it while others hold it.
 */
#include "assembly/solids/solid_store.h"

#include <exception>
#include <utility>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/piece_key.h"

namespace kolvo::assembly {

SolidStore::~SolidStore() {
  if (shared_ == nullptr) return;
  // Our own references go first, so the shared store's weak pointers can expire before it sweeps;
  // the other way round, meshes only this scope held would stay listed.
  slots_.clear();
  std::lock_guard lock(shared_->mutex_);
  shared_->bound_locked();
}

Result<SolidStore::Mesh> SolidStore::mesh(const part::PartGeometry& piece, bool with_engraving) {
  PieceKeyWriter key;
  // The flag is part of the digest, so the engraved and the plain mesh of one piece have separate
  // slots.
  key.raw(with_engraving ? 1 : 0);
  key.piece(piece);
  return mesh_for_key(key.digest(), piece, with_engraving);
}

Result<SolidStore::Mesh> SolidStore::mesh_for_key(const KeyDigest& key, const part::PartGeometry& piece,
                                                  bool with_engraving) {
  std::shared_ptr<Slot> slot;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      auto at = slots_.find(key);
      if (at == slots_.end()) {
        slot = std::make_shared<Slot>();
        slots_.emplace(key, slot);
        break;
      }
      slot = at->second;
      if (!slot->done) {
        // The builder holds no lock while it builds and always finishes, so
        // this wait ends; then the slot is looked at again.
        finished_.wait(lock, [&] { return slot->done; });
        if (slot->failure) return *slot->failure;
        continue;
      }
      if (Mesh mesh = slot->kept ? slot->kept : slot->alive.lock()) {
        slot->stamp = ++clock_;
        keep_locked(*slot, mesh);  // asked again: kept again
        bound_locked();
        return mesh;
      }
      // Let go of and no longer held: built again in its slot.
      slot->done = false;
      break;
    }
    if (shared_ == nullptr) ++builds_;
  }
  // Stands as the result if build throws: waiters then get this failure instead of waiting for
  // ever, and the exception goes on to the caller.
  Result<Mesh> built = fail(std::string("the panel's solid could not be built"));
  try {
    built = build(key, piece, with_engraving);
  } catch (...) {
    finish(key, slot, built);
    throw;
  }
  finish(key, slot, built);
  return built;
}

Result<SolidStore::Mesh> SolidStore::build(const KeyDigest& key, const part::PartGeometry& piece,
                                           bool with_engraving) {
  if (shared_ != nullptr) return shared_->mesh_for_key(key, piece, with_engraving);
  Result<PanelMesh> built = build_panel_mesh(piece, with_engraving);
  if (!built) return fail(std::move(built.error()));
  return Mesh(std::make_shared<const PanelMesh>(std::move(*built)));
}

void SolidStore::finish(const KeyDigest& key, const std::shared_ptr<Slot>& slot, const Result<Mesh>& built) {
  {
    std::lock_guard lock(mutex_);
    if (built) {
      slot->alive = *built;
      slot->stamp = ++clock_;
      keep_locked(*slot, *built);
      if (shared_ == nullptr) triangles_ += (*built)->size();
    } else {
      // Waiters hold the slot itself; a later asker builds again.
      slot->failure = built;
      slots_.erase(key);
    }
    slot->done = true;
    bound_locked();
  }
  finished_.notify_all();
}

void SolidStore::keep_locked(Slot& slot, const Mesh& mesh) {
  // Counting one mesh's bytes twice would leave kept_bytes_ too high after it is let go.
  if (slot.kept) return;
  slot.kept = mesh;
  slot.bytes = mesh->bytes();
  kept_bytes_ += slot.bytes;
}

void SolidStore::bound_locked() {
  if (!bound_) return;
  // With a bound of 16 and meshes of 10, 5 and 4 kept, oldest first, 19 is over, so the 10 goes
  // and 9 stays.
  while (kept_bytes_ > *bound_) {
    Slot* oldest = nullptr;
    for (const auto& [key, slot] : slots_)
      if (slot->done && slot->kept && (oldest == nullptr || slot->stamp < oldest->stamp)) oldest = slot.get();
    if (oldest == nullptr) break;
    kept_bytes_ -= oldest->bytes;
    oldest->kept.reset();
  }
  // What no scope holds any more and this store let go of goes with its key.
  for (auto at = slots_.begin(); at != slots_.end();) {
    const Slot& slot = *at->second;
    // A slot being built can be neither kept nor alive, so without the done test it would be
    // erased under its builder.
    if (slot.done && !slot.kept && slot.alive.expired()) {
      at = slots_.erase(at);
    } else {
      ++at;
    }
  }
}

std::uint64_t SolidStore::builds() const {
  std::lock_guard lock(mutex_);
  return builds_;
}

std::size_t SolidStore::meshes() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

std::size_t SolidStore::triangles() const {
  std::lock_guard lock(mutex_);
  return triangles_;
}

std::size_t SolidStore::kept_bytes() const {
  std::lock_guard lock(mutex_);
  return kept_bytes_;
}

}  // namespace kolvo::assembly
