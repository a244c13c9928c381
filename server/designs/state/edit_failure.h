// The failure of an edit of the open design, also kept by a stock's nest slot
// as the failure a waiting reader is to get. The routes turn it into their
// API error; the kinds keep their order (NotFound 0 ... InvalidPlacement 4).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "base/result.h"
#include "nest/nest_error.h"

namespace kolvo::server {

struct EditFailure {
  enum class Kind : std::uint8_t { NotFound, Invalid, DesignClosed, LayoutIncomplete, InvalidPlacement };
  // What a caller tells apart within a kind, never by reading the sentence:
  // WorkTimedOut is design work that outlasted its wait (run_design_work);
  // ServerStopping is work the server's stop ended (answered 503).
  enum class Cause : std::uint8_t { Stated, WorkTimedOut, ServerStopping };

  Kind kind = Kind::Invalid;
  // Empty for DesignClosed; for LayoutIncomplete what is amiss with which
  // pieces, as users name them ("not placed: side \u00D71 (item 1); off its
  // board: shelf \u00D71 (item 2)"), or empty.
  std::string message;
  Cause cause = Cause::Stated;

  static EditFailure not_found(std::string text) { return {Kind::NotFound, std::move(text)}; }
  static EditFailure invalid(std::string text) { return {Kind::Invalid, std::move(text)}; }
  // Of the invalid kind, so callers that fall back on other invalid edits
  // see it as one; the routes answer it 503 "server_stopping".
  static EditFailure server_stopping() { return {Kind::Invalid, "the server is stopping", Cause::ServerStopping}; }
  static EditFailure design_closed() { return {Kind::DesignClosed, {}}; }
  // Invalid for a reason of the request or the design, not the server's
  // stop: the routes that word such refusals their own way ask this first,
  // so a stop is always answered 503.
  bool is_refusal() const { return kind == Kind::Invalid && cause != Cause::ServerStopping; }
  static EditFailure layout_incomplete(std::string amiss = {}) { return {Kind::LayoutIncomplete, std::move(amiss)}; }
  static EditFailure invalid_placement(std::string text) { return {Kind::InvalidPlacement, std::move(text)}; }

  std::string text() const {
    switch (kind) {
      case Kind::DesignClosed: return "the design closed";
      case Kind::LayoutIncomplete:
        if (!message.empty()) {
          return "the manual layout is incomplete \u2014 " + message +
                 " \u2014 place or fix every piece, or return to auto mode";
        }
        return "the manual layout is incomplete \u2014 place or fix every piece, or return to auto mode";
      default: return message;
    }
  }

  friend bool operator==(const EditFailure&, const EditFailure&) = default;
};

template <class T = void>
using EditResult = Result<T, EditFailure>;

// Beside base's `fail`, so that code of this namespace reaches both.
using kolvo::fail;
inline Unexpected<EditFailure> fail(EditFailure failure) { return Unexpected<EditFailure>{std::move(failure)}; }

// Invalid, with the lower layer's message.
inline EditFailure invalid_from(const Error& error) { return EditFailure::invalid(error.message); }
// The job pipeline's failure: its message, or
// "placement cancelled: its token was cancelled" for a cancelled build or nest.
inline EditFailure nest_error_to_message(const nest::NestError& error) { return EditFailure::invalid(error.text()); }

}  // namespace kolvo::server
