/*
 * Sends HTTP requests below a base URL and sorts the replies into answers and errors.
 * Client::request checks the method and the joined URL, hands the exchange to detail::perform,
 * then returns a 2xx reply as an Answer and passes other statuses to error_from_answer. get_text
 * builds on it, while the path helpers prepare segments that pass its URL check. Clients made by
 * for_stock share one immutable settings object with their source.
 */
#include "client/client.h"

#include <algorithm>

#include "api_model/json_record.h"
#include "base/unicode.h"
#include "client/http.h"

namespace kolvo::client {

namespace {

// RFC 9110's token characters, the only ones a method may hold.
bool is_token_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A space, a line break or any other control byte would end or split the
// request line.
bool breaks_request_line(unsigned char c) { return c <= 0x20 || c == 0x7F; }

// The URL as messages write it: the bytes that would break a line of text
// as "%XX".
std::string shown_url(std::string_view url) {
  // Line feed (0x0A) becomes "%0A", the high four bits picking '0' and the low four 'A'. A space
  // stays as it is, since it does not break a line of text.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(url.size());
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      shown += '%';
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    } else {
      shown += ch;
    }
  }
  return shown;
}

struct ErrorBody {
  std::string code;
  std::string message;
};

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. Both fields may be missing, which leaves them empty for error_from_answer to fill.
const api_model::JsonRecordSpec<ErrorBody>& error_body_spec() {
  using api_model::FieldNeed;
  using api_model::json_field;
  static const api_model::JsonRecordSpec<ErrorBody> spec{
      "ErrorResponse",
      {json_field("code", FieldNeed::Defaulted, &ErrorBody::code, api_model::read_text),
       json_field("message", FieldNeed::Defaulted, &ErrorBody::message, api_model::read_text)}};
  return spec;
}

}  // namespace

void init_http_client() { detail::init_library(); }

Client Client::create(std::string_view base_url, HttpSettings settings) {
  init_http_client();
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  return Client(std::string(base_url), std::make_shared<const HttpSettings>(settings));
}

Client Client::for_stock(std::optional<std::string_view> stock) const {
  // Starts from the base and settings instead of copying this client, so a stock bound earlier is
  // not carried over. An absent or blank stock therefore gives an unbound client.
  Client bound(base_, settings_);
  if (stock) {
    const std::string_view trimmed = unicode::trim_white_space(*stock);
    if (!trimmed.empty()) bound.stock_ = std::string(trimmed);
  }
  return bound;
}

ClientResult<Answer> Client::request(std::string_view method, std::string_view path, std::optional<std::string> body,
                                     std::optional<std::chrono::milliseconds> timeout) const {
  const std::string url = base_ + std::string(path);
  const std::string shown = shown_url(url);
  auto not_built = [&](std::string_view why) {
    return client_failure(ClientError::transport("request to " + shown + " not built: " + std::string(why)));
  };
  if (method.empty()) return not_built("the method is empty");
  for (const char c : method) {
    if (!is_token_char(static_cast<unsigned char>(c))) return not_built("the method holds a character no method may hold");
  }
  // The whole URL is checked, base included, and nothing is encoded here: a path with a raw space
  // is refused before anything is sent, so callers encode their segments first.
  for (const char c : url) {
    if (breaks_request_line(static_cast<unsigned char>(c))) {
      return not_built("the URL holds a space, a line break or a control character");
    }
  }
  // The exchange points at the local body, which must stay in place until perform returns. A
  // caller's timeout replaces the request timeout alone; the connect timeout still comes from the
  // settings.
  const detail::HttpExchange exchange{
      .method = method,
      .url = url,
      .body = &body,
      .connect_timeout = settings_->connect_timeout,
      .timeout = timeout.value_or(settings_->request_timeout),
      .answer_limit = settings_->answer_limit,
  };
  ClientResult<detail::HttpReply> reply = detail::perform(exchange, shown);
  body.reset();  // sent or failed: the request's bytes are no longer needed
  if (!reply) return client_failure(std::move(reply).error());
  if (reply->status >= 200 && reply->status <= 299)
    return Answer{reply->status, std::move(reply->body), std::move(reply->headers)};
  return client_failure(error_from_answer(reply->status, reply->body));
}

// Folds ASCII letters only, so "content-type" finds "Content-Type" whatever the locale. The size
// test must come first, because std::equal is given no end for name. With repeated fields the
// first wins, and the pointer lasts only as long as this Answer's headers.
const std::string* Answer::header(std::string_view name) const {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [field, value] : headers) {
    if (field.size() == name.size() &&
        std::equal(field.begin(), field.end(), name.begin(), [&](char a, char b) { return fold(a) == fold(b); }))
      return &value;
  }
  return nullptr;
}

ClientResult<std::string> Client::get_text(std::string_view path,
                                           std::optional<std::chrono::milliseconds> timeout) const {
  ClientResult<Answer> answer = request("GET", path, std::nullopt, timeout);
  if (!answer) return client_failure(std::move(answer).error());
  return unicode::lossy_utf8(answer->body);
}

// Works byte by byte, so "a/b c" becomes "a%2Fb%20c" and a two-byte UTF-8 letter becomes two
// escapes. '%' is escaped as well, so text must be passed unencoded: "%20" would turn into
// "%2520".
std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                      c == '-' || c == '.' || c == '_';
    if (kept) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string item_path(std::string_view design_id, const ItemId& item_id, std::string_view suffix) {
  // The suffix is appended as given, so it may hold slashes, but any text in it that needs
  // encoding must be encoded by the caller.
  return "/designs/" + encode_path_segment(design_id) + "/items/" + encode_path_segment(item_id.text()) +
         std::string(suffix);
}

ClientError error_from_answer(std::uint16_t status, std::string_view body) {
  std::string text = unicode::lossy_utf8(body);
  Result<ErrorBody> read = api_model::read_json_text(text, api_model::record_form(error_body_spec()));
  // A body that does not decode as the error record, such as plain text, becomes the message
  // whole, under the code "error".
  if (!read) return ClientError{"error", std::move(text), status};
  ClientError error;
  error.code = read->code.empty() ? std::string("error") : std::move(read->code);
  // Each empty field falls back by itself: {"code":"gone"} keeps the code "gone" and shows the
  // full body as its message.
  error.message = read->message.empty() ? std::move(text) : std::move(read->message);
  error.status = status;
  return error;
}

}  // namespace kolvo::client
