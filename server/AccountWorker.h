// The account database off the network thread. Handlers hand the worker a piece of database
// work; one database thread runs it and posts its completion back to the network thread, so no
// connection waits behind another one's disk sync. Work that queues up while a batch runs forms
// the next batch: one transaction, one sync (group commit). A completion runs only after the
// batch holding its work is durable, so nothing is acknowledged that a crash could take back.
#pragma once

#include "server/AccountStore.h"
#include "server/LatencyHistogram.h"
#include "server/Session.h"

#include <asio.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace sw {

class AccountWorker {
public:
    // Completions run on `results` (the network thread's context); while work is in flight the
    // context counts it as outstanding, so its run() does not return before the completion ran.
    // `store` must outlive the worker.
    AccountWorker(AccountStore& store, asio::io_context& results);
    ~AccountWorker();
    AccountWorker(const AccountWorker&) = delete;
    AccountWorker& operator=(const AccountWorker&) = delete;

    // Runs `work` on the database thread. `done(true)` is posted once its batch is durable,
    // `done(false)` when the batch was rolled back (what `work` wrote is gone).
    void Submit(std::function<void(AccountStore&)> work, std::function<void(bool durable)> done = {});

    // Database work for one connection: `work(store)` gives a result; `done(session, result)`
    // runs on the network thread with it, or with nullopt when the work threw or its batch did
    // not become durable. The connection reads no further command until `done` has run, so its
    // commands keep their order; `done` runs even when the connection closed meanwhile (check
    // `session.IsOpen()` before sending).
    template <class Work, class Done>
    void ForSession(Session& session, Work work, Done done) {
        using Result = std::invoke_result_t<Work&, AccountStore&>;
        auto result = std::make_shared<std::optional<Result>>();
        session.HoldInput();
        Submit([result, work = std::move(work)](AccountStore& store) mutable { result->emplace(work(store)); },
               [result, self = session.shared_from_this(), done = std::move(done)](bool durable) mutable {
                   struct Release {
                       Session& Held;
                       ~Release() { Held.ReleaseInput(); }
                   } release{*self};
                   if (!durable) {
                       result->reset();
                   }
                   done(*self, std::move(*result));
               });
    }

    // A player's row is written only through LiveRecords, which owns the record in play.
    // A sold-goods notice for `playerId`; `done(added)` on the network thread once it is
    // durable (false, logged, on failure).
    void AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn,
                 std::function<void(bool added)> done = {});

    // Blocks until every piece of work submitted so far has run and its completion is posted.
    // For callers that run the network thread's context by hand (tests, the fuzz target).
    void WaitIdle();
    // Runs what is queued, then ends the database thread. Later work is refused (logged).
    void Stop();

    // For the metrics, any thread: work waiting or in the batch under way, the time each batch
    // took from its begin to its commit, work run and batches that did not commit.
    std::size_t QueueDepth() const { return depth.load(std::memory_order_relaxed); }
    const LatencyHistogram& BatchTimes() const { return batchTimes; }
    std::uint64_t Operations() const { return operations.load(std::memory_order_relaxed); }
    std::uint64_t FailedBatches() const { return failedBatches.load(std::memory_order_relaxed); }
    static constexpr double BatchBounds[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};

private:
    using TrackedExecutor =
        asio::prefer_result<asio::io_context::executor_type,
                            asio::execution::outstanding_work_t::tracked_t>::type;

    struct Job {
        std::function<void(AccountStore&)> Work;
        std::function<void(bool)> Done;
        TrackedExecutor Results;
    };

    void Run();
    void RunBatch(std::vector<Job>& batch);

    AccountStore& store;
    asio::io_context& results;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Job> queue;
    bool busy = false;
    bool stopping = false;
    std::atomic<std::size_t> depth{0};
    std::atomic<std::uint64_t> operations{0};
    std::atomic<std::uint64_t> failedBatches{0};
    LatencyHistogram batchTimes{BatchBounds};
    std::thread worker;  // last: started when everything above exists
};

}  // namespace sw
