// A profile in a new private temporary directory, selected while this object lives and removed
// with everything in it afterwards. For tests and throw-away runs; the previous selection is
// restored on destruction.
#pragma once

#include <filesystem>
#include <optional>

namespace sw {

class ScopedProfile {
public:
    ScopedProfile();
    ~ScopedProfile();
    ScopedProfile(const ScopedProfile&) = delete;
    ScopedProfile& operator=(const ScopedProfile&) = delete;

    const std::filesystem::path& Dir() const { return dir; }

private:
    std::filesystem::path dir;
    std::filesystem::path previous;
};

}  // namespace sw
