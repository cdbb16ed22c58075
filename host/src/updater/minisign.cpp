#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "updater/error.hpp"

namespace sorvani::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureLineSize = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kKeyLineSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;

void ensure_sodium() {
  if (sodium_init() < 0) throw UpdateError("the signature library could not be initialised");
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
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
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string key_id_text(std::span<const std::uint8_t> id) {
  // minisign shows the id as a little-endian 64-bit number in hexadecimal.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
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
  if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix)) line = decode_base64(lines[1]);
  if (!line || line->size() != kKeyLineSize || (*line)[0] != 'E' || (*line)[1] != 'd') {
    throw UpdateError("the updater's public key is not a minisign public key");
  }
  PublicKey key;
  std::copy_n(line->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(line->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

void verify_signature(std::span<const std::uint8_t> data, std::string_view base64_signature_file,
                      const PublicKey& key) {
  ensure_sodium();
  auto file = decode_base64(base64_signature_file);
  if (!file) malformed("the `signature` field is not base64");
  std::vector<std::string> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() != 4) malformed("expected 4 lines, found " + std::to_string(lines.size()));
  if (!lines[0].starts_with(kUntrustedPrefix)) malformed("the untrusted comment is missing");
  if (!lines[2].starts_with(kTrustedPrefix)) malformed("the trusted comment is missing");
  auto signature = decode_base64(lines[1]);
  if (!signature || signature->size() != kSignatureLineSize) {
    malformed("the signature line is not 74 base64-encoded bytes");
  }
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    malformed("the global signature is not 64 base64-encoded bytes");
  }

  bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) malformed("unknown signature algorithm");

  std::span<const std::uint8_t> key_id(signature->data() + 2, 8);
  if (!std::equal(key_id.begin(), key_id.end(), key.key_id.begin())) {
    throw UpdateError("the package was signed with another key (key id " + key_id_text(key_id) +
                      ", expected " + key_id_text(key.key_id) + ")");
  }

  const std::uint8_t* sig = signature->data() + 10;
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
  std::span<const std::uint8_t> signed_bytes = data;
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (crypto_sign_verify_detached(sig, signed_bytes.data(), signed_bytes.size(), key.key.data()) !=
      0) {
    throw UpdateError("the signature does not match the downloaded package");
  }

  std::string_view trusted = std::string_view(lines[2]).substr(kTrustedPrefix.size());
  std::vector<std::uint8_t> global_message(sig, sig + crypto_sign_BYTES);
  global_message.insert(global_message.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    throw UpdateError("the signature's trusted comment does not match its global signature");
  }
}

}  // namespace sorvani::updater
