// Controller of the registration scene: checks the entered name, sends the registration and,
// when the server accepts it, stores the cookie and opens the login scene. A registration the
// profile cannot keep is not passed over in silence: a box names what could not be written.
#pragma once

#include "net/Package.h"
#include "platform/core/Component.h"

#include <optional>
#include <string>
#include <string_view>

namespace sw {

class Text;

class Register : public Component {
public:
    static constexpr std::string_view TooLongPrompt = "名字长度小于8个字符";
    static constexpr std::string_view TooShortPrompt = "名字长度至少2个字符";
    static constexpr std::size_t MinNameLength = 2;
    static constexpr std::size_t MaxNameLength = 8;
    static constexpr std::string_view ProfileTitle = "提示";
    // The registration was not stored: the box stays on this screen.
    static constexpr std::string_view NotStoredText = "本地存档无法写入，注册信息未能保存：";
    // The store lives in memory: the login goes on, and the registration is gone after this run.
    static constexpr std::string_view MemoryOnlyText = "本地存档无法写入，注册信息只保留到本次退出：";

    // The prompt for a refused name, or none when the name may be sent. Lengths count UTF-16
    // code units; text that is not valid UTF-8 is refused like a name that is too short.
    static std::optional<std::string_view> NamePrompt(std::string_view name);

    // Validates and sends; true when a request was sent.
    bool RequestRegister(const std::string& name);
    void OnRegister(const Package& pkg);

    // The name of the last request sent.
    const std::string& InputName() const { return inputName; }

    Handle<Text> promptText;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::string inputName;
};

}  // namespace sw
