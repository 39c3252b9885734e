// The news from the other servers of a cluster, by PostgreSQL's LISTEN/NOTIFY: the account store
// notifies channel Channel when a publication or a purchase commits ("published ORIGIN GOODS" or
// "sold ORIGIN GOODS SELLER EARN"), when a login takes an account's lease from another server
// ("takeover HOLDER PLAYER", for the holder) and when a server has saved and closed a session it
// was asked to ("released ORIGIN PLAYER"), and every server listens on a
// connection and a thread of its own. Notifications of this server's own origin are passed over
// (it changed its memory when its own write was done). Once the first LISTEN is in place, and
// after the connection was lost and made again, notifications may have been missed (before the
// listening began, or while it was away), so Resync is called. Handlers run on the listening
// thread; they post to the network thread themselves. Payloads are checked (anyone with access
// to the database could send one): a malformed one is logged and dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace sw {

class ClusterEvents {
public:
    static constexpr const char* Channel = "shorewild_market";

    struct Handlers {
        std::function<void()> Published;  // goods were put on the market elsewhere
        std::function<void(std::int64_t goods, std::int64_t seller, std::int32_t earn)> Sold;
        std::function<void()> Resync;  // news may have been missed
        // Another server took the lease of an account this one plays: save and close it.
        std::function<void(std::int64_t player)> TakeOver;
        // Another server saved and closed an account's session after a take-over.
        std::function<void(std::int64_t player)> Released;
    };

    // The name (application_name) of a server's listening connection: while the server's process
    // lives and listens, the database shows a connection of that name, and a login elsewhere
    // waits for the server's answer to a take-over only then.
    static std::string ListenerName(const std::string& origin) { return "shorewild " + origin; }
    // SQL that is true while the connection named by `name` (an SQL expression giving a
    // ListenerName: a parameter, a column) is in this database, that is while its server listens.
    static std::string ListeningSql(std::string_view name) {
        return "EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() AND "
               "a.application_name = " +
               std::string(name) + ")";
    }

    // Listens from now on; nullptr (logged) when the database cannot be reached.
    static std::unique_ptr<ClusterEvents> Open(const std::string& connection, std::string origin, Handlers handlers);
    ~ClusterEvents();  // Stop
    ClusterEvents(const ClusterEvents&) = delete;
    ClusterEvents& operator=(const ClusterEvents&) = delete;

    // Ends the listening thread (within a fifth of a second). Idempotent.
    void Stop();

    // Reads one payload and calls its handler; false (logged) when it is malformed. Public for
    // the tests of the payloads.
    bool Deliver(const std::string& payload) const;

private:
    ClusterEvents(std::string connection, std::string origin, Handlers handlers);
    void Run();

    const std::string connection;  // a secret: never logged
    const std::string origin;
    const Handlers handlers;
    std::atomic<bool> stopping{false};
    std::thread listening;
};

}  // namespace sw
