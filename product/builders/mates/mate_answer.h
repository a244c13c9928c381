// A mate producer's answer for one item: declined (not its family), the
// mates (possibly none), or the user's sentence why not. Producers hold no
// state; the answer owns its mates. Lists are never sorted or deduplicated:
// their order is part of the answer.
#pragma once

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "part/tab_slot_mate.h"

namespace kolvo::product {

using Mates = std::vector<part::TabSlotMate>;

class MateAnswer {
 public:
  static MateAnswer declined() { return MateAnswer(std::in_place_index<0>); }
  static MateAnswer mates(Mates list) { return MateAnswer(std::in_place_index<1>, std::move(list)); }
  static MateAnswer failed(Error error) { return MateAnswer(std::in_place_index<2>, std::move(error)); }
  // The producers that never decline build a Result; this keeps its side.
  static MateAnswer from(Result<Mates> result) {
    if (result) return mates(std::move(result).value());
    return failed(std::move(result).error());
  }

  bool is_declined() const { return state_.index() == 0; }
  bool has_mates() const { return state_.index() == 1; }
  bool is_failed() const { return state_.index() == 2; }

  // Only on an answer that has them (asserted).
  const Mates& list() const& { return std::get<1>(state_); }
  Mates&& list() && { return std::get<1>(std::move(state_)); }
  const Error& error() const { return std::get<2>(state_); }

  // The mates or the failure; a declined answer is a caller's bug (asserted)
  // and comes back as an empty list in builds without assertions.
  Result<Mates> into_result() &&;

  friend bool operator==(const MateAnswer&, const MateAnswer&) = default;

 private:
  struct Declined {
    friend bool operator==(Declined, Declined) = default;
  };
  template <std::size_t I, class... A>
  explicit MateAnswer(std::in_place_index_t<I> index, A&&... args) : state_(index, std::forward<A>(args)...) {}

  std::variant<Declined, Mates, Error> state_;
};

// In order; `more` is left empty.
void append_mates(Mates& list, Mates&& more);

}  // namespace kolvo::product
