// Values the request tests derive from a schema of the served document.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kolvo::server::testing {

// A value of the wrong JSON kind for a schema's type, in the caller's JSON.
template <class Json>
Json wrong_kind(const std::string& type) {
  if (type == "string") return true;
  if (type == "number" || type == "integer") return Json::object();
  if (type == "boolean") return "yes";
  if (type == "array") return Json::object();
  return Json::array();
}

}  // namespace kolvo::server::testing
