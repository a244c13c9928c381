// The server's two API documents, written by hand beside the routes and
// carried in the program: the OpenAPI 3.0.3 document of the HTTP routes and
// the AsyncAPI 2.6.0 document of the two event streams. Served unchanged as
// "application/json"; stored once, never built or copied per request.
#pragma once

#include <string_view>

namespace kolvo::server {

std::string_view openapi_document();
std::string_view asyncapi_document();

}  // namespace kolvo::server
