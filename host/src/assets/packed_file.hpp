#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>

namespace sorvani::assets {

// One file compiled into the executable, compressed with Brotli.
struct PackedFile {
  std::span<const unsigned char> compressed;
  std::size_t size;
};

using PackedFiles = std::map<std::string, PackedFile, std::less<>>;

// The interface's build output, keyed by request path ("/index.html", "/assets/...").
const PackedFiles& interface_files();
// The application icon as PNG images, keyed "/icon-<size>.png".
const PackedFiles& icon_files();

}  // namespace sorvani::assets
