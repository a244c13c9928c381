// gzip members written by hand around zlib's raw deflate, so that each header
// field and a missing or wrong trailer can be had on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvo::design::yaml::testing {

// The defaults give a plain member with a correct trailer and no optional header field.
// `wrong_trailer` matters only while `trailer` is set, and it spoils the checksum but not the
// size.
struct GzipForm {
  std::string file_name;  // FNAME when not empty
  std::string comment;    // FCOMMENT when not empty
  std::string extra;      // FEXTRA when not empty
  bool header_check = false;
  bool trailer = true;
  bool wrong_trailer = false;
};

// Negative window bits make zlib leave out its own header and checksum, so the caller can put gzip
// framing around the bytes.
inline std::string raw_deflate(std::string_view text, int level = Z_DEFAULT_COMPRESSION) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // With deflateBound bytes of room, one deflate call with Z_FINISH completes the stream, so no
  // loop is needed; `out` is then cut to the bytes written.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string gzip_member(std::string_view text, const GzipForm& form = {}) {
  unsigned char flags = 0;
  // Each flag bit announces a field written below. gzip fixes the order as extra, name, comment,
  // header check, whatever the order of the bits.
  if (form.header_check) flags |= 0x02;
  if (!form.extra.empty()) flags |= 0x04;
  if (!form.file_name.empty()) flags |= 0x08;
  if (!form.comment.empty()) flags |= 0x10;
  std::string out = {'\x1F', '\x8B', '\x08', static_cast<char>(flags), 0, 0, 0, 0, 0, '\x03'};
  if (!form.extra.empty()) {
    // The length is two bytes, low byte first: 300 is written as 2C 01. `extra` must stay within
    // 65535 bytes, or the length no longer matches.
    out += static_cast<char>(form.extra.size() & 0xFF);
    out += static_cast<char>(form.extra.size() >> 8);
    out += form.extra;
  }
  // The closing zero needs a string of length one, since appending the literal "\0" would add
  // nothing.
  if (!form.file_name.empty()) out += form.file_name + std::string(1, '\0');
  if (!form.comment.empty()) out += form.comment + std::string(1, '\0');
  if (form.header_check) out += "\xAB\xCD";
  out += raw_deflate(text);
  if (form.trailer) {
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    // Flipping every bit guarantees a value that differs from the right one.
    if (form.wrong_trailer) crc ^= 0xFFFFFFFFu;
    const auto size = static_cast<std::uint32_t>(text.size());
    // The checksum and then the size of the uncompressed text, each low byte first.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  }
  return out;
}

// A member of `size` zero bytes, deflated in pieces (a bomb: about 1/1000 of
// its size).
inline std::string gzip_zeros(std::size_t size) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out = {'\x1F', '\x8B', '\x08', 0, 0, 0, 0, 0, 0, '\x03'};
  std::string buffer(1 << 16, '\0');
  std::size_t left = size;
  while (true) {
    const std::size_t piece = std::min(left, zeros.size());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(piece);
    left -= piece;
    // `left` is already reduced here, so the last piece carries Z_FINISH; a size of 0 still makes
    // one pass and ends the stream.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    // A full output buffer may mean that more output is pending, so deflate is called again until
    // it leaves room.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      status = deflate(&stream, flush);
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    if (flush == Z_FINISH && status == Z_STREAM_END) break;
  }
  // The member ends with its deflate data; no checksum or size is written after it.
  deflateEnd(&stream);
  return out;
}

}  // namespace kolvo::design::yaml::testing
