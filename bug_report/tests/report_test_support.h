// Helpers of the bug-report tests: hexadecimal texts, the test intake's key
// pair (made for these tests only; it opens nothing real) and an opener of
// sealed containers that runs the seal's steps in reverse.
#pragma once

#include <sodium.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bug_report/seal.h"

namespace kolvo::bug_report {
// Failures print as their text in test messages.
inline void PrintTo(const ReportError& error, std::ostream* out) { *out << error.message(); }
}  // namespace kolvo::bug_report

namespace kolvo::bug_report::testing {

inline constexpr const char* kIntakePrivateHex = "904ac6df85a328b9abf4abbff574133bec0daf2d39bffbc4dc6621482eba9766";
// Must stay the public half of the key above: open_container derives it again from the private key
// for the salt, and another value would make the tag check fail.
inline constexpr const char* kIntakePublicHex = "4be4255ae473e95023e98c8a45a82dcf6d4254327fae540c086fcf6aa0c62943";

// Reads both letter cases, since `| 0x20` turns 'B' into 'b': "4B" gives 4 << 4 | 11, which is
// 0x4b. Nothing is validated, and an odd last digit is dropped, so "abc" gives the single byte
// 0xab.
inline std::vector<std::uint8_t> from_hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(value(text[i]) << 4 | value(text[i + 1])));
  }
  return out;
}

// Writes lower-case digits, two for each byte, so expected texts must be in lower case too.
inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The archive inside a container, or why it does not open.
inline Result<std::vector<std::uint8_t>, std::string> open_container(std::span<const std::uint8_t> container,
                                                                    std::string_view private_hex = kIntakePrivateHex) {
  // Must come first: it keeps the fixed offsets below inside the container and the size
  // subtraction from wrapping round.
  if (container.size() < kSealOverhead) return Unexpected<std::string>{"too short"};
  const std::vector<std::uint8_t> secret = from_hex(private_hex);
  std::array<std::uint8_t, 32> intake_public{};
  crypto_scalarmult_base(intake_public.data(), secret.data());
  // The six bytes of the magic line are skipped without a check, so a container with a changed one
  // still opens.
  const std::uint8_t* ephemeral = container.data() + 6;
  std::array<std::uint8_t, 32> shared{};
  // Libsodium reports failure when the shared secret is all zeros, as a point of small order
  // gives.
  if (crypto_scalarmult(shared.data(), secret.data(), ephemeral) != 0) return Unexpected<std::string>{"weak key"};
  std::array<std::uint8_t, 64> salt{};
  // The salt is the ephemeral public key followed by the intake's. Sealer and opener must join
  // them in this order, or they derive different keys.
  std::copy(ephemeral, ephemeral + 32, salt.begin());
  std::copy(intake_public.begin(), intake_public.end(), salt.begin() + 32);
  std::array<std::uint8_t, 32> key{};
  const auto* info = reinterpret_cast<const std::uint8_t*>(kSealInfo.data());
  // This step is borrowed from seal_steps, so opening here does not check it independently;
  // seal_test.cpp holds it to a published vector.
  seal_steps::hkdf_sha256_first_block(salt, shared, std::span(info, kSealInfo.size()), key);
  std::vector<std::uint8_t> archive(container.size() - kSealOverhead);
  unsigned long long length = 0;
  // Bytes 38 to 61 are the nonce, and from 62 on come the ciphertext and its 16-byte tag. No
  // associated data is passed, and a wrong tag yields an error instead of an archive.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(archive.data(), &length, nullptr, container.data() + 62,
                                                 container.size() - 62, nullptr, 0, container.data() + 38,
                                                 key.data()) != 0) {
    return Unexpected<std::string>{"the tag does not match"};
  }
  archive.resize(static_cast<std::size_t>(length));
  return archive;
}

}  // namespace kolvo::bug_report::testing

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/run_command.h"
#include "tests/support/scoped_env.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::bug_report::testing {

using test_support::TempFolder;

using test_support::write_whole_file;

using test_support::ErrorOutput;
using test_support::run_command;
using test_support::run_program;
using test_support::shell_quoted;

// Points the system certificate store at a test CA for one scope.
class CertFileOverride {
 public:
  // The variable must be set before the code under test loads its certificates, so make this
  // object first and keep it until the connection is done.
  explicit CertFileOverride(const std::string& file) : env_("SSL_CERT_FILE", file) {}

 private:
  test_support::ScopedEnv env_;
};

inline std::string open_report_script() {
  return std::string(KOLVO_SOURCE_DIR) + "/bug_report/testing/open_report.py";
}

}  // namespace kolvo::bug_report::testing
