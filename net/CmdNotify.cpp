/*
 * Commands are keyed by their 16-bit number: registration narrows the enumerator to it, and
 * DoCallBack looks packages up by the number they carry. CommandName turns that number back into
 * text for both the duplicate-registration error and the failure log. The map has no lock, so
 * registering, removing and dispatching must not overlap on different threads.
 */
#include "net/CmdNotify.h"

#include "platform/core/Log.h"

#include <stdexcept>
#include <string>

namespace sw {

std::string CmdNotify::CommandName(std::int16_t cmd) {
    if (protocol::EClientMsg_IsValid(cmd)) {
        const std::string& name = protocol::EClientMsg_Name(static_cast<protocol::EClientMsg>(cmd));
        if (!name.empty()) return name;
    }
    return std::to_string(cmd);
}

namespace {

void DoCallBackFail(std::int16_t cmd, std::string_view error) {
    Log::Error(CmdNotify::CommandName(cmd) + ": " + std::string(error));
}

}  // namespace

void CmdNotify::RegisterCallBack(protocol::EClientMsg crt, CallBack callBack) {
    auto key = static_cast<std::int16_t>(crt);
    if (callBackMap.contains(key)) {
        // The throw leaves the existing callback in place; to replace one, unregister it first.
        throw std::logic_error("a callback for " + CommandName(key) + " is already registered");
    }
    callBackMap.emplace(key, std::make_shared<const CallBack>(std::move(callBack)));
}

void CmdNotify::UnRegisterCallBack(protocol::EClientMsg crt) { callBackMap.erase(static_cast<std::int16_t>(crt)); }

bool CmdNotify::HasCallBack(protocol::EClientMsg crt) const {
    return callBackMap.contains(static_cast<std::int16_t>(crt));
}

void CmdNotify::DoCallBack(const Package* pkg) {
    if (pkg == nullptr) return;
    auto found = callBackMap.find(pkg->GetCmd());
    if (found == callBackMap.end()) return;
    std::shared_ptr<const CallBack> callBack = found->second;  // survives its own removal
    try {
        (*callBack)(*pkg);
    } catch (const std::exception& error) {
        DoCallBackFail(pkg->GetCmd(), error.what());
    } catch (...) {
        // A thrown value outside std::exception has no text to read, so a fixed one is logged.
        DoCallBackFail(pkg->GetCmd(), "unknown error");
    }
}

}  // namespace sw
