// Every test of this binary gets a private X display and OpenAL Soft's null device (a real
// device and mixer that outputs nothing), however the binary is started.
#include <cstdlib>

#include "tests/desktop/XvfbDisplay.h"

namespace {

class NullAudioDevice final : public ::testing::Environment {
public:
    void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
};

[[maybe_unused]] ::testing::Environment* const display =
    ::testing::AddGlobalTestEnvironment(new sw::test::XvfbDisplay);
[[maybe_unused]] ::testing::Environment* const audio = ::testing::AddGlobalTestEnvironment(new NullAudioDevice);

}  // namespace
