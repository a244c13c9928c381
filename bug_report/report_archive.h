// The report archive: a gzip stream (level 6, no name, time zero, OS byte
// 255) of a GNU tar of the included attachments, built whole in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bug_report/report_error.h"
#include "bug_report/seal.h"

namespace kolvo::bug_report {

// One gzip stream of the bytes at level 6. Io with zlib's text on failure.
ReportResult<Bytes> gzip_bytes(std::span<const std::uint8_t> data);

// Appends tar entries into a buffer: a header block (after a GNU long-name
// entry when the name has 100 bytes or more), the data, zero padding to 512.
class TarWriter {
 public:
  // Io for a name the header cannot carry (empty or holding a zero byte).
  ReportVoid add(std::string_view name, std::span<const std::uint8_t> data);
  // The two empty blocks that end the archive; the bytes written.
  Bytes finish() &&;

 private:
  void header(std::string_view name, char type, std::uint64_t size);
  Bytes out_;
};

}  // namespace kolvo::bug_report
