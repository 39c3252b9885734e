// Red notices: one-line warnings stacked in the middle of the screen. Each new line appears
// two parts (a part is a screen height / 11) above the centre and pushes the older visible
// lines up by one part; lines fade by themselves (RedText).
#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "screens/RedText.h"

namespace sw {

class GameObject;

class RedMessageComp {
public:
    // Measures the screen once and remembers the layer the lines go under.
    explicit RedMessageComp(GameObject& root);

    std::string TextPrefab = "UI/MsgBox/RedMsgText";
    std::vector<Handle<RedText>> redTextList;
    glm::vec2 top{0, 0}, bottom{0, 0};
    Handle<GameObject> tranRoot;
    float partOfHeight = 0;

    void Show(const std::string& content);
    void MoveAllUp();
};

}  // namespace sw
