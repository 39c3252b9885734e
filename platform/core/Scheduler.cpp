#include "platform/core/Scheduler.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <exception>
#include <type_traits>

namespace sw {

struct Scheduler::Call {
    const Component* Owner = nullptr;
    std::weak_ptr<const void> OwnerLife;
    std::string Name;
    std::function<void()> Fn;
    double First = 0.0;   // clock time of the first call
    double Period = 0.0;  // zero: called once
    std::int64_t Fired = 0;
    // Computed from the count, not summed, so a long series keeps its exact times.
    double Due() const { return First + static_cast<double>(Fired) * Period; }
    bool Cancelled = false;
    bool Indexed = true;  // still in its owner's lists (false once the owner is forgotten)

    bool Live() const { return !Cancelled && !OwnerLife.expired(); }
};

struct Scheduler::Task {
    RoutineId Id;
    const Component* Owner = nullptr;
    std::weak_ptr<const void> OwnerLife;
    std::string Name;
    std::function<Routine()> Body;  // kept for a routine made by a lambda: its captures live here
    Routine Root;
    RoutineState State;
    bool Cancelled = false;
    bool Executing = false;
    bool Indexed = true;  // still in its owner's lists (false once the owner is forgotten)

    bool Live() const { return !Cancelled && !State.Done && !OwnerLife.expired(); }
};

namespace {

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

bool Routine::promise_type::WaitAwaiter::await_ready() {
    if (Wait == RoutineState::EWait::Predicate) return !Predicate || Predicate();
    return false;
}

void Routine::promise_type::WaitAwaiter::await_suspend(std::coroutine_handle<> self) {
    if (!State) return;
    State->Leaf = self;
    State->Wait = Wait;
    const Time& time = State->Owner->GetTime();
    State->ResumeFrame = time.FrameCount() + 1;
    // A wait that is not a positive number (zero, negative, NaN) lasts until the next frame.
    State->ResumeTime = time.TimeSinceStart() + (Seconds > 0.0 ? Seconds : 0.0);
    State->Predicate = std::move(Predicate);
}

Scheduler::Scheduler(const Time& clock) : time(clock) {}

Scheduler::~Scheduler() {
    // Destroy routine frames before anything they reference goes away.
    for (auto& task : tasks) {
        task->Root = Routine{};
        task->Body = nullptr;
    }
}

void Scheduler::Invoke(Component& owner, std::string name, std::function<void()> fn, double delay) {
    auto call = std::make_shared<Call>();
    call->Owner = &owner;
    call->OwnerLife = owner.LifeToken();
    call->Name = std::move(name);
    call->Fn = std::move(fn);
    call->First = time.TimeSinceStart() + std::max(0.0, delay);
    byOwner[&owner].Calls.push_back(call);
    calls.push_back(std::move(call));
}

void Scheduler::InvokeRepeating(Component& owner, std::string name, std::function<void()> fn, double firstDelay,
                                double period) {
    if (!(period > 0.0)) {
        Log::Error("InvokeRepeating '" + name + "': period must be above zero");
        return;
    }
    Invoke(owner, std::move(name), std::move(fn), firstDelay);
    calls.back()->Period = period;
}

void Scheduler::CancelInvoke(const Component& owner) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    for (auto& call : found->second.Calls) call->Cancelled = true;
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view name) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    for (auto& call : found->second.Calls)
        if (call->Name == name) call->Cancelled = true;
}

bool Scheduler::IsInvoking(const Component& owner) const {
    const auto found = byOwner.find(&owner);
    return found != byOwner.end() && std::any_of(found->second.Calls.begin(), found->second.Calls.end(),
                                                 [&](const auto& call) { return call->Live(); });
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
    const auto found = byOwner.find(&owner);
    return found != byOwner.end() &&
           std::any_of(found->second.Calls.begin(), found->second.Calls.end(),
                       [&](const auto& call) { return call->Name == name && call->Live(); });
}

RoutineId Scheduler::StartCoroutine(Component& owner, std::function<Routine()> body, std::string name) {
    if (!body) return {};
    auto task = std::make_shared<Task>();
    task->Body = std::move(body);
    Routine routine = task->Body();
    return Launch(owner, std::move(task), std::move(routine), std::move(name));
}

RoutineId Scheduler::StartCoroutine(Component& owner, Routine routine, std::string name) {
    return Launch(owner, std::make_shared<Task>(), std::move(routine), std::move(name));
}

RoutineId Scheduler::Launch(Component& owner, std::shared_ptr<Task> task, Routine routine, std::string name) {
    if (!routine.Valid()) return {};
    task->Id = RoutineId{nextTaskId++};
    task->Owner = &owner;
    task->OwnerLife = owner.LifeToken();
    task->Name = std::move(name);
    task->Root = std::move(routine);
    task->State.Owner = this;
    task->State.Leaf = task->Root.Coroutine();
    task->Root.Coroutine().promise().State = &task->State;
    tasks.push_back(task);
    byOwner[&owner].Tasks.push_back(task);
    Resume(*task);
    return task->Live() ? task->Id : RoutineId{};
}

template <class Match>
void Scheduler::StopWhere(Match match) {
    for (auto& task : tasks)
        if (task->Live() && match(*task)) {
            task->Cancelled = true;
            Finish(*task);
        }
}

template <class Match>
void Scheduler::StopOwned(Owned& owned, Match match) {
    // By index, holding each task: a frame that ends may start another routine of the same
    // owner, which appends to this list (map nodes and their values stay put meanwhile).
    for (std::size_t i = 0; i < owned.Tasks.size(); ++i) {
        std::shared_ptr<Task> task = owned.Tasks[i];
        if (task->Live() && match(*task)) {
            task->Cancelled = true;
            Finish(*task);
        }
    }
}

void Scheduler::StopCoroutine(const Component& owner, std::string_view name) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    StopOwned(found->second, [&](const Task& task) { return task.Name == name; });
}

void Scheduler::StopCoroutine(RoutineId id) {
    StopWhere([&](const Task& task) { return task.Id == id; });
}

void Scheduler::StopAllCoroutines(const Component& owner) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    StopOwned(found->second, [](const Task&) { return true; });
}

bool Scheduler::IsRunning(RoutineId id) const {
    return std::any_of(tasks.begin(), tasks.end(), [&](const auto& task) { return task->Id == id && task->Live(); });
}

std::size_t Scheduler::RoutineCount(const Component& owner) const {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return 0;
    return static_cast<std::size_t>(std::count_if(found->second.Tasks.begin(), found->second.Tasks.end(),
                                                  [](const auto& task) { return task->Live(); }));
}

void Scheduler::Forget(const Component& owner) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    for (auto& call : found->second.Calls) {
        call->Cancelled = true;
        call->Indexed = false;
    }
    StopOwned(found->second, [](const Task&) { return true; });
    for (auto& task : found->second.Tasks) task->Indexed = false;
    // The entries stay in the run lists until the next prune, which then has no owner's list to
    // look up for them; the owner's own list goes now, so a component made later at the same
    // address starts with an empty one.
    byOwner.erase(&owner);
}

void Scheduler::Resume(Task& task) {
    task.Executing = true;
    task.State.Wait = RoutineState::EWait::None;
    task.State.Leaf.resume();
    task.Executing = false;
    if (task.State.Error) {
        Log::Error("Routine '" + task.Name + "': " + ErrorText(task.State.Error));
        task.State.Done = true;
    }
    if (!task.Live()) Finish(task);
}

void Scheduler::Finish(Task& task) {
    // A routine that stops itself keeps its frame until its current step has returned.
    if (task.Executing) return;
    task.Root = Routine{};
    task.Body = nullptr;
    task.State.Predicate = nullptr;
}

void Scheduler::Run() {
    running = true;
    const double now = time.TimeSinceStart();
    const std::int64_t frame = time.FrameCount();

    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::shared_ptr<Call> call = calls[i];
        while (call->Live() && call->Due() <= now + Time::Epsilon) {
            ++call->Fired;
            if (call->Period <= 0.0) call->Cancelled = true;
            try {
                call->Fn();
            } catch (const std::exception& e) {
                Log::Error("Invoke '" + call->Name + "': " + e.what());
            }
        }
    }

    for (std::size_t i = 0; i < tasks.size(); ++i) {
        std::shared_ptr<Task> task = tasks[i];
        if (!task->Live()) {
            task->Cancelled = true;
            Finish(*task);
            continue;
        }
        if (task->Executing) continue;
        RoutineState& state = task->State;
        if (frame < state.ResumeFrame) continue;
        bool ready = false;
        switch (state.Wait) {
            case RoutineState::EWait::None:
            case RoutineState::EWait::Frame: ready = true; break;
            case RoutineState::EWait::Time: ready = now + Time::Epsilon >= state.ResumeTime; break;
            case RoutineState::EWait::Predicate:
                try {
                    ready = !state.Predicate || state.Predicate();
                } catch (const std::exception& e) {
                    Log::Error("Routine '" + task->Name + "': " + e.what());
                    state.Done = true;
                    Finish(*task);
                    continue;
                }
                break;
        }
        if (ready) Resume(*task);
    }

    Prune();
    running = false;
}

template <class Entry>
void Scheduler::Unindex(const Entry& entry) {
    if (!entry->Indexed) return;
    const auto found = byOwner.find(entry->Owner);
    if (found == byOwner.end()) return;
    Owned& owned = found->second;
    if constexpr (std::is_same_v<Entry, std::shared_ptr<Call>>) {
        std::erase(owned.Calls, entry);
    } else {
        std::erase(owned.Tasks, entry);
    }
    if (owned.Calls.empty() && owned.Tasks.empty()) byOwner.erase(found);
}

void Scheduler::Prune() {
    std::erase_if(calls, [this](const auto& call) {
        if (call->Live()) return false;
        Unindex(call);
        return true;
    });
    std::erase_if(tasks, [this](const auto& task) {
        if (task->Live() || task->Executing) return false;
        task->Root = Routine{};
        task->Body = nullptr;
        Unindex(task);
        return true;
    });
}

}  // namespace sw
