#include "server/LiveRecords.h"

#include "server/AccountWorker.h"
#include "server/ServerLog.h"
#include "server/Session.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace sw {

LiveRecords::LiveRecords(AccountWorker& accounts) : accounts(accounts) {}

std::shared_ptr<PlayerRecord> LiveRecords::Find(std::int64_t account) const {
    const auto found = entries.find(account);
    return found == entries.end() ? nullptr : found->second.Record;
}

void LiveRecords::Own(Entry& entry, Session& session) {
    entry.Owner = session.weak_from_this();
    entry.OwnerId = session.Id();
    session.State.Player = entry.Record;
}

void LiveRecords::Claim(Session& session, PlayerRecord loaded, Ready ready) {
    const std::int64_t id = loaded.Id;
    if (!entries.contains(id)) {
        // Nothing of the account is in memory or on its way to the store, and any write of it
        // queued after the login's read would have an entry now: the read is current.
        Entry& entry = entries[id];
        entry.Record = std::make_shared<PlayerRecord>(std::move(loaded));
        Own(entry, session);
        if (ready) {
            ready(session, true);
        }
        return;
    }
    auto self = session.shared_from_this();
    Write(&session, {id}, [this, self, id, ready]() -> std::optional<Plan> {
        if (!self->IsOpen()) {
            if (ready) {
                ready(*self, false);
            }
            return std::nullopt;
        }
        if (auto owner = entries.at(id).Owner.lock(); owner && owner != self && owner->IsOpen()) {
            owner->Close("account logged in on another connection");
        }
        // The stored row, to take over the live record only if it is the row's latest state.
        auto stored = std::make_shared<std::optional<PlayerRecord>>();
        Plan plan;
        plan.WritesRows = false;
        plan.Work = [stored, id](AccountStore& store) {
            *stored = store.FindById(id);
            return stored->has_value();
        };
        plan.Done = [this, self, id, stored, ready](bool read) {
            Entry& entry = entries.at(id);
            const bool claimed = read && self->IsOpen();
            if (claimed) {
                if (!entry.Record) {
                    entry.Record = std::make_shared<PlayerRecord>(std::move(**stored));
                } else if (entry.Record->Version != (*stored)->Version) {
                    ServerLog::Error("player " + std::to_string(id) +
                                     " was written outside this server (version " +
                                     std::to_string((*stored)->Version) + ", the live record's " +
                                     std::to_string(entry.Record->Version) + "); the stored one is taken");
                    *entry.Record = std::move(**stored);
                    entry.Unsaved = false;
                }
                Own(entry, *self);
            }
            if (ready) {
                ready(*self, claimed);
            }
        };
        return plan;
    });
}

void LiveRecords::Release(Session& session) {
    if (!session.State.Player) {
        return;
    }
    const std::int64_t id = session.State.Player->Id;
    const auto found = entries.find(id);
    if (found == entries.end() || found->second.OwnerId != session.Id()) {
        return;
    }
    found->second.Owner.reset();
    found->second.OwnerId = 0;
    DropIfIdle(id);
}

void LiveRecords::Save(std::int64_t account) {
    const auto found = entries.find(account);
    if (found == entries.end() || !found->second.Record) {
        ServerLog::Error("player " + std::to_string(account) + " is not in play; there is no record to save");
        return;
    }
    Entry& entry = found->second;
    if (entry.SaveWaiting) {
        return;  // the save queued already takes the record as it is when it starts
    }
    entry.SaveWaiting = true;
    const auto owner = entry.Owner.lock();
    Write(owner && owner->IsOpen() ? owner.get() : nullptr, {account},
          [this, account]() -> std::optional<Plan> {
              Entry& saving = entries.at(account);
              saving.SaveWaiting = false;
              if (!saving.Record) {
                  return std::nullopt;
              }
              Plan plan;
              plan.Work = [record = *saving.Record](AccountStore& store) { return store.SavePlayer(record); };
              plan.Done = [this, account](bool saved) {
                  entries.at(account).Unsaved = !saved;
                  if (!saved) {
                      ServerLog::Error("player " + std::to_string(account) +
                                       " could not be saved; the record is kept");
                  }
              };
              return plan;
          });
}

void LiveRecords::Write(Session* holder, std::vector<std::int64_t> ids, Planner planner) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::int64_t id : ids) {
        ++entries[id].Waiting;
    }
    std::shared_ptr<Session> held;
    if (holder) {
        held = holder->shared_from_this();
        holder->HoldInput();
    }
    waiting.push_back({std::move(ids), std::move(planner), std::move(held)});
    Pump();
}

void LiveRecords::Pump() {
    if (pumping) {
        pumpAgain = true;  // a planner or a Done queued or freed something: one more pass
        return;
    }
    pumping = true;
    do {
        pumpAgain = false;
        if (waiting.empty()) {
            break;
        }
        std::unordered_set<std::int64_t> reserved;  // accounts of older writes still waiting
        for (auto next = waiting.begin(); next != waiting.end();) {
            const bool free = std::ranges::all_of(next->Accounts, [&](std::int64_t id) {
                return !entries.at(id).Busy && !reserved.contains(id);
            });
            if (!free) {
                reserved.insert(next->Accounts.begin(), next->Accounts.end());
                ++next;
                continue;
            }
            Waiter waiter = std::move(*next);
            next = waiting.erase(next);
            Start(std::move(waiter));
        }
    } while (pumpAgain);
    pumping = false;
}

void LiveRecords::Start(Waiter waiter) {
    for (const std::int64_t id : waiter.Accounts) {
        Entry& entry = entries.at(id);
        --entry.Waiting;
        entry.Busy = true;
    }
    std::optional<Plan> plan;
    try {
        plan = waiter.Plan();
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("planning a record write failed: ") + error.what());
    }
    if (!plan || !plan->Work) {
        Finish(waiter.Accounts, waiter.Holder);
        return;
    }
    auto done = std::make_shared<bool>(false);
    accounts.Submit(
        [work = std::move(plan->Work), done](AccountStore& store) { *done = work(store); },
        [this, ids = std::move(waiter.Accounts), holder = std::move(waiter.Holder),
         then = std::move(plan->Done), rows = plan->WritesRows, done](bool durable) {
            const bool written = durable && *done;
            if (written && rows) {
                for (const std::int64_t id : ids) {
                    if (const auto& record = entries.at(id).Record) {
                        ++record->Version;
                    }
                }
            }
            try {
                if (then) {
                    then(written);
                }
            } catch (const std::exception& error) {
                ServerLog::Error(std::string("a record write's completion failed: ") + error.what());
            }
            Finish(ids, holder);
        });
}

void LiveRecords::Finish(const std::vector<std::int64_t>& ids, const std::shared_ptr<Session>& holder) {
    for (const std::int64_t id : ids) {
        entries.at(id).Busy = false;
        DropIfIdle(id);
    }
    if (holder) {
        holder->ReleaseInput();  // may hand on the holder's next command, which may queue a write
    }
    Pump();
}

void LiveRecords::DropIfIdle(std::int64_t account) {
    const auto found = entries.find(account);
    if (found == entries.end()) {
        return;
    }
    const Entry& entry = found->second;
    if (entry.OwnerId == 0 && !entry.Busy && entry.Waiting == 0 && !entry.Unsaved) {
        entries.erase(found);
    }
}

}  // namespace sw
