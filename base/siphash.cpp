/*
 * Computes the hash incrementally: bytes gather in a tail until eight make a block, which absorb
 * mixes into the four state words. The digest depends only on the byte sequence, not on how the
 * writes split it.
 */
#include "base/siphash.h"

#include <bit>

namespace kolvo {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull) {}

void SipHasher13::absorb(std::uint64_t block) {
  // Works on a local copy; the block enters v3 before the round and v0 after it.
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= block;
  s.round();
  s.v0 ^= block;
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
}

void SipHasher13::write_u8(std::uint8_t value) {
  // The first byte goes lowest: 0x61 then 0x62 makes the tail 0x6261.
  tail_ |= std::uint64_t{value} << (8 * tail_size_);
  ++length_;
  if (++tail_size_ == 8) {
    absorb(tail_);
    tail_ = 0;
    tail_size_ = 0;
  }
}

void SipHasher13::write_u64(std::uint64_t value) {
  if (tail_size_ == 0) {
    absorb(value);
    length_ += 8;
    return;
  }
  // A partial block is waiting, so the bytes go in one by one, lowest first, filling it and
  // leaving as many over.
  for (int i = 0; i < 8; ++i) write_u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

void SipHasher13::write(std::span<const std::byte> bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && tail_size_ != 0) write_u8(static_cast<std::uint8_t>(bytes[at++]));
  // Whole blocks straight from the text once no partial block is waiting.
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t block = 0;
    // Assembled from the last byte down, so byte 0 ends lowest whatever the machine's byte order,
    // matching write_u8.
    for (int i = 7; i >= 0; --i) block = (block << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    absorb(block);
    length_ += 8;
  }
  for (; at < bytes.size(); ++at) write_u8(static_cast<std::uint8_t>(bytes[at]));
}

std::uint64_t SipHasher13::finish() const {
  // The tail holds at most seven bytes, leaving the top one for the length modulo 256: after "abc"
  // this is 0x0300000000636261.
  const std::uint64_t last = (length_ << 56) | tail_;
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
  SipHasher13 hasher(k0, k1);
  hasher.write(std::as_bytes(std::span(bytes.data(), bytes.size())));
  return hasher.finish();
}

}  // namespace kolvo
