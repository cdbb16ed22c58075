// A request path under the asset scheme (percent-encoded, query removed, as the web view hands it
// over) through the asset lookup, over a small table shaped like the interface's build output.
#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_lookup.hpp"
#include "require.hpp"

namespace {

using namespace sorvani::assets;

// Builds a table of a few Brotli-compressed files, each holding "content of " plus its own key, so
// every entry has a distinct uncompressed length.
struct Table {
  Table() {
    for (const char* key :
         {"/index.html", "/about.html", "/manual/index.html", "/assets/index-4f2a.js",
          "/assets/barlow-400.woff2", "/icon-32.png", "/a b%.json"}) {
      std::string content = std::string("content of ") + key;
      std::vector<std::uint8_t>& packed =
          packed_.emplace_back(BrotliEncoderMaxCompressedSize(content.size()));
      std::size_t size = packed.size();
      require(BrotliEncoderCompress(BROTLI_MIN_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                                    content.size(),
                                    reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                    packed.data()) == BROTLI_TRUE,
              "the table compresses");
      // The span points into the inner vector's buffer, which stays put when packed_ grows because
      // moving a vector keeps its buffer.
      files.emplace(key, PackedFile{std::span(packed.data(), size), content.size()});
    }
  }

  PackedFiles files;

 private:
  // Owns the compressed bytes that the spans in files point at.
  std::vector<std::vector<std::uint8_t>> packed_;
};

const Table kTable;

}  // namespace

// Whatever path arrives, the answer must name an entry of the table and carry that entry's full
// uncompressed length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view path(reinterpret_cast<const char*>(data), size);
  Served served = serve(kTable.files, path);
  auto file = kTable.files.find(served.path);
  require(file != kTable.files.end(), "the answer is a file of the table");
  require(served.body.size() == file->second.size, "the answer is the whole file");
  return 0;
}
