// SipHash-1-3 with a 128-bit key (one compression round per 8-byte block,
// three finalisation rounds, the stream length in the last block). Used with
// fixed keys, so digests are the same on every machine and in every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kolvo {

class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::span<const std::byte> bytes);
  void write_u8(std::uint8_t value);
  void write_u64(std::uint64_t value);  // little-endian
  // Of everything written so far; the hasher is left unchanged.
  std::uint64_t finish() const;

 private:
  void absorb(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;     // the bytes of an unfinished block, little-endian
  std::size_t tail_size_ = 0;  // 0 to 7
  std::uint64_t length_ = 0;
};

// The key (k0, k1) is two little-endian halves.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace kolvo
