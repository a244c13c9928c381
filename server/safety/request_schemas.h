// What the served OpenAPI document says each operation takes (its body's and
// parameters' schemas), read from the document compiled into the program so
// the routes check exactly what it says. RouteTable runs the check before
// every handler whose operation has a body or a query or path parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/error/api_error.h"
#include "service/router/http.h"

namespace kolvo::server {

// A query or path parameter of the document.
struct ParameterRule {
  std::string name;
  bool in_path = false;                            // a capture of the path; else a query key
  const nlohmann::ordered_json* schema = nullptr;  // a node of the document
};

struct OperationRules {
  std::string method;   // upper case
  std::string pattern;  // the document's path, "/designs/{id}"
  const nlohmann::ordered_json* body = nullptr;  // the JSON body's schema; none: the operation reads none
  bool body_required = false;                    // the document's requestBody says `required: true`
  std::vector<ParameterRule> parameters;
};

// The document, parsed once and kept for the process.
const nlohmann::ordered_json& openapi_tree();

// None when the document has no operation of that operationId.
const OperationRules* operation_rules(std::string_view operation_id);
// Every operation's rules, in the document's order.
const std::vector<OperationRules>& all_operation_rules();

// The refusal of a request the rules do not take, or none: a blank body (no
// bytes or white space only) where the document requires one, which a
// handler would read as an object with every member absent and so reset or
// add what the user never asked for; well-formed JSON outside the body's
// schema; a number or choice parameter outside its schema, in the query or
// the path. A malformed body, an undecodable query value or a repeated key is
// left to the route's reader. 400 "invalid_request", naming the member or
// parameter.
std::optional<ApiError> request_refusal(const OperationRules& rules, const service::Request& request);

}  // namespace kolvo::server
