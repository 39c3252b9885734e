// Several clients in one process (the bots of a run) play on a few threads. What the game reaches
// as the one of its kind - the live hub, the profile, the device id, the message boxes, the
// sound managers, the scene to load next - is one per thread, so clients on two threads never
// see each other's, even while both are set at once.
#include "audio/SoundManager.h"
#include "frontend/Loading.h"
#include "net/Client.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Profile.h"
#include "screens/MsgBoxManager.h"

#include <gtest/gtest.h>

#include <barrier>
#include <filesystem>
#include <string>
#include <thread>

namespace sw {
namespace {

struct Seen {
    Client* Made = nullptr;
    Client* Live = nullptr;
    std::filesystem::path ProfileDir;
    std::string DeviceId;
    std::string NextScene;
    bool Sounds = false;  // the live sound manager is this thread's own (none on thread 1)
    bool Boxes = false;   // the same for the message-box manager
};

TEST(PerThreadStateTest, TwoThreadsEachSeeOnlyTheirOwnHubProfileDeviceAndScene) {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sw_per_thread_" + std::to_string(::getpid()));
    std::barrier both(2);
    Seen seen[2];
    const auto play = [&](int k) {
        Engine engine;
        Client& hub = Client::Create(engine.GetWorld());
        Profile::Slot slot;
        slot.Dir = root / ("bot-" + std::to_string(k));
        Profile::Swap(slot);
        Device::SetUniqueIdentifier("device-" + std::to_string(k));
        Loading::NextSceneName = "scene-" + std::to_string(k);
        // Thread 0 makes a sound manager and a message-box manager; thread 1 must see neither.
        SoundManager* sounds = k == 0 ? &SoundManager::Create(engine.GetWorld()) : nullptr;
        MsgBoxManager* boxes = k == 0 ? MsgBoxManager::Instance(engine) : nullptr;
        if (k == 0) {
            EXPECT_NE(boxes, nullptr);
        }
        both.arrive_and_wait();  // both threads have set theirs
        seen[k] = {&hub,
                   Client::Instance(),
                   Profile::Dir(),
                   Device::UniqueIdentifier(),
                   Loading::NextSceneName,
                   SoundManager::Instance() == sounds,
                   MsgBoxManager::Instance() == boxes};
        both.arrive_and_wait();  // both have looked before either engine goes
        Profile::Swap(slot);
        Device::SetUniqueIdentifier({});
    };
    std::thread first(play, 0), second(play, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(seen[k].Live, seen[k].Made) << "thread " << n;
        EXPECT_EQ(seen[k].ProfileDir, root / ("bot-" + n));
        EXPECT_EQ(seen[k].DeviceId, "device-" + n);
        EXPECT_EQ(seen[k].NextScene, "scene-" + n);
        EXPECT_TRUE(seen[k].Sounds) << "thread " << n;
        EXPECT_TRUE(seen[k].Boxes) << "thread " << n;
    }
    EXPECT_NE(seen[0].Made, seen[1].Made);
    // The test's own thread saw none of it.
    EXPECT_EQ(Client::Instance(), nullptr);
    EXPECT_NE(Device::UniqueIdentifier(), "device-0");
    EXPECT_NE(Device::UniqueIdentifier(), "device-1");
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sw
