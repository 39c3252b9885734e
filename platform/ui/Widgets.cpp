// The small UI components: their template settings, text runs, image fill, bar value,
// button press, input typing.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/Log.h"

#include "platform/ui/Bar.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiJson.h"

namespace sw {
namespace {

// Length of a UTF-8 sequence from its lead byte (1 for stray continuation bytes).
std::size_t SequenceLength(unsigned char lead) {
    // Tested from the highest lead byte down: 0xE2 fails this test, passes the next and gives 3.
    // With the tests in another order, a longer sequence would match a shorter one's bound.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Reads an enumeration setting by name; unknown names are reported and ignored.
template <class E, std::size_t N>
void ReadEnum(const nlohmann::json& settings, const char* key, const std::array<std::pair<std::string_view, E>, N>& names,
              E& out) {
    std::string name;
    // An absent or misshapen setting leaves `out` alone; Read has already logged the second case.
    if (!UiJson::Read(settings, key, name)) return;
    for (const auto& [n, value] : names)
        if (n == name) {
            out = value;
            return;
        }
    Log::Error(std::string("UI template: unknown ") + key + " '" + name + "'");
}

// The size is written out and must grow with the rows. A size larger than the number of rows would
// compile and leave blank entries.
constexpr std::array<std::pair<std::string_view, ETextAlign>, 9> kAlignNames = {{
    {"UpperLeft", ETextAlign::UpperLeft}, {"UpperCenter", ETextAlign::UpperCenter},
    {"UpperRight", ETextAlign::UpperRight}, {"MiddleLeft", ETextAlign::MiddleLeft},
    {"MiddleCenter", ETextAlign::MiddleCenter}, {"MiddleRight", ETextAlign::MiddleRight},
    {"LowerLeft", ETextAlign::LowerLeft}, {"LowerCenter", ETextAlign::LowerCenter},
    {"LowerRight", ETextAlign::LowerRight},
}};
constexpr std::array<std::pair<std::string_view, EFillMethod>, 3> kFillNames = {{
    {"Horizontal", EFillMethod::Horizontal}, {"Vertical", EFillMethod::Vertical},
    {"Radial360", EFillMethod::Radial360},
}};
constexpr std::array<std::pair<std::string_view, EInputContent>, 3> kContentNames = {{
    {"Standard", EInputContent::Standard}, {"Integer", EInputContent::Integer},
    {"Password", EInputContent::Password},
}};

}  // namespace

void Canvas::Configure(const nlohmann::json& settings) { UiJson::Read(settings, "sortingOrder", SortingOrder); }

void Text::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "text", Value);
    UiJson::Read(settings, "color", Color);
    UiJson::Read(settings, "fontSize", FontSize);
    ReadEnum(settings, "alignment", kAlignNames, Alignment);
    UiJson::Read(settings, "richText", RichText);
    UiJson::Read(settings, "raycastTarget", RaycastTarget);
}

void Image::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "sprite", Sprite);
    UiJson::Read(settings, "color", Color);
    UiJson::Read(settings, "filled", Filled);
    ReadEnum(settings, "fillMethod", kFillNames, FillMethod);
    // Goes through a local so that SetFillAmount can clamp it: 1.5 in a template is stored as 1.
    float amount = FillAmount;
    if (UiJson::Read(settings, "fillAmount", amount)) SetFillAmount(amount);
    UiJson::Read(settings, "raycastTarget", RaycastTarget);
}

void Button::Configure(const nlohmann::json& settings) { UiJson::Read(settings, "interactable", Interactable); }

void Bar::Configure(const nlohmann::json& settings) {
    UiJson::Read(settings, "minValue", MinValue);
    UiJson::Read(settings, "maxValue", MaxValue);
    UiJson::Read(settings, "fillColor", FillColor);
    UiJson::Read(settings, "backColor", BackColor);
    UiJson::Read(settings, "vertical", Vertical);
    // Has to come after the limits, because SetValue clamps to them. With "maxValue" 200 and
    // "value" 150, reading the value first would clamp it to the earlier maximum.
    float v = value;
    if (UiJson::Read(settings, "value", v)) SetValue(v);
}

void InputField::Configure(const nlohmann::json& settings) {
    // Writes the field directly, so a template's text neither passes the filters of Type nor fires
    // OnValueChanged.
    UiJson::Read(settings, "text", text);
    UiJson::Read(settings, "placeholder", Placeholder);
    ReadEnum(settings, "content", kContentNames, Content);
    UiJson::Read(settings, "characterLimit", CharacterLimit);
    UiJson::Read(settings, "interactable", Interactable);
    UiJson::Read(settings, "textColor", TextColor);
    UiJson::Read(settings, "fontSize", FontSize);
}

std::vector<TextRun> Text::Runs() const {
    // Plain text is a single run in the component's colour, and empty text is no run at all.
    if (!RichText) return Value.empty() ? std::vector<TextRun>{} : std::vector<TextRun>{{Value, Color}};
    return ParseRichText(Value, Color);
}

// UiTree builds labels and searches on this string, so rich text is matched after StripRichText,
// not as written in Value.
std::string Text::Shown() const { return RichText ? StripRichText(Value) : Value; }

void Image::SetFillAmount(float amount) { FillAmount = std::clamp(amount, 0.0f, 1.0f); }

void Bar::SetValue(float v) {
    // The limits may be given in reverse, while std::clamp requires the lower bound first.
    float lo = std::min(MinValue, MaxValue), hi = std::max(MinValue, MaxValue);
    v = std::clamp(v, lo, hi);
    // Compared after clamping: a bar at its maximum of 10 that is set to 50 stays at 10 and sends
    // no notice.
    if (v == value) return;
    value = v;
    OnValueChanged.Invoke(value);
}

float Bar::Normalized() const {
    // Equal limits would divide by zero.
    if (MaxValue == MinValue) return 0;
    // Works for reversed limits too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25. The
    // clamp covers a value left outside limits that were changed after it was set.
    return std::clamp((value - MinValue) / (MaxValue - MinValue), 0.0f, 1.0f);
}

bool Button::CanPress() const { return Interactable && GetGameObject().ActiveInHierarchy(); }

// True means that OnClick was invoked, not that any listener did something.
bool Button::Press() {
    if (!CanPress()) return false;
    OnClick.Invoke();
    return true;
}

void InputField::SetText(std::string_view value) {
    // Setting the same text again is silent.
    if (value == text) return;
    text = value;
    OnValueChanged.Invoke(text);
}

void InputField::Type(std::string_view utf8) {
    // Edits a copy and hands it to SetText at the end, so listeners hear of one change however
    // many characters arrive.
    std::string next = text;
    // Length in UTF-16 units: a four-byte UTF-8 sequence counts as two, anything shorter as one.
    int units = 0;
    for (std::size_t i = 0; i < next.size(); i += SequenceLength(static_cast<unsigned char>(next[i])))
        units += SequenceLength(static_cast<unsigned char>(next[i])) == 4 ? 2 : 1;
    for (std::size_t i = 0; i < utf8.size();) {
        // Capped at the bytes that remain, for a sequence cut off at the end of the input.
        std::size_t len = std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view cp = utf8.substr(i, len);
        i += len;
        if (len == 1 && static_cast<unsigned char>(cp[0]) < 0x20) continue;  // control characters
        // Digits pass, and a minus only as the very first character: "-1-2" typed into an empty
        // field becomes "-12".
        if (Content == EInputContent::Integer) {
            bool digit = len == 1 && cp[0] >= '0' && cp[0] <= '9';
            bool sign = len == 1 && cp[0] == '-' && next.empty();
            if (!digit && !sign) continue;
        }
        int cost = len == 4 ? 2 : 1;
        // Stops at the first character that does not fit, without trying shorter ones after it.
        // With a limit of 5 and four units used, a character that costs two ends the input. A
        // limit of 0 or less means none.
        if (CharacterLimit > 0 && units + cost > CharacterLimit) break;
        next.append(cp);
        units += cost;
    }
    SetText(next);
}

void InputField::Backspace() {
    if (text.empty()) return;
    // Steps back over continuation bytes to the lead byte, so a whole character goes: for the
    // bytes C3 A9 it moves from A9 to C3 and removes both.
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    SetText(std::string_view(text).substr(0, end));
}

// Fires on each call, whether or not the text has changed.
void InputField::EndEdit() { OnEndEdit.Invoke(text); }

std::string InputField::Shown() const {
    // Comes before the password test, so a placeholder is not masked.
    if (text.empty()) return Placeholder;
    if (Content != EInputContent::Password) return text;
    // Counts characters, not bytes, so a two-byte letter followed by a digit shows two stars.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += SequenceLength(static_cast<unsigned char>(text[i]))) ++count;
    return std::string(count, '*');
}

}  // namespace sw
