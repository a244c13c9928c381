/*
 * Unpacks an answer into a plain Result and joins mate lists, moving the mates rather than copying
 * them.
 */
#include "product/builders/mates/mate_answer.h"

#include <cassert>
#include <iterator>

namespace kolvo::product {

Result<Mates> MateAnswer::into_result() && {
  assert(!is_declined() && "a declined answer has neither mates nor a failure");
  if (is_failed()) return fail(std::get<2>(std::move(state_)));
  if (is_declined()) return Mates{};
  return std::get<1>(std::move(state_));
}

void append_mates(Mates& list, Mates&& more) {
  list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  // Moving the elements out does not shrink the vector, so it is emptied explicitly.
  more.clear();
}

}  // namespace kolvo::product
