// Shared helpers of the engine tests: an engine on a temporary asset folder, stepped at 1/60 s,
// and a probe component that records its hooks into a shared journal.
#pragma once

#include "platform/core/Engine.h"
#include "platform/headless/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace sw::test {

using Journal = std::vector<std::string>;

class Probe : public Component {
public:
    Journal* Out = nullptr;
    std::string Tag = "probe";
    int Updates = 0;
    int FixedUpdates = 0;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override {
        ++FixedUpdates;
        Note("FixedUpdate");
    }
    void Update() override {
        ++Updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) {
        if (Out) Out->push_back(Tag + "." + hook);
    }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        // The process id keeps tests that ctest runs side by side apart: the seed and the
        // fixture's address repeat from one process to the next (a sanitizer build turns off
        // address randomisation).
        assetDir = std::filesystem::temp_directory_path() /
                   ("sw_engine_test_" + std::to_string(::getpid()) + "_" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(assetDir);
        engine = std::make_unique<Engine>(EngineOptions{.AssetDir = assetDir});
    }
    ~EngineTest() override {
        engine.reset();
        std::filesystem::remove_all(assetDir);
    }

    void WriteAsset(const std::string& relative, const std::string& content) {
        const auto file = assetDir / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    void Frames(int count, double dt = 1.0 / 60.0) {
        for (int i = 0; i < count; ++i) engine->Step(dt);
    }

    World& world() { return engine->GetWorld(); }

    Probe& AddProbe(GameObject& object, const std::string& tag) {
        auto& probe = object.AddComponent<Probe>();
        probe.Out = &journal;
        probe.Tag = tag;
        return probe;
    }

    std::filesystem::path assetDir;
    std::unique_ptr<Engine> engine;
    Journal journal;
};

}  // namespace sw::test
