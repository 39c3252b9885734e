// The dispatcher of received packages: at most one callback per command. Scenes and panels
// register theirs when they start and remove them when they go away; a package for a command
// without a callback is dropped. A callback that throws is caught and logged here, so one bad
// message never stops the drain.
#pragma once

#include "net/Package.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace sw {

class CmdNotify {
public:
    using CallBack = std::function<void(const Package&)>;

    // Refused with std::logic_error when the command already has a callback.
    void RegisterCallBack(protocol::EClientMsg crt, CallBack callBack);
    // Removes the command's callback if there is one.
    void UnRegisterCallBack(protocol::EClientMsg crt);
    bool HasCallBack(protocol::EClientMsg crt) const;
    // Hands the package to its command's callback. A null package is ignored. A failure is logged
    // as "<command name>: <error text>".
    void DoCallBack(const Package* pkg);

    // The command's enumerator name ("ReqLogin"), or its number when it has none.
    static std::string CommandName(std::int16_t cmd);

private:
    // Shared so that a callback may remove itself (or register others) while it runs.
    std::unordered_map<std::int16_t, std::shared_ptr<const CallBack>> callBackMap;
};

}  // namespace sw
