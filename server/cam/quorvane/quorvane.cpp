#include "server/cam/quorvane/quorvane.h"

#include <cstdlib>

#include "base/unicode.h"

namespace kolvo::server {

std::string quorvane_url_from_environment() {
  const char* value = std::getenv("KOLVO_QUORVANE_URL");
  if (!value || !unicode::is_valid_utf8(value) || unicode::trim_white_space(value).empty()) {
    return std::string(kDefaultQuorvaneUrl);
  }
  return value;
}

}  // namespace kolvo::server
