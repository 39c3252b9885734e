// Registers the private X display for every test of this binary.
#include "tests/desktop/XvfbDisplay.h"

namespace {
[[maybe_unused]] ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new sw::test::XvfbDisplay);
}  // namespace
