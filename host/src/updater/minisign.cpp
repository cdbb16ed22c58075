/*
 * Reads minisign public keys and signature files given as base64 text, and checks data or a file
 * against them with libsodium. Each parser decodes the outer base64, splits the text into lines
 * and decodes the inner key or signature line, checking its size and algorithm bytes. Verification
 * parses the signature and compares key ids. It then checks the Ed25519 signature over the data
 * itself or over its BLAKE2b-512 digest, and after that the global signature over the signature
 * bytes followed by the trusted comment.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_reading.hpp"
#include "updater/error.hpp"

namespace sorvani::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A signature line decodes to 2 algorithm bytes, an 8-byte key id and a 64-byte signature, 74 in
// all. A key line decodes to 2 + 8 + 32 = 42 bytes.
constexpr std::size_t kSignatureLineSize = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kKeyLineSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;

void ensure_sodium() {
  // sodium_init answers 0 on first success, 1 if already initialised and −1 on failure. Calling it
  // at every entry point is therefore harmless.
  if (sodium_init() < 0) throw UpdateError("the signature library could not be initialised");
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Every 4 base64 characters give at most 3 bytes, and the extra 3 leave room for a partial last
  // group. For 8 characters the buffer holds 9 bytes and receives 6.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The file's lines without line ends; a final line end adds no empty line.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  // For "a\r\nb\n" the lines are "a" and "b"; for "a\n\nb" they are "a", "" and "b".
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string key_id_text(std::span<const std::uint8_t, 8> id) {
  // minisign shows the id as a little-endian 64-bit number in hexadecimal.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The bytes are walked from last to first, so 01 02 … 08 prints as "0807060504030201".
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += kDigits[*it >> 4];
    text += kDigits[*it & 0xF];
  }
  return text;
}

[[noreturn]] void malformed(const std::string& why) {
  throw UpdateError("the signature file is malformed: " + why);
}

}  // namespace

PublicKey parse_public_key(std::string_view base64_file) {
  ensure_sodium();
  auto file = decode_base64(base64_file);
  if (!file) throw UpdateError("the updater's public key is not base64");
  std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  std::optional<std::vector<std::uint8_t>> line;
  // A key file must be exactly two lines, a comment and the key line. Only the "Ed" algorithm
  // bytes are accepted here.
  if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix)) line = decode_base64(lines[1]);
  if (!line || line->size() != kKeyLineSize || (*line)[0] != 'E' || (*line)[1] != 'd') {
    throw UpdateError("the updater's public key is not a minisign public key");
  }
  PublicKey key;
  std::copy_n(line->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(line->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

Signature parse_signature(std::string_view base64_signature_file) {
  ensure_sodium();
  auto file = decode_base64(base64_signature_file);
  if (!file) malformed("the `signature` field is not base64");
  std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  // The lines are, in order: the untrusted comment, the signature line, the trusted comment and
  // the global signature.
  if (lines.size() != 4) malformed("expected 4 lines, found " + std::to_string(lines.size()));
  if (!lines[0].starts_with(kUntrustedPrefix)) malformed("the untrusted comment is missing");
  if (!lines[2].starts_with(kTrustedPrefix)) malformed("the trusted comment is missing");
  auto line = decode_base64(lines[1]);
  if (!line || line->size() != kSignatureLineSize) {
    malformed("the signature line is not 74 base64-encoded bytes");
  }
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    malformed("the global signature is not 64 base64-encoded bytes");
  }
  Signature signature;
  // "ED" marks a signature over the BLAKE2b digest and "Ed" one over the data itself. Any other
  // pair is refused.
  signature.prehashed = (*line)[0] == 'E' && (*line)[1] == 'D';
  bool legacy = (*line)[0] == 'E' && (*line)[1] == 'd';
  if (!signature.prehashed && !legacy) malformed("unknown signature algorithm");
  std::copy_n(line->begin() + 2, signature.key_id.size(), signature.key_id.begin());
  std::copy_n(line->begin() + 10, signature.signature.size(), signature.signature.begin());
  // Only the text after "trusted comment: " is kept. It is exactly what the global signature
  // covers.
  signature.trusted_comment = lines[2].substr(kTrustedPrefix.size());
  std::copy_n(global->begin(), signature.global_signature.size(),
              signature.global_signature.begin());
  return signature;
}

namespace {

void check_key_id(const Signature& signature, const PublicKey& key) {
  if (signature.key_id != key.key_id) {
    throw UpdateError("the package was signed with another key (key id " +
                      key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) +
                      ")");
  }
}

// Checks the signature over what was signed (the data, or its hash), then the global signature
// over the signature and the trusted comment.
void check_signatures(const Signature& signature, const PublicKey& key,
                      std::span<const std::uint8_t> signed_bytes) {
  if (crypto_sign_verify_detached(signature.signature.data(), signed_bytes.data(),
                                  signed_bytes.size(), key.key.data()) != 0) {
    throw UpdateError("the signature does not match the downloaded package");
  }
  // The global message is the 64 signature bytes followed by the trusted comment's bytes, with no
  // separator.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    throw UpdateError("the signature's trusted comment does not match its global signature");
  }
}

using Digest = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

[[noreturn]] void unreadable(const std::filesystem::path& file, int error) {
  throw UpdateError("the downloaded package " + file.string() +
                    " cannot be read: " + std::strerror(error));
}

}  // namespace

void verify_signature(std::span<const std::uint8_t> data, std::string_view base64_signature_file,
                      const PublicKey& key) {
  Signature signature = parse_signature(base64_signature_file);
  check_key_id(signature, key);
  // The key id is compared before any signature is checked, so a package signed with another key
  // is reported as such rather than as a bad signature.
  if (!signature.prehashed) return check_signatures(signature, key, data);
  Digest digest;
  // The digest is unkeyed and 64 bytes long, which matches what verify_file_signature produces
  // piece by piece.
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  check_signatures(signature, key, digest);
}

void verify_file_signature(const std::filesystem::path& file,
                           std::string_view base64_signature_file, const PublicKey& key) {
  Signature signature = parse_signature(base64_signature_file);
  check_key_id(signature, key);
  if (!signature.prehashed) {
    // A signature over the whole data needs all of it at once: read through a mapping, never a
    // copy in memory.
    const int error = platform::with_mapped_file(
        file, [&](platform::Bytes data) { check_signatures(signature, key, data); });
    // A nonzero error from mapping or reading becomes an UpdateError naming the file. A failed
    // check inside the callback throws its own error instead.
    if (error) unreadable(file, error);
    return;
  }
  crypto_generichash_state state;
  // The state is set to the 64-byte output length so that its digest matches the one-shot hash in
  // verify_signature.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  const int error = platform::read_in_pieces(file, [&state](platform::Bytes piece) {
    crypto_generichash_update(&state, piece.data(), piece.size());
  });
  if (error) unreadable(file, error);
  Digest digest;
  crypto_generichash_final(&state, digest.data(), digest.size());
  check_signatures(signature, key, digest);
}

}  // namespace sorvani::updater
