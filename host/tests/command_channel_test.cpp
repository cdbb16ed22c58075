// How the channel reads the strings of a page's call: whole, with their length, and never as text
// that is not UTF-8. Values come from a JavaScript context as the host receives them.
#include "shell/gtk/command_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "bridge/bounded_json.hpp"

namespace sorvani::shell {
namespace {

using namespace std::string_literals;

class ReadPageString : public ::testing::Test {
 protected:
  ReadPageString() : context_(jsc_context_new()) {}
  ~ReadPageString() override { g_object_unref(context_); }

  // The channel's reading of the value of the JavaScript expression `source`.
  std::optional<std::string> read(const std::string& source) {
    g_autoptr(JSCValue) value = jsc_context_evaluate(context_, source.c_str(), -1);
    return read_page_string(value);
  }

  JSCContext* context_;
};

TEST_F(ReadPageString, ReadsAStringWholeWithWhatFollowsANul) {
  struct Case {
    std::string source;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"'save_watchlist'", "save_watchlist"},
      {"''", ""},
      {"'save_watchlist\\u0000x'", "save_watchlist\0x"s},
      {"'{\"json\":\"B\"}\\u0000{\"t\":'", "{\"json\":\"B\"}\0{\"t\":"s},
      {"'\\u0000'", "\0"s},
      {"'caf\\u00e9 \\ud83d\\ude00'", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.source), c.bytes) << c.source;
}

TEST_F(ReadPageString, AnythingButAStringIsNoText) {
  for (const char* source : {"1", "null", "undefined", "({})", "['a']", "new String('a')"}) {
    EXPECT_EQ(read(source), std::nullopt) << source;
  }
}

TEST_F(ReadPageString, NoNameOrArgumentsWithANulOrAnUnpairedSurrogatePassForAnotherText) {
  // Each text holds a real call's name or arguments, then a character UTF-8 text cannot carry or a
  // NUL: read as a C string or converted, each would have passed for the real call.
  for (const char* source : {"'save_watchlist\\u0000x'", "'save_watchlist\\ud800'",
                             "'save_watchlist\\udc00x'", "'save_watchlist\\ud800\\ud800'"}) {
    EXPECT_NE(read(source), "save_watchlist") << source;
  }
  for (const char* source :
       {"'{\"json\":\"B\"}\\u0000{\"t\":'", "'{\"json\":\"B\"}\\ud800{\"t\":'",
        "'{\"json\":\"B\\ud800\"}'", "'{\"json\":\"B\\udfff\"}'", "'{\"json\":\"\\u0000\"}'"}) {
    auto args = read(source);
    ASSERT_TRUE(args) << source;
    auto parsed = bridge::parse_command_args("save_watchlist", *args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << source;
    EXPECT_EQ(std::get<std::string>(parsed), "invalid args for command save_watchlist: not JSON");
  }
}

}  // namespace
}  // namespace sorvani::shell
