/*
 * Checks requested_range against a 1000-byte file. A valid single byte range gives first and last,
 * clamped to 999, with partial set. An unsatisfiable range gives nullopt. A missing, multiple,
 * reversed, non-byte, non-numeric or overflowing header is ignored and gives the whole file, not
 * partial.
 */
#include "shell/gtk/byte_ranges.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvani::shell {
namespace {

TEST(ByteRanges, EachFormOfRangeAsksForItsBytesWithinTheFile) {
  struct Case {
    const char* header;
    std::optional<ByteRange> expected;
  };
  const std::vector<Case> cases = {
      {nullptr, ByteRange{0, 999, false}},
      {"bytes=0-", ByteRange{0, 999, true}},
      {"bytes=100-199", ByteRange{100, 199, true}},
      {"bytes=900-5000", ByteRange{900, 999, true}},
      {"bytes=-100", ByteRange{900, 999, true}},
      {"bytes=-5000", ByteRange{0, 999, true}},
      {"bytes=1000-", std::nullopt},
      {"bytes=-0", std::nullopt},
      {"bytes=0-1,5-9", ByteRange{0, 999, false}},
      {"bytes=9-1", ByteRange{0, 999, false}},
      {"items=0-1", ByteRange{0, 999, false}},
      {"bytes=x-", ByteRange{0, 999, false}},
      {"bytes=99999999999999999999-", ByteRange{0, 999, false}},
  };
  // "bytes=-100" is a suffix: the last 100 bytes, 900 to 999. A suffix larger than the file covers
  // all of it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header ? c.header : "(none)");
    const auto range = requested_range(c.header, 1000);
    ASSERT_EQ(range.has_value(), c.expected.has_value());
    if (range) {
      EXPECT_EQ(range->first, c.expected->first);
      EXPECT_EQ(range->last, c.expected->last);
      EXPECT_EQ(range->partial, c.expected->partial);
    }
  }
}

}  // namespace
}  // namespace sorvani::shell
