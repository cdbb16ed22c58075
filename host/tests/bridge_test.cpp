/*
 * Tests the page bridge's dispatcher and its bounded JSON helpers. Dispatcher::dispatch first
 * checks the caller's origin against the one given at construction. For commands registered with
 * add, it then asks the authoriser. It answers through the Responder exactly once, even when the
 * command is unknown, the arguments are wrong or the handler throws. Collected stands in for the
 * page by storing each Reply. Further tests pin the size and depth limits of parse_command_args
 * and payload_refusal, and the text page_text writes for each kind of reply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bounded_json.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/limits.hpp"
#include "identity.hpp"

namespace sorvani::bridge {
namespace {

constexpr const char* kOrigin = sorvani::kEmbeddedOrigin;

struct Collected {
  std::vector<Reply> replies;
  // The lambda captures this, so the Collected must outlive every dispatch given this responder;
  // each test keeps it on the stack around the call.
  Responder responder() {
    return [this](Reply reply) { replies.push_back(std::move(reply)); };
  }
};

Dispatcher make_dispatcher(int* runs) {
  Dispatcher dispatcher(kOrigin);
  // Commands from add_own skip the authoriser: "own" is answered although the authoriser refuses
  // every name except table.op and table.absent.
  dispatcher.add_own("own", [runs](const Args& args, const Caller&, Responder respond) {
    ++*runs;
    respond(Reply::json(args.string("title")));
  });
  dispatcher.add("table.op", [runs](const Args&, const Caller&, Responder respond) {
    ++*runs;
    respond(Reply::null());
  });
  // Because this is registered with add, the authoriser refuses it before the handler runs, and
  // its throw is never reached.
  dispatcher.add("throws",
                 [](const Args&, const Caller&, Responder) { throw std::runtime_error("boom"); });
  dispatcher.set_authoriser([](const Caller&, std::string_view command) {
    return command == "table.op" || command == "table.absent"
               ? std::nullopt
               : std::optional<std::string>(std::string(command) + " not allowed");
  });
  return dispatcher;
}

TEST(OriginCheck, OnlyTheExactEmbeddedOriginIsAccepted) {
  Dispatcher dispatcher(kOrigin);
  struct Case {
    const char* origin;
    bool accepted;
  };
  // Only an exact match passes. A trailing slash, a port, another letter case, a longer host or
  // another scheme are all refused.
  for (const Case& c : std::vector<Case>{{"sorvani://localhost", true},
                                         {"", false},
                                         {"null", false},
                                         {"sorvani://localhost/", false},
                                         {"sorvani://localhost:1", false},
                                         {"SORVANI://localhost", false},
                                         {"sorvani://localhost.evil", false},
                                         {"https://localhost", false}}) {
    EXPECT_EQ(dispatcher.is_embedded_origin(c.origin), c.accepted) << c.origin;
  }
}

TEST(Dispatch, RefusesForeignOriginsBeforeAnythingRuns) {
  int runs = 0;
  Dispatcher dispatcher = make_dispatcher(&runs);
  for (const char* origin : {"", "null", "https://example.com"}) {
    Collected out;
    dispatcher.dispatch("own", {{"title", "x"}}, Caller{"main", origin}, out.responder());
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_FALSE(out.replies[0].ok());
  }
  // runs stays 0 because the origin check comes before argument checks and before any handler.
  EXPECT_EQ(runs, 0);
}

TEST(Dispatch, AnswersEveryCallExactlyOnce) {
  int runs = 0;
  Dispatcher dispatcher = make_dispatcher(&runs);
  struct Case {
    const char* command;
    nlohmann::json args;
    bool ok;
    const char* text;
  };
  // The expected texts show the order of checks. An authoriser refusal comes before looking the
  // command up (nope). An authorised but unregistered name is not found (table.absent). Argument
  // errors name the command and the key.
  const std::vector<Case> cases{
      {"own", {{"title", "hi"}}, true, ""},
      {"own", nlohmann::json::object(), false, "command own missing required key title"},
      {"own", {{"title", 3}}, false, "invalid args `title` for command `own`"},
      {"own", nlohmann::json::array(), false, "expected an object"},
      {"table.op", nlohmann::json::object(), true, ""},
      {"nope", nlohmann::json::object(), false, "nope not allowed"},
      {"table.absent", nlohmann::json::object(), false, "command table.absent not found"},
      {"throws", nlohmann::json::object(), false, "throws not allowed"},
  };
  for (const Case& c : cases) {
    Collected out;
    dispatcher.dispatch(c.command, c.args, Caller{"main", kOrigin}, out.responder());
    ASSERT_EQ(out.replies.size(), 1u) << c.command;
    EXPECT_EQ(out.replies[0].ok(), c.ok) << c.command;
    if (!c.ok) {
      // Errors are matched as substrings, so the dispatcher may wrap the expected text in more
      // wording.
      EXPECT_NE(out.replies[0].error.find(c.text), std::string::npos) << out.replies[0].error;
    }
  }
}

TEST(Dispatch, AHandlerThatThrowsStillAnswers) {
  Dispatcher dispatcher(kOrigin);
  dispatcher.add_own(
      "throws", [](const Args&, const Caller&, Responder) { throw std::runtime_error("boom"); });
  Collected out;
  dispatcher.dispatch("throws", nlohmann::json::object(), Caller{"main", kOrigin}, out.responder());
  ASSERT_EQ(out.replies.size(), 1u);
  // For a command registered with add_own, the exception's message becomes the error reply as it
  // is.
  EXPECT_EQ(out.replies[0].error, "boom");
}

TEST(Dispatch, AfterCloseReleasesTheHandlersAndRefusesEveryCall) {
  // A handler's captures stand for a worker it keeps alive, which must end at shutdown.
  auto worker = std::make_shared<int>(0);
  std::weak_ptr<int> watched = worker;
  Dispatcher dispatcher(kOrigin);
  dispatcher.add_own(
      "own", [worker](const Args&, const Caller&, Responder respond) { respond(Reply::null()); });
  // After this reset, the handler's capture is the only owner, so the weak pointer can expire only
  // when close drops the handlers.
  worker.reset();
  dispatcher.close();
  EXPECT_TRUE(watched.expired());
  Collected out;
  dispatcher.dispatch("own", nlohmann::json::object(), Caller{"main", kOrigin}, out.responder());
  ASSERT_EQ(out.replies.size(), 1u);
  // A closed dispatcher still answers each call once, with a fixed refusal.
  EXPECT_EQ(out.replies[0].error, "the application is closing");
}

TEST(CommandArgs, AreUtf8JsonWithinTheSizeAndDepthLimits) {
  // For example, nested(3, "x") gives "[[[x]]]".
  auto nested = [](std::size_t depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  const std::string too_deep = "invalid args for command event.emit: nested deeper than 512 levels";
  const std::string not_json = "invalid args for command event.emit: not JSON";
  struct Case {
    std::string body;
    std::string error;  // empty when the body is accepted
  };
  // The outer object counts as a level: an object around 511 arrays is 512 levels deep and passes,
  // and one more array is refused. nested(600, "x") reports depth rather than not JSON, so depth
  // is caught before the stray x is met.
  const std::vector<Case> cases{
      {"", ""},
      {R"({"event": "x", "payload": )" + nested(511) + "}", ""},
      {R"({"event": "x", "payload": )" + nested(512) + "}", too_deep},
      // The size of a feed that crashed a serialisation of the reply.
      {nested(100000), too_deep},
      // Brackets inside strings are text, escaped quotes included.
      {R"({"payload": ")" + std::string(1000, '[') + R"(\"[[["})", ""},
      {"{\"event\": ", not_json},
      {nested(600, "x"), too_deep},
      // Read whole: a NUL or bytes that are not UTF-8 anywhere make the text no JSON, even after
      // a complete object.
      {std::string("{\"json\":\"B\"}\0{\"t\":", 19), not_json},
      {std::string("{\"json\":\"B\0\"}", 14), not_json},
      {"{\"json\":\"B\xed\xa0\x80\"}", not_json},
      {"{\"json\":\"\xff\"}", not_json},
      {"{\"json\":\"\xc0\xaf\"}", not_json},
      {R"({"json":"\ud800"})", not_json},
      {R"({"json":"\u0000 \ud83d\ude00"})", ""},
      {"{\"json\":\"" + std::string(kMaxCommandArgsBytes - 11, 'a') + "\"}", ""},
      {"{\"json\":\"" + std::string(kMaxCommandArgsBytes - 10, 'a') + "\"}",
       "Argumen perintah event.emit terlalu besar (paling banyak 32 MiB)."},
  };
  // The last two cases bracket the size limit. The wrapper {"json":"..."} adds 11 bytes, so limit
  // - 11 letters make a body of exactly the limit, which passes, and limit - 10 letters make one
  // byte over, which is refused.
  for (const Case& c : cases) {
    auto parsed = parse_command_args("event.emit", c.body);
    if (c.error.empty()) {
      EXPECT_TRUE(std::holds_alternative<Json>(parsed)) << c.body.substr(0, 60);
    } else {
      auto* error = std::get_if<std::string>(&parsed);
      ASSERT_NE(error, nullptr) << c.body.substr(0, 60);
      EXPECT_EQ(*error, c.error);
    }
  }
  // An empty body stands for no arguments and parses to an empty object.
  EXPECT_EQ(std::get<Json>(parse_command_args("event.emit", "")), Json::object());
}

TEST(EventPayload, IsRefusedPastTheLimitOfItsJsonText) {
  // A JSON string takes its two quotes besides its characters.
  EXPECT_EQ(payload_refusal("open-path", std::string(kMaxEventPayloadBytes - 2, 'a')),
            std::nullopt);
  // With limit - 2 letters, the quoted text is exactly the limit and allowed; limit - 1 letters
  // make it one byte over.
  EXPECT_EQ(payload_refusal("open-path", std::string(kMaxEventPayloadBytes - 1, 'a')),
            "Isi peristiwa open-path terlalu besar (paling banyak 1 MiB).");
  // Escapes count as they are sent: each NUL is written as six characters.
  EXPECT_NE(payload_refusal("x", Json::array({std::string(kMaxEventPayloadBytes / 6 + 1, '\0')})),
            std::nullopt);
}

TEST(PageText, RepliesHoldingInvalidUtf8OrAnyBytesStillSerialise) {
  // A Latin-1 file name and a stray byte, as a system call or a server may hand them over.
  const std::string latin1 = "caf\xe9.json";
  struct Case {
    Reply reply;
    std::string text;
  };
  // Each text starts with a kind letter followed by the body: j and the JSON dump for a value, e
  // and the quoted text for an error, b and padded base64 for bytes. Object keys come out sorted.
  // Each byte that is not UTF-8 turns into the same three-byte sequence instead of failing the
  // dump.
  const std::vector<Case> cases{
      {Reply::json(latin1), "j\"caf\xef\xbf\xbd.json\""},
      {Reply::json({{"path", latin1}, {"ok", "\xff"}}),
       "j{\"ok\":\"\xef\xbf\xbd\",\"path\":\"caf\xef\xbf\xbd.json\"}"},
      {Reply::null(), "jnull"},
      {Reply::failure("cannot open " + latin1), "e\"cannot open caf\xef\xbf\xbd.json\""},
      {Reply::data({0xff, 0x00, 0x01}), "b/wAB"},
      {Reply::data({0xfb, 0xff}), "b+/8="},
      {Reply::data({}), "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_text(c.reply), c.text);
}

}  // namespace
}  // namespace sorvani::bridge
