#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sorvani::updater {

// An Ed25519 public key in minisign's format.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;
};

// Reads the base64 text of a minisign public-key file. Throws UpdateError when malformed.
PublicKey parse_public_key(std::string_view base64_file);

// A minisign signature file.
struct Signature {
  // Signed over the data's BLAKE2b-512 hash ("ED") rather than the data itself ("Ed").
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature;
};

// Reads the base64 text of a minisign signature file. Throws UpdateError when malformed.
Signature parse_signature(std::string_view base64_signature_file);

// Checks `data` against a minisign signature file given as base64 text: the key id must be
// `key`'s, the signature must hold over the data ("Ed") or its BLAKE2b-512 hash ("ED"), and
// the global signature must hold over the signature and the trusted comment. Throws
// UpdateError naming what failed.
void verify_signature(std::span<const std::uint8_t> data, std::string_view base64_signature_file,
                      const PublicKey& key);

// The same check over the contents of `file`, which is read in pieces (hashed as it is read, or
// mapped for a signature over the whole data), never copied into memory whole.
void verify_file_signature(const std::filesystem::path& file,
                           std::string_view base64_signature_file, const PublicKey& key);

}  // namespace sorvani::updater
