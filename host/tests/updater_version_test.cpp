/*
 * Tests semantic-version parsing and ordering, placeholder filling in feed addresses, and the
 * compiled updater configuration. must_parse lets a table keep running after a bad parse, and the
 * ordering table checks both `<` and `>` on every pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/config.hpp"
#include "updater/release.hpp"
#include "updater/version.hpp"

namespace sorvani::updater {
namespace {

// A failed parse is recorded as a test failure, but a default Version is returned so the remaining
// cases still run.
Version must_parse(const std::string& text) {
  auto version = parse_version(text);
  EXPECT_TRUE(version) << text;
  return version.value_or(Version{});
}

// Core numbers compare as numbers (0.4.0 < 0.10.0, beta.2 < beta.11). A pre-release sorts below
// its release. Numeric identifiers sort below alphanumeric ones, and a shorter prefix sorts lower.
// Alphanumeric identifiers compare by ASCII, so `Z` (0x5A) sorts before `a` (0x61). The twenty-
// and twenty-one-digit identifiers must compare by size even though they do not fit a 64-bit
// integer.
TEST(VersionPrecedence, OrdersByTheSemanticVersioningRules) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  const std::vector<Case> cases{
      {"0.4.0", "0.4.1"},
      {"0.4.9", "0.5.0"},
      {"0.9.9", "1.0.0"},
      {"0.4.0", "0.10.0"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"0.4.0", "0.4.1-beta"},
      {"1.0.0-9", "1.0.0-10"},
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
      {"1.0.0-Z", "1.0.0-a"},
  };
  for (const Case& c : cases) {
    Version lower = must_parse(c.lower);
    Version higher = must_parse(c.higher);
    // Both operators are checked on each pair so that neither comparison is left untested.
    EXPECT_LT(lower, higher) << c.lower << " < " << c.higher;
    EXPECT_GT(higher, lower) << c.higher << " > " << c.lower;
  }
}

// Equality ignores everything after `+`, and accepts exactly one lowercase `v` in front.
TEST(VersionPrecedence, IgnoresBuildMetadataAndOneLeadingV) {
  const std::vector<std::pair<const char*, const char*>> equal{
      {"0.4.0", "0.4.0+build.7"},
      {"1.0.0-rc.1+a", "1.0.0-rc.1+b"},
      {"v0.4.0", "0.4.0"},
  };
  for (const auto& [a, b] : equal) EXPECT_EQ(must_parse(a), must_parse(b)) << a << " = " << b;
}

// Refused inputs include leading zeros, empty identifiers, stray whitespace, `V` or `vv`, a
// negative part and an over-long core number. The pre-release table above accepts identifiers of
// that length, but a core number of that length is refused.
TEST(VersionParsing, RefusesWhatIsNotASemanticVersion) {
  for (const char* text : {"", "0.4", "0.4.0.9", "V1.0.0", "vv1.0.0", "01.0.0", "1.02.0", "1.0.0-",
                           "1.0.0-01", "1.0.0-a..b", "1.0.0+", "1.0.0-a_b", " 1.0.0", "1.0.0 ",
                           "1.-1.0", "99999999999999999999.0.0", "a.b.c"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

TEST(VersionParsing, WritesTheCanonicalFormWithoutTheV) {
  EXPECT_EQ(must_parse("v1.2.3-rc.1+build.5").to_string(), "1.2.3-rc.1+build.5");
  EXPECT_EQ(must_parse("0.5.0").to_string(), "0.5.0");
}

// Placeholders may be written as `{{name}}` or percent-encoded in either letter case, and a
// repeated placeholder is filled each time. Single braces and unknown names stay as written.
TEST(FeedAddress, FillsPlainAndPercentEncodedPlaceholders) {
  Config config = compiled_config();
  config.current_version = "0.4.0";
  config.target = "linux";
  config.arch = "x86_64";
  config.installer_kind = "deb";
  struct Case {
    const char* endpoint;
    const char* address;
  };
  const std::vector<Case> cases{
      {"https://h/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}",
       "https://h/linux/x86_64/0.4.0?k=deb"},
      {"https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d/%7B%7Bcurrent_version%7D%7D",
       "https://h/linux-x86_64/0.4.0"},
      {"https://h/{{target}}-{{target}}", "https://h/linux-linux"},
      {"https://h/{target}/{{unknown}}", "https://h/{target}/{{unknown}}"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_placeholders(c.endpoint, config), c.address);
}

// Filling the endpoint returns it unchanged, so the compiled feed address holds no placeholders.
TEST(CompiledConfig, PointsAtTheLatestReleaseFeedOverHttps) {
  Config config = compiled_config();
  ASSERT_EQ(config.endpoints.size(), 1u);
  EXPECT_TRUE(config.endpoints[0].starts_with("https://github.com/"));
  EXPECT_TRUE(config.endpoints[0].ends_with("/releases/latest/download/latest.json"));
  EXPECT_EQ(fill_placeholders(config.endpoints[0], config), config.endpoints[0]);
  EXPECT_EQ(config.public_key.size(), 152u);
  EXPECT_EQ(config.current_version, "0.4.0");
  EXPECT_EQ(config.install_mode, "passive");
  EXPECT_EQ(config.target + "-" + config.arch + "-" + config.installer_kind, "linux-x86_64-deb");
}

}  // namespace
}  // namespace sorvani::updater
