/*
 * Runs a real server inside the test process and sends it requests through libcurl. Both
 * constructors install the program's services, put the token file in the instance's own folder and
 * start the server; whole_table() prepares a configuration and uses the second one. http_call()
 * makes one curl handle per request, and two callbacks collect the body and headers into its
 * answer. A failed start is recorded as a test failure and leaves no server, after which port()
 * gives 0 and stop() an empty Status.
 */
#include "server/tests/test_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "assembly/assembled_view.h"
#include "design/yaml/yaml_design.h"
#include "job/item_parts_probe.h"
#include "product/product_services.h"
#include "server/router/router.h"
#include "server/safety/safety.h"

namespace kolvo::server::testing {

void install_program_services() {
  static std::once_flag once;
  std::call_once(once, [] {
    product::install_product_services();
    assembly::install_assembly_services();
    design::yaml::install_yaml_design_reader();
    job::install_item_parts_probe();
  });
}

TestServer::TestServer(service::Router router, void (*adjust)(ServeConfig&)) {
  install_program_services();
  ServeConfig config;
  // Port 0 lets the system pick a free port, so servers can run side by side; port() tells which
  // one it was.
  config.port = 0;
  config.host = "127.0.0.1";
  if (adjust) adjust(config);
  // Set after adjust has run, so the hook cannot move the token file out of this instance's
  // folder.
  config.token_file = token_file();
  Result<std::unique_ptr<Server>> started = Server::start(std::move(config), std::move(router));
  if (!started) {
    // A constructor cannot use gtest's ASSERT macros, which return from the function, so the
    // failure is recorded and server_ stays null.
    ADD_FAILURE() << "the test server did not start: " << started.error().message;
    return;
  }
  server_ = std::move(*started);
}

TestServer::TestServer(service::Router router, ServeConfig config) {
  install_program_services();
  config.token_file = token_file();
  Result<std::unique_ptr<Server>> started = Server::start(std::move(config), std::move(router));
  if (!started) {
    ADD_FAILURE() << "the test server did not start: " << started.error().message;
    return;
  }
  server_ = std::move(*started);
}

// Runs before the members are destroyed, so the folder with the token file still exists while the
// server stops.
TestServer::~TestServer() { (void)stop(); }

Status TestServer::stop() { return server_ ? server_->stop() : Status(); }

std::uint16_t TestServer::port() const { return server_ ? server_->port() : 0; }

std::string TestServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

std::optional<std::string> HttpAnswer::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The sizes must match first, because std::equal takes its length from key alone and would
    // read past a shorter name.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return std::nullopt;
}

namespace {

// curl may deliver a body in several pieces, so each is appended. Returning any other count would
// make curl abort the transfer.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::size_t collect_header(char* data, std::size_t size, std::size_t count, void* out) {
  auto* answer = static_cast<HttpAnswer*>(out);
  std::string_view line(data, size * count);
  // A new status line (after a 100 Continue) starts the headers over.
  if (line.starts_with("HTTP/")) answer->headers.clear();
  // Only the first colon splits, so a value may contain more. The status line and the blank last
  // line have none and are skipped.
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    answer->headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return size * count;
}

}  // namespace

Result<HttpAnswer> http_call(const HttpCall& call) {
  static std::once_flag once;
  // Global set-up is done once, before any handle exists, even when several threads make their
  // first call together.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return fail("curl_easy_init failed");
  HttpAnswer answer;
  curl_slist* headers = nullptr;
  for (const std::string& header : call.headers) headers = curl_slist_append(headers, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for time-outs, which matters when tests call from several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(call.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (call.body) {
    // curl does not copy these bytes, so call.body must outlive the transfer. The explicit size
    // lets a body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
  }
  if (call.method == "HEAD") {
    // Without this curl would wait for the body that a HEAD answer's Content-Length announces.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (call.method != "GET" || call.body) {
    // Setting a body turns the request into a POST, so even a GET with a body has to name its
    // method.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  }
  const CURLcode code = curl_easy_perform(curl);
  // The status must be read before the handle is freed. A 4xx or 5xx answer is still CURLE_OK
  // here.
  if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return fail(std::string("curl: ") + curl_easy_strerror(code));
  return answer;
}

HttpAnswer http_get(const std::string& url, std::vector<std::string> headers) {
  HttpCall call;
  call.url = url;
  call.headers = std::move(headers);
  Result<HttpAnswer> answer = http_call(call);
  if (!answer) {
    ADD_FAILURE() << "GET " << url << ": " << answer.error().message;
    return {};
  }
  return std::move(*answer);
}

std::unique_ptr<TestServer> TestServer::whole_table(const ServerParts& parts) {
  RouteTable table = build_router(parts);
  ServeConfig config;
  config.port = 0;
  config.host = "127.0.0.1";
  config.body_limit = parts.body_limit;
  // The index is taken while the table is still whole; into_router() below consumes it.
  config.outermost = safety_check(table.index());
  return std::make_unique<TestServer>(std::move(table).into_router(), std::move(config));
}

}  // namespace kolvo::server::testing
