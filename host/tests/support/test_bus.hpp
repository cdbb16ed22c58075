#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

namespace sorvani::testing {

// A suite with a private message bus of its own, which is also the session bus of its tests.
class TestBusSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  static std::string address() { return g_test_dbus_get_bus_address(bus_); }

 private:
  static inline GTestDBus* bus_ = nullptr;
};

}  // namespace sorvani::testing
