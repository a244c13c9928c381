// The server's one handle on the CAM application Quorvane, a separate program
// on this computer: the interface every route uses, its implementation and
// the two failures routes answer with (refused, or not usable). The machinery
// behind it is in quorvane.h, kept out of the server state's users.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_machine.h"
#include "api_model/cam_tool.h"
#include "api_model/job_export.h"
#include "base/result.h"
#include "server/cam/send/records.h"
#include "server/error/api_error.h"

namespace kolvo::server {

inline constexpr std::string_view kCamLogTarget = "kolvo_server::cam::quorvane";

// Plain HTTP on this machine, the CAM application's own port.
inline constexpr std::string_view kDefaultQuorvaneUrl = "http://127.0.0.1:8787";

// With the sentence for the user.
class CamError {
 public:
  enum class Kind : std::uint8_t { Rejected, Unavailable };
  static CamError rejected(std::string text) { return CamError(Kind::Rejected, std::move(text)); }
  static CamError unavailable(std::string text) { return CamError(Kind::Unavailable, std::move(text)); }
  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  friend bool operator==(const CamError&, const CamError&) = default;

 private:
  CamError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <class T>
using CamOutcome = Result<T, CamError>;

using api_model::CamTool;

class CamGateway {
 public:
  virtual ~CamGateway() = default;
  // "QuorvaneGateway { url: \"…\", silent: false }".
  virtual std::string debug_text() const = 0;
  virtual CamOutcome<std::vector<CamTool>> list_tools() const = 0;
  virtual CamOutcome<std::vector<api_model::CamMachine>> list_machines() const = 0;
  // Paths of the projects the CAM application has open.
  virtual CamOutcome<std::vector<std::string>> open_projects() const = 0;
  // Every step of one stock's settings; `progress` (done, total) is borrowed
  // for the call.
  virtual CamOutcome<std::vector<SentPanel>> send_job(
      const SendSettings& settings, const std::function<void(std::uint64_t, std::uint64_t)>& progress) const = 0;
};

class QuorvaneGateway final : public CamGateway {
 public:
  QuorvaneGateway() = default;
  explicit QuorvaneGateway(std::string base_url) : url(std::move(base_url)) {}

  std::string debug_text() const override;
  CamOutcome<std::vector<CamTool>> list_tools() const override;
  CamOutcome<std::vector<api_model::CamMachine>> list_machines() const override;
  CamOutcome<std::vector<std::string>> open_projects() const override;
  // A laser power outside 0 to 100 percent is refused before anything is
  // sent; the library's tool facts complete the settings and each step
  // becomes one CAM project, in order. The first failing step ends the send.
  CamOutcome<std::vector<SentPanel>> send_job(
      const SendSettings& settings, const std::function<void(std::uint64_t, std::uint64_t)>& progress) const override;

  std::string url = std::string(kDefaultQuorvaneUrl);  // fixed at start-up
  std::shared_ptr<std::atomic<bool>> silent = std::make_shared<std::atomic<bool>>(false);
};

// An http or https URL (scheme in any case, surrounding white space ignored)
// without user information, host "localhost", an IPv4 address of 127.0.0.0/8
// or [::1], optional decimal port.
bool is_loopback_http_url(std::string_view url);

// KOLVO_QUORVANE_URL when set, valid UTF-8, not blank after trimming and a
// loopback http(s) URL (the value as set, blanks kept); the default otherwise. A value
// refused for its host or scheme logs one warning naming the variable: job
// geometry and tool data must not leave this computer.
std::string quorvane_url_from_environment();

// Message unchanged: Unavailable 502 "cam_unavailable", Rejected 422
// "cam_rejected".
ApiError cam_error_to_api_error(const CamError& error);

// For the job export and the pin-row send: 200 with the record's JSON, or the
// error's own answer; a record that cannot be written (text not UTF-8)
// answers 500 "internal".
JsonAnswer job_export_response(Result<api_model::JobExport, ApiError> result);

}  // namespace kolvo::server
