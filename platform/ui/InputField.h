// A text entry. The logic sets and reads Text(); the backend types into the focused field
// (UiInput) and the driver sets it whole. Every change of the text fires OnValueChanged with
// the new text, whoever made it; OnEndEdit fires when typing ends (focus lost, Enter).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/ui/Color.h"
#include "platform/ui/UiEvent.h"

namespace sw {

enum class EInputContent { Standard, Integer, Password };

class InputField : public Component {
public:
    std::string Placeholder;
    EInputContent Content = EInputContent::Standard;
    int CharacterLimit = 0;  // in UTF-16 code units (how names are counted); 0 = none
    bool Interactable = true;
    sw::Color TextColor = Color::Black();
    float FontSize = 24;
    UiEvent<const std::string&> OnValueChanged;
    UiEvent<const std::string&> OnEndEdit;
    // Enter pressed in the field (after OnEndEdit): a form submits on it.
    UiEvent<const std::string&> OnSubmit;

    // Settings: "text", "placeholder", "content" ("Standard", "Integer", "Password"),
    // "characterLimit", "interactable", "textColor", "fontSize".
    void Configure(const nlohmann::json& settings);

    const std::string& Text() const { return text; }
    // Sets the whole text (logic or driver). Not filtered by content type or limit.
    void SetText(std::string_view value);
    // Typed input: filtered by the content type and cut at the character limit.
    void Type(std::string_view utf8);
    void Backspace();  // removes the last code point
    void EndEdit();

    // What a backend paints: the text, dots for a password, or the placeholder when empty.
    std::string Shown() const;
    bool ShowsPlaceholder() const { return text.empty(); }

private:
    std::string text;
};

}  // namespace sw
