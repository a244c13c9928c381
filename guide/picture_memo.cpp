/*
 * Lets threads that ask for the same scene share one drawing. The scene is written as bytes and
 * digested; under the mutex the digest either finds a slot, whose result is then waited for, or
 * adds a new one. Whoever adds the slot draws with the mutex released and hands the result to
 * finish, which publishes it, drops the slot if there is no picture to keep, evicts down to the
 * byte limit and wakes the waiters.
 */
#include "guide/picture_memo.h"

#include <exception>
#include <string>
#include <unordered_map>

#include "assembly/solids/piece_key.h"

namespace kolvo::guide {
namespace {

std::size_t picture_bytes(const GuidePdfImage& image) {
  return image.samples.size() + (image.alpha ? image.alpha->size() : 0);
}

}  // namespace

namespace {

// The key holds no piece, so a stored picture keeps nothing of its guide
// alive but itself.
assembly::PieceKeyWriter scene_writer(const PictureScene& scene) {
  assembly::PieceKeyWriter key;
  key.vec(scene.direction);
  key.vec(scene.frame.centre);
  key.number(scene.frame.radius);
  key.raw(scene.frame.side);
  key.raw(scene.parts.size());
  // A piece shown twice (copies of one part) is written once and named by
  // its place after that.
  std::unordered_map<const part::PartGeometry*, std::size_t> written;
  for (const part::PlacedPart& part : scene.parts) {
    key.text(part.name);
    key.vec(part.frame.origin);
    key.vec(part.frame.u);
    key.vec(part.frame.v);
    key.vec(part.frame.w);
    // 0 stands for no piece, which is why places count from 1. Pieces A, B, A write 1 and A's
    // fields, 2 and B's fields, then 1 alone.
    if (part.part == nullptr) {
      key.raw(0);
      continue;
    }
    // Pieces are told apart by address, so two equal pieces held separately are both written out
    // and the key differs from that of one shared piece.
    const auto [at, added] = written.try_emplace(part.part.get(), written.size() + 1);
    key.raw(at->second);
    if (added) key.piece(*part.part);
  }
  return key;
}

}  // namespace

std::string scene_key(const PictureScene& scene) { return std::move(scene_writer(scene).bytes); }

Result<GuidePictureMemo::Picture> GuidePictureMemo::get_or_draw(const PictureScene& scene, const Draw& draw) {
  const assembly::KeyDigest key = scene_writer(scene).digest();
  const std::size_t hash = assembly::KeyDigestHash{}(key);
  std::shared_ptr<Slot> slot;
  {
    std::unique_lock lock(mutex_);
    const auto [first, last] = slots_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
      // The map is keyed by a hash that different digests can share, so the whole digest decides.
      if (at->second->key == key) {
        slot = at->second;
        break;
      }
    }
    if (slot) {
      slot->stamp = ++clock_;
      // The drawer holds no lock while it draws and always finishes (a
      // failure or an exception included), so this wait ends.
      finished_.wait(lock, [&] { return slot->done; });
      // The local shared_ptr keeps the slot alive even if it has left the map during the wait.
      return *slot->result;
    }
    slot = std::make_shared<Slot>();
    slot->key = key;
    slot->hash = hash;
    slot->stamp = ++clock_;
    // Added before the mutex is released, so the next asker finds the slot and waits instead of
    // drawing too.
    slots_.emplace(hash, slot);
    ++draws_;
  }
  Result<Picture> drawn = fail(std::string("the picture could not be drawn"));
  try {
    drawn = draw();
  } catch (...) {
    // Waiters must get a result before the exception moves on, or they would wait for ever.
    finish(slot, fail(std::string("the picture could not be drawn")));
    throw;
  }
  finish(slot, drawn);
  return drawn;
}

void GuidePictureMemo::finish(const std::shared_ptr<Slot>& slot, Result<Picture> result) {
  {
    std::lock_guard lock(mutex_);
    const bool stored = result && *result;
    if (stored) {
      // Only a real picture gets a weight, the slot itself counted in, so the sum in stored_
      // matches what eviction later takes off.
      slot->weight = picture_bytes(**result) + sizeof(Slot);
      stored_ += slot->weight;
    }
    slot->result = std::move(result);
    slot->done = true;
    if (!stored) {
      // Waiters hold the slot itself; later askers draw again.
      const auto [first, last] = slots_.equal_range(slot->hash);
      for (auto at = first; at != last; ++at) {
        if (at->second == slot) {
          slots_.erase(at);
          break;
        }
      }
    }
    evict_locked();
  }
  // All slots share one condition variable, so every waiter is woken and checks its own slot.
  finished_.notify_all();
}

// Scans for the finished slot with the lowest stamp until the total fits. With a limit of 100,
// adding 50 to an older 60 and 30 makes 140, and dropping the 60 leaves 80. Slots still being
// drawn are passed over. A picture larger than the limit goes too, but its drawer and waiters
// still receive it.
void GuidePictureMemo::evict_locked() {
  while (stored_ > max_bytes_) {
    auto oldest = slots_.end();
    for (auto at = slots_.begin(); at != slots_.end(); ++at) {
      if (!at->second->done) continue;
      if (oldest == slots_.end() || at->second->stamp < oldest->second->stamp) oldest = at;
    }
    if (oldest == slots_.end()) return;
    stored_ -= oldest->second->weight;
    slots_.erase(oldest);
  }
}

std::uint64_t GuidePictureMemo::draw_count() const {
  std::lock_guard lock(mutex_);
  return draws_;
}

std::size_t GuidePictureMemo::stored_bytes() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

}  // namespace kolvo::guide
