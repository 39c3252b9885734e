/*
 * Points the calling thread's profile at a fresh temporary directory and undoes that on
 * destruction; the old selection returns as an explicit path, even if it was the default.
 */
#include "platform/store/ScopedProfile.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/store/Profile.h"

namespace sw {

ScopedProfile::ScopedProfile() : previous(Profile::Dir()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "shorewild-profile-XXXXXX").string();
    // Replaces the X's in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary profile directory");
    dir = pattern;
    Profile::Select(dir);
}

ScopedProfile::~ScopedProfile() {
    // Drops the profile's hold on the store before its files are deleted.
    Profile::Select(previous);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace sw
