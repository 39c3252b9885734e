// Client versions are dotted decimal numbers ("1.0", "1.2.10"), compared component by component
// with missing components read as 0. A version that is not of that form is never accepted.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sw {

class VersionRule {
public:
    static std::optional<std::vector<unsigned long>> Parse(std::string_view version);
    // True when `version` parses and is at least `minimum` (which must parse too).
    static bool AtLeast(std::string_view version, std::string_view minimum);
};

}  // namespace sw
