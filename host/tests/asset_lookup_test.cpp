/*
 * Tests the packed asset table: resolving request paths to keys, serving inflated bytes with a
 * content type, throwing on corrupt data, and percent decoding. The fixture compresses each text
 * with Brotli into storage_. It then points a PackedFile at those bytes together with the original
 * length, so files_ holds views into storage_ that must not outlive it.
 */
#include "assets/asset_lookup.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvani::assets {
namespace {

// A small table built the way the packer builds the real one.
class AssetTable : public ::testing::Test {
 protected:
  void add(const std::string& key, const std::string& text) {
    // The buffer holds Brotli's worst-case size plus slack. BrotliEncoderCompress takes size as
    // the capacity on the way in and leaves the encoded length in it on the way out.
    auto& packed = storage_.emplace_back(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    size_t size = packed.size();
    // ASSERT_TRUE inside a void helper returns only from add, so a failed compression leaves that
    // key out of files_ and marks the test failed.
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const unsigned char*>(text.data()), &size,
                                      packed.data()));
    files_[key] = PackedFile{{packed.data(), size}, text.size()};
  }

  void SetUp() override {
    storage_.reserve(16);
    add("/index.html", "<!doctype html>index");
    add("/assets/index-abc.js", "console.log(1)");
    add("/assets/index-abc.css", "body{}");
    add("/assets/barlow-400-latin-x.woff2", "font");
    add("/about.html", "about");
    add("/docs/index.html", "docs");
  }

  std::vector<std::vector<unsigned char>> storage_;
  PackedFiles files_;
};

TEST_F(AssetTable, ResolvesRequestPaths) {
  struct Case {
    const char* request;
    const char* key;
  };
  // The cases show the rules. An empty path and "/" mean the index, and a trailing slash is
  // dropped. Paths without an extension try ".html" and then "/index.html". Escapes are decoded
  // before lookup. Anything unmatched falls back to /index.html, including dot-dot segments,
  // malformed escapes and a different letter case.
  for (const Case& c : std::vector<Case>{
           {"/", "/index.html"},
           {"", "/index.html"},
           {"/index.html", "/index.html"},
           {"/assets/index-abc.js", "/assets/index-abc.js"},
           {"/assets/index-abc.js/", "/assets/index-abc.js"},
           {"/about", "/about.html"},
           {"/about/", "/about.html"},
           {"/docs", "/docs/index.html"},
           {"/docs/", "/docs/index.html"},
           {"/manga/one-piece/chapter/12", "/index.html"},
           {"/anime/x/", "/index.html"},
           {"/assets/../index.html", "/index.html"},
           {"/../../etc/passwd", "/index.html"},
           {"/assets/%2e%2e/about", "/index.html"},
           {"/assets%2Findex-abc.js", "/assets/index-abc.js"},
           {"/%61bout", "/about.html"},
           {"/about%", "/index.html"},
           {"/about%zz", "/index.html"},
           {"//", "/index.html"},
           {"/ASSETS/index-abc.js", "/index.html"},
       }) {
    EXPECT_EQ(resolve(files_, c.request), c.key) << "request " << c.request;
  }
}

TEST_F(AssetTable, ServesInflatedBytesWithTheirType) {
  struct Case {
    const char* request;
    const char* type;
    const char* body;
  };
  for (const Case& c : std::vector<Case>{
           {"/", "text/html", "<!doctype html>index"},
           {"/assets/index-abc.js", "text/javascript", "console.log(1)"},
           {"/assets/index-abc.css", "text/css", "body{}"},
           {"/assets/barlow-400-latin-x.woff2", "font/woff2", "font"},
           {"/favicon.ico", "text/html", "<!doctype html>index"},
       }) {
    // /favicon.ico has no entry, so it gets the index page and its HTML type rather than a
    // not-found answer.
    Served served = serve(files_, c.request);
    EXPECT_EQ(served.content_type, c.type) << c.request;
    EXPECT_EQ(std::string(served.body.begin(), served.body.end()), c.body) << c.request;
  }
}

TEST_F(AssetTable, CorruptDataIsAnErrorNotGarbage) {
  std::vector<unsigned char> junk{1, 2, 3, 4};
  // Four bytes that are not a Brotli stream are claimed to inflate to 20 bytes; serve must throw
  // rather than return any body.
  files_["/index.html"] = PackedFile{{junk.data(), junk.size()}, 20};
  EXPECT_THROW(serve(files_, "/"), std::runtime_error);
}

TEST(PercentDecode, DecodesEscapesAndRejectsMalformedOnes) {
  EXPECT_EQ(percent_decode("/a%20b"), "/a b");
  EXPECT_EQ(percent_decode("%2F%2e"), "/.");
  EXPECT_EQ(percent_decode("/plain"), "/plain");
  // A '%' needs two hex digits after it; a short or non-hex escape makes the whole decode fail.
  EXPECT_EQ(percent_decode("/x%2"), std::nullopt);
  EXPECT_EQ(percent_decode("/x%g0"), std::nullopt);
  EXPECT_EQ(percent_decode("%"), std::nullopt);
}

}  // namespace
}  // namespace sorvani::assets
