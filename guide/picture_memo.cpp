#include "guide/picture_memo.h"

#include <bit>
#include <exception>
#include <string>
#include <unordered_map>

namespace kolvo::guide {
namespace {

// The scene written out field by field, floating-point values as their bit
// patterns: two scenes with equal keys draw the same pixels. The key holds
// no piece, so a stored picture keeps nothing of its guide alive but itself.
class KeyWriter {
 public:
  std::string bytes;

  void number(double v) { raw(std::bit_cast<std::uint64_t>(v)); }
  void raw(std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void text(const std::string& t) {
    raw(t.size());
    bytes += t;
  }
  void point(const geometry::Point& p) {
    number(p.x);
    number(p.y);
  }
  void vec(const product::Vec3& v) {
    for (const double c : v) number(c);
  }
  void vec(const assembly::Point3& v) {
    number(v.x);
    number(v.y);
    number(v.z);
  }
  void arcs(const std::vector<geometry::EdgeArc>& list) {
    raw(list.size());
    for (const geometry::EdgeArc& arc : list) {
      point(arc.centre);
      raw((arc.clockwise ? 1u : 0u) | (static_cast<std::uint64_t>(arc.kind) << 1));
    }
  }
  void points(const std::vector<geometry::Point>& list) {
    raw(list.size());
    for (const geometry::Point& p : list) point(p);
  }
  void ring(const geometry::Polygon& polygon) {
    points(polygon.vertices());
    arcs(polygon.edge_arcs());
  }
  void rings(const std::vector<geometry::Polygon>& list) {
    raw(list.size());
    for (const geometry::Polygon& polygon : list) ring(polygon);
  }
  void texts(const std::vector<std::string>& list) {
    raw(list.size());
    for (const std::string& t : list) text(t);
  }
  template <class Int>
  void integers(const std::vector<Int>& list) {
    raw(list.size());
    for (const Int v : list) raw(static_cast<std::uint64_t>(v));
  }
  // Every field the pieces' equality compares: a field added to the piece
  // that changes what is drawn belongs here too, or two pieces differing in
  // it would share a picture.
  void piece(const product::PartGeometry& p) {
    text(p.name);
    ring(p.outline);
    rings(p.holes);
    texts(p.holes_groups);
    integers(p.block_tokens);
    integers(p.glyph_tokens);
    rings(p.engrave_contours);
    rings(p.fill_areas);
    texts(p.fill_groups);
    integers(p.fill_tokens);
    rings(p.windows);
    raw(p.score_paths.size());
    for (const geometry::Path& path : p.score_paths) {
      points(path.vertices);
      arcs(path.arcs);
    }
    texts(p.score_groups);
    integers(p.score_tokens);
    raw(p.pockets.size());
    for (const product::Pocket& pocket : p.pockets) {
      raw(pocket.countersink ? 1 : 0);
      number(pocket.countersink.value_or(0.0));
      ring(pocket.region);
      number(pocket.depth);
      raw((pocket.from_front ? 1u : 0u) | (pocket.second_flag ? 2u : 0u));
    }
    raw(p.edge_marks.size());
    for (const product::EdgeMark& mark : p.edge_marks) {
      point(mark.from);
      point(mark.to);
      raw((mark.tab ? 1u : 0u) | (mark.scale ? 2u : 0u));
    }
    points(p.tab_points);
    number(p.thickness);
    number(p.press);
    raw((p.cut ? 1u : 0u) | (static_cast<std::uint64_t>(p.orientation) << 1));
    raw(p.back ? 1 : 0);
    if (p.back) piece(*p.back);
  }
};

std::size_t picture_bytes(const GuidePdfImage& image) {
  return image.samples.size() + (image.alpha ? image.alpha->size() : 0);
}

}  // namespace

std::string scene_key(const PictureScene& scene) {
  KeyWriter key;
  key.vec(scene.direction);
  key.vec(scene.frame.centre);
  key.number(scene.frame.radius);
  key.raw(scene.frame.side);
  key.raw(scene.parts.size());
  // A piece shown twice (copies of one part) is written once and named by
  // its place after that.
  std::unordered_map<const product::PartGeometry*, std::size_t> written;
  for (const product::PlacedPart& part : scene.parts) {
    key.text(part.name);
    key.vec(part.frame.origin);
    key.vec(part.frame.u);
    key.vec(part.frame.v);
    key.vec(part.frame.w);
    if (part.part == nullptr) {
      key.raw(0);
      continue;
    }
    const auto [at, added] = written.try_emplace(part.part.get(), written.size() + 1);
    key.raw(at->second);
    if (added) key.piece(*part.part);
  }
  return std::move(key.bytes);
}

Result<GuidePictureMemo::Picture> GuidePictureMemo::get_or_draw(const PictureScene& scene, const Draw& draw) {
  std::string key = scene_key(scene);
  const std::size_t hash = std::hash<std::string>{}(key);
  std::shared_ptr<Slot> slot;
  {
    std::unique_lock lock(mutex_);
    const auto [first, last] = slots_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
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
      return *slot->result;
    }
    slot = std::make_shared<Slot>();
    slot->key = std::move(key);
    slot->hash = hash;
    slot->stamp = ++clock_;
    slots_.emplace(hash, slot);
    ++draws_;
  }
  Result<Picture> drawn = fail(std::string("the picture could not be drawn"));
  try {
    drawn = draw();
  } catch (...) {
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
      slot->weight = picture_bytes(**result) + slot->key.size();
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
  finished_.notify_all();
}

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
