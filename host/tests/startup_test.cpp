/*
 * Tests configure() and build_config(). configure() runs the config builder on a thread of its own
 * with a large stack, and returns either the AppConfig that was built or an exit code after
 * printing the reason to stderr. build_config() is checked for its single main window and the
 * count of interface files.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>

namespace sorvani::app {
namespace {

TEST(Configure, BuildsOnAThreadWithTheLargeStack) {
  std::thread::id builder;
  auto result = configure([&] {
    builder = std::this_thread::get_id();
    // Uses far more stack than a default 8 KiB-per-frame budget would allow on small stacks.
    volatile char deep[4 * 1024 * 1024];
    // Writing to both the first and the last byte, through volatile, keeps the whole 4 MiB frame
    // in use, so the build only passes if the thread's stack can hold it.
    deep[0] = 1;
    deep[sizeof deep - 1] = deep[0];
    AppConfig config;
    config.product_name = "Sorvani";
    return config;
  });
  ASSERT_TRUE(std::holds_alternative<AppConfig>(result));
  EXPECT_EQ(std::get<AppConfig>(result).product_name, "Sorvani");
  // A thread id that differs from the test's own shows the builder ran on the thread that
  // configure() created.
  EXPECT_NE(builder, std::this_thread::get_id());
}

TEST(Configure, AFailedBuildEndsWithCode101AndSaysWhy) {
  testing::internal::CaptureStderr();
  // A builder that throws becomes exit code 101, and the exception's what() text is printed.
  auto result = configure([]() -> AppConfig { throw std::runtime_error("no index.html"); });
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(std::holds_alternative<int>(result));
  EXPECT_EQ(std::get<int>(result), 101);
  EXPECT_NE(printed.find("no index.html"), std::string::npos);
}

TEST(Configure, AThreadThatCannotBeCreatedStopsWithTheStackMessage) {
  testing::internal::CaptureStderr();
  // Half of size_t's range is a stack no thread can be given, so thread creation fails; the
  // message still names 8MiB whatever size was asked for.
  auto result = configure([] { return AppConfig{}; }, std::numeric_limits<std::size_t>::max() / 2);
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(std::holds_alternative<int>(result));
  EXPECT_EQ(printed, "unable to create thread with 8MiB stack\n");
}

TEST(BuildConfig, DescribesTheMainWindow) {
  AppConfig config = build_config();
  ASSERT_EQ(config.windows.size(), 1u);
  const shell::WindowSettings& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Sorvani");
  EXPECT_EQ(main.width, 1100);
  EXPECT_EQ(main.height, 700);
  EXPECT_EQ(main.min_width, 400);
  EXPECT_EQ(main.min_height, 500);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.centred);
  EXPECT_EQ(config.interface_files->size(), 8u);
  EXPECT_TRUE(config.interface_files->contains("/index.html"));
}

}  // namespace
}  // namespace sorvani::app
