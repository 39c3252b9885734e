// Routines: C++20 coroutines that run across frames, started by a component.
//
//   Routine Blink() {
//       for (int i = 0; i < 3; ++i) {
//           SetVisible(i % 2 == 0);
//           co_await Seconds{0.5};
//       }
//       co_await NextFrame{};
//       co_await Until{[this] { return ready; }};
//       co_await OtherRoutine();          // runs it to its end, then continues here
//   }
//   StartCoroutine(Blink(), "Blink");
//
// The first step runs at once, inside StartCoroutine. Resumed steps run in the frame's routine
// phase: NextFrame in the next frame; Seconds{t} in the first frame whose clock is at least
// t seconds later (never the same frame); Until{p} goes on at once when p() already holds,
// otherwise in the first later frame where it holds. A routine stops when it ends, when
// stopped by name or handle, when its component is destroyed or its object is deactivated.
// Member functions make good routines (`this` lives as long as the routine may run). A lambda
// routine must be passed as the lambda itself, StartCoroutine([=]() -> Routine {...}), not
// called first: the scheduler keeps the lambda, and with it the captures, alive.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace sw {

class Scheduler;

struct NextFrame {};
struct Seconds {
    double Value;
};
struct Until {
    std::function<bool()> Predicate;
};

// What a running routine waits for, shared by a routine and the routines it awaits.
struct RoutineState {
    enum class EWait { None, Frame, Time, Predicate };

    Scheduler* Owner = nullptr;
    std::coroutine_handle<> Leaf;  // innermost routine to resume
    EWait Wait = EWait::None;
    std::int64_t ResumeFrame = 0;  // earliest frame to resume in
    double ResumeTime = 0.0;
    std::function<bool()> Predicate;
    bool Done = false;
    std::exception_ptr Error;
};

class Routine {
public:
    struct promise_type {
        RoutineState* State = nullptr;
        std::coroutine_handle<> Parent;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct FinalAwaiter {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                    auto& promise = self.promise();
                    RoutineState* state = promise.State;
                    if (promise.Parent && state && !state->Error) {
                        state->Leaf = promise.Parent;
                        return promise.Parent;
                    }
                    if (state) state->Done = true;
                    return std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return FinalAwaiter{};
        }
        void return_void() {}
        void unhandled_exception() {
            if (State) State->Error = std::current_exception();
        }

        struct WaitAwaiter {
            RoutineState* State;
            RoutineState::EWait Wait;
            double Seconds;
            std::function<bool()> Predicate;
            bool await_ready();
            void await_suspend(std::coroutine_handle<> self);
            void await_resume() noexcept {}
        };
        WaitAwaiter await_transform(NextFrame) { return {State, RoutineState::EWait::Frame, 0.0, {}}; }
        WaitAwaiter await_transform(Seconds wait) { return {State, RoutineState::EWait::Time, wait.Value, {}}; }
        WaitAwaiter await_transform(Until wait) {
            return {State, RoutineState::EWait::Predicate, 0.0, std::move(wait.Predicate)};
        }

        // Awaiting another routine runs it at once, as part of this one, until it ends.
        struct ChildAwaiter {
            std::coroutine_handle<promise_type> Child;
            bool await_ready() noexcept { return !Child || Child.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                Child.promise().State = self.promise().State;
                Child.promise().Parent = self;
                if (self.promise().State) self.promise().State->Leaf = Child;
                return Child;
            }
            void await_resume() noexcept {}
        };
        ChildAwaiter await_transform(Routine&& child) { return {child.handle}; }
        ChildAwaiter await_transform(Routine& child) { return {child.handle}; }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Release();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine() { Release(); }

    bool Valid() const { return static_cast<bool>(handle); }
    std::coroutine_handle<promise_type> Coroutine() const { return handle; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    void Release() {
        if (handle) handle.destroy();
        handle = {};
    }

    std::coroutine_handle<promise_type> handle;
};

}  // namespace sw
