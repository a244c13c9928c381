#include "server/safety/request_schemas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/schema_check.h"
#include "base/unicode.h"
#include "server/specs/documents.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

// The node itself, or the one its "$ref" names.
const ordered_json* referenced(const ordered_json& document, const ordered_json& node) {
  const auto ref = node.find("$ref");
  if (ref == node.end() || !ref->is_string()) return &node;
  return api_model::json_reference(document, ref->get_ref<const std::string&>());
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return text;
}

std::vector<OperationRules> read_rules(const ordered_json& document) {
  std::vector<OperationRules> out;
  for (const auto& [path, item] : document["paths"].items()) {
    for (const auto& [method, operation] : item.items()) {
      if (!operation.is_object() || !operation.contains("operationId")) continue;
      OperationRules rules{upper(method), path, nullptr, false, {}};
      if (const auto body = operation.find("requestBody"); body != operation.end()) {
        const ordered_json* request = referenced(document, *body);
        if (request) rules.body_required = request->value("required", false);
        if (request && request->contains("content")) {
          const ordered_json& content = (*request)["content"];
          if (const auto json = content.find("application/json"); json != content.end() && json->contains("schema"))
            rules.body = &(*json)["schema"];
        }
      }
      for (const ordered_json* parameters : {item.contains("parameters") ? &item["parameters"] : nullptr,
                                             operation.contains("parameters") ? &operation["parameters"] : nullptr}) {
        if (!parameters) continue;
        for (const ordered_json& entry : *parameters) {
          const ordered_json* parameter = referenced(document, entry);
          if (!parameter || !parameter->contains("schema")) continue;
          const std::string in = parameter->value("in", std::string());
          if (in != "query" && in != "path") continue;
          rules.parameters.push_back(
              ParameterRule{parameter->value("name", std::string()), in == "path", &(*parameter)["schema"]});
        }
      }
      out.push_back(std::move(rules));
    }
  }
  return out;
}

struct Rules {
  std::vector<OperationRules> all;
  std::vector<std::pair<std::string, std::size_t>> by_id;
};

const Rules& rules() {
  static const Rules built = [] {
    Rules out;
    out.all = read_rules(openapi_tree());
    std::size_t at = 0;
    for (const auto& [path, item] : openapi_tree()["paths"].items())
      for (const auto& [method, operation] : item.items())
        if (operation.is_object() && operation.contains("operationId"))
          out.by_id.emplace_back(operation["operationId"].get<std::string>(), at++);
    std::sort(out.by_id.begin(), out.by_id.end());
    return out;
  }();
  return built;
}

// Every value of a query key, decoded ('+' as a space); none when a pair
// does not decode, which the route's own reader refuses in its words.
std::optional<std::vector<std::string>> query_values(std::string_view query, std::string_view key) {
  std::vector<std::string> values;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string pair(query.substr(0, amp));
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    std::replace(pair.begin(), pair.end(), '+', ' ');
    const std::size_t eq = pair.find('=');
    std::optional<std::string> name = service::percent_decode(std::string_view(pair).substr(0, eq));
    std::optional<std::string> value =
        service::percent_decode(eq == std::string::npos ? std::string_view() : std::string_view(pair).substr(eq + 1));
    if (!name || !value) return std::nullopt;
    if (*name == key) values.push_back(std::move(*value));
  }
  return values;
}

// The query value as the JSON its schema reads: a number's text as written
// when it reads whole as a number (NaN and infinities are no JSON number), a
// choice's text as a JSON string; none when the schema is not checked here.
std::optional<std::string> query_as_json(const ordered_json& schema, std::string_view text) {
  const std::string type = schema.value("type", std::string());
  if (type == "integer" || type == "number") {
    // A query may sign a number "+300"; JSON may not.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range is a number still: the check says how far it misses.
    const bool whole = !text.empty() && (error == std::errc{} || error == std::errc::result_out_of_range) &&
                       end == text.data() + text.size();
    // A JSON number has no leading '+' and no leading point.
    if (whole && !std::isnan(value) && !(error == std::errc{} && std::isinf(value)) && text.front() != '+' &&
        text.front() != '.')
      return std::string(text);
    return nlohmann::ordered_json(std::string(text)).dump();
  }
  if (type == "string" && schema.contains("enum")) return nlohmann::ordered_json(std::string(text)).dump();
  return std::nullopt;
}

}  // namespace

const ordered_json& openapi_tree() {
  static const ordered_json tree = ordered_json::parse(openapi_document());
  return tree;
}

const std::vector<OperationRules>& all_operation_rules() { return rules().all; }

const OperationRules* operation_rules(std::string_view operation_id) {
  const Rules& table = rules();
  const auto found = std::lower_bound(table.by_id.begin(), table.by_id.end(), operation_id,
                                      [](const auto& entry, std::string_view id) { return entry.first < id; });
  if (found == table.by_id.end() || found->first != operation_id) return nullptr;
  return &table.all[found->second];
}

std::optional<ApiError> request_refusal(const OperationRules& rules, const service::Request& request) {
  for (const ParameterRule& rule : rules.parameters) {
    std::optional<std::vector<std::string>> values;
    if (rule.in_path) {
      const auto capture = request.captures.find(rule.name);
      if (capture != request.captures.end()) values = std::vector<std::string>{capture->second};
    } else {
      values = query_values(request.query, rule.name);
    }
    if (!values || values->size() != 1) continue;
    const std::string_view text = unicode::trim_white_space((*values)[0]);
    if (text.empty()) continue;
    const std::optional<std::string> json = query_as_json(*rule.schema, text);
    if (!json) continue;
    // The parameter named as a member of a body, so the sentence names it.
    const ordered_json wrapper = {{"type", "object"}, {"properties", {{rule.name, *rule.schema}}}};
    api_model::SchemaCheck checked =
        api_model::check_json_against_schema("{" + ordered_json(rule.name).dump() + ":" + *json + "}", wrapper,
                                             openapi_tree());
    if (checked.verdict == api_model::SchemaVerdict::Refused)
      return api_error(checked.error.code, std::move(checked.error.message));
  }
  if (!rules.body) return std::nullopt;
  if (unicode::trim_white_space(request.body).empty()) {
    // An optional body left out keeps the route's own meaning (its defaults).
    if (!rules.body_required) return std::nullopt;
    // Every body the document requires is one object (its test holds it so).
    return api_error("invalid_request", "the request body is missing: the body must be a JSON object");
  }
  api_model::SchemaCheck checked = api_model::check_json_against_schema(request.body, *rules.body, openapi_tree());
  if (checked.verdict != api_model::SchemaVerdict::Refused) return std::nullopt;
  return api_error(checked.error.code, std::move(checked.error.message));
}

}  // namespace kolvo::server
