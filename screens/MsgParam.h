// What a caller hands a message box: title, text, extra data for a box that needs more, the
// action of OK, and the manager's mask (filled in by the manager).
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/core/Handle.h"

namespace sw {

class GameObject;

struct MsgParam {
    std::string Title;
    std::string Content;
    std::any ExtensionData;            // no box reads it
    std::function<void()> OkCallBack;  // may be empty
    Handle<GameObject> Mask;           // set by the manager

    MsgParam() = default;
    MsgParam(std::string title, std::string content, std::function<void()> okCallBack)
        : Title(std::move(title)), Content(std::move(content)), OkCallBack(std::move(okCallBack)) {}
    MsgParam(std::string title, std::function<void()> okCallBack)
        : Title(std::move(title)), OkCallBack(std::move(okCallBack)) {}
    // Extension data: anything that is neither text nor a callback (those pick the others).
    template <class T>
    requires(!std::is_convertible_v<T, std::string> && !std::is_invocable_v<T> &&
             !std::is_same_v<std::remove_cvref_t<T>, MsgParam>) MsgParam(std::string title, T&& extensionData)
        : Title(std::move(title)), ExtensionData(std::forward<T>(extensionData)) {}
};

}  // namespace sw
