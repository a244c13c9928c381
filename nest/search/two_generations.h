// A process-wide store bounded by entries, in two generations as the placement
// memory keeps its own: the newer takes the stores and at half the bound
// becomes the older, the older dropped; a hit in the older moves into the
// newer. Emptying the whole store when full would drop every shape a nest is
// about to ask for again (a design's parts after a board edit). Not locked:
// the owner holds its own lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace kolvo::nest {

// TwoGenerations::step's choice.
enum class GenerationStep : std::uint8_t { age, take_older, take_all };

template <class Map>
class TwoGenerations {
 public:
  using Value = typename Map::mapped_type;

  // `bound`: the most entries both generations hold together (at least 2).
  explicit TwoGenerations(std::size_t bound) : half_(bound < 2 ? 1 : bound / 2) {}

  // `at(map)` gives the map's iterator, or its end; an entry found in the older
  // generation is moved into the newer.
  template <class Find>
  std::optional<Value> find(Find at) {
    if (auto found = at(newer_); found != newer_.end()) return found->second;
    auto found = at(older_);
    if (found == older_.end()) return std::nullopt;
    Value value = found->second;
    auto node = older_.extract(found);
    make_room();
    newer_.insert(std::move(node));
    return value;
  }

  // Stores into the newer generation (keeping an entry it holds under the key,
  // as the map's emplace does), turning it older first when full. Ask find()
  // first where an entry may already be held.
  template <class... Args>
  void emplace(Args&&... args) {
    make_room();
    newer_.emplace(std::forward<Args>(args)...);
  }

  void clear() {
    newer_.clear();
    older_.clear();
  }

  // Between two uses (a nest's end): the newer generation's entries join the
  // older (which is dropped first where both together would pass the bound),
  // so that the entries the next use finds are the newer generation again.
  void age() {
    if (newer_.size() + older_.size() > 2 * half_) older_ = Map();
    older_.merge(newer_);
    newer_ = Map();
  }

  // The older generation, taken out for the caller to free: since the last
  // age(), the entries nothing found or stored.
  Map take_older() { return std::exchange(older_, Map()); }
  // Both generations, taken out (the newer's entries joined to the older's).
  Map take_all() {
    older_.merge(newer_);
    newer_ = Map();
    return take_older();
  }

  // A store's step between nests: age(), or what take_older() or take_all()
  // takes, held for the caller to free where it chooses.
  std::shared_ptr<void> step(GenerationStep step) {
    if (step == GenerationStep::age) {
      age();
      return nullptr;
    }
    return std::make_shared<Map>(step == GenerationStep::take_all ? take_all() : take_older());
  }

  std::size_t size() const { return newer_.size() + older_.size(); }

  // `visit(value)` for every entry of both generations.
  template <class Visit>
  void each(Visit visit) const {
    for (const auto& entry : newer_) visit(entry.second);
    for (const auto& entry : older_) visit(entry.second);
  }

 private:
  void make_room() {
    if (newer_.size() < half_) return;
    older_ = std::move(newer_);
    newer_ = Map();
  }

  std::size_t half_;
  Map newer_;
  Map older_;
};

}  // namespace kolvo::nest
