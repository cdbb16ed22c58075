// The baseline: plain libcurl fetching the same page with one reused handle, as the host's
// transfers reuse their connection. Usage: curl_fetch <url> <ca-file> <count>; prints the
// milliseconds of each fetch after one untimed warm-up, one a line.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

size_t keep(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

bool fetch(CURL* easy, std::string& body) {
  body.clear();
  CURLcode result = curl_easy_perform(easy);
  if (result != CURLE_OK) {
    std::fprintf(stderr, "fetch failed: %s\n", curl_easy_strerror(result));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <url> <ca-file> <count>\n", argv[0]);
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
  curl_easy_setopt(easy, CURLOPT_CAINFO, argv[2]);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  if (!fetch(easy, body)) return 1;
  int count = std::atoi(argv[3]);
  for (int i = 0; i < count; i++) {
    auto start = std::chrono::steady_clock::now();
    if (!fetch(easy, body)) return 1;
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.4f %zu\n", took.count(), body.size());
  }
  curl_easy_cleanup(easy);
  curl_global_cleanup();
  return 0;
}
