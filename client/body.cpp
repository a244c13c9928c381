/*
 * Writes a JSON value as request text and turns a writer error into a transport failure callers
 * can return unsent.
 */
#include "client/body.h"

#include "api_model/json_text.h"

namespace kolvo::client {

ClientResult<std::string> encode_json_body(const nlohmann::ordered_json& value) {
  Result<std::string> text = api_model::json_value_text(value);
  if (!text) return client_failure(ClientError::transport("request body not encoded: " + text.error().message));
  return std::move(*text);
}

}  // namespace kolvo::client
