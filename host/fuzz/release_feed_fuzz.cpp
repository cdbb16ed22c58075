// A release feed's body through what the update check does with it: read the document, order
// its version against the running one, pick this build's package, and serialise the document
// for the page.
#include <cstdint>
#include <optional>
#include <span>

#include "require.hpp"
#include "updater/config.hpp"
#include "updater/error.hpp"
#include "updater/release.hpp"
#include "updater/version.hpp"

namespace {

using namespace sorvani::updater;

const Config kConfig = compiled_config();
const Version kCurrent = *parse_version(kConfig.current_version);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<Release> release;
  try {
    release = parse_release(std::span(data, size));
  } catch (const UpdateError&) {
    return 0;
  }
  const Version& version = release->version;
  std::optional<Version> again = parse_version(version.to_string());
  require(again && *again == version && again->build == version.build,
          "a version reads back from its own text");
  require((version <=> kCurrent) == (0 <=> (kCurrent <=> version)),
          "version order is the same seen from either side");
  try {
    select_package(release->document, kConfig);
  } catch (const UpdateError&) {
  }
  release->document.dump();
  return 0;
}
