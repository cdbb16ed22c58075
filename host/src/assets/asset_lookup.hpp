#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/packed_file.hpp"

namespace sorvani::assets {

struct Served {
  std::string path;  // the table key that answered
  std::string content_type;
  std::vector<unsigned char> body;
};

// Inflates one packed file; throws std::runtime_error when the data is corrupt.
std::vector<unsigned char> unpack(const PackedFile& file);

// Decodes %XX escapes; nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

// The content type for a file name, by its extension.
std::string content_type_for(std::string_view path);

// Resolves a request path (query already removed, still percent-encoded) to a table key:
// one trailing "/" removed; the root gives index.html; then the path itself, the path with
// ".html", the path with "/index.html"; anything else falls back to index.html.
std::string resolve(const PackedFiles& files, std::string_view request_path);

// Answers a request path from the table.
Served serve(const PackedFiles& files, std::string_view request_path);

}  // namespace sorvani::assets
