/*
 * Checks the sealing of a report to the intake's public key, from the single steps up to the whole
 * container. Key agreement, key derivation and cipher are held to published vectors; whole
 * containers are then opened by open_container and by a separate Python script. A container is a
 * 6-byte magic line, a 32-byte ephemeral public key, a 24-byte nonce, the ciphertext and a 16-byte
 * tag. The rest covers failures and the reading of the key text.
 */
#include "bug_report/seal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bug_report/intake_key.h"
#include "bug_report/tests/report_test_support.h"

namespace kolvo::bug_report {
namespace seal_test {

using testing::from_hex;
using testing::to_hex;

TEST(ReportError, TextForms) {
  // The actual size comes first and the limit second; swapped arguments would still compile.
  EXPECT_EQ(ReportError::too_large(20971521, 20971520).message(),
            "the report is 20971521 bytes sealed, over the 20971520-byte limit: leave some attachments out");
  EXPECT_EQ(ReportError::no_report("0b5c").message(), "no report 0b5c in the outbox");
  EXPECT_EQ(ReportError::bad_key("Invalid public key").message(),
            "the intake's key is not an X25519 public key: Invalid public key");
  EXPECT_EQ(ReportError::seal("Weak public key").message(), "the report could not be sealed: Weak public key");
  EXPECT_EQ(ReportError::intake("no status line").message(), "intake.kolvo.invalid: no status line");
  // An Io error carries the system's text alone, and status_text puts its own words in front of
  // it.
  EXPECT_EQ(ReportError::io("No space left on device").message(), "No space left on device");
}

TEST(SealSteps, Rfc7748KeyAgreement) {
  const Bytes alice = from_hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Bytes bob = from_hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  std::array<std::uint8_t, 32> alice_public{}, bob_public{}, shared_a{}, shared_b{};
  // These spans are built from a pointer and a count, so each text must hold 64 digits; a shorter
  // one would be read past its end.
  ASSERT_TRUE(seal_steps::x25519_base(std::span<const std::uint8_t, 32>(alice.data(), 32), alice_public));
  ASSERT_TRUE(seal_steps::x25519_base(std::span<const std::uint8_t, 32>(bob.data(), 32), bob_public));
  EXPECT_EQ(to_hex(alice_public), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(to_hex(bob_public), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  ASSERT_TRUE(seal_steps::x25519(std::span<const std::uint8_t, 32>(alice.data(), 32), bob_public, shared_a));
  ASSERT_TRUE(seal_steps::x25519(std::span<const std::uint8_t, 32>(bob.data(), 32), alice_public, shared_b));
  EXPECT_EQ(to_hex(shared_a), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
  // Each side combined its own private key with the other's public key, and both must reach the
  // same secret.
  EXPECT_EQ(shared_a, shared_b);
}

TEST(SealSteps, Rfc5869FirstBlock) {
  // Test case 1: the first 32 of its 42 output bytes.
  const Bytes ikm(22, 0x0b);
  const Bytes salt = from_hex("000102030405060708090a0b0c");
  const Bytes info = from_hex("f0f1f2f3f4f5f6f7f8f9");
  // One SHA-256 block is 32 bytes, exactly the cipher's key size, so the first HKDF block is all
  // that is needed.
  std::array<std::uint8_t, 32> okm{};
  seal_steps::hkdf_sha256_first_block(salt, ikm, info, okm);
  EXPECT_EQ(to_hex(okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf");
}

TEST(SealSteps, XChaCha20Poly1305DraftVector) {
  const std::string text =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
      "would be it.";
  const Bytes message(text.begin(), text.end());
  // The vector needs associated data to match, whereas open_container passes none for a report.
  const Bytes aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  const Bytes key = from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  const Bytes nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
  auto sealed = seal_steps::xchacha20poly1305_encrypt(std::span<const std::uint8_t, 32>(key.data(), 32),
                                                      std::span<const std::uint8_t, 24>(nonce.data(), 24), message,
                                                      aad);
  ASSERT_TRUE(sealed.has_value());
  // The last literal is the 16-byte tag, which follows the ciphertext directly.
  EXPECT_EQ(to_hex(*sealed),
            "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6"
            "708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c9763"
            "7da9768812f615c68b13b52e"
            "c0875924c1c7987947deafd8780acf49");
}

TEST(SealSteps, LengthLimitIsCheckedBeforeTheCipher) {
  // The limit itself is already refused; one byte less is the longest archive allowed. Checking a
  // bare length lets the test run without allocating such an archive.
  EXPECT_TRUE(seal_steps::check_sealable_length(kSealMaxArchive - 1).has_value());
  const auto refused = seal_steps::check_sealable_length(kSealMaxArchive);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ReportError::Kind::Seal);
  // This is 2^32 - 1 blocks of 64 bytes: the block counter has 32 bits, and block 0 goes to the
  // tag's key.
  EXPECT_NE(refused.error().message().find("274877906880"), std::string::npos);
}

// The copy is unchecked, so the text must not decode to more bytes than a PublicKey holds.
PublicKey test_public_key() {
  const Bytes key = from_hex(testing::kIntakePublicHex);
  PublicKey out{};
  std::copy(key.begin(), key.end(), out.begin());
  return out;
}

TEST(SealReport, ContainerLayout) {
  const Bytes empty;
  auto container = seal_report(test_public_key(), empty);
  ASSERT_TRUE(container.has_value());
  // An empty archive is accepted and costs the overhead alone: 6 + 32 + 24 + 16 = 78.
  ASSERT_EQ(container->size(), 78u);
  EXPECT_EQ(std::string(container->begin(), container->begin() + 6), "QVBR1\n");

  const Bytes archive(1000, 0x41);
  auto first = seal_report(test_public_key(), archive);
  auto second = seal_report(test_public_key(), archive);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  ASSERT_EQ(first->size(), 1078u);
  ASSERT_EQ(second->size(), 1078u);
  // Compares the same range of both containers. The archive and key are equal, so any difference
  // comes from the fresh random draws. The range must end within the 1,078 bytes.
  const auto differs = [&](std::size_t from, std::size_t length) {
    return !std::equal(first->begin() + from, first->begin() + from + length, second->begin() + from);
  };
  EXPECT_TRUE(differs(6, 32)) << "ephemeral public key";
  EXPECT_TRUE(differs(38, 24)) << "nonce";
  EXPECT_TRUE(differs(62, 1000)) << "ciphertext";
  EXPECT_TRUE(differs(1062, 16)) << "tag";
}

TEST(SealReport, OpensWithThePrivateKeyAndDetectsTampering) {
  const Bytes archive = from_hex("00ff10203040aabbccdd");
  auto container = seal_report(test_public_key(), archive);
  ASSERT_TRUE(container.has_value());
  auto opened = testing::open_container(*container);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, archive);
  // The first and the last byte of the magic line.
  for (const std::size_t at : {std::size_t{0}, std::size_t{5}}) {
    Bytes changed = *container;
    changed[at] ^= 0x01;
    EXPECT_TRUE(testing::open_container(changed).has_value()) << "the magic line is not authenticated: " << at;
  }
  // First and last byte of the ephemeral key and of the nonce, then of the ciphertext, and the
  // last byte of the tag. The 10-byte archive makes 88 bytes in all, so size - 17 is 71, where the
  // ciphertext ends. The key bytes matter twice, in the shared secret and in the salt.
  for (const std::size_t at : {std::size_t{6}, std::size_t{37}, std::size_t{38}, std::size_t{61}, std::size_t{62},
                               container->size() - 17, container->size() - 1}) {
    Bytes changed = *container;
    changed[at] ^= 0x01;
    EXPECT_FALSE(testing::open_container(changed).has_value()) << "byte " << at;
  }
}

TEST(SealReport, TheIndependentOpenerRecoversTheArchive) {
  testing::TempFolder folder;
  Bytes archive(5000);
  ASSERT_TRUE(system_random(archive));
  auto container = seal_report(test_public_key(), archive);
  ASSERT_TRUE(container.has_value());
  // The output folder is removed before each run, so an archive from an earlier run cannot pass
  // for a new one. Returns the script's exit status.
  const auto open_with_python = [&](const Bytes& bytes) {
    test_support::write_whole_file(folder.file("sealed.age"), bytes);
    std::filesystem::remove_all(folder.file("out"));
    return testing::run_program({"python3", testing::open_report_script(), testing::kIntakePrivateHex,
                                 folder.file("sealed.age"), folder.file("out"), "--raw"},
                                testing::ErrorOutput::dropped)
        .status;
  };
  ASSERT_EQ(open_with_python(*container), 0);
  EXPECT_EQ(test_support::file_text(folder.file("out/archive")), std::string(archive.begin(), archive.end()));
  // One byte each from the ephemeral key, the nonce, the ciphertext and the tag; a refusal shows
  // as status 1.
  for (const std::size_t at : {std::size_t{6}, std::size_t{40}, std::size_t{70}, container->size() - 1}) {
    Bytes changed = *container;
    changed[at] ^= 0x80;
    EXPECT_EQ(open_with_python(changed), 1) << "byte " << at;
  }
}

TEST(SealReport, Failures) {
  const Bytes archive(10, 1);
  // A point of small order: X25519 with any scalar gives zero.
  PublicKey small_order{};
  // The number 1, as X25519 keys are stored with the lowest byte first. The shared secret would be
  // zero whatever the ephemeral key, and so no secret at all; sealing must stop there.
  small_order[0] = 1;
  auto weak = seal_report(small_order, archive);
  ASSERT_FALSE(weak.has_value());
  EXPECT_EQ(weak.error(), ReportError::seal("Weak public key"));

  // The random source failing at the first or the second draw.
  for (const int fail_at : {1, 2}) {
    int calls = 0;
    // Captures the counter by reference, so it must not be used after this pass of the loop.
    const RandomSource failing = [&](std::span<std::uint8_t> out) {
      if (++calls == fail_at) return false;
      return system_random(out);
    };
    auto sealed = seal_report(test_public_key(), archive, failing);
    ASSERT_FALSE(sealed.has_value()) << fail_at;
    EXPECT_EQ(sealed.error(), ReportError::seal("unexpected situation"));
    // A failed draw ends the sealing at once, with no retry and no further draw.
    EXPECT_EQ(calls, fail_at);
  }
}

TEST(SealReport, TopBitOfTheIntakeKeyChangesOnlyTheSalt) {
  // Same random draws for both seals, so only the salt differs.
  PublicKey flipped = test_public_key();
  // X25519 ignores the top bit of the last byte, so the shared secret stays the same. The salt
  // takes the key's bytes as given, so the derived key changes. The sealer therefore needs the key
  // exactly as the intake derives it.
  flipped[31] ^= 0x80;
  // Gives the same bytes on each call: 3, 10, 17 and so on. Real draws would make the two
  // containers differ everywhere after the magic line.
  const auto fixed = [](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return true;
  };
  const Bytes archive(40, 9);
  auto a = seal_report(test_public_key(), archive, fixed);
  auto b = seal_report(flipped, archive, fixed);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(std::equal(a->begin(), a->begin() + 62, b->begin())) << "same ephemeral key and nonce";
  // Ciphertext and tag both depend on the derived key.
  EXPECT_FALSE(std::equal(a->begin() + 62, a->end(), b->begin() + 62)) << "different derived key";
}

TEST(DecodeIntakeKey, Texts) {
  const std::string digits = testing::kIntakePublicHex;
  std::string upper = digits;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Blanks around the digits are trimmed, and upper-case digits mean the same key.
  for (const std::string& text : {digits, "  " + digits + "\n", upper}) {
    auto key = decode_intake_key(text);
    ASSERT_TRUE(key.has_value()) << text;
    EXPECT_EQ(*key, test_public_key());
  }
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string g_key = digits.substr(0, 63) + "g";
  // Digits are checked before the length: 63 of them cannot pair up and count as bad hexadecimal,
  // while 62 decode well to 31 bytes and fail as a key. The message quotes the trimmed text.
  // Lowest byte first, "ed", thirty "ff" and "7f" spell 2^255 - 19, the field's prime, and the row
  // below it 2^255 - 1; values from the prime upwards are not canonical.
  const Case refused[] = {
      {digits.substr(0, 63), digits.substr(0, 63) + " is not a key in hexadecimal"},
      {" " + g_key + " ", g_key + " is not a key in hexadecimal"},
      {digits.substr(0, 62), "Invalid public key"},
      {digits + "00", "Invalid public key"},
      {"", "Invalid public key"},
      {"ed" + std::string(60, 'f') + "7f", "Non-canonical encoding"},
      {"ff" + std::string(60, 'f') + "7f", "Non-canonical encoding"},
  };
  for (const Case& c : refused) {
    auto key = decode_intake_key(c.text);
    ASSERT_FALSE(key.has_value()) << c.text;
    EXPECT_EQ(key.error(), ReportError::bad_key(c.message)) << c.text;
  }
  // The prime again but with the top bit set. It passes, so the check does not clear that bit
  // before comparing.
  EXPECT_TRUE(decode_intake_key("ed" + std::string(60, 'f') + "ff").has_value());
  // One less than the prime, the largest canonical value.
  EXPECT_TRUE(decode_intake_key("ec" + std::string(60, 'f') + "7f").has_value());
}

}  // namespace
}  // namespace kolvo::bug_report
