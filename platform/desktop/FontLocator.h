// Finds a font file that covers Chinese: the path the player set, else the Debian CJK fonts
// at their usual places, else any CJK font under the system font folder.
#pragma once

#include <optional>
#include <string>

namespace sw {

class FontLocator {
public:
    static constexpr const char* kSystemFontRoot = "/usr/share/fonts";

    // `preferred` wins when it names a readable file (an unreadable one is logged and
    // skipped). None when nothing is found.
    static std::optional<std::string> FindCjkFont(const std::string& preferred = {},
                                                  const std::string& searchRoot = kSystemFontRoot);
};

}  // namespace sw
