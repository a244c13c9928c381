// The failure of the nest: three kinds carry the sentence shown to the user,
// the fourth is the cancellation, whose text is fixed. A part that finds no
// place is no failure: the result lists it as unplaced.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <utility>

#include "base/cancellation.h"
#include "base/result.h"

namespace kolvo::nest {

enum class NestErrorKind : std::uint8_t {
  Input = 0,      // the job nesting found a fault in its own input
  Message = 1,    // a text formatted from another failure (the polygon library's, a panicked thread)
  Other = 2,      // a third message kind, shown like the others
  Cancelled = 3,  // the token of the work was cancelled; no text of its own
};

struct NestError {
  NestErrorKind kind = NestErrorKind::Message;
  std::string message;  // empty for Cancelled

  static NestError input(std::string text) { return {NestErrorKind::Input, std::move(text)}; }
  static NestError from_message(std::string text) { return {NestErrorKind::Message, std::move(text)}; }
  static NestError cancelled() { return {NestErrorKind::Cancelled, {}}; }

  bool is_cancelled() const { return kind == NestErrorKind::Cancelled; }
  // The message, or "placement cancelled: its token was cancelled".
  std::string text() const { return is_cancelled() ? std::string(kCancelledText) : message; }
  Error to_error() const { return Error(text()); }

  friend bool operator==(const NestError&, const NestError&) = default;
};

inline Unexpected<NestError> fail(NestError error) { return Unexpected<NestError>{std::move(error)}; }

// Any failure with a display text as a message failure (kind 1) holding that text.
inline NestError error_from_display(const Error& error) { return NestError::from_message(error.message); }
template <class E>
  requires requires(const E& e) {
    { e.text() } -> std::convertible_to<std::string>;
  }
NestError error_from_display(const E& error) {
  return NestError::from_message(error.text());
}

// A base-layer result as a nest result, its failure a message failure.
template <class T>
Result<T, NestError> nest_result(Result<T> result) {
  if (!result) return fail(error_from_display(result.error()));
  return std::move(result).value();
}

}  // namespace kolvo::nest
