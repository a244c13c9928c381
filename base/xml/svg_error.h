// The writer fails only with InvalidArgument (bad path geometry) and
// InvalidState (group nesting); Parse belongs to the reader, whose message
// already holds its "line {}: {}" form.
#pragma once

#include <string>
#include <utility>

#include "base/result.h"

namespace kolvo {

enum class SvgErrorKind { InvalidArgument, InvalidState, Parse };

struct SvgError {
  SvgErrorKind kind = SvgErrorKind::InvalidArgument;
  std::string message;

  static SvgError invalid_argument(std::string message) { return {SvgErrorKind::InvalidArgument, std::move(message)}; }
  static SvgError invalid_state(std::string message) { return {SvgErrorKind::InvalidState, std::move(message)}; }
  static SvgError parse(std::string message) { return {SvgErrorKind::Parse, std::move(message)}; }

  // "invalid argument: {}", "invalid state: {}"; a Parse error's message as it stands.
  std::string text() const;
  Error to_error() const { return Error(text()); }

  friend bool operator==(const SvgError&, const SvgError&) = default;
};

template <class T>
using SvgResult = Result<T, SvgError>;
using SvgStatus = Result<void, SvgError>;

inline Unexpected<SvgError> fail(SvgError error) { return Unexpected<SvgError>{std::move(error)}; }

}  // namespace kolvo
