/*
 * Draws 16 bytes from the kernel, stamps the version and variant bits on them, and writes them as
 * hex with or without hyphens. new_uuid_text and new_uuid_hex each make their own draw, so they do
 * not give two forms of one UUID.
 */
#include "base/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kolvo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex(std::string& out, std::uint8_t byte) {
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

}  // namespace

Result<UuidBytes> random_uuid_v4() {
  UuidBytes bytes{};
  std::size_t filled = 0;
  // A read of 16 bytes returns whole once the pool is ready; the loop covers
  // an interrupted or short read, bounded by the attempts allowed.
  for (int attempt = 0; filled < bytes.size(); ++attempt) {
    // Interrupted and short reads both use up attempts, so the loop cannot run forever.
    if (attempt == 64) return fail("the system's random source gave too few bytes for a UUID");
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("the system's random source cannot be read: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  // Keeps the low four random bits under version 4: 0xab becomes 0x4b.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  // Keeps the low six random bits under variant 10: 0xff becomes 0xbf.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return bytes;
}

std::string uuid_text(const UuidBytes& bytes) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    append_hex(out, bytes[i]);
  }
  return out;
}

std::string uuid_hex(const UuidBytes& bytes) {
  std::string out;
  out.reserve(32);
  for (std::uint8_t byte : bytes) append_hex(out, byte);
  return out;
}

Result<std::string> new_uuid_text() {
  KOLVO_TRY(UuidBytes bytes, random_uuid_v4());
  return uuid_text(bytes);
}

Result<std::string> new_uuid_hex() {
  KOLVO_TRY(UuidBytes bytes, random_uuid_v4());
  return uuid_hex(bytes);
}

}  // namespace kolvo
