#include "assembly/solids/solid_store.h"

#include <exception>
#include <utility>

#include "assembly/solids/panel_solid.h"
#include "assembly/solids/piece_key.h"

namespace kolvo::assembly {

Result<SolidStore::Mesh> SolidStore::mesh(const part::PartGeometry& piece, bool with_engraving) {
  PieceKeyWriter key;
  key.raw(with_engraving ? 1 : 0);
  key.piece(piece);
  std::shared_ptr<Slot> slot;
  {
    std::unique_lock lock(mutex_);
    auto at = slots_.find(key.bytes);
    if (at == slots_.end()) {
      // A key is kept as long as the store: without the room its writing
      // grew (up to twice its length), since a vented panel's is megabytes.
      key.bytes.shrink_to_fit();
      at = slots_.try_emplace(std::move(key.bytes)).first;
    } else {
      slot = at->second;
      // The builder holds no lock while it builds and always finishes, so
      // this wait ends.
      finished_.wait(lock, [&] { return slot->done; });
      return *slot->result;
    }
    at->second = std::make_shared<Slot>();
    slot = at->second;
    ++builds_;
  }
  auto finish = [&](Result<Mesh> result) {
    {
      std::lock_guard lock(mutex_);
      if (result) {
        triangles_ += (*result)->size();
      } else {
        // Waiters hold the slot itself; a later asker builds again.
        for (auto at = slots_.begin(); at != slots_.end(); ++at) {
          if (at->second == slot) {
            slots_.erase(at);
            break;
          }
        }
      }
      slot->result = std::move(result);
      slot->done = true;
    }
    finished_.notify_all();
  };
  Result<Mesh> built = fail(std::string("the panel's solid could not be built"));
  try {
    Result<std::vector<SolidTriangle>> triangles = build_panel_solid(piece, with_engraving);
    if (triangles) {
      built = Mesh(std::make_shared<const std::vector<SolidTriangle>>(std::move(*triangles)));
    } else {
      built = fail(std::move(triangles.error()));
    }
  } catch (...) {
    finish(fail(std::string("the panel's solid could not be built")));
    throw;
  }
  finish(built);
  return built;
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

}  // namespace kolvo::assembly
