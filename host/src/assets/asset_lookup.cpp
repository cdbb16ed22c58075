/*
 * Turns a request path into an embedded asset. It percent-decodes the path and picks a table key
 * by trying the path, the path plus ".html" and the path plus "/index.html", falling back to the
 * index page. It then inflates that entry with Brotli and labels it with a content type taken from
 * its extension. serve runs these steps in that order; resolve, content_type_for and unpack can
 * each also be called alone.
 */
#include "assets/asset_lookup.hpp"

#include <brotli/decode.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace sorvani::assets {

namespace {

constexpr std::string_view kIndex = "/index.html";

// Gives the digit's value 0–15, or -1 for any other character, which percent_decode takes as a
// malformed escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::vector<unsigned char> unpack(const PackedFile& file) {
  // The buffer is sized from the recorded size: a stream that inflates to more bytes does not fit
  // and fails, and one that inflates to fewer returns a smaller `size`. Both cases throw.
  std::vector<unsigned char> out(file.size);
  size_t size = out.size();
  if (BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != file.size) {
    throw std::runtime_error("embedded asset is corrupt");
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two characters after '%': "a%4" (size 3, '%' at 1) has 1 + 2 >= 3 and is
    // refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%41" gives 4 * 16 + 1 = 65.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".ico", "image/vnd.microsoft.icon"},
  }};
  // The first suffix that matches wins, and the match is case-sensitive, so ".PNG" gets
  // application/octet-stream.
  for (const auto& [extension, type] : kTypes) {
    if (ends_with(path, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::string resolve(const PackedFiles& files, std::string_view request_path) {
  // A malformed escape becomes the empty path, which then resolves to the index page.
  std::string path = percent_decode(request_path).value_or(std::string());
  // Only one slash is dropped: "/docs/" becomes "/docs", and "/" becomes "" and then the index
  // page.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::string(kIndex);
  // For example, "/about" tries "/about", then "/about.html", then "/about/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (files.contains(candidate)) return candidate;
  }
  return std::string(kIndex);
}

Served serve(const PackedFiles& files, std::string_view request_path) {
  std::string key = resolve(files, request_path);
  auto it = files.find(key);
  // resolve returns only keys it found or kIndex, so this throws only when the table has no index
  // page.
  if (it == files.end()) throw std::runtime_error("no " + key + " among the embedded assets");
  return Served{key, content_type_for(key), unpack(it->second)};
}

}  // namespace sorvani::assets
