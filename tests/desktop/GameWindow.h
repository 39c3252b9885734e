// A window onto the game's own screens for the desktop tests: an engine with the content's
// message boxes and sounds (and the configuration tables when asked), showing one scene built
// by `build` in a window of `size`, one frame drawn.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "audio/SoundTypes.h"
#include "config/Global.h"
#include "config/ResourceConfigSource.h"
#include "platform/core/Engine.h"
#include "platform/desktop/DesktopRunner.h"
#include "platform/ui/RectTransform.h"
#include "screens/MsgBoxManager.h"

namespace sw::test {

struct GameWindow {
    Engine engine;
    std::unique_ptr<DesktopRunner> runner;

    // False with `error` filled when the tables do not load or the window does not open.
    bool Open(glm::ivec2 size, const std::string& scene, std::function<void(Engine&)> build, bool tables,
              std::string& error) {
        Screen::SetSize({static_cast<float>(size.x), static_cast<float>(size.y)});
        RegisterMsgBoxTypes(engine);
        RegisterSoundTypes(engine);
        if (tables && !Global::Instance().GetCfgBytes("room_cfg")) {
            ResourceConfigSource source(engine.GetResources());
            if (!Global::Instance().InitGlobalData(source)) {
                error = "the configuration tables did not load";
                return false;
            }
        }
        engine.GetScenes().RegisterScene(scene, std::move(build));
        engine.GetScenes().LoadScene(scene);
        DesktopOptions options;
        options.Window = {"test", size.x, size.y, false, false};
        runner = std::make_unique<DesktopRunner>(engine, options);
        if (!runner->Open(error)) return false;
        if (!runner->Frame(1.0 / 60)) {
            error = "the first frame was not drawn";
            return false;
        }
        return true;
    }
};

}  // namespace sw::test
