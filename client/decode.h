// Every typed call's step after a 2xx answer: the body read as exactly one
// JSON value of the expected record (white space around allowed), with one
// failure sentence naming the path and status.
#pragma once

#include <string>
#include <string_view>

#include "api_model/json_record.h"
#include "client/client.h"

namespace kolvo::client {

// "answer to {path} (HTTP {status}) not decoded: {reason}", code "transport", status 0.
inline ClientError not_decoded(std::string_view path, std::uint16_t status, std::string_view reason) {
  return ClientError::transport("answer to " + std::string(path) + " (HTTP " + std::to_string(status) +
                                ") not decoded: " + std::string(reason));
}

// `form` is a reader of api_model's record framework (record_form(spec),
// list_form(...), read_text, ...); `path` is the path as it was requested.
template <class Form>
ClientResult<api_model::FormValue<Form>> decode_answer(std::string_view path, const Answer& answer, Form form) {
  auto value = api_model::read_json_text(answer.body, form);
  if (!value) return client_failure(not_decoded(path, answer.status, value.error().message));
  return std::move(*value);
}

}  // namespace kolvo::client
