#include "services/http/http_service.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "common/ascii.hpp"
#include "common/unique_fd.hpp"
#include "permissions/permissions.hpp"
#include "services/http/origin_identity.hpp"
#include "services/http/request.hpp"
#include "services/http/response_head.hpp"
#include "services/http/status.hpp"
#include "services/resources/resource_commands.hpp"
#include "support/https_server.hpp"
#include "support/replies.hpp"
#include "support/temp_dir.hpp"

namespace sorvani::services::http {
namespace {

namespace support = sorvani::testing;
using nlohmann::json;

std::string base64(const std::string& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

char pattern_byte(std::size_t i) { return static_cast<char>((i * 7 + 3) % 251); }

HttpOptions options_from_environment(HttpLimits limits = {}) {
  HttpOptions options = HttpOptions::from_environment(
      permissions::Permissions(support::kEmbeddedOrigin).http_scope());
  options.limits = limits;
  return options;
}

// The answer of http.send as the page reads it: the head, the body's first bytes and whether
// they are the whole body.
struct Sent {
  std::string error;
  json value;
  std::string first_bytes;
  bool ended = false;
  bool ok() const { return error.empty(); }
};

Sent sent_of(const bridge::Reply& reply) {
  Sent sent;
  if (!reply.ok()) {
    sent.error = reply.error.empty() ? "(failed)" : reply.error;
    return sent;
  }
  const std::vector<std::uint8_t>& bytes = reply.bytes;
  if (bytes.size() < 5) {
    sent.error = "(an answer too short for a head)";
    return sent;
  }
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length = (length << 8) | bytes[i];
  if (bytes.size() < 4 + length + 1) {
    sent.error = "(a head longer than its answer)";
    return sent;
  }
  sent.value = json::parse(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(length));
  sent.first_bytes.assign(bytes.begin() + 4 + static_cast<long>(length), bytes.end() - 1);
  sent.ended = bytes.back() == 1;
  return sent;
}

// A dispatcher that runs the page's calls through the permission table to `service`.
bridge::Dispatcher http_dispatcher(HttpService& service) {
  bridge::Dispatcher dispatcher(support::kEmbeddedOrigin);
  dispatcher.set_authoriser(permissions::Permissions(support::kEmbeddedOrigin).authoriser());
  register_http(dispatcher, service);
  return dispatcher;
}

// A service of its own, with its own limits, reached through the permission table.
struct LimitedService {
  explicit LimitedService(const HttpLimits& limits)
      : service(resources, options_from_environment(limits)), dispatcher(http_dispatcher(service)) {
    register_resource_commands(dispatcher, resources);
  }

  bridge::Reply call(std::string_view command, const json& args) {
    return support::call(dispatcher, command, args);
  }

  ResourceTable resources;
  HttpService service;
  bridge::Dispatcher dispatcher;
};

// http.fetch from the page of another window than the main one.
bridge::Reply fetch_in_window(HttpService& service, const std::string& window, const json& args) {
  return service.fetch(bridge::Args("http.fetch", args),
                       bridge::Caller{window, support::kEmbeddedOrigin});
}

// A plain TCP socket listening on 127.0.0.1 that no request may ever reach.
class SilentListener {
 public:
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!fd_.valid() || bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd_.get(), 8) != 0 ||
        getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  bool contacted() const { return common::UniqueFd(accept(fd_.get(), nullptr, nullptr)).valid(); }

 private:
  common::UniqueFd fd_;
  int port_ = 0;
};

// The pause between the bytes of /trickle: slow, but never slow enough to count as stalled.
constexpr std::chrono::milliseconds kTrickleGap(100);

class HttpServiceTest : public ::testing::Test {
 protected:
  HttpServiceTest()
      : trust_("SSL_CERT_FILE", server_.ca_file().string()),
        service_(resources_, options_from_environment()),
        dispatcher_(http_dispatcher(service_)) {
    add_routes(server_.server());
    server_.start();
    register_resource_commands(dispatcher_, resources_);
  }

  void add_routes(httplib::Server& routes) {
    routes.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("nope", "text/plain");
    });
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      int left = std::stoi(request.matches[1]);
      if (left == 0) return response.set_content("landed", "text/plain");
      response.set_redirect("/hop/" + std::to_string(left - 1), 302);
    });
    routes.Get("/to-http", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(listener_.url(), 302);
    });
    routes.Get(R"(/slow/(\d+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                 ++slow_arrivals_;
                 server_.hold();
                 response.set_content("slow " + std::string(request.matches[1]), "text/plain");
               });
    routes.Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      std::size_t size = std::stoul(request.matches[1]);
      response.set_content_provider(
          size, "application/octet-stream",
          [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::string piece(std::min<std::size_t>(length, 65536), '\0');
            for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = pattern_byte(offset + i);
            return sink.write(piece.data(), piece.size());
          });
    });
    routes.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [](std::size_t, httplib::DataSink& sink) {
                                              std::this_thread::sleep_for(kTrickleGap);
                                              return sink.write("x", 1);
                                            });
    });
    routes.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [this](std::size_t offset, httplib::DataSink& sink) {
                                              if (offset == 0) return sink.write("hello", 5);
                                              server_.hold();
                                              return false;
                                            });
    });
  }

  bridge::Reply call(std::string_view command, const json& args) {
    return support::call(dispatcher_, command, args);
  }

  static json get(const std::string& url, json headers = json::array()) {
    return {{"method", "GET"},
            {"url", url},
            {"headers", headers},
            {"body", nullptr},
            {"maxRedirections", nullptr},
            {"connectTimeout", nullptr}};
  }

  std::int64_t fetch(const json& args) {
    bridge::Reply reply = call("http.fetch", args);
    EXPECT_TRUE(reply.ok()) << reply.error;
    return reply.ok() ? reply.value.get<std::int64_t>() : -1;
  }

  // http.fetch then http.send; the send's answer.
  Sent request(const json& args) {
    bridge::Reply fetched = call("http.fetch", args);
    if (!fetched.ok()) return sent_of(fetched);
    return sent_of(call("http.send", {{"rid", fetched.value}}));
  }

  struct Body {
    std::string bytes;
    std::vector<std::size_t> chunks;
    std::string error;
  };

  Body read_body(std::int64_t rid) { return read_body_with(dispatcher_, rid); }

  static Body read_body_of(LimitedService& limited, const json& rid) {
    return read_body_with(limited.dispatcher, rid.get<std::int64_t>());
  }

  static Body read_body_with(const bridge::Dispatcher& dispatcher, std::int64_t rid) {
    Body body;
    for (int reads = 0; reads < 1000; ++reads) {
      bridge::Reply reply = support::call(dispatcher, "http.readBody", {{"rid", rid}});
      if (!reply.ok()) {
        body.error = reply.error;
        return body;
      }
      EXPECT_FALSE(reply.bytes.empty());
      std::uint8_t marker = reply.bytes.back();
      body.bytes.append(reply.bytes.begin(), reply.bytes.end() - 1);
      body.chunks.push_back(reply.bytes.size() - 1);
      if (marker == 1) return body;
      EXPECT_EQ(marker, 0);
    }
    body.error = "the body never ended";
    return body;
  }

  // The response's body as text, after a successful send.
  std::string body_of(const Sent& sent) {
    if (!sent.ok()) return "(failed: " + sent.error + ")";
    if (sent.ended) return sent.first_bytes;
    Body body = read_body(sent.value["rid"].get<std::int64_t>());
    return body.error.empty() ? sent.first_bytes + body.bytes : "(failed: " + body.error + ")";
  }

  support::HttpsServer server_;
  support::ScopedEnv trust_;
  SilentListener listener_;
  std::atomic<int> slow_arrivals_ = 0;
  ResourceTable resources_;
  HttpService service_;
  bridge::Dispatcher dispatcher_;
};

// The header lines as they went over the wire, but Host and libcurl's own Accept-Encoding.
std::vector<std::string> wire_headers(const support::HeadCapture::Captured& captured) {
  std::vector<std::string> lines;
  for (std::size_t i = 1; i < captured.head.size(); ++i) {
    const std::string& line = captured.head[i];
    if (line.starts_with("Host: ") ||
        (line.starts_with("Accept-Encoding: ") && line != "Accept-Encoding: identity"))
      continue;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(HttpServiceTest, SendsHeadersByTheServiceRules) {
  using Lines = std::vector<std::string>;
  const std::string large(3000, 'x');
  const std::string binary("a\0b=1&c", 7);
  const std::string origin = "Origin: sorvani://localhost";
  const std::string agent = "User-Agent: Sorvani/0.4.0";
  struct Case {
    const char* name;
    std::string method;
    HeaderList headers;
    std::string body;
    Lines expected;
  };
  const std::vector<Case> cases{
      {"the caller's headers go out unchanged and in order",
       "GET",
       {{"X-Trace", "a b  c"},
        {"user-agent", "Mozilla/5.0 (X11)"},
        {"Origin", "https://site.example"},
        {"Referer", "https://site.example/page"},
        {"Accept", "text/html"}},
       "",
       {"X-Trace: a b  c", "user-agent: Mozilla/5.0 (X11)", "Origin: https://site.example",
        "Referer: https://site.example/page", "Accept: text/html"}},
      {"without them the page's origin and the product's agent are sent",
       "GET",
       {},
       "",
       {origin, agent}},
      {"an empty Origin sends none", "GET", {{"Origin", ""}}, "", {agent}},
      {"other empty headers are sent empty",
       "GET",
       {{"X-Empty", ""}},
       "",
       {"X-Empty:", origin, agent}},
      {"repeated headers all go out",
       "GET",
       {{"X-Dup", "1"}, {"X-Dup", "2"}},
       "",
       {"X-Dup: 1", "X-Dup: 2", origin, agent}},
      {"a range asks for the identity encoding",
       "GET",
       {{"Range", "bytes=0-9"}},
       "",
       {"Range: bytes=0-9", origin, agent, "Accept-Encoding: identity"}},
      {"POST without a body", "POST", {}, "", {origin, agent, "Content-Length: 0"}},
      {"PUT without a body", "PUT", {}, "", {origin, agent, "Content-Length: 0"}},
      {"DELETE without a body", "DELETE", {}, "", {origin, agent}},
      {"a large body goes out at once, without Expect or a form type",
       "POST",
       {},
       large,
       {origin, agent, "Content-Length: 3000"}},
      {"a form keeps the caller's type and its bytes",
       "PATCH",
       {{"Content-Type", "application/x-www-form-urlencoded; charset=UTF-8"}},
       binary,
       {"Content-Type: application/x-www-form-urlencoded; charset=UTF-8", origin, agent,
        "Content-Length: 7"}},
  };
  for (const Case& c : cases) {
    support::HeadCapture capture(server_.ssl_context());
    json headers = json::array();
    for (const auto& [name, value] : c.headers) headers.push_back(json::array({name, value}));
    json args = get(capture.url("/raw?q=1"), headers);
    args["method"] = c.method;
    if (!c.body.empty()) args["body"] = base64(c.body);
    Sent sent = request(args);
    ASSERT_TRUE(sent.ok()) << c.name << ": " << sent.error;
    EXPECT_EQ(body_of(sent), "") << c.name;
    const auto& captured = capture.request();
    ASSERT_FALSE(captured.head.empty()) << c.name;
    EXPECT_EQ(captured.head[0], c.method + " /raw?q=1 HTTP/1.1") << c.name;
    EXPECT_EQ(wire_headers(captured), c.expected) << c.name;
    EXPECT_EQ(captured.body, c.body) << c.name;
  }
}

TEST(OriginIdentity, OriginsAreSchemeHostAndPortOfHttpAddressesOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://Situs.Example:8443/anime/x/?q=1", "https://situs.example:8443"},
      {"HTTPS://situs.example", "https://situs.example"},
      {"https://user:sandi@situs.example/a", "https://situs.example"},
      {"http://situs.example#top", "http://situs.example"},
      {"ftp://situs.example/", ""},
      {"situs.example/anime", ""},
      {"https:///anime", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(OriginIdentity, RequestsToAnAdoptedOriginCarryItsAgentAndCookiesOnly) {
  OriginIdentities identities;
  identities.adopt("https://situs.example", {"cf_clearance=abc", "Browser/1.0"});
  Request site;
  site.url = "https://situs.example/anime/";
  site.headers = {{"user-agent", "Engine/2"}, {"Cookie", "pilihan=1"}};
  identities.apply(site);
  EXPECT_EQ(site.headers,
            (HeaderList{{"Cookie", "cf_clearance=abc; pilihan=1"}, {"User-Agent", "Browser/1.0"}}));
  for (const char* other :
       {"https://situs.example:444/", "https://lain.example/", "http://situs.example/"}) {
    Request request;
    request.url = other;
    request.headers = {{"User-Agent", "Engine/2"}};
    identities.apply(request);
    EXPECT_EQ(request.headers, (HeaderList{{"User-Agent", "Engine/2"}})) << other;
  }
}

TEST(HeaderLines, KeepTheCallersOrderAndAddOnlyWhatIsMissing) {
  Request request;
  request.method = "POST";
  request.headers = {{"X-B", "2"},          {"x-a", ""},          {"Origin", ""},
                     {"Range", "bytes=1-"}, {"User-Agent", "ua"}, {"X-Space", "  "}};
  EXPECT_EQ(header_lines(request, "sorvani://localhost", "Sorvani/0.4.0"),
            (std::vector<std::string>{"X-B: 2", "x-a;", "Range: bytes=1-", "User-Agent: ua",
                                      "X-Space;", "Accept-Encoding: identity",
                                      "Accept:", "Expect:", "Content-Type:"}));
  request.method = "GET";
  request.headers = {{"accept", "*/*"}, {"EXPECT", "100-continue"}};
  EXPECT_EQ(header_lines(request, "sorvani://localhost", "Sorvani/0.4.0"),
            (std::vector<std::string>{"accept: */*", "EXPECT: 100-continue",
                                      "Origin: sorvani://localhost", "User-Agent: Sorvani/0.4.0"}));
}

TEST(StatusText, ComesFromTheStatusLineOrTheStandardPhrase) {
  struct Case {
    const char* line;
    long code;
    const char* text;
  };
  const std::vector<Case> cases{
      {"HTTP/1.1 200 OK", 200, "OK"},
      {"HTTP/1.1 404 Not Found", 404, "Not Found"},
      {"HTTP/1.1 200 Everything Fine ", 200, "Everything Fine"},
      {"HTTP/1.0 503 Service Unavailable", 503, "Service Unavailable"},
      {"HTTP/2 404 ", 404, "Not Found"},
      {"HTTP/2 200", 200, "OK"},
      {"HTTP/1.1 599", 599, ""},
  };
  for (const Case& c : cases) {
    auto status = parse_status_line(c.line);
    ASSERT_TRUE(status) << c.line;
    EXPECT_EQ(status->code, c.code) << c.line;
    EXPECT_EQ(status_text(*status), c.text) << c.line;
  }
  for (const char* line : {"Content-Type: text/html", "HTTP/1.1 2x0 OK", "HTTP/1.1", ""})
    EXPECT_FALSE(parse_status_line(line)) << line;
}

TEST_F(HttpServiceTest, HeaderBytesAndStatusTextsReachThePageAsTheirOctets) {
  // A Latin-1 status text and values in Latin-1, in UTF-8 and in no encoding at all.
  support::HeadCapture capture(
      server_.ssl_context(),
      "HTTP/1.1 200 Caf\xe9 \xff\r\n"
      "X-Latin: caf\xe9\r\n"
      "X-Raw: \xff\x80\r\n"
      "Content-Disposition: attachment; filename=\"T\xc5\x8dky\xc5\x8d.mp4\"\r\n"
      "Content-Length: 2\r\nConnection: close\r\n\r\nok");
  Sent sent = request(get(capture.url("/odd")));
  ASSERT_TRUE(sent.ok()) << sent.error;
  // What the page receives: each byte as the character of the same number.
  const json& page = sent.value;
  EXPECT_EQ(page["statusText"], "Caf\u00e9 \u00ff");
  std::map<std::string, std::string> headers;
  for (const auto& pair : page["headers"]) headers[pair[0]] = pair[1];
  EXPECT_EQ(headers["X-Latin"], "caf\u00e9");
  EXPECT_EQ(headers["X-Raw"], "\u00ff\u0080");
  EXPECT_EQ(headers["Content-Disposition"],
            "attachment; filename=\"T\u00c5\u008dky\u00c5\u008d.mp4\"");
  EXPECT_EQ(body_of(sent), "ok");
}

TEST(ResponseHead, OnlyTheFinalResponsesHeadIsAnsweredInAFormThePageCanCarry) {
  using namespace std::literals;
  struct Case {
    const char* name;
    bool follows_redirects;
    std::vector<std::string_view> lines;
    // The line after which the head is answered, or -1 when it is not.
    int answered_at;
    long status;
    const char* status_text;
    HeaderList headers;
  };
  const std::vector<Case> cases{
      {"an interim answer is dropped",
       true,
       {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "A: 1\r\n", "\r\n"},
       4,
       200,
       "OK",
       {{"A", "1"}}},
      {"a followed redirect is dropped",
       true,
       {"HTTP/1.1 302 Found\r\n", "Location: /b\r\n", "\r\n", "HTTP/2 200\r\n", "\r\n"},
       4,
       200,
       "OK",
       {}},
      {"a redirect that is not followed is the answer",
       false,
       {"HTTP/1.1 302 Found\r\n", "location: /b\r\n", "\r\n"},
       2,
       302,
       "Found",
       {{"location", "/b"}}},
      {"a redirect without a Location is the answer",
       true,
       {"HTTP/1.1 304 Not Modified\r\n", "\r\n"},
       1,
       304,
       "Not Modified",
       {}},
      {"a folded line continues the value; blanks around values go",
       true,
       {"HTTP/1.1 200 OK\r\n", "X-Long:  a \t\r\n", " \t b\r\n", "\tc\n", "Y:\r\n", "  \r\n",
        "\r\n"},
       6,
       200,
       "OK",
       {{"X-Long", "a b c"}, {"Y", ""}}},
      {"a head is not answered before its blank line",
       true,
       {"HTTP/1.1 200 OK\r\n", "A: 1\r\n"},
       -1,
       200,
       "OK",
       {{"A", "1"}}},
      {"a line that is no field is dropped with what folds into it",
       true,
       {"HTTP/1.1 200 OK\r\n", "A: 1\r\n", "Bad Name: 2\r\n", " more\r\n", "X,Y: 3\r\n", ": 4\r\n",
        "no colon\r\n", "\r\n"},
       7,
       200,
       "OK",
       {{"A", "1"}}},
      {"line breaks and NULs in values and controls in the status text become spaces",
       true,
       {"HTTP/1.1 200 Fi\x01ne\x7f\r\n", "A: b\rc\r\n", "B: x\0y\r\n"sv, "\r\n"},
       3,
       200,
       "Fi ne",
       {{"A", "b c"}, {"B", "x y"}}},
  };
  for (const Case& c : cases) {
    HeadReader reader(c.follows_redirects);
    int answered_at = -1;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      if (reader.take(c.lines[i])) {
        EXPECT_EQ(answered_at, -1) << c.name;
        answered_at = static_cast<int>(i);
      }
    }
    EXPECT_EQ(answered_at, c.answered_at) << c.name;
    EXPECT_EQ(reader.head().status, c.status) << c.name;
    EXPECT_EQ(reader.head().status_text, c.status_text) << c.name;
    EXPECT_EQ(reader.head().headers, c.headers) << c.name;
  }
}

TEST_F(HttpServiceTest, AnAddressOutsideTheScopeIsRefusedBeforeAnyConnection) {
  std::string port = listener_.url().substr(std::string("http://127.0.0.1:").size());
  const std::vector<std::string> urls{listener_.url(),      "javascript:alert(1)",
                                      "file:///etc/passwd", "",
                                      "data:text/plain,x",  "127.0.0.1:" + port};
  for (const std::string& url : urls) {
    EXPECT_EQ(call("http.fetch", get(url)).error,
              "url not allowed on the configured scope: " + url);
  }
  EXPECT_FALSE(listener_.contacted());

  std::string upper = server_.url("/hop/0");
  upper.replace(0, 5, "HTTPS");
  Sent sent = request(get(upper));
  ASSERT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.value["status"], 200);
}

TEST_F(HttpServiceTest, FollowsRedirectsOverHttpsUpToTheLimit) {
  struct Case {
    int hops;
    json limit;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{3, nullptr, true},
                                         {10, nullptr, true},
                                         {11, nullptr, false},
                                         {2, 2, true},
                                         {3, 2, false}}) {
    json args = get(server_.url("/hop/" + std::to_string(c.hops)));
    args["maxRedirections"] = c.limit;
    Sent sent = request(args);
    ASSERT_EQ(sent.ok(), c.ok) << c.hops << " hops: " << sent.error;
    if (!c.ok) continue;
    EXPECT_EQ(sent.value["status"], 200);
    EXPECT_EQ(sent.value["url"], server_.url("/hop/0"));
    EXPECT_EQ(body_of(sent), "landed");
  }
}

TEST_F(HttpServiceTest, ALimitOfNoRedirectsAnswersTheRedirectItself) {
  json args = get(server_.url("/hop/1"));
  args["maxRedirections"] = 0;
  Sent sent = request(args);
  ASSERT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.value["status"], 302);
  EXPECT_EQ(sent.value["statusText"], "Found");
  EXPECT_EQ(sent.value["url"], server_.url("/hop/1"));
  json location;
  for (const auto& pair : sent.value["headers"])
    if (common::equals_ignoring_case(pair[0].get<std::string>(), "Location")) location = pair[1];
  EXPECT_EQ(location, "/hop/0");
}

TEST_F(HttpServiceTest, ARedirectToPlainHttpFailsWithoutAConnection) {
  Sent sent = request(get(server_.url("/to-http")));
  EXPECT_FALSE(sent.ok());
  EXPECT_NE(sent.error.find(server_.url("/to-http")), std::string::npos) << sent.error;
  EXPECT_FALSE(listener_.contacted());
}

TEST_F(HttpServiceTest, AnErrorStatusStillGivesItsStatusAndBody) {
  Sent sent = request(get(server_.url("/missing")));
  ASSERT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.value["status"], 404);
  EXPECT_EQ(sent.value["statusText"], "Not Found");
  EXPECT_EQ(sent.value["url"], server_.url("/missing"));
  EXPECT_EQ(body_of(sent), "nope");
}

TEST_F(HttpServiceTest, ReadsALargeBodyInBoundedChunksWithOneEndMarker) {
  const std::size_t size = (10u << 20) + 123;
  std::int64_t request = fetch(get(server_.url("/bytes/" + std::to_string(size))));
  // Let the transfer fill its buffer and pause before the head is even asked for.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Sent sent = sent_of(call("http.send", {{"rid", request}}));
  ASSERT_TRUE(sent.ok()) << sent.error;
  ASSERT_FALSE(sent.ended);
  EXPECT_FALSE(sent.first_bytes.empty());
  EXPECT_LE(sent.first_bytes.size(), std::size_t{1} << 20);
  std::int64_t rid = sent.value["rid"];
  Body body = read_body(rid);
  ASSERT_EQ(body.error, "");
  body.bytes.insert(0, sent.first_bytes);
  ASSERT_EQ(body.bytes.size(), size);
  for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(body.bytes[i], pattern_byte(i)) << "byte " << i;
  EXPECT_GT(body.chunks.size(), 9u);
  for (std::size_t chunk : body.chunks) EXPECT_LE(chunk, std::size_t{1} << 20);
  EXPECT_EQ(call("http.readBody", {{"rid", rid}}).error,
            "resource id " + std::to_string(rid) + " is invalid");
}

TEST_F(HttpServiceTest, ASmallBodyComesWholeWithTheHeadAndLeavesNoHandle) {
  // The request runs from the fetch on: once its body is in before the head is asked for, the
  // send answers all of it, with the address the transfer ended at. Each try waits longer for
  // that before sending.
  Sent sent;
  std::int64_t request = -1;
  for (int attempt = 1; attempt <= 30 && !sent.ended; ++attempt) {
    if (sent.ok() && sent.value.contains("rid")) body_of(sent);
    request = fetch(get(server_.url("/hop/1")));
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
    sent = sent_of(call("http.send", {{"rid", request}}));
    ASSERT_TRUE(sent.ok()) << sent.error;
    EXPECT_EQ(sent.value["status"], 200);
    EXPECT_EQ(sent.value["url"], server_.url("/hop/0"));
  }
  ASSERT_TRUE(sent.ended);
  EXPECT_EQ(sent.first_bytes, "landed");
  EXPECT_TRUE(sent.value["rid"].is_null());
  EXPECT_EQ(call("resources.close", {{"rid", request}}).error,
            "resource id " + std::to_string(request) + " is invalid");
}

TEST_F(HttpServiceTest, CancellingOneRequestLeavesTheOthersInFlight) {
  // As many as may be in flight to one host at once.
  const int kRequests = static_cast<int>(HttpLimits{}.connections_per_host);
  constexpr int kCancelled = 3;
  std::vector<std::int64_t> rids;
  std::vector<support::PendingReply> sends;
  for (int i = 0; i < kRequests; ++i) {
    rids.push_back(fetch(get(server_.url("/slow/" + std::to_string(i)))));
    sends.push_back(support::start_call(dispatcher_, "http.send", {{"rid", rids.back()}}));
  }
  for (int waited = 0; slow_arrivals_ < kRequests && waited < 500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(slow_arrivals_, kRequests);
  for (const auto& send : sends) EXPECT_FALSE(send.answered());

  EXPECT_TRUE(call("http.cancel", {{"rid", rids[kCancelled]}}).ok());
  EXPECT_EQ(sends[kCancelled].wait().error, "the request was cancelled");
  server_.release();
  for (int i = 0; i < kRequests; ++i) {
    if (i == kCancelled) continue;
    Sent sent = sent_of(sends[i].wait());
    ASSERT_TRUE(sent.ok()) << i << ": " << sent.error;
    EXPECT_EQ(body_of(sent), "slow " + std::to_string(i));
  }
}

TEST_F(HttpServiceTest, CancellingTheBodyEndsAWaitingRead) {
  Sent sent = request(get(server_.url("/stall")));
  ASSERT_TRUE(sent.ok()) << sent.error;
  EXPECT_EQ(sent.first_bytes, "hello");
  ASSERT_FALSE(sent.ended);
  std::int64_t rid = sent.value["rid"];

  support::PendingReply waiting = support::start_call(dispatcher_, "http.readBody", {{"rid", rid}});
  EXPECT_EQ(call("http.readBody", {{"rid", rid}}).error, "a read of this body is already waiting");
  EXPECT_FALSE(waiting.answered());
  bridge::Reply cancelled = call("http.cancelBody", {{"rid", rid}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error;
  EXPECT_TRUE(cancelled.value.is_null());
  EXPECT_EQ(waiting.wait().error, "the request was cancelled");
  EXPECT_EQ(call("http.readBody", {{"rid", rid}}).error,
            "resource id " + std::to_string(rid) + " is invalid");
}

TEST_F(HttpServiceTest, AClosedHandleCannotBeUsedAgain) {
  std::int64_t cancelled = fetch(get(server_.url("/hop/0")));
  EXPECT_TRUE(call("http.cancel", {{"rid", cancelled}}).ok());
  std::int64_t closed = fetch(get(server_.url("/hop/0")));
  EXPECT_TRUE(call("resources.close", {{"rid", closed}}).ok());
  for (std::int64_t rid : {cancelled, closed}) {
    EXPECT_EQ(call("http.send", {{"rid", rid}}).error,
              "resource id " + std::to_string(rid) + " is invalid");
  }

  Sent sent = request(get(server_.url("/stall")));
  ASSERT_TRUE(sent.ok()) << sent.error;
  std::int64_t body = sent.value["rid"];
  EXPECT_TRUE(call("resources.close", {{"rid", body}}).ok());
  EXPECT_EQ(call("http.readBody", {{"rid", body}}).error,
            "resource id " + std::to_string(body) + " is invalid");
  EXPECT_EQ(call("resources.close", {{"rid", body}}).error,
            "resource id " + std::to_string(body) + " is invalid");
}

TEST_F(HttpServiceTest, AServerOutsideTheTrustedAuthoritiesIsRefused) {
  support::ScopedEnv system_store("SSL_CERT_FILE", std::nullopt);
  ResourceTable resources;
  HttpService service(resources,
                      HttpOptions::from_environment(
                          permissions::Permissions(support::kEmbeddedOrigin).http_scope()));
  bridge::Dispatcher dispatcher(support::kEmbeddedOrigin);
  dispatcher.set_authoriser(permissions::Permissions(support::kEmbeddedOrigin).authoriser());
  register_http(dispatcher, service);
  bridge::Reply fetched = support::call(dispatcher, "http.fetch", get(server_.url("/hop/0")));
  Sent sent = sent_of(support::call(dispatcher, "http.send", {{"rid", fetched.value}}));
  EXPECT_FALSE(sent.ok());
  EXPECT_NE(sent.error.find("certificate"), std::string::npos) << sent.error;
}

TEST_F(HttpServiceTest, ShuttingDownAnswersEveryWaitingCall) {
  const HttpOptions options = HttpOptions::from_environment(
      permissions::Permissions(support::kEmbeddedOrigin).http_scope());
  for (bool table_first : {true, false}) {
    auto resources = std::make_unique<ResourceTable>();
    auto service = std::make_unique<HttpService>(*resources, options);
    bridge::Dispatcher dispatcher(support::kEmbeddedOrigin);
    dispatcher.set_authoriser(permissions::Permissions(support::kEmbeddedOrigin).authoriser());
    register_http(dispatcher, *service);

    bridge::Reply fetched = support::call(dispatcher, "http.fetch", get(server_.url("/slow/0")));
    support::PendingReply send =
        support::start_call(dispatcher, "http.send", {{"rid", fetched.value}});
    bridge::Reply stalled = support::call(dispatcher, "http.fetch", get(server_.url("/stall")));
    Sent sent = sent_of(support::call(dispatcher, "http.send", {{"rid", stalled.value}}));
    ASSERT_TRUE(sent.ok()) << sent.error;
    ASSERT_EQ(sent.first_bytes, "hello");
    json body = {{"rid", sent.value["rid"]}};
    support::PendingReply read = support::start_call(dispatcher, "http.readBody", body);

    const std::string expected =
        table_first ? "the request was cancelled" : "the HTTP service has stopped";
    if (table_first) {
      resources.reset();
    } else {
      service.reset();
    }
    EXPECT_EQ(send.wait().error, expected);
    EXPECT_EQ(read.wait().error, expected);
  }
}

TEST_F(HttpServiceTest, RequestsToOneHostBeyondItsConnectionsWaitForOneToFree) {
  HttpLimits limits;
  limits.connections_per_host = 2;
  LimitedService limited(limits);
  std::vector<support::PendingReply> sends;
  for (int i = 0; i < 4; ++i) {
    bridge::Reply fetched =
        limited.call("http.fetch", get(server_.url("/slow/" + std::to_string(i))));
    ASSERT_TRUE(fetched.ok()) << fetched.error;
    sends.push_back(support::start_call(limited.dispatcher, "http.send", {{"rid", fetched.value}}));
  }
  for (int waited = 0; slow_arrivals_ < 2 && waited < 500; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Time enough for the others to arrive, were they let through.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(slow_arrivals_, 2);
  server_.release();
  for (int i = 0; i < 4; ++i) {
    Sent sent = sent_of(sends[i].wait());
    ASSERT_TRUE(sent.ok()) << i << ": " << sent.error;
    EXPECT_EQ(sent.first_bytes, "slow " + std::to_string(i));
  }
  EXPECT_EQ(slow_arrivals_, 4);
}

TEST_F(HttpServiceTest, AWindowsPageHoldsALimitedNumberOfHandles) {
  HttpLimits limits;
  limits.handles_per_window = 3;
  LimitedService limited(limits);
  const std::string refusal =
      "Terlalu banyak permintaan HTTP yang masih terbuka di jendela ini (paling banyak 3).";
  const json stall = get(server_.url("/stall"));

  // A body being read holds its request's place.
  bridge::Reply first = limited.call("http.fetch", stall);
  Sent sent = sent_of(limited.call("http.send", {{"rid", first.value}}));
  ASSERT_TRUE(sent.ok()) << sent.error;
  ASSERT_FALSE(sent.ended);
  std::vector<json> held{sent.value["rid"]};
  for (int i = 0; i < 2; ++i) {
    bridge::Reply fetched = limited.call("http.fetch", stall);
    ASSERT_TRUE(fetched.ok()) << fetched.error;
    held.push_back(fetched.value);
  }
  EXPECT_EQ(limited.call("http.fetch", stall).error, refusal);
  EXPECT_EQ(slow_arrivals_, 0);

  // Another window's page has places of its own.
  EXPECT_TRUE(fetch_in_window(limited.service, "other", stall).ok());
  // A closed handle and an answered request give theirs back.
  EXPECT_TRUE(limited.call("resources.close", {{"rid", held[0]}}).ok());
  bridge::Reply small = limited.call("http.fetch", get(server_.url("/missing")));
  ASSERT_TRUE(small.ok()) << small.error;
  Sent answered = sent_of(limited.call("http.send", {{"rid", small.value}}));
  ASSERT_TRUE(answered.ok()) << answered.error;
  if (!answered.ended) read_body_of(limited, answered.value["rid"]);
  EXPECT_TRUE(limited.call("http.fetch", stall).ok());
  EXPECT_EQ(limited.call("http.fetch", stall).error, refusal);
}

TEST_F(HttpServiceTest, ATransferThatStallsOrRunsTooLongFails) {
  HttpLimits stalling;
  stalling.low_speed_bytes = 100;
  stalling.low_speed_time = std::chrono::seconds(1);
  HttpLimits bounded;
  bounded.transfer_time = std::chrono::milliseconds(1500);
  struct Case {
    const char* name;
    std::string path;
    HttpLimits limits;
    // Whether the failure comes before the head, else while the body is read.
    bool before_head;
    std::string error;
  };
  const std::vector<Case> cases{
      {"no head comes", "/slow/0", stalling, true, "Operation too slow"},
      {"the body stops", "/stall", stalling, false, "Operation too slow"},
      {"the body trickles on", "/trickle", bounded, false, "Operation timed out"},
  };
  for (const Case& c : cases) {
    LimitedService limited(c.limits);
    bridge::Reply fetched = limited.call("http.fetch", get(server_.url(c.path)));
    ASSERT_TRUE(fetched.ok()) << c.name << ": " << fetched.error;
    Sent sent = sent_of(limited.call("http.send", {{"rid", fetched.value}}));
    std::string error = sent.error;
    if (!c.before_head) {
      ASSERT_TRUE(sent.ok()) << c.name << ": " << sent.error;
      error = read_body_of(limited, sent.value["rid"]).error;
    }
    EXPECT_NE(error.find("request to " + server_.url(c.path) + " failed: " + c.error),
              std::string::npos)
        << c.name << ": " << error;
  }
}

TEST_F(HttpServiceTest, ANewDocumentClosesEveryHandleOfItsWindow) {
  bridge::Reply waiting = call("http.fetch", get(server_.url("/slow/0")));
  ASSERT_TRUE(waiting.ok()) << waiting.error;
  support::PendingReply send =
      support::start_call(dispatcher_, "http.send", {{"rid", waiting.value}});
  Sent sent = request(get(server_.url("/stall")));
  ASSERT_TRUE(sent.ok()) << sent.error;
  json body = sent.value["rid"];
  support::PendingReply read = support::start_call(dispatcher_, "http.readBody", {{"rid", body}});
  bridge::Reply other = fetch_in_window(service_, "other", get(server_.url("/hop/0")));
  ASSERT_TRUE(other.ok()) << other.error;

  resources_.close_window("main");
  EXPECT_EQ(send.wait().error, "the request was cancelled");
  EXPECT_EQ(read.wait().error, "the request was cancelled");
  for (const json& rid : {waiting.value, body}) {
    EXPECT_EQ(call("resources.close", {{"rid", rid}}).error,
              "resource id " + rid.dump() + " is invalid");
  }
  Sent others = sent_of(call("http.send", {{"rid", other.value}}));
  ASSERT_TRUE(others.ok()) << others.error;
  EXPECT_EQ(body_of(others), "landed");
  // The new document's own requests run as before.
  EXPECT_EQ(body_of(request(get(server_.url("/hop/1")))), "landed");
}

TEST_F(HttpServiceTest, BadArgumentsNameTheArgumentAndTheCommand) {
  const std::string url = server_.url("/hop/0");
  const std::string pairs = "expected [name, value] pairs of header texts";
  auto with = [&](const char* key, json value) {
    json args = get(url);
    args[key] = std::move(value);
    return args;
  };
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const std::vector<Case> cases{
      {"http.fetch", json::object(), "command http.fetch missing required key method"},
      {"http.fetch", {{"method", "GET"}}, "command http.fetch missing required key url"},
      {"http.fetch", with("url", 5),
       "invalid args `url` for command `http.fetch`: expected a string"},
      {"http.fetch", with("method", "GE T"),
       "invalid args `method` for command `http.fetch`: expected an HTTP method"},
      {"http.fetch", with("headers", "X-A: 1"),
       "invalid args `headers` for command `http.fetch`: " + pairs},
      {"http.fetch", with("headers", json::array({json::array({"X-A"})})),
       "invalid args `headers` for command `http.fetch`: " + pairs},
      {"http.fetch", with("headers", json::array({json::array({"X A", "1"})})),
       "invalid args `headers` for command `http.fetch`: " + pairs},
      {"http.fetch", with("headers", json::array({json::array({"X-A", "1\r\nX-Injected: 1"})})),
       "invalid args `headers` for command `http.fetch`: " + pairs},
      // The host frames the body itself: a caller's framing could smuggle a second request
      // onto a pooled connection.
      {"http.fetch", with("headers", json::array({json::array({"Content-Length", "0"})})),
       "invalid args `headers` for command `http.fetch`: expected no Content-Length (the host "
       "frames the request)"},
      {"http.fetch", with("headers", json::array({json::array({"transfer-encoding", "chunked"})})),
       "invalid args `headers` for command `http.fetch`: expected no Transfer-Encoding (the host "
       "frames the request)"},
      {"http.fetch", with("headers", json::array({json::array({"CONNECTION", "close"})})),
       "invalid args `headers` for command `http.fetch`: expected no Connection (the host "
       "frames the request)"},
      {"http.fetch", with("body", "not base64!"),
       "invalid args `body` for command `http.fetch`: expected base64 text"},
      {"http.fetch", with("maxRedirections", -1),
       "invalid args `maxRedirections` for command `http.fetch`: expected a non-negative integer"},
      {"http.fetch", with("connectTimeout", "5"),
       "invalid args `connectTimeout` for command `http.fetch`: expected an integer"},
      {"http.send", json::object(), "command http.send missing required key rid"},
      {"http.send",
       {{"rid", "1"}},
       "invalid args `rid` for command `http.send`: expected an integer"},
      {"http.send", {{"rid", 999}}, "resource id 999 is invalid"},
      {"http.send", {{"rid", -1}}, "resource id -1 is invalid"},
      {"http.readBody", {{"rid", 999}}, "resource id 999 is invalid"},
      {"http.cancel", {{"rid", 999}}, "resource id 999 is invalid"},
      {"http.cancelBody", {{"rid", 999}}, "resource id 999 is invalid"},
      {"resources.close", {{"rid", 999}}, "resource id 999 is invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args).error, c.error) << c.args.dump();

  std::int64_t request = fetch(get(url));
  EXPECT_EQ(call("http.readBody", {{"rid", request}}).error,
            "resource id " + std::to_string(request) + " is invalid");
}

}  // namespace
}  // namespace sorvani::services::http
