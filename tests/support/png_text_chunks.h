// A PNG with compressed text chunks put in after its header, each inflating
// to many bytes while its own bytes are few: the input that shows whether a
// PNG reader inflates text it never uses. Header only (zlib), so the
// benchmarks use it too.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kolvo::test_support {

// `count` zTXt chunks, each inflating to `inflated` zero bytes, after the
// header of `png`; empty when zlib fails.
inline std::string png_with_text_chunks(const std::string& png, int count, std::size_t inflated) {
  const std::string zeros(inflated, '\0');
  uLongf packed_size = compressBound(static_cast<uLong>(zeros.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(zeros.data()),
                static_cast<uLong>(zeros.size()), 9) != Z_OK)
    return {};
  packed.resize(packed_size);
  std::string body("zTXtComment\0\0", 14);
  body += packed;
  std::string chunk;
  const auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  be32(static_cast<std::uint32_t>(body.size() - 4));
  chunk += body;
  be32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  const std::size_t after_header = 8 + 25;  // the signature and IHDR
  std::string out = png.substr(0, after_header);
  for (int i = 0; i < count; ++i) out += chunk;
  return out + png.substr(after_header);
}

}  // namespace kolvo::test_support
