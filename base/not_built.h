// The failure of an operation whose machinery is not in the program yet: a
// clear sentence and the code "not_built", never a made-up answer. Every layer
// fails this way, so callers and tests can tell "not yet" from a real failure.
#pragma once

#include <string>

#include "base/result.h"

namespace kolvo {

// "{what} is not built yet", e.g. not_built_yet("the product cut list").
inline Unexpected<Error> not_built_yet(const std::string& what) {
  return fail(what + " is not built yet", "not_built");
}

}  // namespace kolvo
