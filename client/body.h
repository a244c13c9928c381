// Request bodies built as JSON object values: written compactly, members in
// insertion order, into a buffer that starts at 128 bytes.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "client/client.h"

namespace kolvo::client {

// The JSON text of `value`; a value the writer refuses (a text that is not
// UTF-8, a tree nested too deep) gives "request body not encoded: {reason}",
// code "transport", status 0, and the call sends nothing.
ClientResult<std::string> encode_json_body(const nlohmann::ordered_json& value);

}  // namespace kolvo::client
