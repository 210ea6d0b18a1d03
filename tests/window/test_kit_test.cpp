// The kit's own promises that a wrong set-up would otherwise turn into
// passing tests of the wrong thing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/wayland/compositor_servers.h"
#include "kit/x/unused_display.h"

namespace velmo::testing {
namespace {

TEST(TestKit, AnUnknownCompositorNameFailsInsteadOfStartingAnother) {
  for (const char* name : {"wetson", "Sway", ""}) {
    EXPECT_THROW(testkit::StartCompositor(name, ":0", 640, 480), std::invalid_argument) << name;
  }
}

TEST(TestKit, UnusedDisplaysAreHeldApart) {
  const testkit::UnusedDisplay first;
  const testkit::UnusedDisplay second;
  EXPECT_NE(first.Name(), second.Name());
}

}  // namespace
}  // namespace velmo::testing
