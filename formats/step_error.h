// The one error of the STEP model constructors and the STEP writer.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace kolvo::formats {

struct StepError {
  std::string message;  // lower-case phrase without a final full stop

  static StepError invalid_argument(std::string message) { return {std::move(message)}; }

  // "invalid argument: {}".
  std::string text() const { return "invalid argument: " + message; }
  Error to_error() const { return Error(text()); }

  friend bool operator==(const StepError&, const StepError&) = default;
};

template <class T>
using StepResult = Result<T, StepError>;
using StepStatus = Result<void, StepError>;

inline Unexpected<StepError> fail(StepError error) { return Unexpected<StepError>{std::move(error)}; }
using ::kolvo::fail;  // keep fail("sentence") visible beside the overload above

}  // namespace kolvo::formats
