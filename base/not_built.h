// The failure of an operation the program lacks (a builder, a mate family, a
// mode): a clear sentence and the code "not_built", never a made-up answer.
// Every layer fails this way, so callers can tell a lack from a real failure.
#pragma once

#include <string>

#include "base/result.h"

namespace kolvo {

// "{what} is not built yet", e.g. not_built_yet("the product cut list").
inline Unexpected<Error> not_built_yet(const std::string& what) {
  return fail(what + " is not built yet", "not_built");
}

}  // namespace kolvo
