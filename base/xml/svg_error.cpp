/*
 * Turns an SvgError into text, with a prefix for two kinds; a Parse message stands unchanged.
 */
#include "base/xml/svg_error.h"

namespace kolvo {

std::string SvgError::text() const {
  switch (kind) {
    case SvgErrorKind::InvalidArgument:
      return "invalid argument: " + message;
    case SvgErrorKind::InvalidState:
      return "invalid state: " + message;
    case SvgErrorKind::Parse:
      break;
  }
  return message;
}

}  // namespace kolvo
