#include "server/GateService.h"

#include "server/AccountWorker.h"
#include "server/GameServer.h"
#include "server/LiveRecords.h"
#include "server/Lobby.h"
#include "server/NameRule.h"
#include "server/PlayerRules.h"
#include "server/ServerFrame.h"
#include "server/ServerLog.h"
#include "server/ServerSettings.h"
#include "server/Session.h"
#include "server/VersionRule.h"

#include "GateMsg.pb.h"
#include "Protocol.pb.h"

#include <system_error>

namespace sw {

namespace {

gatemsg::RoleData ToRoleData(const PlayerRecord& player) {
    gatemsg::RoleData data;
    data.set_gold(player.Gold);
    data.set_gem(player.Gem);
    data.set_onlinetime(player.OnlineTime);
    data.set_playername(player.Name);
    data.set_curblood(player.CurBlood);
    data.set_spaceid(player.SpaceID);
    data.set_hunger(player.Hunger);
    data.set_thirst(player.Thirst);
    data.set_bagdata(player.BagData);
    return data;
}

}  // namespace

GateService::GateService(GameServer& server, AccountWorker& accounts, LiveRecords& records, Lobby& lobby,
                         const ServerTables& tables, const ServerSettings& settings)
    : server(server),
      accounts(accounts),
      records(records),
      lobby(lobby),
      tables(tables),
      settings(settings),
      registrationsByAddress(settings.Flood.RegistrationsPerAddress) {
    // After the lobby's own close listener (the lobby is made first): the room is left and the
    // last save asked for before the record is let go.
    server.AddCloseListener([this](Session& session) { this->records.Release(session); });
    server.Register(protocol::Ping, EAccess::Anyone,
                    [](Session& session, std::span<const std::uint8_t> payload) {
                        protocol::PingPong ping;
                        if (ParsePayload(session, protocol::Ping, payload, ping)) {
                            session.Send(protocol::Ping, ping);
                        }
                    });
    server.Register(protocol::CheckVersion, EAccess::Anyone,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        gatemsg::RequestCheckVersion request;
                        if (ParsePayload(session, protocol::CheckVersion, payload, request)) {
                            OnCheckVersion(session, request.version());
                        }
                    });
    server.Register(protocol::ReqRegister, EAccess::VersionChecked,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        OnRegister(session, std::string(payload.begin(), payload.end()));
                    });
    server.Register(protocol::ReqLogin, EAccess::VersionChecked,
                    [this](Session& session, std::span<const std::uint8_t> payload) {
                        gatemsg::RequestLogin request;
                        if (ParsePayload(session, protocol::ReqLogin, payload, request)) {
                            OnLogin(session, request.cookie());
                        }
                    });
}

// The outcome is stored on each check, so a later check with too old a version takes an earlier
// acceptance back. A refusal does not close the connection here; the client is told and may ask
// again.
void GateService::OnCheckVersion(Session& session, const std::string& version) {
    gatemsg::CheckViersionRes response;
    response.set_ischeck(VersionRule::AtLeast(version, settings.MinVersion));
    session.State.VersionAccepted = response.ischeck();
    if (!response.ischeck()) {
        // The version text comes from the client and can be long, so the log takes its first 32
        // bytes at most.
        ServerLog::Info("connection " + std::to_string(session.Id()) + ": client version \"" +
                        version.substr(0, 32) + "\" refused (minimum " + settings.MinVersion + ")");
    }
    session.Send(protocol::CheckVersion, response);
}

bool GateService::MayRegister(Session& session) {
    const auto now = server.Now();
    if (!session.State.Registrations.Take(settings.Flood.RegistrationsPerConnection, now)) {
        LogForConnection(session, false,
                         "connection " + std::to_string(session.Id()) +
                             ": registration refused: too many on this connection");
        return false;
    }
    const auto verdict = registrationsByAddress.Take(session.Address(), now);
    if (!verdict.Allowed) {
        // Once per run of refusals of an address, however many connections it uses.
        if (verdict.FirstRefusal) {
            ServerLog::Info("registrations from " + session.Address() +
                            " refused: too many from this address");
        }
        return false;
    }
    return true;
}

void GateService::OnRegister(Session& session, const std::string& payload) {
    gatemsg::ResponseRegister response;
    response.set_error(gatemsg::UnkonwErr);
    // Every request counts, whether it parses or not: each refusal is a reply and a log line.
    if (!MayRegister(session)) {
        session.Send(protocol::ReqRegister, response);
        return;
    }
    gatemsg::RequestRegister request;
    if (!request.ParseFromString(payload)) {
        LogForConnection(session, true,
                         "payload of ReqRegister does not parse as gatemsg.RequestRegister (connection " +
                             std::to_string(session.Id()) + ")");
        session.Send(protocol::ReqRegister, response);
        return;
    }
    if (!NameRule::IsValid(request.rolename())) {
        ServerLog::Info("registration refused: name is not 2 to 8 characters of valid text");
        session.Send(protocol::ReqRegister, response);
        return;
    }
    accounts.ForSession(
        session,
        [initial = PlayerRules::NewPlayer(request.rolename(), settings.InitialGems, tables),
         device = DeviceInfo{request.deviceid(), request.devicename(), request.devicemodel()}](
            AccountStore& store) { return store.Register(initial, device); },
        [name = request.rolename()](Session& registering, std::optional<RegisterResult> result) {
            gatemsg::ResponseRegister reply;
            reply.set_error(gatemsg::UnkonwErr);
            if (!result || !result->Ok) {
                const bool taken = result && result->Error == ERegisterError::NameTaken;
                ServerLog::Info("registration of " + name + " refused: " + (taken ? "name taken" : "store failed"));
                registering.Send(protocol::ReqRegister, reply);
                return;
            }
            reply.set_cookie(result->Ok->Cookie);
            reply.set_error(gatemsg::NonErr);
            ServerLog::Info("registered " + name + " as player " + std::to_string(result->Ok->Player.Id));
            registering.Send(protocol::ReqRegister, reply);
        });
}

void GateService::OnLogin(Session& session, const std::string& cookie, bool resumed) {
    struct Found {
        std::optional<PlayerRecord> Player;
        std::vector<MailRecord> Mails;
        std::optional<std::string> Holder;  // another server that held the account's lease
    };
    accounts.ForSession(
        session,
        [cookie](AccountStore& store) {
            Found found;
            found.Player = cookie.empty() ? std::nullopt : store.FindByCookie(cookie);
            if (found.Player) {
                found.Holder = store.TakeLease(found.Player->Id);
                found.Mails = store.PendingMails(found.Player->Id);
            }
            return found;
        },
        [this, cookie, resumed](Session& loggingIn, std::optional<Found> found) {
            if (found && found->Player && found->Holder && !resumed && loggingIn.IsOpen()) {
                AwaitRelease(loggingIn, cookie, found->Player->Id);
                return;
            }
            if (found && found->Player) {
                OnLoginFound(loggingIn, std::move(*found->Player), std::move(found->Mails));
                return;
            }
            ServerLog::Info("connection " + std::to_string(loggingIn.Id()) + ": login with an unknown cookie refused");
            gatemsg::LoginResponse response;
            response.set_state(false);
            loggingIn.Send(protocol::ReqLogin, response);
        });
}

void GateService::AwaitRelease(Session& session, const std::string& cookie, std::int64_t player) {
    leaseTakeOvers.fetch_add(1, std::memory_order_relaxed);
    ServerLog::Info("connection " + std::to_string(session.Id()) + ": player " + std::to_string(player) +
                    " is in play on another server; waiting for it to save and close that session");
    session.HoldInput();  // released by Resume, after the login has its own hold again
    const std::uint64_t ticket = nextTicket++;
    auto timer = std::make_shared<asio::steady_timer>(server.Io(), LeaseWait);
    awaitingRelease.emplace(player, ReleaseWait{ticket, session.weak_from_this(), cookie, timer});
    timer->async_wait([this, player, ticket](std::error_code error) {
        if (!error) {
            ServerLog::Info("player " + std::to_string(player) +
                            ": the other server did not answer in time; the stored record is taken");
            Resume(player, ticket);
        }
    });
}

void GateService::Released(std::int64_t player) {
    std::vector<std::uint64_t> tickets;
    const auto [first, last] = awaitingRelease.equal_range(player);
    for (auto it = first; it != last; ++it) {
        tickets.push_back(it->second.Ticket);
    }
    for (const std::uint64_t ticket : tickets) {
        Resume(player, ticket);
    }
}

void GateService::Resume(std::int64_t player, std::uint64_t ticket) {
    const auto [first, last] = awaitingRelease.equal_range(player);
    for (auto it = first; it != last; ++it) {
        if (it->second.Ticket != ticket) {
            continue;
        }
        ReleaseWait wait = std::move(it->second);
        awaitingRelease.erase(it);
        try {
            wait.Timer->cancel();
        } catch (const std::system_error&) {
            // Its wait then ends on its own and finds no ticket to resume.
        }
        if (const auto session = wait.Waiting.lock()) {
            if (session->IsOpen()) {
                OnLogin(*session, wait.Cookie, true);  // reads the record the other server left
            }
            session->ReleaseInput();
        }
        return;
    }
}

void GateService::TakeOver(std::int64_t player) {
    if (Session* playing = server.FindAccountSession(player)) {
        playing->Close("account logged in on another server");  // leaves its room: its last save is queued
    }
    // Behind the account's writes (its last save): the word goes out once they are durable.
    records.Write(nullptr, {player}, [player]() -> std::optional<LiveRecords::Plan> {
        LiveRecords::Plan plan;
        plan.WritesRows = false;
        plan.Work = [player](AccountStore& store) { return store.TellReleased(player); };
        return plan;
    });
}

void GateService::CheckLeases() {
    std::vector<std::int64_t> inPlay = server.AccountsInPlay();
    if (inPlay.empty()) {
        return;
    }
    auto lost = std::make_shared<std::vector<std::int64_t>>();
    accounts.Submit([inPlay = std::move(inPlay), lost](AccountStore& store) { *lost = store.LeasesHeldElsewhere(inPlay); },
                    [this, lost](bool) {
                        for (const std::int64_t player : *lost) {
                            ServerLog::Info("player " + std::to_string(player) +
                                            ": its lease was taken by another server while this one could not listen");
                            TakeOver(player);
                        }
                    });
}

void GateService::OnLoginFound(Session& session, PlayerRecord player, std::vector<MailRecord> mails) {
    if (!session.IsOpen()) {
        return;
    }
    lobby.Leave(session);
    records.Release(session);
    // An older connection of the account is closed here: it leaves its room, and its last save
    // is queued before the claim below, which waits for it.
    server.BindAccount(session, player.Id);
    session.State.Player.reset();
    records.Claim(session, std::move(player), [this, mails = std::move(mails)](Session& claimed, bool ok) {
        if (!claimed.IsOpen()) {
            return;
        }
        if (!ok) {
            ServerLog::Error("connection " + std::to_string(claimed.Id()) +
                             ": the player record could not be read");
            gatemsg::LoginResponse response;
            response.set_state(false);
            claimed.Send(protocol::ReqLogin, response);
            return;
        }
        LoggedIn(claimed, mails);
    });
}

void GateService::LoggedIn(Session& session, const std::vector<MailRecord>& mails) {
    const PlayerRecord& player = *session.State.Player;
    gatemsg::LoginResponse response;
    response.set_state(true);
    *response.mutable_roleinfo() = ToRoleData(player);
    // Mails beyond what one frame holds wait for the next login.
    std::vector<std::int64_t> delivered;
    for (const auto& mail : mails) {
        gatemsg::GoldTransactionMsg sale;
        sale.set_prop(mail.Prop);
        sale.set_earn(mail.Earn);
        auto* added = response.add_mails();
        added->set_content(sale.SerializeAsString());
        if (response.ByteSizeLong() > ServerFrame::MaxPayload) {
            response.mutable_mails()->RemoveLast();
            break;
        }
        delivered.push_back(mail.Id);
    }
    if (!session.Send(protocol::ReqLogin, response)) {
        return;
    }
    ServerLog::Info("connection " + std::to_string(session.Id()) + ": " + player.Name + " logged in, " +
                    std::to_string(delivered.size()) + " mail(s) delivered");
    if (delivered.empty()) {
        return;
    }
    // The reply is queued: the mails count as delivered. The connection waits for the mark, so
    // a login that follows on it cannot be sent the same mails again.
    accounts.ForSession(
        session,
        [playerId = player.Id, delivered = std::move(delivered)](AccountStore& store) {
            return store.MarkDelivered(playerId, delivered);
        },
        [playerId = player.Id](Session&, std::optional<bool> marked) {
            if (!marked.value_or(false)) {
                ServerLog::Error("mails of player " + std::to_string(playerId) + " could not be marked delivered");
            }
        });
}

}  // namespace sw
