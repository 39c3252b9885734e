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
    // Its owner's list while it is in one (none once the owner is forgotten), and its neighbours.
    Owned* Index = nullptr;
    Call* PrevOwned = nullptr;
    Call* NextOwned = nullptr;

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
    // Its owner's list while it is in one (none once the owner is forgotten), and its neighbours.
    Owned* Index = nullptr;
    Task* PrevOwned = nullptr;
    Task* NextOwned = nullptr;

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

// An owner's list of calls or of tasks, linked through the entries.
template <class Entry>
void Append(Entry*& first, Entry*& last, Entry& entry) {
    entry.PrevOwned = last;
    entry.NextOwned = nullptr;
    if (last) {
        last->NextOwned = &entry;
    } else {
        first = &entry;
    }
    last = &entry;
}

template <class Entry>
void Remove(Entry*& first, Entry*& last, Entry& entry) {
    if (entry.PrevOwned) {
        entry.PrevOwned->NextOwned = entry.NextOwned;
    } else {
        first = entry.NextOwned;
    }
    if (entry.NextOwned) {
        entry.NextOwned->PrevOwned = entry.PrevOwned;
    } else {
        last = entry.PrevOwned;
    }
    entry.PrevOwned = entry.NextOwned = nullptr;
    entry.Index = nullptr;
}

// Lets every entry of a list go without unlinking them one by one (their owner is forgotten).
template <class Entry>
void Release(Entry*& first, Entry*& last) {
    for (Entry* entry = first; entry;) {
        Entry* next = entry->NextOwned;
        entry->PrevOwned = entry->NextOwned = nullptr;
        entry->Index = nullptr;
        entry = next;
    }
    first = last = nullptr;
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
    Owned& owned = byOwner[&owner];
    call->Index = &owned;
    Append(owned.FirstCall, owned.LastCall, *call);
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
    for (Call* call = found->second.FirstCall; call; call = call->NextOwned) call->Cancelled = true;
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view name) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    for (Call* call = found->second.FirstCall; call; call = call->NextOwned)
        if (call->Name == name) call->Cancelled = true;
}

bool Scheduler::IsInvoking(const Component& owner) const {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return false;
    for (const Call* call = found->second.FirstCall; call; call = call->NextOwned)
        if (call->Live()) return true;
    return false;
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view name) const {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return false;
    for (const Call* call = found->second.FirstCall; call; call = call->NextOwned)
        if (call->Name == name && call->Live()) return true;
    return false;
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
    Owned& owned = byOwner[&owner];
    task->Index = &owned;
    Append(owned.FirstTask, owned.LastTask, *task);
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
    // Along the list: a frame that ends may start another routine of the same owner, which is
    // appended behind and visited too. The run list keeps every task alive meanwhile (only the
    // prune drops tasks, and it unlinks them first); map nodes and their values stay put.
    for (Task* task = owned.FirstTask; task; task = task->NextOwned) {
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
    std::size_t count = 0;
    for (const Task* task = found->second.FirstTask; task; task = task->NextOwned)
        if (task->Live()) ++count;
    return count;
}

void Scheduler::Forget(const Component& owner) {
    const auto found = byOwner.find(&owner);
    if (found == byOwner.end()) return;
    Owned& owned = found->second;
    for (Call* call = owned.FirstCall; call; call = call->NextOwned) call->Cancelled = true;
    StopOwned(owned, [](const Task&) { return true; });
    // The entries stay in the run lists until the next prune, which then finds them in no
    // owner's list; the owner's own list goes now, so a component made later at the same
    // address starts with an empty one.
    Release(owned.FirstCall, owned.LastCall);
    Release(owned.FirstTask, owned.LastTask);
    byOwner.erase(&owner);  // by key: a routine that ended above may have grown the map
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
    Owned* owned = entry->Index;
    if (!owned) return;
    if constexpr (std::is_same_v<Entry, std::shared_ptr<Call>>) {
        Remove(owned->FirstCall, owned->LastCall, *entry);
    } else {
        Remove(owned->FirstTask, owned->LastTask, *entry);
    }
    if (owned->Empty()) byOwner.erase(entry->Owner);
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
