// Minisign public keys and signature files through the updater's reader and verifier. The first
// byte chooses what the rest is:
//   bit 0 clear: a public-key file; set: a signature file, up to the first NUL, then the signed
//                bytes, checked against a fixed key;
//   bit 1 clear: the file as base64 text, as the configuration and the feed carry it; set: the
//                file's own bytes, encoded here, so the lines inside are mutated directly.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "require.hpp"
#include "updater/error.hpp"
#include "updater/minisign.hpp"

namespace {

using namespace sorvani::updater;

// Key id E90942B7BBD875A3; the committed seed signatures were made with its secret half, which
// was not kept.
constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTkwOTQyQjdCQkQ4NzVBMwpSV1NqZGRpN3Qw"
    "SUo2UUJmR2ZhaTkxNFFsRU5sb1l2dnpxLzRVbDhzYVBuVjZUUkkvdEVqNHEwVAo=";

const PublicKey kKey = parse_public_key(kPublicKey);

std::string base64(std::span<const std::uint8_t> bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

std::string file_text(std::span<const std::uint8_t> bytes, bool encode) {
  return encode ? base64(bytes) : std::string(bytes.begin(), bytes.end());
}

bool verifies(std::span<const std::uint8_t> data, const std::string& signature) {
  try {
    verify_signature(data, signature, kKey);
    return true;
  } catch (const UpdateError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool is_signature = data[0] & 1;
  const bool encode = data[0] & 2;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (!is_signature) {
    try {
      parse_public_key(file_text(rest, encode));
    } catch (const UpdateError&) {
    }
    return 0;
  }
  auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
  std::string signature = file_text(std::span(rest.begin(), nul), encode);
  std::vector<std::uint8_t> signed_bytes(nul == rest.end() ? nul : nul + 1, rest.end());
  if (!verifies(signed_bytes, signature)) return 0;
  // A signature that holds binds exactly these bytes: one more, or one changed, fails.
  signed_bytes.push_back(0);
  require(!verifies(signed_bytes, signature), "a signature does not cover an added byte");
  signed_bytes.pop_back();
  if (!signed_bytes.empty()) {
    signed_bytes.front() ^= 1;
    require(!verifies(signed_bytes, signature), "a signature does not cover a changed byte");
  }
  return 0;
}
