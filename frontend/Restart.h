// The restart action behind every connection-failure box: the hub is destroyed at once (which
// closes its connection) and the start-up scene is loaded again, which builds a new hub.
#pragma once

namespace sw {

class Engine;

class Restart {
public:
    static constexpr const char* InitSceneName = "Init";

    static void ReLoadInitScene(Engine& engine);
};

}  // namespace sw
