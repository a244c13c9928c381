// One stock of a design as the engine holds it.
#pragma once

#include <string>

#include "mark_base/settings.h"

namespace kolvo::document {

struct Stock {
  std::string id;    // items and stock roles name the stock by it; byte for byte
  std::string name;  // trimmed; empty: named from its material and thickness
  mark_base::Settings params;
};

}  // namespace kolvo::document
