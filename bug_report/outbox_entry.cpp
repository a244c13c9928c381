/*
 * Builds the two files of an outbox entry, the sealed container and its JSON envelope, and writes
 * them into one folder. store_outbox_entry makes the envelope's text first, so a text that cannot
 * be encoded leaves no file behind; the container is written next and the envelope last. Both
 * paths use the same stem of the id, which ties the pair together. The envelope's size and hash
 * come from the very bytes that are stored.
 */
#include "bug_report/outbox_entry.h"

#include <sodium.h>

#include "api_model/json_text.h"
#include "service/files/replace_file.h"

namespace kolvo::bug_report {

namespace {

std::string joined(std::string_view folder, std::string_view name) {
  // "out" and "out/" both give "out/x.json"; an empty folder gives the bare name, which is
  // relative to the working directory.
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t b : digest) {
    // The high half goes first: the byte 0xA3 adds 'a' and then '3'.
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace

std::string report_file_stem(std::string_view id) {
  std::string stem;
  for (const char c : id) {
    // Slashes, dots and underscores are dropped, not replaced: "../a_b-1" becomes "ab-1", so an id
    // cannot add a folder to the path.
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (keep) stem += c;
  }
  return stem;
}

std::string sealed_report_path(std::string_view folder, std::string_view id) {
  return joined(folder, report_file_stem(id) + ".age");
}

std::string envelope_path(std::string_view folder, std::string_view id) {
  return joined(folder, report_file_stem(id) + ".json");
}

std::string_view report_os() { return "linux"; }

// The choice is made at compile time, and a build for a third processor stops until its name is
// added here.
std::string_view report_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
#error "name this processor for the bug-report envelope"
#endif
}

ReportResult<std::string> envelope_text(std::string_view id, std::string_view app, std::string_view version,
                                        std::span<const std::uint8_t> container) {
  api_model::JsonSink sink(128);
  // The comma is written ahead of every member but the first, so none trails the last one. A new
  // member therefore passes false and goes after "id".
  const auto member = [&](std::string_view key, bool first) {
    (void)sink.raw(first ? "\n  " : ",\n  ");
    (void)sink.string(key);
    (void)sink.raw(": ");
  };
  (void)sink.raw('{');
  member("id", true);
  (void)sink.string(id);
  member("app", false);
  (void)sink.string(app);
  member("version", false);
  (void)sink.string(version);
  member("os", false);
  (void)sink.string(report_os());
  member("arch", false);
  (void)sink.string(report_arch());
  member("size", false);
  (void)sink.unsigned_integer(container.size());
  member("sha256", false);
  (void)sink.string(sha256_hex(container));
  (void)sink.raw("\n}");
  // The sink's failures are sticky: the first one is what take() returns.
  auto text = std::move(sink).take();
  if (!text) return report_failure(ReportError::json(text.error().message));
  return std::move(text).value();
}

ReportVoid store_outbox_entry(const std::string& folder, std::string_view id, std::string_view app,
                                std::string_view version, std::span<const std::uint8_t> container) {
  KOLVO_TRY(std::string envelope, envelope_text(id, app, version, container));
  // No folders are made here: the outbox's set-up makes the one folder.
  const service::ReplaceOptions options{.file_mode = 0600, .folder_mode = std::nullopt};
  // Each file is written to a temporary name, synced, renamed and the folder
  // synced, so the container is on disk before the envelope is published.
  const std::string_view container_bytes(reinterpret_cast<const char*>(container.data()), container.size());
  if (Status written = service::replace_file(sealed_report_path(folder, id), container_bytes, options); !written) {
    return report_failure(ReportError::io(written.error().message));
  }
  // Has to stay after the container's write, since a reader takes the envelope as the sign that
  // the container is complete.
  if (Status written = service::replace_file(envelope_path(folder, id), envelope, options); !written) {
    return report_failure(ReportError::io(written.error().message));
  }
  return {};
}

}  // namespace kolvo::bug_report
