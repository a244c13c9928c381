// A wiring fault: a slot a higher layer fills at start-up is empty, or a
// builder the program lacks was reached. The user reads an "internal error: …"
// sentence, never a made-up answer; the code "not_built" tells such a fault
// from a real failure.
#pragma once

#include <string>

#include "base/result.h"

namespace kolvo {

// "internal error: {what}", e.g. internal_error("the part has no builder").
inline Unexpected<Error> internal_error(const std::string& what) {
  return fail("internal error: " + what, "not_built");
}

// "internal error: {what} is not installed", for a start-up slot left empty,
// e.g. not_installed("the outline language").
inline Unexpected<Error> not_installed(const std::string& what) { return internal_error(what + " is not installed"); }

}  // namespace kolvo
