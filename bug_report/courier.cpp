/*
 * Drains a folder of queued bug reports, where each report is a JSON envelope beside a container
 * file found through the envelope's id. Courier's thread loops in run, each round going through
 * sweep_outbox to send_outbox, which lists the envelopes, reads each container whole, uploads it
 * and removes the pair. A read or upload that fails costs only that entry its turn, while a folder
 * that cannot be listed or a file that cannot be removed ends the pass. lock_ guards stopping_ and
 * passes_ and is released for the length of a pass, so stop() can get in between uploads.
 */
#include "bug_report/courier.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "api_model/json_record.h"
#include "base/log.h"
#include "base/unicode.h"
#include "base/unique_fd.h"
#include "bug_report/http_post.h"

namespace kolvo::bug_report {

namespace {

// The container is bounded by the send's limit; a file much larger than that
// is not ours to upload.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// All seven fields are required, so text lacking one gives no Envelope and list_envelopes passes
// over that file.
const api_model::JsonRecordSpec<Envelope>& envelope_spec() {
  using api_model::FieldNeed;
  using api_model::json_field;
  using api_model::read_text;
  // Built once, at the first call; the language makes that safe when two overlapping passes arrive
  // together.
  static const api_model::JsonRecordSpec<Envelope> spec{
      "Envelope",
      {json_field("id", FieldNeed::Required, &Envelope::id, read_text),
       json_field("app", FieldNeed::Required, &Envelope::app, read_text),
       json_field("version", FieldNeed::Required, &Envelope::version, read_text),
       json_field("os", FieldNeed::Required, &Envelope::os, read_text),
       json_field("arch", FieldNeed::Required, &Envelope::arch, read_text),
       json_field("size", FieldNeed::Required, &Envelope::size, api_model::read_u64),
       json_field("sha256", FieldNeed::Required, &Envelope::sha256, read_text)}};
  return spec;
}

// Whether the name ends in ".json" with something before the dot.
bool is_envelope_name(std::string_view name) {
  // The last dot decides: "a.json" passes, "a.json.tmp" ends in "tmp" and does not, and a bare
  // ".json" has its dot at 0 and is refused.
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "json";
}

// Missing is kept apart from Failed because send_outbox treats them in opposite ways: a missing
// container finishes its entry, a failed read keeps it.
enum class ReadOutcome { Read, Missing, Failed };

// A regular file whole (never through a link), up to kMaxFileBytes.
ReadOutcome read_whole(const std::string& path, std::string& out, int& error) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. O_NONBLOCK
  // keeps the open of a FIFO without a writer from hanging the thread before the regular file
  // check below can refuse it.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) {
    error = errno;
    return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
  }
  struct stat info{};
  ReadOutcome outcome = ReadOutcome::Read;
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
    error = S_ISREG(info.st_mode) ? EFBIG : EINVAL;
    outcome = ReadOutcome::Failed;
  } else {
    out.clear();
    char buffer[65536];
    while (true) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno;
        outcome = ReadOutcome::Failed;
        break;
      }
      if (n == 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      // Checked again while reading, since the file can grow after fstat. Exactly 64 MiB still
      // passes; on a failure here `out` holds a partial text that the caller must not use.
      if (out.size() > kMaxFileBytes) {
        error = EFBIG;
        outcome = ReadOutcome::Failed;
        break;
      }
    }
  }
  return outcome;
}

// Envelope files that cannot be read or parsed are passed over without a log line and stay in the
// folder. The result is a snapshot: an entry added after the listing waits for the next pass.
ReportResult<std::vector<Envelope>> list_envelopes(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return report_failure(ReportError::io(std::strerror(errno)));
  std::vector<Envelope> envelopes;
  while (true) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // only a zero set beforehand tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      // Saved before closedir, which may change errno.
      const int error = errno;
      ::closedir(listing);
      if (error != 0) return report_failure(ReportError::io(std::strerror(error)));
      break;
    }
    const std::string_view name = entry->d_name;
    if (!is_envelope_name(name)) continue;
    std::string text;
    int error = 0;
    if (read_whole(folder + "/" + std::string(name), text, error) != ReadOutcome::Read) continue;
    auto envelope = read_envelope(text);
    if (envelope) envelopes.push_back(std::move(envelope).value());
  }
  // Byte order of the UTF-8 ids, stable for equal ids.
  std::stable_sort(envelopes.begin(), envelopes.end(),
                   [](const Envelope& a, const Envelope& b) { return a.id < b.id; });
  return envelopes;
}

// Any error but ENOENT goes back to send_outbox and ends its pass.
ReportVoid remove_if_present(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return report_failure(ReportError::io(std::strerror(errno)));
  return {};
}

// Size and SHA-256 are sent as the envelope states them, not computed from the container read in
// this pass.
std::vector<Header> upload_headers(const Envelope& envelope) {
  return {{"X-Quorvane-Client", "1"},
          {"Content-Type", "application/octet-stream"},
          {"X-Report-Id", envelope.id},
          {"X-Report-App", envelope.app},
          {"X-Report-Version", envelope.version},
          {"X-Report-Os", envelope.os},
          {"X-Report-Arch", envelope.arch},
          {"X-Report-Size", std::to_string(envelope.size)},
          {"X-Report-Sha256", envelope.sha256}};
}

// The upload of one container: accepted (2xx) or why not.
ReportVoid upload(std::string_view intake_base_url, const Envelope& envelope, const std::string& container) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(container.data());
  const std::vector<Header> headers = upload_headers(envelope);
  KOLVO_TRY(IntakeAnswer answer,
            http_post(std::string(intake_base_url) + "/api/report", headers, std::span(bytes, container.size())));
  // Any other status, a 302 for example, counts as a failure and keeps the entry.
  if (answer.status >= 200 && answer.status <= 299) return {};
  // The answer's bytes may be no valid UTF-8, and they end up in an error message that is logged.
  const std::string body = unicode::lossy_utf8(std::string_view(
      reinterpret_cast<const char*>(answer.body.data()), answer.body.size()));
  return report_failure(
      ReportError::intake(std::to_string(answer.status) + ": " + std::string(unicode::trim_white_space(body))));
}

}  // namespace

Result<Envelope> read_envelope(std::string_view text) { return api_model::read_json_record_text(envelope_spec(), text); }

// Entries are handled one at a time in id order. When a removal fails the entries after it are not
// tried, and a container that was accepted but not removed is uploaded again by the next pass.
ReportVoid send_outbox(const std::string& folder, std::string_view intake_base_url,
                         const std::function<bool()>& stop_requested) {
  KOLVO_TRY(std::vector<Envelope> envelopes, list_envelopes(folder));
  for (const Envelope& envelope : envelopes) {
    if (stop_requested && stop_requested()) break;
    const std::string container_path = sealed_report_path(folder, envelope.id);
    std::string container;
    int error = 0;
    const ReadOutcome read = read_whole(container_path, container, error);
    if (read == ReadOutcome::Failed) {
      // Kept: a container that cannot be read now may be readable later.
      log::info(kOutboxLog, "bug report " + envelope.id + " not sent yet: " + ReportError::io(std::strerror(error)).message());
      continue;
    }
    if (read == ReadOutcome::Read) {
      if (ReportVoid sent = upload(intake_base_url, envelope, container); !sent) {
        log::info(kOutboxLog, "bug report " + envelope.id + " not sent yet: " + sent.error().message());
        continue;
      }
    }
    // Sent, or its container is gone: the entry is done.
    KOLVO_TRY_STATUS(remove_if_present(container_path));
    // The envelope goes last because it is what list_envelopes finds. If the process dies between
    // the two removals, the next pass sees a missing container and clears the envelope; in the
    // other order a container would stay behind that no pass looks for.
    KOLVO_TRY_STATUS(remove_if_present(envelope_path(folder, envelope.id)));
  }
  return {};
}

void sweep_outbox(const ReportOutbox& outbox, const std::function<bool()>& stop_requested) {
  if (ReportVoid pass = send_outbox(outbox.outbox_folder, outbox.intake_base_url, stop_requested); !pass) {
    log::warn(kCourierLog, "the bug report outbox cannot be read: " + pass.error().message());
  }
}

// The thread holds a raw pointer to the courier, which is sound because the destructor joins the
// thread before the members go. If the thread cannot start, thread_ stays unjoinable and
// destroying the courier does nothing harmful.
std::unique_ptr<Courier> Courier::start(ReportOutbox outbox, std::chrono::milliseconds interval) {
  std::unique_ptr<Courier> courier(new Courier());
  try {
    courier->thread_ = std::thread([raw = courier.get(), outbox = std::move(outbox), interval]() mutable {
      raw->run(std::move(outbox), interval);
    });
  } catch (const std::system_error& error) {
    log::warn(kCourierLog, std::string("cannot start the bug report outbox: ") + error.what());
    return nullptr;
  }
  return courier;
}

Courier::~Courier() { stop(); }

// A later call, such as the destructor's after an explicit stop(), finds the thread no longer
// joinable and returns.
void Courier::stop() {
  {
    // The flag is set under the lock so that the change cannot fall between run's check of it and
    // its wait, where the notification would be lost. The block ends before the join, since the
    // thread needs the lock to finish.
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int Courier::passes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return passes_;
}

// Holds lock_ except during a sweep and while waiting.
void Courier::run(ReportOutbox outbox, std::chrono::milliseconds interval) {
  log::set_thread_name("bug-report-outbox");
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopping_) {
    ++passes_;
    // The callback below takes lock_ itself, and the mutex is not recursive, so sweeping with it
    // held would deadlock; stop() and passes() would also block for the length of an upload.
    hold.unlock();
    sweep_outbox(outbox, [this] {
      std::lock_guard<std::mutex> asking(lock_);
      return stopping_;
    });
    hold.lock();
    // The condition is tested before waiting, so a stop() that came during the sweep ends the loop
    // at once instead of after a whole interval.
    wake_.wait_for(hold, interval, [this] { return stopping_; });
  }
}

}  // namespace kolvo::bug_report
