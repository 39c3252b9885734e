#include "server/ClusterEvents.h"

#include "server/ServerLog.h"

#include <pqxx/pqxx>

#include <charconv>
#include <chrono>
#include <sstream>
#include <vector>

namespace sw {

namespace {

class Receiver final : public pqxx::notification_receiver {
public:
    Receiver(pqxx::connection_base& db, const ClusterEvents& events)
        : pqxx::notification_receiver(db, ClusterEvents::Channel), events(events) {}
    void operator()(const std::string& payload, int) override { events.Deliver(payload); }

private:
    const ClusterEvents& events;
};

template <typename T>
bool Number(const std::string& text, T& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::unique_ptr<ClusterEvents> ClusterEvents::Open(const std::string& connection, std::string origin,
                                                   Handlers handlers) {
    std::unique_ptr<ClusterEvents> events(new ClusterEvents(connection, std::move(origin), std::move(handlers)));
    try {
        // The first connection is made here, so a start that cannot listen fails at once.
        pqxx::connection probe(connection);
    } catch (const std::exception& error) {
        ServerLog::Error(std::string("cluster events: cannot reach the database: ") + error.what());
        return nullptr;
    }
    events->listening = std::thread([raw = events.get()] { raw->Run(); });
    return events;
}

ClusterEvents::ClusterEvents(std::string connection, std::string origin, Handlers handlers)
    : connection(std::move(connection)), origin(std::move(origin)), handlers(std::move(handlers)) {}

ClusterEvents::~ClusterEvents() { Stop(); }

void ClusterEvents::Stop() {
    stopping.store(true);
    if (listening.joinable()) {
        listening.join();
    }
}

bool ClusterEvents::Deliver(const std::string& payload) const {
    std::istringstream in(payload);
    std::vector<std::string> words;
    for (std::string word; in >> word && words.size() < 6;) {
        words.push_back(word);
    }
    std::int64_t player = 0;
    if (words.size() == 3 && words[0] == "takeover" && Number(words[2], player)) {
        if (words[1] == origin && handlers.TakeOver) {
            handlers.TakeOver(player);  // addressed to this server; the others pass it over
        }
        return true;
    }
    if (words.size() >= 2 && words[1] == origin) {
        return true;  // this server's own
    }
    if (words.size() == 3 && words[0] == "released" && Number(words[2], player)) {
        if (handlers.Released) {
            handlers.Released(player);
        }
        return true;
    }
    std::int64_t goods = 0;
    std::int64_t seller = 0;
    std::int32_t earn = 0;
    if (words.size() == 3 && words[0] == "published" && Number(words[2], goods)) {
        if (handlers.Published) {
            handlers.Published();
        }
        return true;
    }
    if (words.size() == 5 && words[0] == "sold" && Number(words[2], goods) && Number(words[3], seller) &&
        Number(words[4], earn) && earn > 0) {
        if (handlers.Sold) {
            handlers.Sold(goods, seller, earn);
        }
        return true;
    }
    ServerLog::Error("cluster events: a malformed notification is dropped (" + std::to_string(payload.size()) +
                     " bytes)");
    return false;
}

void ClusterEvents::Run() {
    bool missed = false;  // a connection was lost
    while (!stopping.load()) {
        try {
            pqxx::connection db(connection);
            {
                pqxx::nontransaction sql(db);
                sql.exec_params("SELECT set_config('application_name', $1::text, false)", ListenerName(origin));
            }
            Receiver receiver(db, *this);
            if (missed) {
                ServerLog::Info("cluster events: listening again");
                missed = false;
            }
            // News may have gone by before this LISTEN: before the first one (between the
            // server's first read of the market and this thread's start), or while a lost
            // connection was made again. Either way the server reads again now.
            if (handlers.Resync) {
                handlers.Resync();
            }
            while (!stopping.load()) {
                db.await_notification(0, 200'000);
            }
            return;
        } catch (const std::exception& error) {
            if (!missed) {
                ServerLog::Error(std::string("cluster events: listening failed: ") + error.what());
            }
            missed = true;
        }
        // Tries again after a second, looking at the stop flag meanwhile.
        for (int i = 0; i < 5 && !stopping.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}

}  // namespace sw
