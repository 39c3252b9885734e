#include "platform/core/LogOnce.h"

#include "platform/core/Engine.h"
#include "platform/core/EngineServices.h"
#include "platform/core/Log.h"

#include <functional>
#include <set>

namespace sw {

namespace {

// The kinds an engine has logged.
struct LoggedKinds {
    std::set<std::string, std::less<>> Kinds;
};

}  // namespace

bool LogErrorOnce(std::string_view kind, const std::string& text) {
    if (Engine* engine = Engine::Current()) {
        auto& logged = engine->Services().Get<LoggedKinds>().Kinds;
        if (logged.contains(kind)) return false;
        logged.emplace(kind);
    }
    Log::Error(text);
    return true;
}

}  // namespace sw
