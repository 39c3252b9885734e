#include "server/AccountWorker.h"

#include "server/ServerLog.h"

#include <exception>

namespace sw {

AccountWorker::AccountWorker(AccountStore& store, asio::io_context& results)
    : store(store), results(results), worker([this] { Run(); }) {}

AccountWorker::~AccountWorker() {
    Stop();
}

void AccountWorker::Submit(std::function<void(AccountStore&)> work, std::function<void(bool)> done) {
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            queue.push_back({std::move(work), std::move(done),
                             asio::prefer(results.get_executor(), asio::execution::outstanding_work.tracked)});
            depth.fetch_add(1, std::memory_order_relaxed);
            wake.notify_one();
            return;
        }
    }
    ServerLog::Error("account work submitted after the database worker stopped; refused");
}

void AccountWorker::AddMail(std::int64_t playerId, std::int32_t prop, std::int32_t earn,
                            std::function<void(bool)> done) {
    auto added = std::make_shared<bool>(false);
    Submit([added, playerId, prop, earn](AccountStore& accounts) { *added = accounts.AddMail(playerId, prop, earn); },
           [added, done = std::move(done)](bool durable) {
               if (done) {
                   done(durable && *added);
               }
           });
}

void AccountWorker::WaitIdle() {
    std::unique_lock lock(mutex);
    // An empty queue is not enough, because Run empties it before the batch has run; `busy` covers
    // the jobs in hand.
    idle.wait(lock, [this] { return queue.empty() && !busy; });
}

void AccountWorker::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        wake.notify_one();
    }
    if (worker.joinable()) {
        worker.join();
    }
}

void AccountWorker::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) {
            idle.notify_all();
            return;  // stopping, and everything queued has run
        }
        std::vector<Job> batch;
        batch.swap(queue);
        busy = true;
        // Unlocked during the database work so that Submit does not wait behind a disk sync.
        // `busy` was set under the same lock as the swap, so WaitIdle cannot slip in between.
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        busy = false;
        idle.notify_all();
    }
}

void AccountWorker::RunBatch(std::vector<Job>& batch) {
    // Without a batch transaction (the file is busy beyond the time-out) every write commits on
    // its own, and each work reports its own failure.
    const auto started = std::chrono::steady_clock::now();
    const bool batched = store.BeginBatch();
    for (Job& job : batch) {
        try {
            job.Work(store);
        } catch (const std::exception& error) {
            ServerLog::Error(std::string("account work failed: ") + error.what());
        }
    }
    const bool durable = !batched || store.CommitBatch();
    batchTimes.Observe(std::chrono::steady_clock::now() - started);
    operations.fetch_add(batch.size(), std::memory_order_relaxed);
    depth.fetch_sub(batch.size(), std::memory_order_relaxed);
    if (!durable) {
        failedBatches.fetch_add(1, std::memory_order_relaxed);
        ServerLog::Error("a batch of " + std::to_string(batch.size()) + " account operation(s) did not commit");
    }
    for (Job& job : batch) {
        asio::post(job.Results, [done = std::move(job.Done), durable] {
            if (!done) {
                return;
            }
            try {
                done(durable);
            } catch (const std::exception& error) {
                ServerLog::Error(std::string("account completion failed: ") + error.what());
            }
        });
    }
}

}  // namespace sw
