#include "app/ContentPack.h"

#include "config/Global.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Template.h"

#include <filesystem>
#include <system_error>

namespace sw {

namespace {

// Every failure box, the start-up's included, is one of these.
constexpr const char* NeededTemplates[] = {"UI/MsgBoxManager", "UI/MsgBox/MsgBox", "UI/EventSystem"};

}  // namespace

std::optional<std::string> ContentPack::Check(Resources& resources) {
    const std::string where = "the content pack in " + resources.Root().string();
    std::error_code ec;
    if (!std::filesystem::is_directory(resources.Root(), ec))
        return where + " is missing ($SHOREWILD_ASSETS names it, else the build's content folder)";
    if (!Global::Instance().IsLoaded()) {
        // The tables log why they fail; the last error line is the reason given here.
        LogCapture log(16);
        if (!Global::Instance().InitGlobalData(resources)) {
            std::string reason = "its configuration tables do not load";
            for (const LogLine& line : log.Lines())
                if (line.Level == ELogLevel::Error) reason = line.Text;
            return where + " is broken: " + reason;
        }
    }
    for (const char* path : NeededTemplates)
        if (!resources.Load<Template>(path))
            return where + " is broken: the template " + std::string(path) + " is missing or unreadable";
    return std::nullopt;
}

}  // namespace sw
