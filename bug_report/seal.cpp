/*
 * Encrypts an archive to the intake's public key. seal_report runs its steps in a fixed order:
 * length check, fresh key pair, shared secret, nonce, key derivation, encryption, and last the
 * assembly of the container. A step that fails ends the call with a Seal error and no partial
 * container. Key material sits in Secret objects, whose destructor also covers the early returns.
 */
#include "bug_report/seal.h"

#include <sodium.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kolvo::bug_report {

namespace {

// A secret on the stack, wiped when it leaves scope whatever the path.
template <std::size_t N>
struct Secret {
  std::array<std::uint8_t, N> bytes{};
  Secret() = default;
  // No copies, so a secret does not spread to further places in memory by accident.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  // sodium_memzero is used because a compiler may drop a plain memset on memory that is about to
  // go out of scope.
  ~Secret() { sodium_memzero(bytes.data(), bytes.size()); }
  std::uint8_t* data() { return bytes.data(); }
  std::span<std::uint8_t, N> span() { return bytes; }
};

bool sodium_ready() {
  // sodium_init answers 0 the first time, 1 when already done and -1 on failure. The static runs
  // it once, even when several threads arrive together.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

bool system_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked, so each call continues where the last one
    // stopped.
    const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace seal_steps {

bool x25519(std::span<const std::uint8_t, 32> scalar, std::span<const std::uint8_t, 32> point,
            std::span<std::uint8_t, 32> out) {
  if (!sodium_ready()) return false;
  // libsodium clamps the scalar, masks the point's top bit and answers -1 for
  // an all-zero result.
  return crypto_scalarmult(out.data(), scalar.data(), point.data()) == 0;
}

bool x25519_base(std::span<const std::uint8_t, 32> scalar, std::span<std::uint8_t, 32> out) {
  if (!sodium_ready()) return false;
  if (crypto_scalarmult_base(out.data(), scalar.data()) != 0) return false;
  // sodium_is_zero answers 1 for an all-zero buffer, so comparing with 0 makes this true only for
  // a usable key.
  return sodium_is_zero(out.data(), out.size()) == 0;
}

void hkdf_sha256_first_block(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                             std::span<const std::uint8_t> info, std::span<std::uint8_t, 32> out) {
  // Extract: the salt keys an HMAC over the input key material. The result then keys the second
  // HMAC, over the info and the counter byte.
  Secret<crypto_auth_hmacsha256_BYTES> prk;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
  crypto_auth_hmacsha256_update(&state, ikm.data(), ikm.size());
  crypto_auth_hmacsha256_final(&state, prk.data());
  crypto_auth_hmacsha256_init(&state, prk.data(), prk.bytes.size());
  crypto_auth_hmacsha256_update(&state, info.data(), info.size());
  // The number of the first output block. One block is already the 32 bytes wanted, so no loop
  // follows.
  const std::uint8_t counter = 0x01;
  crypto_auth_hmacsha256_update(&state, &counter, 1);
  crypto_auth_hmacsha256_final(&state, out.data());
  // The HMAC state is derived from the key, so it is wiped like the key itself.
  sodium_memzero(&state, sizeof state);
}

ReportVoid check_sealable_length(std::uint64_t length) {
  // The limit itself is refused: 274877906879 bytes is the longest archive accepted, which is the
  // number the message gives.
  if (length >= kSealMaxArchive) {
    return report_failure(ReportError::seal("message too long: an archive of " + std::to_string(length) +
                                            " bytes is over the " + std::to_string(kSealMaxArchive - 1) +
                                            "-byte limit of one sealed message"));
  }
  return {};
}

ReportResult<Bytes> xchacha20poly1305_encrypt(std::span<const std::uint8_t, 32> key,
                                             std::span<const std::uint8_t, 24> nonce,
                                             std::span<const std::uint8_t> message,
                                             std::span<const std::uint8_t> associated) {
  // Checked here because libsodium aborts the process past its maximum.
  KOLVO_TRY_STATUS(check_sealable_length(message.size()));
  if (!sodium_ready()) return report_failure(ReportError::seal("unexpected situation"));
  // Room for the ciphertext, as long as the message, and the tag after it.
  Bytes sealed(message.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &written, message.data(), message.size(),
                                             associated.empty() ? nullptr : associated.data(), associated.size(),
                                             nullptr, nonce.data(), key.data());
  sealed.resize(static_cast<std::size_t>(written));
  return sealed;
}

}  // namespace seal_steps

ReportResult<Bytes> seal_report(const PublicKey& intake_key, std::span<const std::uint8_t> archive,
                                const RandomSource& random) {
  // Checked before any random bytes or key work are spent. The encryption step repeats the check
  // for those who call it directly.
  KOLVO_TRY_STATUS(seal_steps::check_sealable_length(archive.size()));
  Secret<32> secret;
  if (!random(secret.span())) return report_failure(ReportError::seal("unexpected situation"));
  std::array<std::uint8_t, 32> ephemeral_public{};
  if (!seal_steps::x25519_base(secret.span(), ephemeral_public)) {
    return report_failure(ReportError::seal("Weak public key"));
  }
  Secret<32> shared;
  if (!seal_steps::x25519(secret.span(), intake_key, shared.span())) {
    return report_failure(ReportError::seal("Weak public key"));
  }
  // Not needed once the shared secret exists, so it is wiped now rather than at the end of the
  // call.
  sodium_memzero(secret.data(), secret.bytes.size());
  std::array<std::uint8_t, 24> nonce{};
  if (!random(nonce)) return report_failure(ReportError::seal("unexpected situation"));

  // Both public keys go into the salt, tying the derived key to this pair. The order is part of
  // the format: whoever opens the report must build the same 64 bytes.
  std::array<std::uint8_t, 64> salt{};
  std::memcpy(salt.data(), ephemeral_public.data(), 32);
  std::memcpy(salt.data() + 32, intake_key.data(), 32);
  Secret<32> key;
  const auto* info = reinterpret_cast<const std::uint8_t*>(kSealInfo.data());
  seal_steps::hkdf_sha256_first_block(salt, shared.span(), std::span(info, kSealInfo.size()), key.span());
  sodium_memzero(shared.data(), shared.bytes.size());

  KOLVO_TRY(Bytes sealed, seal_steps::xchacha20poly1305_encrypt(key.span(), nonce, archive));
  Bytes container;
  // Reserves the exact final size, so the inserts do not reallocate: a 1000-byte archive makes a
  // container of 1078 bytes.
  container.reserve(archive.size() + kSealOverhead);
  container.insert(container.end(), kSealMagic.begin(), kSealMagic.end());
  container.insert(container.end(), ephemeral_public.begin(), ephemeral_public.end());
  container.insert(container.end(), nonce.begin(), nonce.end());
  container.insert(container.end(), sealed.begin(), sealed.end());
  return container;
}

}  // namespace kolvo::bug_report
