// Rich-text markup of UI texts: `<color=NAME or #RGB[A]>…</color>`, nestable. A tag that
// does not parse, or a closing tag with nothing open, stays in the text as written, the
// way the texts' authors see it on screen; an unclosed colour runs to the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"

namespace sw {

struct TextRun {
    std::string Text;
    sw::Color Color;
    bool operator==(const TextRun&) const = default;
};

// Splits `text` into runs of one colour each; `base` is the colour outside any tag.
// Adjacent runs never share a colour; empty runs are dropped.
std::vector<TextRun> ParseRichText(std::string_view text, Color base);

// The text as shown, without the markup.
std::string StripRichText(std::string_view text);

}  // namespace sw
