// Delayed calls, repeating calls and routines. Every entry is owned by a component: it runs
// only while that component is alive and is cancelled when the component is destroyed (and,
// for routines, when its object is deactivated). The engine runs the scheduler once per frame,
// after Update: first the calls that are due, in the order they were made, then the routines.
#pragma once

#include "platform/core/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sw {

class Component;
class Time;

// Names one started routine, for StopCoroutine. Zero is "none".
struct RoutineId {
    std::uint64_t Value = 0;
    explicit operator bool() const { return Value != 0; }
    bool operator==(const RoutineId&) const = default;
};

class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls `fn` once, in the first frame at least `delay` seconds from now.
    void Invoke(Component& owner, std::string name, std::function<void()> fn, double delay);
    // Calls `fn` first after `firstDelay`, then every `period` seconds (at its exact times; a
    // long frame catches up with several calls). A period of zero or less is refused (logged).
    void InvokeRepeating(Component& owner, std::string name, std::function<void()> fn, double firstDelay,
                         double period);
    // Cancels every call of `owner`, or only those made under `name`.
    void CancelInvoke(const Component& owner);
    void CancelInvoke(const Component& owner, std::string_view name);
    bool IsInvoking(const Component& owner) const;
    bool IsInvoking(const Component& owner, std::string_view name) const;

    // Runs the routine's first step now; returns none if it ended within that step.
    RoutineId StartCoroutine(Component& owner, Routine routine, std::string name = {});
    // Calls `body` and runs the routine it makes, keeping `body` (and what a lambda captured)
    // alive as long as the routine runs.
    RoutineId StartCoroutine(Component& owner, std::function<Routine()> body, std::string name = {});
    void StopCoroutine(const Component& owner, std::string_view name);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines(const Component& owner);
    bool IsRunning(RoutineId id) const;
    std::size_t RoutineCount(const Component& owner) const;

    // Engine use: cancels everything `owner` has (its destruction).
    void Forget(const Component& owner);
    // Engine use: the frame's scheduler phase.
    void Run();

    const Time& GetTime() const { return time; }

private:
    struct Call;
    struct Task;

    RoutineId Launch(Component& owner, std::shared_ptr<Task> task, Routine routine, std::string name);
    template <class Match>
    void StopWhere(Match match);
    void Resume(Task& task);
    void Finish(Task& task);
    void Prune();
    // Removes a finished entry from its owner's lists (and the owner, once it has none left).
    template <class Entry>
    void Unindex(const Entry& entry);
    struct Owned;
    template <class Match>
    void StopOwned(Owned& owned, Match match);

    // One owner's entries, in the order they were made. Everything asked of one component -
    // above all its destruction - looks only at these, so tearing down many objects stays
    // linear in their number. The lists are linked through the entries themselves (which the
    // run lists keep alive), so an owner costs one map node and no storage of its own.
    struct Owned {
        Call* FirstCall = nullptr;
        Call* LastCall = nullptr;
        Task* FirstTask = nullptr;
        Task* LastTask = nullptr;
        bool Empty() const { return !FirstCall && !FirstTask; }
    };

    const Time& time;
    std::vector<std::shared_ptr<Call>> calls;  // in the order they were made: the order they run
    std::vector<std::shared_ptr<Task>> tasks;
    std::unordered_map<const Component*, Owned> byOwner;
    std::uint64_t nextTaskId = 1;
    bool running = false;
};

}  // namespace sw
