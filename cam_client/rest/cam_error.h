// The CAM client's one failure value: the CAM application's error body
// (`ErrorDto`) with the answer's status, a request the client cannot make
// (`Invalid`), or an answer without what the call needs (`Protocol`), and the
// small records every REST answer is read by. The CAM export shows an
// error's text to the user and decides by its status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/project_state.h"

namespace kolvo::cam_client {

// What the transport gives for any answer the server sent, whatever its status.
struct CamAnswer {
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::uint16_t status = 0;
};

struct ErrorDto {
  std::string code;     // snake_case
  std::string message;
  std::optional<ordered_json> details;  // an object, members as received
  std::optional<std::int64_t> current_revision;
  friend bool operator==(const ErrorDto&, const ErrorDto&) = default;
};

struct CamApiError {
  std::optional<ErrorDto> error;  // none only when a failing answer had no body
  std::uint16_t status = 0;       // 0 when no answer came
  friend bool operator==(const CamApiError&, const CamApiError&) = default;
};

class CamError {
 public:
  enum class Kind : std::uint8_t { Api, Invalid, Protocol };

  static CamError api(CamApiError error);
  static CamError invalid(std::string text);
  static CamError protocol(std::string text);

  Kind kind() const { return kind_; }
  // Api only.
  const CamApiError& api_error() const { return api_; }
  std::uint16_t status() const { return api_.status; }
  // "{code}: {message}" for an Api error with a body, "<no error body>"
  // without one; the text alone for the others.
  std::string text() const;
  friend bool operator==(const CamError&, const CamError&) = default;

 private:
  Kind kind_ = Kind::Protocol;
  CamApiError api_;
  std::string text_;
};

template <class T>
using CamResult = Result<T, CamError>;

inline Unexpected<CamError> cam_fail(CamError error) { return Unexpected<CamError>{std::move(error)}; }

const CamRecordSpec<ErrorDto>& error_dto_spec();

// The error of an answer whose status is outside 200 to 299: its body read
// as an ErrorDto, none for an empty body, and for a body that does not read
// the client's own {"internal", "non-JSON error body (HTTP {status})"}.
CamError error_from_response(const CamAnswer& answer);
// {"internal", "malformed JSON response: {message}"} with the status.
CamError malformed_response_error(std::uint16_t status, std::string_view message);

// The writes' answer: the revision they produced (0 when absent).
struct RevisionAck {
  std::int64_t revision = 0;
  friend bool operator==(const RevisionAck&, const RevisionAck&) = default;
};
// GET /health.
struct HealthDto {
  std::string status;
  std::int64_t uptime_ms = 0;
  friend bool operator==(const HealthDto&, const HealthDto&) = default;
};
const CamRecordSpec<RevisionAck>& revision_ack_spec();
const CamRecordSpec<HealthDto>& health_spec();

// The scheme and authority of a configured URL: everything before the first
// "/", "?" or "#" after "://" (or from the start when there is none).
std::string origin_of(std::string_view url);

// The answer to GET /projects/{id}: a failing status is its error; an empty
// body gives none (the fetch words it); a body that does not read is
// malformed_response_error with the status.
CamResult<std::optional<ProjectStateDto>> decode_project_state_answer(std::uint16_t status, std::string_view body);

}  // namespace kolvo::cam_client
