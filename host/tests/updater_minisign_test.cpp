/*
 * Tests the updater's minisign check by sending every case through failure_of. failure_of verifies
 * the package held in memory and again from a file in a temporary directory, expects both results
 * to match, and returns "verified" or the UpdateError message. Broken or forged signature files
 * are made by decoding the base64 signature file into lines, swapping one line with with_line, and
 * encoding it again. The fixture has two signing keys, and only `signer`'s key is parsed as the
 * configured key. A separate test parses the compiled-in public key and checks its key id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/config.hpp"
#include "updater/error.hpp"
#include "updater/minisign.hpp"
#include "updater_test_support.hpp"

namespace sorvani::updater {
namespace {

using sorvani::testing::bytes_of;
using sorvani::testing::SigningKey;
using sorvani::testing::to_base64;

std::string decode(const std::string& base64) {
  // The buffer is as long as the base64 input, which always holds the decoded bytes; it is then
  // cut to the decoded length.
  std::string text(base64.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), base64.data(),
                    base64.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  text.resize(length);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text ended by '\n' becomes a line, so "a\nb" gives {"a"} and an empty string gives no
  // lines.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  // A newline follows every line, the last one too, so join(lines_of(t)) gives back t whenever t
  // ends in '\n'.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Rewrites one line of a base64 signature file and encodes it again.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  std::vector<std::string> lines = lines_of(decode(signature));
  // at() throws std::out_of_range if the file has fewer lines than index + 1.
  lines.at(index) = line;
  return to_base64(join(lines));
}

// The outcome of verifying `package` held in memory; verifying it as a downloaded file, read in
// pieces, must come to the same.
std::string failure_of(const std::string& package, const std::string& signature,
                       const PublicKey& key) {
  // Only UpdateError is turned into text; any other exception escapes and fails the test.
  auto outcome = [](auto&& verify) -> std::string {
    try {
      verify();
    } catch (const UpdateError& error) {
      return error.what();
    }
    return "verified";
  };
  std::string in_memory = outcome([&] { verify_signature(bytes_of(package), signature, key); });
  sorvani::testing::TempDir dir;
  sorvani::testing::write_file(dir.path() / "package", package);
  std::string from_file =
      outcome([&] { verify_file_signature(dir.path() / "package", signature, key); });
  EXPECT_EQ(from_file, in_memory);
  return in_memory;
}

class Minisign : public ::testing::Test {
 protected:
  SigningKey signer;
  SigningKey stranger;
  // Members are initialised in declaration order, so `signer` already exists when its public key
  // is parsed here.
  PublicKey key = parse_public_key(signer.public_key());
  // The package is 1 + 18 + 4096 = 4115 bytes, so byte 100 (flipped below) lies in the 0x42
  // filler.
  std::string package =
      "\x7f"
      "ELF package bytes\n" +
      std::string(4096, '\x42');
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheConfiguredKey) {
  // Larger than one piece of a file read, and empty.
  const std::string large = package + std::string(200000, '\x17');
  // The empty package must verify too, in both signature forms.
  for (const std::string& data : {package, large, std::string()}) {
    EXPECT_EQ(failure_of(data, signer.sign(data), key), "verified");
    EXPECT_EQ(failure_of(data, signer.sign(data, true), key), "verified");
  }
}

TEST_F(Minisign, RefusesAChangedPackageInBothForms) {
  std::string tampered = package;
  tampered[100] ^= 0x01;
  for (bool legacy : {false, true}) {
    EXPECT_EQ(failure_of(tampered, signer.sign(package, legacy), key),
              "the signature does not match the downloaded package")
        << (legacy ? "legacy" : "prehashed");
  }
  // One appended byte must also be refused, here with the default prehashed form.
  EXPECT_EQ(failure_of(package + "x", signer.sign(package), key),
            "the signature does not match the downloaded package");
}

TEST_F(Minisign, RefusesASignatureFromAnotherKey) {
  std::string failure = failure_of(package, stranger.sign(package), key);
  EXPECT_TRUE(failure.starts_with("the package was signed with another key")) << failure;
}

TEST_F(Minisign, RefusesAnotherKeysSignatureUnderTheConfiguredKeyId) {
  // The stranger's signature bytes behind our key id: the id check passes, Ed25519 must not.
  std::string ours = signer.sign(package);
  std::string theirs = stranger.sign(package);
  std::string our_line = decode(lines_of(decode(ours))[1]);
  std::string their_line = decode(lines_of(decode(theirs))[1]);
  std::string forged = our_line.substr(0, 10) + their_line.substr(10);
  EXPECT_EQ(failure_of(package, with_line(ours, 1, to_base64(forged)), key),
            "the signature does not match the downloaded package");
}

TEST_F(Minisign, RefusesAChangedTrustedComment) {
  std::string signature = signer.sign(package);
  EXPECT_EQ(failure_of(package, with_line(signature, 2, "trusted comment: file:other"), key),
            "the signature's trusted comment does not match its global signature");
}

TEST_F(Minisign, RefusesMalformedSignatureFiles) {
  std::string signature = signer.sign(package);
  std::vector<std::string> lines = lines_of(decode(signature));
  std::string unknown_algorithm = decode(lines[1]);
  // Changing the second algorithm byte keeps the line at 74 bytes, so only the algorithm check can
  // reject it.
  unknown_algorithm[1] = 'x';
  struct Case {
    std::string name;
    std::string signature;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"not base64", "%%%", "the signature file is malformed: the `signature` field is not base64"},
      {"raw file instead of base64", decode(signature),
       "the signature file is malformed: the `signature` field is not base64"},
      {"three lines", to_base64(join({lines[0], lines[1], lines[2]})),
       "the signature file is malformed: expected 4 lines, found 3"},
      {"no untrusted comment", with_line(signature, 0, "comment: x"),
       "the signature file is malformed: the untrusted comment is missing"},
      {"no trusted comment", with_line(signature, 2, "comment: x"),
       "the signature file is malformed: the trusted comment is missing"},
      {"short signature line", with_line(signature, 1, lines[1].substr(0, 40)),
       "the signature file is malformed: the signature line is not 74 base64-encoded bytes"},
      {"signature line not base64", with_line(signature, 1, "!!!!"),
       "the signature file is malformed: the signature line is not 74 base64-encoded bytes"},
      {"short global signature", with_line(signature, 3, "AAAA"),
       "the signature file is malformed: the global signature is not 64 base64-encoded bytes"},
      {"unknown algorithm", with_line(signature, 1, to_base64(unknown_algorithm)),
       "the signature file is malformed: unknown signature algorithm"},
      {"empty", "", "the signature file is malformed: expected 4 lines, found 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(package, c.signature, key), c.failure) << c.name;
}

TEST(MinisignPublicKey, ReadsTheCompiledInKeyAndRefusesOtherText) {
  PublicKey key = parse_public_key(compiled_config().public_key);
  // The key id as minisign prints it, C7442F59C6F823F1, is stored little-endian.
  std::array<std::uint8_t, 8> id{0xF1, 0x23, 0xF8, 0xC6, 0x59, 0x2F, 0x44, 0xC7};
  EXPECT_EQ(key.key_id, id);

  // Each text must throw, whether it is not base64, too short, or a key line that decodes to 3
  // bytes.
  for (const std::string& text : {std::string("not base64!"), to_base64("just one line\n"),
                                  to_base64("untrusted comment: x\nAAAA\n"), std::string()}) {
    EXPECT_THROW(parse_public_key(text), UpdateError) << text;
  }
}

}  // namespace
}  // namespace sorvani::updater
