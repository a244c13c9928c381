/*
 * Packs named attachments into a tar archive and compresses bytes as gzip, all in memory.
 * TarWriter appends to one buffer: add writes a header block and the data, preceded by a long-name
 * record where needed, and finish ends the archive and gives the buffer away, so it comes last.
 * Each record is filled up to whole 512-byte blocks, which keeps the next header aligned. Times
 * are written as zero, so the same attachments in the same order give the same tar bytes.
 */
#include "bug_report/report_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace kolvo::bug_report {

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kCopyPiece = 8192;

// Octal digits with leading zeros, then a zero byte, filling `width` bytes.
void put_octal(std::uint8_t* field, std::size_t width, std::uint64_t value) {
  // Works from the right: 0644 in 8 bytes becomes "0000644" and the zero byte. A value with more
  // than width - 1 octal digits would lose its highest ones.
  for (std::size_t i = width - 1; i-- > 0;) {
    field[i] = static_cast<std::uint8_t>('0' + (value & 7));
    value >>= 3;
  }
  field[width - 1] = 0;
}

// The first bytes of the name up to `limit`, cut back to a whole UTF-8 character.
std::string_view utf8_prefix(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return name;
  // If a two-byte character sits at bytes 99 and 100, name[100] is a continuation byte, so the cut
  // moves back to 99 and drops the character whole.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

ReportResult<Bytes> gzip_bytes(std::span<const std::uint8_t> data) {
  // One deflate call over the whole input into a buffer of deflateBound's
  // size, which zlib guarantees is enough for Z_FINISH at once.
  if (data.size() > (std::size_t{1} << 31)) return report_failure(ReportError::io("the archive is too large to compress"));
  z_stream stream{};
  // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper instead of its own.
  if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return report_failure(ReportError::io("the gzip writer cannot start"));
  }
  // The zeroed header carries no time or file name, and 255 stands for an unknown system. It must
  // be set before the first deflate call and stay alive until the header is written.
  gz_header header{};
  header.os = 255;
  deflateSetHeader(&stream, &header);
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const std::size_t written = stream.total_out;
  const std::string message = stream.msg != nullptr ? stream.msg : "zlib error " + std::to_string(result);
  deflateEnd(&stream);
  // Anything but Z_STREAM_END, even Z_OK, means that the stream is incomplete.
  if (result != Z_STREAM_END) return report_failure(ReportError::io("the gzip writer failed: " + message));
  out.resize(written);
  return out;
}

void TarWriter::header(std::string_view name, char type, std::uint64_t size) {
  std::array<std::uint8_t, kBlock> block{};
  std::memcpy(block.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  put_octal(block.data() + 100, 8, 0644);
  if (type == 'L') {
    put_octal(block.data() + 108, 8, 0);
    put_octal(block.data() + 116, 8, 0);
  }
  put_octal(block.data() + 124, 12, size);
  put_octal(block.data() + 136, 12, 0);
  // A regular file is marked with a zero byte, the older form of '0'; 'L' marks a GNU long-name
  // record.
  block[156] = type == '0' ? 0 : static_cast<std::uint8_t>(type);
  // With the blank and zero byte that follow, this is GNU tar's magic, which goes with the 'L'
  // records.
  std::memcpy(block.data() + 257, "ustar ", 6);
  block[263] = ' ';
  block[264] = 0;
  // The checksum is defined over the block with its own field read as blanks, so this fill must
  // come before the sum, and the sum after every other field.
  std::memset(block.data() + 148, ' ', 8);
  unsigned sum = 0;
  for (const std::uint8_t b : block) sum += b;
  put_octal(block.data() + 148, 8, sum);
  out_.insert(out_.end(), block.begin(), block.end());
}

ReportVoid TarWriter::add(std::string_view name, std::span<const std::uint8_t> data) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return report_failure(ReportError::io("the archive cannot hold an attachment named \"" + std::string(name.substr(0, name.find('\0'))) + "\""));
  }
  // Fills to the next block: 700 bytes get 324 more, while 1024 get none thanks to the outer
  // remainder.
  const auto pad = [this](std::size_t length) { out_.resize(out_.size() + (kBlock - length % kBlock) % kBlock, 0); };
  // The name field holds 100 bytes, so from that length on there is no room for an ending zero.
  // The full name then goes ahead in its own record, whose size counts the zero, and the normal
  // header keeps a shortened copy.
  if (name.size() >= 100) {
    header("././@LongLink", 'L', name.size() + 1);
    out_.insert(out_.end(), name.begin(), name.end());
    out_.push_back(0);
    pad(name.size() + 1);
  }
  header(utf8_prefix(name, 100), '0', data.size());
  out_.reserve(out_.size() + data.size() + kBlock);
  for (std::size_t at = 0; at < data.size(); at += kCopyPiece) {
    const std::size_t piece = std::min(kCopyPiece, data.size() - at);
    out_.insert(out_.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                data.begin() + static_cast<std::ptrdiff_t>(at + piece));
  }
  pad(data.size());
  return {};
}

Bytes TarWriter::finish() && {
  // Two zero blocks mark the end of a tar archive.
  out_.resize(out_.size() + 2 * kBlock, 0);
  return std::move(out_);
}

}  // namespace kolvo::bug_report
