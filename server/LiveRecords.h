// The one live record of every account in play. From the moment a login finds an account until
// the last write of its record is done, this holds the only PlayerRecord of it that the server
// changes (the session's State.Player is that object), and every write of the account's stored
// row goes through here, one at a time per account:
//
//   - A write is planned when none of its accounts has another write under way or queued before
//     it: its planner checks against the live records as they are then and hands back the
//     database work, or nothing (refused). Its Done runs on the network thread once the batch
//     holding the work is durable, and only then do the live records change (memory follows
//     the store, never leads it). A save asked for meanwhile waits and then takes the record
//     as it is, so no save can carry a record older than a write that was ahead of it.
//   - A login takes over: an account with nothing in memory starts from what the login read
//     (every earlier write of it is in that read); otherwise the login waits for the writes of
//     the account (the older connection's work and its last save) and then takes the same
//     record object, unless the stored row moved on without it (another process wrote it), in
//     which case the stored row is taken.
//   - A credit to an account that is not in play is a write too (held while it runs), so a
//     login that read before it waits for it and reads again.
//
// Network thread only. The record of a connection that closed stays until its writes are done
// and its last save succeeded; a record whose last save failed stays for the next login.
#pragma once

#include "server/PlayerRecord.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sw {

class AccountStore;
class AccountWorker;
class Session;

class LiveRecords {
public:
    struct Plan {
        // On the database thread: writes the rows of the write's accounts, each once (or, with
        // WritesRows false, only reads). True when all of it was done.
        std::function<bool(AccountStore&)> Work;
        // On the network thread after the batch: `written` is true when Work did its part and
        // the batch is durable. The one place where the live records follow the write.
        std::function<void(bool written)> Done;
        // A written row's version went up by one; the live record's version follows it.
        bool WritesRows = true;
    };
    // Runs once the write's accounts are free; nullopt: nothing to write (the accounts are free
    // again at once). A planner answers its own refusals.
    using Planner = std::function<std::optional<Plan>()>;
    // After Claim: `claimed` is false when the session closed meanwhile or the record could not
    // be read.
    using Ready = std::function<void(Session& session, bool claimed)>;

    // `accounts` must outlive this.
    explicit LiveRecords(AccountWorker& accounts);
    LiveRecords(const LiveRecords&) = delete;
    LiveRecords& operator=(const LiveRecords&) = delete;

    // A login of `session` read `loaded` from the store: makes the account's live record the
    // session's (State.Player) and calls `ready`, at once when the account has nothing in
    // memory, else after the account's writes are done. The session reads no further command
    // until then. An older connection that still plays the account must have been closed first
    // (GameServer::BindAccount); one still open then is closed here.
    void Claim(Session& session, PlayerRecord loaded, Ready ready);
    // The session no longer plays its account (closed, or logging in again). Its room must have
    // been left first, so its last save is already asked for.
    void Release(Session& session);

    // Queues a write of the rows of `accounts` (an account not in play gets an entry for the
    // time the write is under way). `holder`, when given, reads no further command until the
    // write's Done has run (its commands keep their order).
    void Write(Session* holder, std::vector<std::int64_t> accounts, Planner planner);
    // Saves the live record of `account` as it is when the save starts (after the writes queued
    // before it). Saves asked for while one waits join it. The owning connection reads no
    // further command until the save is durable, so what it sends next finds it written.
    void Save(std::int64_t account);

    // The live record of `account`, or nullptr when the account is not in play.
    std::shared_ptr<PlayerRecord> Find(std::int64_t account) const;
    // Accounts with an entry: in play, or with writes under way or queued.
    std::size_t Entries() const { return entries.size(); }

private:
    struct Entry {
        std::shared_ptr<PlayerRecord> Record;  // null while only writes of a player not in play run
        std::weak_ptr<Session> Owner;
        std::uint64_t OwnerId = 0;  // 0: no connection plays it
        bool Busy = false;          // a write of it is under way
        int Waiting = 0;            // writes queued for it, not planned yet
        bool SaveWaiting = false;   // one of them is a save, which later saves join
        bool Unsaved = false;       // its last save failed: kept for the next login
    };
    struct Waiter {
        std::vector<std::int64_t> Accounts;
        Planner Plan;
        std::shared_ptr<Session> Holder;
    };

    // Plans every queued write whose accounts are free, oldest first; a write that must wait
    // keeps its accounts from the writes queued after it, so none waits for ever.
    void Pump();
    void Start(Waiter waiter);
    void Finish(const std::vector<std::int64_t>& accounts, const std::shared_ptr<Session>& holder);
    void Own(Entry& entry, Session& session);
    void DropIfIdle(std::int64_t account);

    AccountWorker& accounts;
    std::unordered_map<std::int64_t, Entry> entries;
    std::list<Waiter> waiting;  // planners append while a pass walks it
    bool pumping = false;
    bool pumpAgain = false;
};

}  // namespace sw
