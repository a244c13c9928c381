/*
 * Builds the client's errors and sorts answers into them. CamError holds a kind plus the payload
 * for that kind, so the named constructors fill one side and text() reads the matching one.
 * Answers that cannot be decoded also become Api errors, with the code "internal" and the HTTP
 * status kept.
 */
#include "cam_client/rest/cam_error.h"

namespace kolvo::cam_client {

CamError CamError::api(CamApiError error) {
  CamError out;
  out.kind_ = Kind::Api;
  out.api_ = std::move(error);
  return out;
}

CamError CamError::invalid(std::string text) {
  CamError out;
  out.kind_ = Kind::Invalid;
  out.text_ = std::move(text);
  return out;
}

CamError CamError::protocol(std::string text) {
  CamError out;
  out.kind_ = Kind::Protocol;
  out.text_ = std::move(text);
  return out;
}

std::string CamError::text() const {
  if (kind_ != Kind::Api) return text_;
  // The server sent a status but no body, so there is no code or message to join.
  if (!api_.error) return "<no error body>";
  return api_.error->code + ": " + api_.error->message;
}

const CamRecordSpec<ErrorDto>& error_dto_spec() {
  static const CamRecordSpec<ErrorDto> spec = cam_record<ErrorDto>(
      "ErrorDto",
      {cam_field("code", FieldNeed::Defaulted, &ErrorDto::code, TextForm{}),
       cam_field("message", FieldNeed::Defaulted, &ErrorDto::message, TextForm{}),
       cam_field("details", FieldNeed::Defaulted, &ErrorDto::details, OptionalForm<JsonObjectForm>{}),
       cam_field("current_revision", FieldNeed::Defaulted, &ErrorDto::current_revision, OptionalForm<I64Form>{})});
  return spec;
}

namespace {

CamError internal_error(std::uint16_t status, std::string message) {
  return CamError::api(CamApiError{ErrorDto{"internal", std::move(message), std::nullopt, std::nullopt}, status});
}

}  // namespace

// For answers already known to be failures; the status is copied, not tested.
CamError error_from_response(const CamAnswer& answer) {
  if (answer.body.empty()) return CamError::api(CamApiError{std::nullopt, answer.status});
  Result<ErrorDto> body = decode_cam_text(error_dto_spec(), answer.body);
  // Covers any decoding failure. A 502 with an HTML page reads "internal: non-JSON error body
  // (HTTP 502)" through text().
  if (!body) return internal_error(answer.status, "non-JSON error body (HTTP " + std::to_string(answer.status) + ")");
  return CamError::api(CamApiError{std::move(*body), answer.status});
}

CamError malformed_response_error(std::uint16_t status, std::string_view message) {
  return internal_error(status, "malformed JSON response: " + std::string(message));
}

const CamRecordSpec<RevisionAck>& revision_ack_spec() {
  static const CamRecordSpec<RevisionAck> spec = cam_record<RevisionAck>(
      "RevisionAck", {cam_field("revision", FieldNeed::Defaulted, &RevisionAck::revision, I64Form{})});
  return spec;
}

const CamRecordSpec<HealthDto>& health_spec() {
  static const CamRecordSpec<HealthDto> spec = cam_record<HealthDto>(
      "HealthDto", {cam_field("status", FieldNeed::Defaulted, &HealthDto::status, TextForm{}),
                    cam_field("uptime_ms", FieldNeed::Defaulted, &HealthDto::uptime_ms, I64Form{})});
  return spec;
}

std::string origin_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  const std::size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t end = url.find_first_of("/?#", authority);
  return std::string(url.substr(0, end));
}

CamResult<std::optional<ProjectStateDto>> decode_project_state_answer(std::uint16_t status, std::string_view body) {
  // The headers are left empty because error_from_response reads only body and status.
  if (status < 200 || status > 299) return cam_fail(error_from_response(CamAnswer{{}, std::string(body), status}));
  Result<std::optional<ProjectStateDto>> state = read_project_state_text(body);
  if (!state) return cam_fail(malformed_response_error(status, state.error().message));
  // May hold nullopt, which is success here; fetch_project_state turns it into an error.
  return std::move(*state);
}

}  // namespace kolvo::cam_client
