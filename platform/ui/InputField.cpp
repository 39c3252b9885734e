// Input field settings, typing (content filter, limit in UTF-16 units) and notices.
#include "platform/ui/InputField.h"

#include <algorithm>

#include "platform/ui/UiEnum.h"

namespace sw {
namespace {

// Length of a UTF-8 sequence from its lead byte (1 for stray continuation bytes).
std::size_t SequenceLength(unsigned char lead) {
    // Tested from the longest form down, since a lead byte of 0xF0 also passes the two lower
    // limits. A continuation byte counts as 1, so a walk over malformed text still moves forward.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

constexpr std::array<std::pair<std::string_view, EInputContent>, 3> kContentNames = {{
    {"Standard", EInputContent::Standard},
    {"Integer", EInputContent::Integer},
    {"Password", EInputContent::Password},
}};

}  // namespace

void InputField::Configure(const nlohmann::json& settings) {
    // Goes straight into the member, so a template's initial text fires no OnValueChanged and
    // skips the filter and limit.
    UiJson::Read(settings, "text", text);
    UiJson::Read(settings, "placeholder", Placeholder);
    UiJson::ReadEnum(settings, "content", kContentNames, Content);
    UiJson::Read(settings, "characterLimit", CharacterLimit);
    UiJson::Read(settings, "interactable", Interactable);
    UiJson::Read(settings, "textColor", TextColor);
    UiJson::Read(settings, "fontSize", FontSize);
}

void InputField::SetText(std::string_view value) {
    // Ends the recursion when a listener sets the same text again from OnValueChanged.
    if (value == text) return;
    text = value;
    OnValueChanged.Invoke(text);
}

// Builds the result in a copy and hands it to SetText once, so a paste of many characters gives
// one notice, or none if everything was filtered out.
void InputField::Type(std::string_view utf8) {
    std::string next = text;
    int units = 0;
    for (std::size_t i = 0; i < next.size(); i += SequenceLength(static_cast<unsigned char>(next[i])))
        units += SequenceLength(static_cast<unsigned char>(next[i])) == 4 ? 2 : 1;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view cp = utf8.substr(i, len);
        i += len;
        if (len == 1 && static_cast<unsigned char>(cp[0]) < 0x20) continue;  // control characters
        if (Content == EInputContent::Integer) {
            bool digit = len == 1 && cp[0] >= '0' && cp[0] <= '9';
            // A minus counts only as the very first character: "-5-3" typed into an empty field
            // gives "-53".
            bool sign = len == 1 && cp[0] == '-' && next.empty();
            if (!digit && !sign) continue;
        }
        int cost = len == 4 ? 2 : 1;
        // Stops instead of skipping, so no later, cheaper character slips in after one that did
        // not fit. With a limit of 5 and "abcd" present, an emoji costs 2 and would make 6, so
        // typing ends there.
        if (CharacterLimit > 0 && units + cost > CharacterLimit) break;
        next.append(cp);
        units += cost;
    }
    SetText(next);
}

void InputField::Backspace() {
    if (text.empty()) return;
    // Steps back over continuation bytes to the lead byte: "aé" is 61 C3 A9, so end goes from 2 to
    // 1 and "a" remains.
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    SetText(std::string_view(text).substr(0, end));
}

void InputField::EndEdit() {
    OnEndEdit.Invoke(text);
}

std::string InputField::Shown() const {
    if (text.empty()) return Placeholder;
    if (Content != EInputContent::Password) return text;
    // One star per code point, so an emoji shows one star though it costs 2 towards the limit.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i])))
        ++count;
    return std::string(count, '*');
}

}  // namespace sw
