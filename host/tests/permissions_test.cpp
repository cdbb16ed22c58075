#include "permissions/permissions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "identity.hpp"
#include "permissions/url_pattern.hpp"

namespace sorvani::permissions {
namespace {

constexpr const char* kOrigin = sorvani::kEmbeddedOrigin;

struct UrlCase {
  const char* url;
  bool admitted;
};

void expect_admissions(const Scope& scope, const std::vector<UrlCase>& cases) {
  for (const UrlCase& c : cases) EXPECT_EQ(admits(scope, c.url), c.admitted) << c.url;
}

TEST(UrlScope, HttpAdmitsHttpsOnly) {
  expect_admissions(Permissions(kOrigin).http_scope(),
                    {
                        {"https://example.com", true},
                        {"https://example.com/", true},
                        {"https://sub.example.co.id:8443/anime/x/?page=2&q=a%20b#top", true},
                        {"https://127.0.0.1:1/", true},
                        {"https://[::1]/", true},
                        {"https://user:pass@example.com/", true},
                        {"HTTPS://X", true},
                        {"hTtPs://example.com/path", true},
                        {"http://example.com/", false},
                        {"HTTP://example.com/", false},
                        {"https:example.com", false},
                        {"https:/example.com", false},
                        {"https://", false},
                        {"https:///path", false},
                        {"https", false},
                        {"httpsx://example.com", false},
                        {"xhttps://example.com", false},
                        {" https://example.com", false},
                        {"//example.com/", false},
                        {"example.com", false},
                        {"ftp://example.com/", false},
                        {"javascript:alert(1)", false},
                        {"file:///etc/passwd", false},
                        {"data:text/html,hi", false},
                        {"mailto:a@b.c", false},
                        {"", false},
                        {":", false},
                        {"://*", false},
                        {"garbage", false},
                        {"1https://example.com", false},
                    });
}

TEST(UrlScope, OpenerAdmitsMailTelAndWebAddresses) {
  expect_admissions(Permissions(kOrigin).opener_scope(), {
                                                             {"mailto:someone@example.com", true},
                                                             {"MAILTO:someone@example.com", true},
                                                             {"tel:+62-21-555", true},
                                                             {"http://example.com/donate", true},
                                                             {"https://example.com/donate", true},
                                                             {"http:example.com", false},
                                                             {"file:///home/user/.bashrc", false},
                                                             {"javascript:alert(1)", false},
                                                             {"data:text/plain,x", false},
                                                             {"sms:123", false},
                                                             {"", false},
                                                             {"mailto", false},
                                                         });
}

TEST(UrlScope, OpenerEntriesKeepTheirOrder) {
  std::vector<std::string> patterns;
  for (const ScopeEntry& entry : Permissions(kOrigin).opener_scope().allow)
    patterns.push_back(entry.url);
  EXPECT_EQ(patterns, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

TEST(UrlScope, PatternsWithoutWildcardMatchExactlyAndDenyWins) {
  EXPECT_TRUE(url_matches("https://example.com/a", "https://example.com/a"));
  EXPECT_FALSE(url_matches("https://example.com/a", "https://example.com/a/b"));
  EXPECT_FALSE(url_matches("https://example.com/a", "HTTPS://example.com/a"));

  const Scope scope{{{"https://*"}}, {{"https://blocked.example/"}}};
  EXPECT_TRUE(admits(scope, "https://open.example/"));
  EXPECT_FALSE(admits(scope, "https://blocked.example/"));
  EXPECT_EQ(url_refusal(scope, "https://blocked.example/"),
            "url not allowed on the configured scope: https://blocked.example/");
  EXPECT_EQ(url_refusal(scope, "https://open.example/"), std::nullopt);
  EXPECT_FALSE(admits(Scope{}, "https://open.example/"));
}

TEST(Authorise, HandsTheOperationItsScopes) {
  const Permissions permissions(kOrigin);
  const bridge::Caller main{"main", kOrigin};
  for (const char* operation :
       {"http.fetch", "http.send", "http.readBody", "http.cancel", "http.cancelBody"}) {
    auto result = permissions.authorise(main, operation);
    ASSERT_TRUE(std::holds_alternative<Scope>(result)) << operation;
    const Scope& scope = std::get<Scope>(result);
    ASSERT_EQ(scope.allow.size(), 1u) << operation;
    EXPECT_EQ(scope.allow[0].url, "https://*");
    EXPECT_TRUE(scope.deny.empty());
  }
  auto opener = permissions.authorise(main, "opener.openUrl");
  ASSERT_TRUE(std::holds_alternative<Scope>(opener));
  EXPECT_EQ(std::get<Scope>(opener).allow.size(), 4u);
  auto read = permissions.authorise(main, "fs.readTextFile");
  ASSERT_TRUE(std::holds_alternative<Scope>(read));
  EXPECT_TRUE(std::get<Scope>(read).allow.empty());
}

TEST(Authorise, ARowInTheTableIsAllItTakesToOfferAnOperation) {
  PermissionTable table = builtin_table();
  const bridge::Caller main{"main", kOrigin};
  EXPECT_TRUE(std::holds_alternative<std::string>(
      Permissions(kOrigin, table).authorise(main, "dialog.message")));
  table.operations["dialog.message"] = {Grant{"main", Context::Embedded, std::nullopt}};
  EXPECT_TRUE(
      std::holds_alternative<Scope>(Permissions(kOrigin, table).authorise(main, "dialog.message")));
}

struct Call {
  const char* command;
  bridge::Caller caller;
  bool ok;
  std::string error;
};

class DispatchThroughTable : public ::testing::Test {
 protected:
  DispatchThroughTable() : dispatcher_(kOrigin) {
    for (const char* command : {"http.fetch", "dialog.open", "opener.openUrl", "dialog.message",
                                "dialog.ask", "dialog.confirm", "fs.readDir", "process.exit"}) {
      dispatcher_.add(
          command, [this](const bridge::Args&, const bridge::Caller&, bridge::Responder respond) {
            ++runs_;
            respond(bridge::Reply::null());
          });
    }
    dispatcher_.add_own("save_watchlist", [this](const bridge::Args&, const bridge::Caller&,
                                                 bridge::Responder respond) {
      ++runs_;
      respond(bridge::Reply::null());
    });
    dispatcher_.set_authoriser(Permissions(kOrigin).authoriser());
  }

  bridge::Reply call(const Call& c) {
    std::vector<bridge::Reply> replies;
    dispatcher_.dispatch(c.command, nlohmann::json::object(), c.caller,
                         [&](bridge::Reply reply) { replies.push_back(std::move(reply)); });
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? bridge::Reply::failure("no reply") : replies[0];
  }

  bridge::Dispatcher dispatcher_;
  int runs_ = 0;
};

TEST_F(DispatchThroughTable, AllowsOnlyGrantedOperationsOfTheMainWindow) {
  const bridge::Caller main{"main", kOrigin};
  const std::vector<Call> calls{
      {"http.fetch", main, true, ""},
      {"dialog.open", main, true, ""},
      {"opener.openUrl", main, true, ""},
      {"save_watchlist", main, true, ""},
      {"save_watchlist", {"other", kOrigin}, true, ""},
      {"dialog.message", main, false,
       "dialog.message not allowed. Permissions associated with this command: none"},
      {"dialog.ask", main, false,
       "dialog.ask not allowed. Permissions associated with this command: none"},
      {"dialog.confirm", main, false,
       "dialog.confirm not allowed. Permissions associated with this command: none"},
      {"fs.readDir", main, false,
       "fs.readDir not allowed. Permissions associated with this command: none"},
      {"process.exit", main, false,
       "process.exit not allowed. Permissions associated with this command: none"},
      {"http.fetch",
       {"other", kOrigin},
       false,
       "http.fetch not allowed on window 'other' for origin 'sorvani://localhost'"},
      {"dialog.open",
       {"", kOrigin},
       false,
       "dialog.open not allowed on window '' for origin 'sorvani://localhost'"},
  };
  int expected_runs = 0;
  for (const Call& c : calls) {
    bridge::Reply reply = call(c);
    EXPECT_EQ(reply.ok(), c.ok) << c.command << " from " << c.caller.window_label;
    EXPECT_EQ(reply.error, c.error);
    if (c.ok) ++expected_runs;
  }
  EXPECT_EQ(runs_, expected_runs);
}

TEST_F(DispatchThroughTable, RefusesEveryOtherOriginEvenForTheMainWindow) {
  for (const char* origin : {"", "null", "https://example.com", "sorvani://localhost.evil"}) {
    bridge::Reply reply = call({"http.fetch", {"main", origin}, false, ""});
    EXPECT_FALSE(reply.ok()) << origin;
    auto direct = Permissions(kOrigin).authorise({"main", origin}, "http.fetch");
    ASSERT_TRUE(std::holds_alternative<std::string>(direct)) << origin;
    EXPECT_EQ(std::get<std::string>(direct),
              "http.fetch not allowed on window 'main' for origin '" + std::string(origin) + "'");
  }
  EXPECT_EQ(runs_, 0);
}

}  // namespace
}  // namespace sorvani::permissions
