// Sealing a report archive to the intake's X25519 public key. The container is
//   "QVBR1\n" | ephemeral public key (32) | nonce (24) | ciphertext (n) | tag (16)
// n + 78 bytes in all: X25519 with a fresh ephemeral key, HKDF-SHA256 over the
// shared secret (salt: ephemeral public key then intake key), XChaCha20-Poly1305
// with empty associated data. The program only seals; the intake opens.
//
// Every secret (the ephemeral secret key, the shared secret, the HKDF key and
// its pseudorandom key) is overwritten with zeros before the call returns, on
// every path. Nothing here logs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "bug_report/report_error.h"

namespace kolvo::bug_report {

using Bytes = std::vector<std::uint8_t>;
using PublicKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kSealMagic = "QVBR1\n";
inline constexpr std::string_view kSealInfo = "quorvane-bug-report-v1";
inline constexpr std::size_t kSealOverhead = 6 + 32 + 24 + 16;
// The longest archive one XChaCha20-Poly1305 message may carry here: the
// ChaCha20 block counter's range less one block, as for the IETF construction.
inline constexpr std::uint64_t kSealMaxArchive = (std::uint64_t{1} << 38) - 64;

// Fills the span with cryptographically random bytes; false when the source
// fails. Tests inject a failing or a fixed source.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// The system's source: getrandom(2), retried on EINTR and short reads.
bool system_random(std::span<std::uint8_t> out);

// Fails (Seal) with "unexpected situation" when the random source fails,
// "Weak public key" for an all-zero X25519 result (an intake key of small
// order), or a length message for an archive of kSealMaxArchive bytes or more.
ReportResult<Bytes> seal_report(const PublicKey& intake_key, std::span<const std::uint8_t> archive,
                                const RandomSource& random = system_random);

// The steps of the seal, exposed so that tests run the published vectors
// through the very calls the seal makes.
namespace seal_steps {

// X25519 (RFC 7748, the scalar clamped, the point's top bit ignored); false
// when the result is all zero.
bool x25519(std::span<const std::uint8_t, 32> scalar, std::span<const std::uint8_t, 32> point,
            std::span<std::uint8_t, 32> out);
bool x25519_base(std::span<const std::uint8_t, 32> scalar, std::span<std::uint8_t, 32> out);

// The first 32-byte block of HKDF-SHA256 (RFC 5869): extract then one expand
// step. The pseudorandom key is wiped before return.
void hkdf_sha256_first_block(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                             std::span<const std::uint8_t> info, std::span<std::uint8_t, 32> out);

// XChaCha20-Poly1305 encryption: ciphertext followed by the 16-byte tag.
// Fails (Seal) for a message of kSealMaxArchive bytes or more.
ReportResult<Bytes> xchacha20poly1305_encrypt(std::span<const std::uint8_t, 32> key,
                                             std::span<const std::uint8_t, 24> nonce,
                                             std::span<const std::uint8_t> message,
                                             std::span<const std::uint8_t> associated = {});

// Whether an archive of this length may be sealed; the failure's message.
ReportVoid check_sealable_length(std::uint64_t length);

}  // namespace seal_steps

}  // namespace kolvo::bug_report
