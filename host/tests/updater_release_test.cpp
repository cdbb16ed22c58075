/*
 * Tests how an updater release document is read from raw bytes and how one package entry is chosen
 * from it for the running platform. The helpers build a Linux x86_64 deb configuration and wrap a
 * string as a byte span. failure_of turns a thrown UpdateError into its message so the table cases
 * can compare exact texts. Each table pairs an input with either the expected URL or the exact
 * error message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/config.hpp"
#include "updater/error.hpp"
#include "updater/release.hpp"

namespace sorvani::updater {
namespace {

// Starts from the compiled configuration and overrides the three fields that build the platform
// keys, so lookups try `linux-x86_64-deb` and then `linux-x86_64`.
Config linux_config() {
  Config config = compiled_config();
  config.target = "linux";
  config.arch = "x86_64";
  config.installer_kind = "deb";
  return config;
}

// The span views the string's bytes in place, so `text` must outlive the call; nothing is copied
// before parse_release reads it.
Release parse(const std::string& text) {
  return parse_release(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Only UpdateError is caught; any other exception escapes and fails the test. When nothing throws,
// the "no failure" text makes a missing refusal show up as a mismatched message.
std::string failure_of(auto&& action) {
  try {
    action();
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "no failure";
}

TEST(ReleaseDocument, ReadsVersionNotesDateAndKeepsTheWholeDocument) {
  // The leading `v` is dropped from the version. The unknown `extra` member must still be readable
  // from `document`, so the whole parsed object is kept, not just the known fields.
  Release release = parse(R"({"version": "v0.5.0", "notes": "Perbaikan", "pub_date":
      "2025-03-01T10:00:00Z", "platforms": {}, "extra": [1, 2]})");
  EXPECT_EQ(release.version.to_string(), "0.5.0");
  EXPECT_EQ(release.notes, "Perbaikan");
  EXPECT_EQ(release.date, "2025-03-01T10:00:00Z");
  EXPECT_EQ(release.document["extra"], nlohmann::json::array({1, 2}));

  // A null `notes` and an absent `pub_date` both leave the optional fields empty rather than
  // failing.
  Release bare = parse(R"({"version": "0.5.0", "notes": null})");
  EXPECT_FALSE(bare.notes);
  EXPECT_FALSE(bare.date);
}

TEST(ReleaseDocument, RefusesWhatIsNotAReleaseDocument) {
  // The array is 100000 levels deep, far past the 512-level limit named in the expected message.
  const std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string body;
    const char* failure;
  };
  // A `version` that is a number gets the same "not set" message as a missing one. A two-part
  // version is refused with its text quoted.
  const std::vector<Case> cases{
      {"<html>Not Found</html>", "the updater response is not JSON"},
      // Nested past the limit: refused before anything walks it.
      {deep_array, "the updater response is nested deeper than 512 levels"},
      {"", "the updater response is not JSON"},
      {R"(["0.5.0"])", "the updater response is not a JSON object"},
      {R"({"notes": "x"})", "the `version` field was not set on the updater response"},
      {R"({"version": 5})", "the `version` field was not set on the updater response"},
      {R"({"version": "0.5"})",
       "the `version` field of the updater response is not a semantic version: 0.5"},
      {R"({"version": "0.5.0", "notes": 3})",
       "the `notes` field of the updater response is not text"},
      {R"({"version": "0.5.0", "pub_date": {}})",
       "the `pub_date` field of the updater response is not text"},
      {R"({"version": "0.5.0", "platforms": []})",
       "the `platforms` field of the updater response is not an object"},
  };
  for (const Case& c : cases) {
    // Only the first 80 characters of the body are printed, so the deep-array case does not flood
    // the failure output.
    EXPECT_EQ(failure_of([&] { parse(c.body); }), c.failure) << c.body.substr(0, 80);
  }
}

// Lookup order is `<target>-<arch>-<installer_kind>`, then `<target>-<arch>`, then `url` and
// `signature` at the top level. In the second case the rpm entry does not match the deb kind, so
// the plain entry wins.
TEST(PackageEntry, PrefersTheInstallerKindThenThePlainPlatformThenTheTopLevel) {
  struct Case {
    const char* document;
    const char* url;
  };
  const std::vector<Case> cases{
      {R"({"platforms": {"linux-x86_64": {"url": "https://h/plain", "signature": "s"},
          "linux-x86_64-deb": {"url": "https://h/deb", "signature": "s"},
          "windows-x86_64-nsis": {"url": "https://h/nsis", "signature": "s"}}})",
       "https://h/deb"},
      {R"({"platforms": {"linux-x86_64": {"url": "https://h/plain", "signature": "s"},
          "linux-x86_64-rpm": {"url": "https://h/rpm", "signature": "s"}}})",
       "https://h/plain"},
      {R"({"url": "https://h/top", "signature": "s"})", "https://h/top"},
  };
  for (const Case& c : cases) {
    PackageEntry entry = select_package(nlohmann::json::parse(c.document), linux_config());
    EXPECT_EQ(entry.url, c.url);
    EXPECT_EQ(entry.signature, "s");
  }
}

// With target `windows` and kind `nsis`, the first key tried is `windows-x86_64-nsis`.
TEST(PackageEntry, WindowsBuildsLookForTheNsisEntryFirst) {
  Config config = linux_config();
  config.target = "windows";
  config.installer_kind = "nsis";
  auto document = nlohmann::json::parse(R"({"platforms": {
      "windows-x86_64": {"url": "https://h/plain", "signature": "s"},
      "windows-x86_64-nsis": {"url": "https://h/nsis", "signature": "s"}}})");
  EXPECT_EQ(select_package(document, config).url, "https://h/nsis");
  // Once the installer-specific entry is removed, the same document falls back to the plain
  // `windows-x86_64` entry.
  document["platforms"].erase("windows-x86_64-nsis");
  EXPECT_EQ(select_package(document, config).url, "https://h/plain");
}

TEST(PackageEntry, NamesWhatIsMissing) {
  struct Case {
    const char* document;
    const char* failure;
  };
  // When no key matches, the message names both keys tried. An entry that is a string is refused
  // as not an object. A null signature counts as not set.
  const std::vector<Case> cases{
      {R"({"platforms": {"windows-x86_64": {"url": "https://h/x", "signature": "s"}}})",
       "the updater response has no entry for the platforms `linux-x86_64-deb` or "
       "`linux-x86_64`"},
      {R"({"platforms": {"linux-x86_64": "https://h/x"}})",
       "the platform entry `linux-x86_64` of the updater response is not an object"},
      {R"({"platforms": {"linux-x86_64": {"signature": "s"}}})",
       "the `url` field was not set on the updater response"},
      {R"({"platforms": {"linux-x86_64-deb": {"url": "https://h/x"}}})",
       "the `signature` field was not set on the updater response"},
      {R"({"signature": "s"})", "the `url` field was not set on the updater response"},
      {R"({"url": "https://h/x", "signature": null})",
       "the `signature` field was not set on the updater response"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        failure_of([&] { select_package(nlohmann::json::parse(c.document), linux_config()); }),
        c.failure)
        << c.document;
  }
}

}  // namespace
}  // namespace sorvani::updater
