// The obstacles a placement search reads: references to obstacles held
// elsewhere (a board's, the placement memory's), a random-access range of
// `const Obstacle&` in the order given, so a search copies none. Built from a
// vector it keeps its own list of their addresses; the vector must outlive it.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "nest/search/obstacle.h"

namespace kolvo::nest {

class ObstacleList {
 public:
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Obstacle;
    using difference_type = std::ptrdiff_t;
    using pointer = const Obstacle*;
    using reference = const Obstacle&;

    Iterator() = default;
    explicit Iterator(const Obstacle* const* at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    reference operator[](difference_type n) const { return *at_[n]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(at_++); }
    Iterator& operator--() {
      --at_;
      return *this;
    }
    Iterator operator--(int) { return Iterator(at_--); }
    Iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    Iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(Iterator a, Iterator b) { return a.at_ - b.at_; }
    friend bool operator==(Iterator a, Iterator b) { return a.at_ == b.at_; }
    friend auto operator<=>(Iterator a, Iterator b) { return a.at_ <=> b.at_; }

   private:
    const Obstacle* const* at_ = nullptr;
  };

  ObstacleList() = default;
  // The addresses (and what they point at) must outlive the list.
  explicit ObstacleList(std::span<const Obstacle* const> refs) : refs_(refs) {}
  // Implicit, so a vector of obstacles is passed wherever a list is read.
  ObstacleList(const std::vector<Obstacle>& obstacles)
      : owned_(std::make_shared<std::vector<const Obstacle*>>()) {
    owned_->reserve(obstacles.size());
    for (const Obstacle& o : obstacles) owned_->push_back(&o);
    refs_ = *owned_;
  }

  std::size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  const Obstacle& operator[](std::size_t i) const { return *refs_[i]; }
  const Obstacle& front() const { return *refs_.front(); }
  const Obstacle& back() const { return *refs_.back(); }
  Iterator begin() const { return Iterator(refs_.data()); }
  Iterator end() const { return Iterator(refs_.data() + refs_.size()); }

 private:
  std::shared_ptr<std::vector<const Obstacle*>> owned_;  // the addresses of a vector's obstacles
  std::span<const Obstacle* const> refs_;
};

}  // namespace kolvo::nest
