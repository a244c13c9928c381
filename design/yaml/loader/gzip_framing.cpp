#include "design/yaml/loader/gzip_framing.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace kolvo::design::yaml {
namespace {

constexpr unsigned char kHeaderCheck = 0x02;
constexpr unsigned char kExtraField = 0x04;
constexpr unsigned char kFileName = 0x08;
constexpr unsigned char kComment = 0x10;
constexpr std::size_t kFixedHeader = 10;

// The offset of the deflate stream after the member's header, or none when the
// header does not fit the bytes.
std::optional<std::size_t> deflate_start(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const auto flags = static_cast<unsigned char>(bytes[3]);
  std::size_t at = kFixedHeader;
  if ((flags & kExtraField) != 0) {
    if (bytes.size() < 12) return std::nullopt;
    const std::size_t length =
        static_cast<unsigned char>(bytes[10]) | (static_cast<std::size_t>(static_cast<unsigned char>(bytes[11])) << 8);
    at = 12 + length;
  }
  // A zero-terminated field: the header ends after its zero byte.
  const auto skip_terminated = [&bytes, &at]() {
    if (at >= bytes.size()) return false;
    const std::size_t zero = bytes.find('\0', at);
    if (zero == std::string_view::npos) return false;
    at = zero + 1;
    return true;
  };
  if ((flags & kFileName) != 0 && !skip_terminated()) return std::nullopt;
  if ((flags & kComment) != 0 && !skip_terminated()) return std::nullopt;
  if ((flags & kHeaderCheck) != 0) at += 2;
  if (at > bytes.size()) return std::nullopt;
  return at;
}

// Ends the inflater on every way out.
struct Inflater {
  z_stream stream{};
  bool ready = false;
  Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

}  // namespace

bool has_gzip_signature(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

Result<std::string> inflate_gzip_member(std::string_view bytes, std::string_view name, std::size_t max_bytes) {
  const std::string framing = "invalid gzip framing: " + std::string(name);
  const std::string too_large = framing + ": inflates to more than " + std::to_string(max_bytes >> 20) + " MiB";
  const std::optional<std::size_t> start = deflate_start(bytes);
  if (!start) return fail(framing);
  Inflater inflater;
  if (!inflater.ready) return fail(framing);
  const std::string_view data = bytes.substr(*start);
  z_stream& stream = inflater.stream;
  // zlib's counts are 32-bit; the input is far smaller (files are capped long before).
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));

  std::string out;
  std::size_t filled = 0;
  while (true) {
    if (filled == out.size()) {
      // One byte past the cap tells a member that inflates to exactly the cap
      // from one that goes beyond it.
      if (out.size() > max_bytes) return fail(too_large, std::string(kInflatesPastCapCode));
      out.resize(std::min(std::max<std::size_t>(out.size() * 2, 64 * 1024), max_bytes + 1));
    }
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    stream.avail_out = static_cast<uInt>(out.size() - filled);
    const int status = inflate(&stream, Z_NO_FLUSH);
    filled = out.size() - stream.avail_out;
    if (status == Z_STREAM_END) break;
    if (status == Z_OK) continue;
    // Z_BUF_ERROR with room left: the input ended before the final block.
    if (status == Z_BUF_ERROR && stream.avail_out == 0) continue;
    return fail(framing);
  }
  if (filled > max_bytes) return fail(too_large, std::string(kInflatesPastCapCode));
  out.resize(filled);
  return out;
}

}  // namespace kolvo::design::yaml
