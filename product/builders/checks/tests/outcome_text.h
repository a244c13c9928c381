// A check's outcome as one text for table tests: its problem, or "no
// objection".
#pragma once

#include <string>

#include "product/builders/checks/kind_checks.h"

namespace kolvo::product::testing {

inline std::string problem(const CheckOutcome& outcome) {
  return outcome ? std::string("no objection") : outcome.error().message;
}

}  // namespace kolvo::product::testing
