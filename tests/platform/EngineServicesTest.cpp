// An engine's services (one object per type, made on first use, destroyed with the engine after
// its objects, newest first) and which engine is the current one: the one whose frame or scope
// runs on this thread, else the only engine of the process, else none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace sw {
namespace {

using ::testing::ElementsAre;

using Journal = std::vector<std::string>;

// A service that notes its end, and whether the services made before it were still there.
template <int N>
struct Noted {
    Journal* Out = nullptr;
    EngineServices* Store = nullptr;
    explicit Noted(Journal* out = nullptr, EngineServices* store = nullptr) : Out(out), Store(store) {}
    ~Noted() {
        if (!Out) return;
        std::string line = "end " + std::to_string(N);
        if (Store) {
            line += Store->Find<Noted<1>>() ? " (1 there)" : " (1 gone)";
            line += Store->Find<Noted<N>>() ? " (self found)" : "";
        }
        Out->push_back(line);
    }
    Noted(const Noted&) = delete;
    Noted& operator=(const Noted&) = delete;
};

struct Counter {
    int Value = 0;
};

TEST(EngineServicesTest, OneObjectPerTypeMadeOnFirstUseAndReplacedByEmplace) {
    EngineServices store;
    EXPECT_EQ(store.Find<Counter>(), nullptr);
    Counter& first = store.Get<Counter>();
    first.Value = 7;
    EXPECT_EQ(&store.Get<Counter>(), &first);
    EXPECT_EQ(store.Find<Counter>(), &first);
    // Other types are other slots; a slot's object stays where it is while the store grows.
    store.Get<Noted<1>>();
    store.Get<Noted<2>>();
    store.Get<Noted<3>>();
    EXPECT_EQ(store.Find<Counter>(), &first);
    EXPECT_EQ(first.Value, 7);
    Counter& replaced = store.Emplace<Counter>(Counter{3});
    EXPECT_EQ(store.Find<Counter>(), &replaced);
    EXPECT_EQ(replaced.Value, 3);
}

TEST(EngineServicesTest, ClearDestroysTheNewestFirstAndAServiceGoingIsNoLongerFound) {
    Journal journal;
    {
        EngineServices store;
        store.Emplace<Noted<1>>(&journal, &store);
        store.Emplace<Noted<2>>(&journal, &store);
        store.Emplace<Noted<3>>(&journal, &store);
        // Remaking one moves it to the newest place.
        store.Emplace<Noted<2>>(&journal, &store);
        EXPECT_THAT(journal, ElementsAre("end 2 (1 there)"));
        journal.clear();
    }
    EXPECT_THAT(journal, ElementsAre("end 2 (1 there)", "end 3 (1 there)", "end 1 (1 gone)"));
}

// Objects end before the services: an OnDestroy still finds its engine current and its
// services there; the services go after every object has.
struct UsesService : Component {
    Journal* Out = nullptr;

protected:
    void OnDestroy() override {
        Engine* current = Engine::Current();
        Out->push_back(std::string("OnDestroy: ") +
                       (current == &GetEngine() ? "own engine" : "other engine") +
                       (GetEngine().Services().Find<Noted<1>>() ? ", service there" : ", service gone"));
    }
};

TEST(EngineServicesTest, AnEngineEndsItsObjectsThenItsServicesWithItselfCurrent) {
    Journal journal;
    Engine other;
    {
        Engine engine;
        engine.Services().Emplace<Noted<1>>(&journal);
        engine.GetWorld().CreateGameObject("A").AddComponent<UsesService>().Out = &journal;
        Engine::Scope elsewhere(other);  // the engine goes while another is current here
    }
    EXPECT_THAT(journal, ElementsAre("OnDestroy: own engine, service there", "end 1"));
}

// Which engine Current() gives, case by case.
TEST(EngineServicesTest, TheCurrentEngineIsTheRunningOneElseTheOnlyOneElseNone) {
    EXPECT_EQ(Engine::Current(), nullptr) << "no engine";
    {
        Engine only;
        EXPECT_EQ(Engine::Current(), &only) << "the only engine, outside its frames";
        std::optional<Engine> second(std::in_place);
        EXPECT_EQ(Engine::Current(), nullptr) << "two engines and neither running";
        second.reset();
        EXPECT_EQ(Engine::Current(), &only) << "alone again";
    }
    EXPECT_EQ(Engine::Current(), nullptr) << "gone";

    Engine a, b;
    Journal seen;
    const auto note = [&](const char* where) {
        Engine* current = Engine::Current();
        seen.push_back(std::string(where) + ": " + (current == &a ? "a" : current == &b ? "b" : "none"));
    };
    a.AddSystem(EFramePhase::Input, "note", [&] { note("a's frame"); });
    b.AddSystem(EFramePhase::Input, "note", [&] {
        note("b's frame");
        // A frame of another engine inside this one's: each sees its own, and this one is back after.
        a.Step(0.01);
        note("b's frame after a's");
    });
    note("outside");
    a.Step(0.01);
    note("after a's frame");
    {
        Engine::Scope outer(a);
        note("a's scope");
        {
            Engine::Scope inner(b);
            note("b's scope in a's");
        }
        note("a's scope again");
        b.Step(0.01);
        note("a's scope after b's frame");
    }
    note("outside again");
    EXPECT_THAT(seen,
                ElementsAre("outside: none", "a's frame: a", "after a's frame: none", "a's scope: a",
                            "b's scope in a's: b", "a's scope again: a", "b's frame: b", "a's frame: a",
                            "b's frame after a's: b", "a's scope after b's frame: a", "outside again: none"));
}

// What code reaches with no engine current is its own thread's: two threads never share it, and
// an engine's services are not it.
TEST(EngineServicesTest, WithoutAnEngineEachThreadHasItsOwnServices) {
    Engine a, b;  // two engines: outside their frames no engine is current
    Engine::ServicesOutsideEngines().Get<Counter>().Value = 1;
    std::barrier both(2);
    int seenByOther = -1, seenInFrame = -1;
    std::thread other([&] {
        Counter& own = Engine::CurrentServices().Get<Counter>();
        seenByOther = own.Value;
        own.Value = 2;
        both.arrive_and_wait();
        both.arrive_and_wait();
    });
    both.arrive_and_wait();
    EXPECT_EQ(Engine::CurrentServices().Get<Counter>().Value, 1);
    a.AddSystem(EFramePhase::Input, "read",
                [&] { seenInFrame = Engine::CurrentServices().Get<Counter>().Value; });
    a.Step(0.01);
    both.arrive_and_wait();
    other.join();
    EXPECT_EQ(seenByOther, 0) << "another thread saw this thread's services";
    EXPECT_EQ(seenInFrame, 0) << "an engine's frame saw the services outside every engine";
    EXPECT_EQ(b.Services().Find<Counter>(), nullptr);
}

// Each engine draws from its own random source: interleaved draws of two engines seeded apart
// give each engine the sequence it gives alone.
TEST(EngineServicesTest, EachEngineHasItsOwnRandomSource) {
    const auto sequence = [](std::uint32_t seed) {
        Engine alone;
        Random::InitState(seed);
        std::vector<int> out;
        for (int i = 0; i < 8; ++i) out.push_back(Random::Range(0, 1 << 30));
        return out;
    };
    const std::vector<int> expectedA = sequence(1), expectedB = sequence(2);
    Engine a, b;
    std::vector<int> drawnA, drawnB;
    const auto drawer = [](std::uint32_t seed, std::vector<int>& drawn) {
        return [seed, &drawn] {
            if (drawn.empty()) Random::InitState(seed);
            for (int i = 0; i < 2; ++i) drawn.push_back(Random::Range(0, 1 << 30));
        };
    };
    a.AddSystem(EFramePhase::Input, "draw", drawer(1, drawnA));
    b.AddSystem(EFramePhase::Input, "draw", drawer(2, drawnB));
    for (int frame = 0; frame < 4; ++frame) {
        a.Step(0.01);
        b.Step(0.01);
    }
    EXPECT_EQ(drawnA, expectedA);
    EXPECT_EQ(drawnB, expectedB);
}

}  // namespace
}  // namespace sw
