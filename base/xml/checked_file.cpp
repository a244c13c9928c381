/*
 * Reads a whole file into memory only if its path, type, size and content pass, in that order. The
 * path is opened once and everything after works on that descriptor, which UniqueFd closes on
 * every return. The content check also stands alone as has_file_kind.
 */
#include "base/xml/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/unicode.h"
#include "base/unique_fd.h"
#include "base/xml/xml_reader.h"

namespace kolvo {
namespace {

std::string system_text(int error) { return std::system_category().message(error); }

const char* kind_reason(CheckedFileKind kind) {
  switch (kind) {
    case CheckedFileKind::Svg:
      return "not an SVG document";
    case CheckedFileKind::Png:
      return "not a PNG image";
    case CheckedFileKind::Font:
      return "not a TrueType or OpenType font";
    case CheckedFileKind::Text:
      break;
  }
  return "not of the expected kind";
}

}  // namespace

bool has_file_kind(std::string_view bytes, CheckedFileKind kind) {
  switch (kind) {
    case CheckedFileKind::Svg: {
      auto document = read_xml_document(bytes);
      // local_name() is lower-cased, so letter case does not matter.
      return document && unicode::to_lower(document->element(0).local_name()) == "svg";
    }
    case CheckedFileKind::Png:
      return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
    case CheckedFileKind::Font: {
      if (bytes.size() < 12) return false;  // the sfnt offset table
      const std::string_view tag = bytes.substr(0, 4);
      // The explicit length is needed because the tag begins with a NUL, at which a plain literal
      // would end.
      return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
    }
    case CheckedFileKind::Text:
      return true;
  }
  return false;
}

Result<std::string> read_checked_file(std::string_view path, CheckedFileKind kind, std::size_t max_bytes) {
  const std::string name(path);
  const auto refuse = [&](std::string_view reason) { return fail(name + ": " + std::string(reason)); };
  // open() stops at the first NUL, so the file opened would not be the one named.
  if (path.find('\0') != std::string_view::npos) return refuse("the path holds a NUL character");
  if (path.empty() || path.front() != '/') return refuse("the path is not absolute");

  // O_NONBLOCK: opening a FIFO without a writer must not hang; the type
  // check below refuses it before any read.
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return refuse(system_text(errno));
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return refuse(system_text(errno));
  if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
  const std::string too_large = "the file is larger than " + std::to_string(max_bytes) + " bytes";
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > max_bytes) return refuse(too_large);

  // Read at most one byte past the cap: a file that grew since fstat is refused too.
  std::string bytes;
  // The spare byte lets end of file show without growing the buffer: a 10-byte file fills 10 of
  // 11, and the next read returns 0.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes) return refuse(too_large);
      // Doubles up to one byte past the cap: with a cap of 100, a full buffer of 60 grows to 101,
      // not 120.
      bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return refuse(system_text(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > max_bytes) return refuse(too_large);
  bytes.resize(filled);
  if (!has_file_kind(bytes, kind)) return refuse(kind_reason(kind));
  return bytes;
}

}  // namespace kolvo
