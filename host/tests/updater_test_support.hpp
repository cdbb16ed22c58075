#pragma once

// Keys and signatures for the updater's tests, made at test time with the minisign program (it
// must be installed: a missing program fails the tests).

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace sorvani::testing {

inline std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::string to_base64(const std::string& data) {
  std::string text(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(data.data()),
                    data.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// Runs a shell command line; throws when it does not exit with 0.
inline void run_command(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("command failed: " + command);
  }
}

// A minisign key pair in its own folder.
class SigningKey {
 public:
  SigningKey() {
    run_command("minisign -G -W -p " + (dir_.path() / "key.pub").string() + " -s " +
                (dir_.path() / "key.sec").string());
  }

  // The base64 text of the public-key file, as the updater is configured with it.
  std::string public_key() const { return to_base64(read_file(dir_.path() / "key.pub")); }

  // The base64 text of a minisign signature file over `data`: prehashed by default, the legacy
  // form over the data itself when asked.
  std::string sign(const std::string& data, bool legacy = false) const {
    std::filesystem::path file = dir_.path() / "package";
    write_file(file, data);
    std::filesystem::path signature = dir_.path() / "package.minisig";
    run_command(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " +
                (dir_.path() / "key.sec").string() + " -m " + file.string() + " -x " +
                signature.string() + " -t 'file:package'");
    return to_base64(read_file(signature));
  }

 private:
  TempDir dir_;
};

}  // namespace sorvani::testing
