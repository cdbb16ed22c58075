// The window's remembered place: its state file read with bounds (whatever bytes it holds), written
// whole on its own thread, and the place restored only onto a monitor that is still there.
#include "shell/window_state.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace sorvani::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The negative y checks that saved coordinates may lie left of or above the origin.
const WindowState kSaved{Rect{120, -40, 900, 640}, true};

TEST(ParseWindowState, ReadsWhatTheHostWritesAndToleratesMembersItDoesNotKnow) {
  EXPECT_EQ(parse_window_state(window_state_text(kSaved)), kSaved);
  // The accepted limits are shown at their edges: width up to 100000, height down to 1,
  // coordinates from -100000 to 100000. Member order and the unknown `monitor` member do not
  // matter.
  EXPECT_EQ(parse_window_state(R"({"maximised":false,"height":1,"width":100000,"x":-100000,)"
                               R"("y":100000,"monitor":"HDMI-1"})"),
            (WindowState{Rect{-100000, 100000, 100000, 1}, false}));
}

TEST(ParseWindowState, AnythingElseHoldsNoState) {
  // Every text below must yield no state. They cover input deeper than 3000 levels, invalid UTF-8,
  // an embedded NUL (kept by the `s` suffix), missing members, wrong types, fractions and exponent
  // forms, a zero or negative size, values just past the limits, integers far outside any 32- or
  // 64-bit range, and trailing text.
  const std::string deep(3000, '[');
  const std::vector<std::string> texts{
      "",
      "   ",
      "\xff\xfe{\x00}"s,
      "{\"x\":1\0,\"y\":2,\"width\":3,\"height\":4,\"maximised\":true}"s,
      deep,
      "null",
      "[120, -40, 900, 640, true]",
      R"({"x":120,"y":-40,"width":900,"height":640})",
      R"({"x":120,"y":-40,"width":900,"maximised":true})",
      R"({"x":"120","y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":120.5,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":1e3,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":120,"y":-40,"width":900,"height":640,"maximised":1})",
      R"({"x":120,"y":-40,"width":900,"height":640,"maximised":"true"})",
      R"({"x":120,"y":-40,"width":0,"height":640,"maximised":true})",
      R"({"x":120,"y":-40,"width":-900,"height":640,"maximised":true})",
      R"({"x":120,"y":-40,"width":900,"height":100001,"maximised":true})",
      R"({"x":100001,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":120,"y":-100001,"width":900,"height":640,"maximised":true})",
      R"({"x":4294967416,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":18446744073709551615,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":-9223372036854775808,"y":-40,"width":900,"height":640,"maximised":true})",
      R"({"x":99999999999999999999999,"y":-40,"width":900,"height":640,"maximised":true})",
      "{\"x\":120,\"y\":-40,\"width\":900,\"height\":640,\"maximised\":true,\"t\":\"\xff\"}",
      R"({"x":120,"y":-40,"width":900,"height":640,"maximised":true} trailing)",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(parse_window_state(text), std::nullopt) << text;
  }
}

// When the saved rectangle overlaps a work area, it is moved inside that area and shrunk to fit
// it. Otherwise it is centred on the first area, shrinking to fit if needed. With no areas it is
// returned unchanged.
TEST(PlaceWindow, OpensOnTheMonitorStillThereInsideItsWorkAreaOrCentredOnThePrimary) {
  const Rect primary{0, 0, 1920, 1080};
  const Rect beside{1920, 0, 1280, 1024};
  const std::vector<Rect> both{primary, beside};
  const std::vector<Rect> primary_only{primary};
  struct Case {
    const char* what;
    Rect saved;
    std::span<const Rect> areas;
    Rect placed;
  };
  // Worked cases: (1800,100,800,600) overlaps the second monitor by 680 px and the primary by 120,
  // so it moves to x 1920. Off every monitor, 1100×700 is centred at ((1920−1100)/2, (1080−700)/2)
  // = (410, 190). Width 2500 shrinks to 1920 at x 0. A window starting exactly at x 1920 shares
  // only an edge with the primary, so it counts as off-screen.
  const std::vector<Case> cases{
      {"on the primary", {100, 80, 1100, 700}, both, {100, 80, 1100, 700}},
      {"on the second monitor", {2000, 100, 800, 600}, both, {2000, 100, 800, 600}},
      {"mostly on the second", {1800, 100, 800, 600}, both, {1920, 100, 800, 600}},
      {"partly above the top", {100, -50, 800, 600}, both, {100, 0, 800, 600}},
      {"larger than the work area", {-10, -10, 3000, 2000}, both, {0, 0, 1920, 1080}},
      {"off every monitor", {5000, 5000, 1100, 700}, both, {410, 190, 1100, 700}},
      {"on a monitor gone since", {2000, 100, 800, 600}, primary_only, {560, 240, 800, 600}},
      {"off every monitor and larger", {-9000, 0, 2500, 700}, primary_only, {0, 190, 1920, 700}},
      {"touching an edge only", {1920, 0, 800, 600}, primary_only, {560, 240, 800, 600}},
      {"with no monitor known", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_window(c.saved, c.areas), c.placed) << c.what;
}

class StateFile : public ::testing::Test {
 protected:
  fs::path path() const { return dir_.path() / "data" / "window-main.json"; }
  void write(const std::string& bytes) const {
    fs::create_directories(path().parent_path());
    std::ofstream(path(), std::ios::binary) << bytes;
  }
  testing::TempDir dir_;
};

// The state is read only from a regular file no larger than kMaxWindowStateBytes.
TEST_F(StateFile, ReadsAStateOnlyFromASmallRegularFile) {
  EXPECT_EQ(WindowStateFile(path()).read(), std::nullopt) << "no file";

  write(window_state_text(kSaved));
  EXPECT_EQ(WindowStateFile(path()).read(), kSaved);

  // Trailing spaces would still parse as JSON, so this refusal can only come from the size limit.
  write(window_state_text(kSaved) + std::string(kMaxWindowStateBytes, ' '));
  EXPECT_EQ(WindowStateFile(path()).read(), std::nullopt) << "a file past the limit";

  fs::remove(path());
  fs::create_directory(path());
  EXPECT_EQ(WindowStateFile(path()).read(), std::nullopt) << "a folder";

  fs::remove(path());
  // A FIFO with no writer would block a plain open or read, so this case hangs if the reader does
  // not reject non-regular files first.
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  EXPECT_EQ(WindowStateFile(path()).read(), std::nullopt) << "a pipe nobody writes to";
}

// Two saves are queued, and the object is destroyed at the brace. The file must then hold the
// second state in full, and the folder must contain no leftover temporary file.
TEST_F(StateFile, TheLastStateSavedIsWrittenWholeBeforeTheFileObjectGoes) {
  {
    WindowStateFile file(path());
    file.save(WindowState{Rect{1, 2, 3, 4}, false});
    file.save(kSaved);
  }
  EXPECT_EQ(WindowStateFile(path()).read(), kSaved);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(path().parent_path())) left.push_back(entry);
  EXPECT_EQ(left, std::vector<fs::path>{path()});
}

}  // namespace
}  // namespace sorvani::shell
