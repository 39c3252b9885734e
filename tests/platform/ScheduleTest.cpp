/*
 * Checks on which frames coroutines and delayed calls run, and that they end when stopped,
 * cancelled or left without an owner. A Recorder component owns the routines and calls; the steps
 * it marks go with their frame numbers into a shared record that the tests compare with exact
 * lists. A routine's first step runs inside StartCoroutine, later ones during engine frames as
 * each wait is met. Parameterised suites run one body over the ways to stop a routine and over
 * several delays, periods and frame lengths.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

namespace sw::test {
namespace {

using ::testing::ElementsAre;

// Records the frame numbers at which things happen.
// What a recorder saw; shared so a test can read it after the recorder is destroyed.
struct Record {
    std::vector<std::int64_t> Frames;
    std::vector<std::string> Steps;
};

struct Recorder : Component {
    std::shared_ptr<Record> Data = std::make_shared<Record>();
    // These refer into *Data, so Data has to be declared first, and giving Data another record
    // later would leave them on the old one.
    std::vector<std::int64_t>& Frames = Data->Frames;
    std::vector<std::string>& Steps = Data->Steps;
    bool Flag = false;
    std::int64_t Frame() const { return GetTime().FrameCount(); }
    // Frame and step are pushed together, so the two lists match by index.
    void Mark(const std::string& step) {
        Frames.push_back(Frame());
        Steps.push_back(step);
    }

    Routine Waits() {
        Mark("begin");
        co_await NextFrame{};
        Mark("next");
        co_await Seconds{0.5};
        Mark("half");
        co_await Until{[this] { return Flag; }};
        Mark("flag");
        co_await Inner();
        Mark("after inner");
    }
    Routine Inner() {
        Mark("inner");
        co_await NextFrame{};
        Mark("inner next");
    }
    Routine Forever() {
        while (true) {
            Mark("tick");
            co_await NextFrame{};
        }
    }
    // Waits a frame first, so the exception leaves a step resumed by the scheduler rather than the
    // StartCoroutine call.
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("bad step");
    }
};

class ScheduleTest : public EngineTest {
protected:
    Recorder& MakeRecorder(const std::string& name = "R") { return world().CreateGameObject(name).AddComponent<Recorder>(); }
};

TEST_F(ScheduleTest, RoutineResumesOnTheRightFrames) {
    auto& r = MakeRecorder();
    Frames(1);  // frame 1
    r.StartCoroutine(r.Waits(), "Waits");
    EXPECT_THAT(r.Frames, ElementsAre(1)) << "the first step runs inside StartCoroutine";
    Frames(1);  // frame 2: "next"; the half second is counted from here
    Frames(29);
    EXPECT_THAT(r.Steps, ElementsAre("begin", "next"));
    Frames(1);  // frame 32 = 2 + 30
    EXPECT_THAT(r.Frames, ElementsAre(1, 2, 32));
    Frames(3);
    r.Flag = true;
    Frames(1);  // frame 36: the predicate holds; the inner routine's first step runs at once
    EXPECT_THAT(r.Frames, ElementsAre(1, 2, 32, 36, 36));
    Frames(1);
    EXPECT_THAT(r.Steps, ElementsAre("begin", "next", "half", "flag", "inner", "inner next", "after inner"));
    // The inner routine's end resumes the outer one in the same frame, hence 37 twice.
    EXPECT_THAT(r.Frames, ElementsAre(1, 2, 32, 36, 36, 37, 37));
    EXPECT_EQ(engine->GetScheduler().RoutineCount(r), 0u);
}

TEST_F(ScheduleTest, UntilThatAlreadyHoldsGoesOnWithoutWaiting) {
    auto& r = MakeRecorder();
    r.Flag = true;
    Frames(1);
    struct Local {
        static Routine Run(Recorder& rec) {
            co_await Until{[&rec] { return rec.Flag; }};
            rec.Mark("through");
        }
    };
    r.StartCoroutine(Local::Run(r));
    // No frame has run since StartCoroutine, so the wait was passed inside the call.
    EXPECT_THAT(r.Steps, ElementsAre("through"));
}

enum class EStopBy { Name, Id, All, DestroyComponent, DestroyObject, Deactivate };

class RoutineStops : public ScheduleTest, public ::testing::WithParamInterface<EStopBy> {};

TEST_P(RoutineStops, StoppedRoutineNeverRunsAgain) {
    auto& r = MakeRecorder();
    Frames(1);
    const RoutineId id = r.StartCoroutine(r.Forever(), "Forever");
    ASSERT_TRUE(id);
    Frames(2);
    // One step inside StartCoroutine and one in each of the two frames.
    ASSERT_EQ(r.Steps.size(), 3u);
    Handle<Recorder> handle(&r);
    // Keeps the record readable once the recorder is destroyed; r itself must not be touched then.
    const std::shared_ptr<Record> record = r.Data;
    switch (GetParam()) {
        case EStopBy::Name: r.StopCoroutine("Forever"); break;
        case EStopBy::Id: r.StopCoroutine(id); break;
        case EStopBy::All: r.StopAllCoroutines(); break;
        case EStopBy::DestroyComponent: world().Destroy(&r); break;
        case EStopBy::DestroyObject: world().Destroy(&r.GetGameObject()); break;
        case EStopBy::Deactivate: r.GetGameObject().SetActive(false); break;
    }
    const bool ownerGoes = GetParam() == EStopBy::DestroyComponent || GetParam() == EStopBy::DestroyObject;
    const std::size_t stepsNow = record->Steps.size();
    // A destroyed owner still runs out the frame in which Destroy was called; nothing after.
    Frames(1);
    // The count was 3: a destroyed owner's routine makes it 4 in this frame, a routine stopped in
    // another way leaves it at 3.
    EXPECT_EQ(record->Steps.size(), stepsNow + (ownerGoes ? 1u : 0u));
    if (ownerGoes) {
        EXPECT_FALSE(handle);
        Frames(3);
        EXPECT_EQ(record->Steps.size(), stepsNow + 1u);
        EXPECT_FALSE(engine->GetScheduler().IsRunning(id));
        return;
    }
    Frames(3);
    EXPECT_EQ(record->Steps.size(), stepsNow);
    EXPECT_FALSE(engine->GetScheduler().IsRunning(id));
    if (GetParam() == EStopBy::Deactivate) {
        r.GetGameObject().SetActive(true);
        Frames(2);
        EXPECT_EQ(record->Steps.size(), stepsNow) << "reactivation does not bring a routine back";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RoutineStops,
                         ::testing::Values(EStopBy::Name, EStopBy::Id, EStopBy::All, EStopBy::DestroyComponent,
                                           EStopBy::DestroyObject, EStopBy::Deactivate));

TEST_F(ScheduleTest, RoutineThatStopsItselfOrThrowsEndsCleanly) {
    auto& r = MakeRecorder();
    struct Local {
        static Routine StopSelf(Recorder& rec) {
            rec.Mark("one");
            co_await NextFrame{};
            // Stopping from inside does not cut the current step short: it runs on to the next
            // co_await and is not resumed from there.
            rec.StopCoroutine("self");
            rec.Mark("rest of the step");
            co_await NextFrame{};
            rec.Mark("never");
        }
    };
    Frames(1);
    r.StartCoroutine(Local::StopSelf(r), "self");
    LogCapture capture;
    r.StartCoroutine(r.Throws(), "Throws");
    Frames(3);
    EXPECT_THAT(r.Steps, ElementsAre("one", "rest of the step"));
    EXPECT_TRUE(capture.Contains("Routine 'Throws': bad step"));
    EXPECT_EQ(engine->GetScheduler().RoutineCount(r), 0u);
}

TEST_F(ScheduleTest, LambdaRoutineKeepsItsCapturesAlive) {
    auto& r = MakeRecorder();
    Frames(1);
    {
        std::string label = "captured text that outlives this block";
        int repeats = 3;
        // A lambda coroutine reads its captures from the closure object, not from its own frame,
        // and this closure is a temporary. StartCoroutine therefore has to keep the callable
        // alive; otherwise label would be read from a dead object after a resume.
        r.StartCoroutine([&r, label, repeats]() -> Routine {
            for (int i = 0; i < repeats; ++i) {
                co_await NextFrame{};
                r.Mark(label);
            }
        });
    }
    // The marks fall in the first three of these frames and the routine ends with the third; the
    // fourth shows that nothing follows.
    Frames(4);
    EXPECT_EQ(r.Steps, std::vector<std::string>(3, "captured text that outlives this block"));
    EXPECT_EQ(engine->GetScheduler().RoutineCount(r), 0u);
}

TEST_F(ScheduleTest, RoutineOnInactiveObjectDoesNotStart) {
    auto& r = MakeRecorder();
    r.GetGameObject().SetActive(false);
    // The returned id tests false, and not even the first step runs, which on an active object
    // happens inside this call.
    EXPECT_FALSE(r.StartCoroutine(r.Forever()));
    EXPECT_TRUE(r.Steps.empty());
}

struct RepeatCase {
    double First;
    double Period;
    double Dt;
    int FrameCount;
    std::vector<std::int64_t> Expected;  // frames with a call, one entry per call
    friend std::ostream& operator<<(std::ostream& out, const RepeatCase& c) {
        return out << "first " << c.First << " period " << c.Period << " dt " << c.Dt;
    }
};

class RepeatingCalls : public ScheduleTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatingCalls, FireAtFirstDelayThenEveryPeriod) {
    const auto& c = GetParam();
    auto& r = MakeRecorder();
    // Registered before the first frame, so the first delay counts from time 0.
    r.InvokeRepeating("Tick", [&r] { r.Mark("tick"); }, c.First, c.Period);
    Frames(c.FrameCount, c.Dt);
    EXPECT_EQ(r.Frames, c.Expected);
}

// A call runs in the first frame whose time reaches its due time. With 0.25 s frames and period
// 0.1, the times 0, 0.1 and 0.2 are due by frame 1 and 0.3, 0.4 and 0.5 by frame 2, so each frame
// makes three calls. The exact frame numbers leave no room for rounding to push a call into the
// next frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatingCalls,
    ::testing::Values(
        // at once, then every 0.5 s at 60 frames per second
        RepeatCase{0.0, 0.5, 1.0 / 60, 61, {1, 30, 60}},
        // first after 1 s, then every second
        RepeatCase{1.0, 1.0, 1.0 / 60, 180, {60, 120, 180}},
        // a period shorter than the frame: several calls catch up in one frame
        RepeatCase{0.0, 0.1, 0.25, 2, {1, 1, 1, 2, 2, 2}},
        // 0.1 s frames, period 0.3
        RepeatCase{0.2, 0.3, 0.1, 8, {2, 5, 8}}));

TEST_F(ScheduleTest, DelayedCallsFireOnceAndCancel) {
    auto& r = MakeRecorder();
    r.Invoke("Once", [&r] { r.Mark("once"); }, 0.1);
    r.Invoke("Cancelled", [&r] { r.Mark("cancelled"); }, 0.1);
    r.InvokeRepeating("Rep", [&r] { r.Mark("rep"); }, 0.0, 0.05);
    EXPECT_TRUE(r.IsInvoking("Cancelled"));
    r.CancelInvoke("Cancelled");
    EXPECT_FALSE(r.IsInvoking("Cancelled"));
    Frames(6);  // 0.1 s
    EXPECT_EQ(std::count(r.Steps.begin(), r.Steps.end(), "once"), 1);
    EXPECT_EQ(std::count(r.Steps.begin(), r.Steps.end(), "cancelled"), 0);
    // Without a name it cancels the owner's calls whatever they are called.
    r.CancelInvoke();
    const auto steps = r.Steps.size();
    Frames(10);
    EXPECT_EQ(r.Steps.size(), steps);
    EXPECT_FALSE(r.IsInvoking());
}

TEST_F(ScheduleTest, CallsEndWithTheirOwner) {
    int calls = 0;
    auto& r = MakeRecorder();
    r.InvokeRepeating([&calls] { ++calls; }, 0.0, 2.0 / 60);
    Frames(2);  // calls at 0 and 2/60
    EXPECT_EQ(calls, 2);
    world().Destroy(&r.GetGameObject());
    Frames(1);  // destroyed at the end of this frame; next call would be at 4/60
    Frames(5);
    EXPECT_EQ(calls, 2);
}

// One owner with several calls and routines: as entries end from the front, the middle and the
// back of its lists, the rest are still the ones its questions find, and a routine the end of
// another starts while all are being stopped is stopped too.
TEST_F(ScheduleTest, AnOwnersEntriesStayFoundAsOthersEnd) {
    auto& r = MakeRecorder();
    struct Local {
        // The tag is taken by value so the coroutine frame owns a copy; a reference to the
        // caller's temporary would dangle after the first wait.
        static Routine Short(Recorder& rec, std::string tag) {
            co_await NextFrame{};
            rec.Mark(tag);
        }
        // Starts a routine of the same owner as its frame goes (its local is destroyed).
        static Routine StartsAnotherWhenStopped(Recorder& rec) {
            struct OnEnd {
                Recorder& Rec;
                // Runs while the stopped routine's frame is destroyed, so StartCoroutine is
                // entered from within StopAllCoroutines and adds a routine to the owner being
                // emptied.
                ~OnEnd() { Rec.StartCoroutine(Rec.Forever(), "late"); }
            } onEnd{rec};
            while (true) co_await NextFrame{};
        }
    };
    Scheduler& scheduler = engine->GetScheduler();
    // The short routines sit first, in the middle and last among the long ones, so removal is
    // tried at each of these places.
    r.StartCoroutine(Local::Short(r, "first"), "first");
    r.StartCoroutine(r.Forever(), "a");
    r.StartCoroutine(Local::Short(r, "middle"), "middle");
    r.StartCoroutine(r.Forever(), "b");
    r.StartCoroutine(Local::Short(r, "last"), "last");
    int fired = 0;
    r.Invoke("soon", [&] { ++fired; }, 1.0 / 60);
    r.Invoke("later", [&] { ++fired; }, 60.0);
    r.Invoke("soon too", [&] { ++fired; }, 1.0 / 60);
    EXPECT_EQ(scheduler.RoutineCount(r), 5u);
    Frames(2);  // the short routines end, the calls due fire; the prune drops them all
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(scheduler.RoutineCount(r), 2u);
    EXPECT_TRUE(r.IsInvoking("later"));
    EXPECT_FALSE(r.IsInvoking("soon"));
    r.StopCoroutine("a");
    Frames(1);
    EXPECT_EQ(scheduler.RoutineCount(r), 1u);

    r.StartCoroutine(Local::StartsAnotherWhenStopped(r), "starter");
    EXPECT_EQ(scheduler.RoutineCount(r), 2u);
    r.StopAllCoroutines();
    EXPECT_EQ(scheduler.RoutineCount(r), 0u) << "the routine started while stopping was not stopped";
    // Stopping routines leaves delayed calls alone; they have their own cancel.
    EXPECT_TRUE(r.IsInvoking("later"));
    r.CancelInvoke();
    EXPECT_FALSE(r.IsInvoking());
    Frames(1);
    // The owner has no routines or calls left by now; new entries under it must still be found.
    r.StartCoroutine(r.Forever(), "again");
    r.Invoke("again", [&] { ++fired; }, 60.0);
    EXPECT_EQ(scheduler.RoutineCount(r), 1u);
    EXPECT_TRUE(r.IsInvoking("again"));
}

TEST_F(ScheduleTest, ZeroPeriodIsRefused) {
    LogCapture capture;
    auto& r = MakeRecorder();
    // A period of 0 would leave the next due time where it is, so catching up within a frame would
    // not end. The call is refused with a log line and nothing is registered.
    r.InvokeRepeating("Bad", [] {}, 0.0, 0.0);
    EXPECT_FALSE(r.IsInvoking("Bad"));
    EXPECT_TRUE(capture.Contains("period must be above zero"));
}

}  // namespace
}  // namespace sw::test
