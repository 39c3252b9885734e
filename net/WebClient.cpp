#include "net/WebClient.h"

#include <exception>

#include "net/BuildSettings.h"
#include "net/HostAddress.h"
#include "net/LocalStorage.h"
#include "net/WebReply.h"
#include "platform/core/Log.h"

namespace sw {

namespace {

constexpr const char* FailureTitle = "提示";
constexpr const char* FailureText = "获取服务地址失败,请尝试重启游戏";

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The second search cannot fail, since a non-blank character was found. For " 404\r\n" first
    // is 1 and last is 3, so 3 - 1 + 1 = 3 characters remain.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The error report must never carry the player's credential.
std::string WithoutCookie(std::string text) {
    std::string cookie = LocalStorage::GetCookie();
    // An empty search text matches at every position, so the loop below would insert masks without
    // end.
    if (cookie.empty()) return text;
    constexpr std::string_view mask = "***";
    // Search on behind each mask: a cookie made of asterisks would otherwise be found again in it.
    for (std::size_t at = text.find(cookie); at != std::string::npos; at = text.find(cookie, at + mask.size())) {
        text.replace(at, cookie.size(), mask);
    }
    return text;
}

// The bases of a comma-separated list, in order, empty ones left out; none is one empty base.
std::vector<std::string> Bases(const std::string& list) {
    std::vector<std::string> bases = BuildSettings::WebBases(list);
    std::erase(bases, std::string());
    if (bases.empty()) bases.emplace_back();
    return bases;
}

}  // namespace

// The discovery-failure box; its OK is the restart action.
void WebClient::ShowServerAddressFailedBox() {
    Log::Error(std::string("MsgBox ") + FailureTitle + ": " + FailureText);
    if (screens.ShowBox) screens.ShowBox(FailureTitle, FailureText, screens.Restart);
}

WebClient::WebClient(Engine& owner, std::string clientVersion, std::string webBase)
    : ownHttp(std::make_unique<HttpClient>()),
      http(*ownHttp),
      engine(&owner),
      version(std::move(clientVersion)),
      webServiceBases(Bases(webBase)) {
    pump = engine->AddSystem(EFramePhase::Input, "WebClient", [this] {
        http.Poll();
        Update();
    });
}

WebClient::WebClient(HttpClient& httpClient, std::string clientVersion, std::string webBase)
    : http(httpClient), version(std::move(clientVersion)), webServiceBases(Bases(webBase)) {}

WebClient::~WebClient() {
    // A client driven by hand has no engine and registered nothing.
    if (engine) engine->RemoveSystem(pump);
}

std::string WebClient::VersionQueryUrl(const std::string& server, const std::string& clientVersion) {
    // The server goes in unescaped, as encoding would break the colon before a port. Callers must
    // check it first, as CheckVer does with IsHostAddress.
    return "http://" + server + "/gate?game=" + HttpClient::UrlEncode(GameName) +
           "&ver=" + HttpClient::UrlEncode(clientVersion);
}

void WebClient::GetServer(ResponseAction action) {
    if (IsRunning()) {
        Log::Error("GetServer: discovery is already running");
        return;
    }
    // The try counter is reset here and not in SendDiscovery, because retries go through
    // SendDiscovery too and must keep counting.
    onResponse = std::move(action);
    errTryTimes = 0;
    step = EStep::Discovering;
    SendDiscovery();
}

void WebClient::SendDiscovery() {
    // Each try asks the next base, round the list.
    const std::string& base = webServiceBases[static_cast<std::size_t>(errTryTimes) % webServiceBases.size()];
    std::string url = base + "/api/ServerAddress.php?game=" + HttpClient::UrlEncode(GameName);
    pending = http.Get(url, HttpTimeouts{DiscoveryTimeout, DiscoveryTimeout});
}

// Unlike GetServer, this does not refuse while something is running: it replaces the handler and
// drops the pending request, whose result is then ignored. The action is taken by value, so
// OnDiscoveryDone can move onResponse out and have it stored again here.
void WebClient::CheckVer(const std::string& server, ResponseAction action) {
    onResponse = std::move(action);
    pending.reset();
    if (!IsHostAddress(server)) {
        // Never put anything but a host and port into the URL; this cannot reach a gate.
        Log::Error("CheckVer: gate address \"" + LogSafe(server) + "\" is not a host or host:port");
        step = EStep::Idle;
        ShowServerAddressFailedBox();
        return;
    }
    step = EStep::Querying;
    pending = http.Get(VersionQueryUrl(server, version), VersionQueryTimeouts);
}

void WebClient::Update() {
    // A finished request may start the next one in the same frame (a retry, the version query).
    while (IsRunning() && pending && pending->IsDone()) {
        std::shared_ptr<const HttpExchange> done = std::move(pending);
        if (step == EStep::Discovering) {
            const HttpResult& result = done->Result();
            if (result.IsNetworkError) {
                ++errTryTimes;
                Log::Info("ServerAddress request failed: " + result.Error);
                Log::Error("errTryTimes:" + std::to_string(errTryTimes));
                if (errTryTimes < webTryTimes) {
                    SendDiscovery();
                } else {
                    OnDiscoveryDone(nullptr);
                }
            } else {
                answeringBase = static_cast<std::size_t>(errTryTimes) % webServiceBases.size();
                OnDiscoveryDone(&result);
            }
        } else {
            OnVersionQueryDone(done->Result());
        }
    }
}

// A null result means that discovery gave no answer. That, an error status, an empty body, the
// text "404" and a reply without a usable "server" all continue with the stored address; only a
// body that cannot be decoded stops the sequence with the box.
void WebClient::OnDiscoveryDone(const HttpResult* result) {
    if (result && !IsSuccessStatus(result->Status)) {
        // An error page is not an answer: whatever its body says is not a gate address.
        Log::Error("GetServer: status " + std::to_string(result->Status) + "; the stored gate address is used");
        result = nullptr;
    }
    if (result) {
        std::string_view body = Trimmed(result->Body);
        if (!body.empty() && body != "404") {
            std::optional<nlohmann::json> node = DecodeWebReply(body, "GetServer");
            if (!node) {
                step = EStep::Idle;
                ShowServerAddressFailedBox();
                return;
            }
            auto server = node->find("server");
            if (server != node->end() && server->is_string()) {
                OnUpdateServerAddr(server->get<std::string>());
            } else if (server != node->end()) {
                Log::Error("GetServer: \"server\" is not a string; the stored gate address is used");
            }
        }
    }
    // Read after OnUpdateServerAddr, so an address accepted just now is the one queried.
    std::string address = LocalStorage::GetDefalutServerAddress();
    Log::Info("api address:" + address);
    CheckVer(address, std::move(onResponse));
}

void WebClient::OnUpdateServerAddr(const std::string& server) {
    if (server.empty()) return;
    if (!IsHostAddress(server)) {
        Log::Error("OnUpdateServerAddr: discovered gate address \"" + LogSafe(server) +
                   "\" is not a host or host:port; the stored one is used");
        return;
    }
    if (server == LocalStorage::GetDefalutServerAddress()) return;
    LocalStorage::SetDefaultServerAddress(server);
}

void WebClient::OnVersionQueryDone(const HttpResult& result) {
    // Idle is set before the handler runs, so the handler may itself call GetServer without being
    // refused as already running.
    step = EStep::Idle;
    if (result.IsNetworkError) {
        Log::Error("CheckVer: " + result.Error);
        ShowServerAddressFailedBox();
        return;
    }
    // An error status or an empty body (what a web server answers to a request it cannot parse)
    // carries no reply: without the box the start-up would wait on nothing for good.
    if (!IsSuccessStatus(result.Status) || Trimmed(result.Body).empty()) {
        Log::Error("CheckVer: status " + std::to_string(result.Status) +
                   (Trimmed(result.Body).empty() ? ", empty body" : ", body not read"));
        ShowServerAddressFailedBox();
        return;
    }
    std::optional<nlohmann::json> node = DecodeWebReply(result.Body, "CheckVer");
    if (!node) {
        ShowServerAddressFailedBox();
        return;
    }
    // The handler is moved to a local first: if it starts a new request, onResponse is overwritten
    // while the old function is still executing.
    ResponseAction action = std::move(onResponse);
    if (!action) return;
    // A handler that reads a missing or wrongly typed JSON field can throw; the exception is
    // logged here and does not travel up through Update into the frame loop.
    try {
        action(*node);
    } catch (const std::exception& error) {
        Log::Error(std::string("OnRespose: ") + error.what());
    }
}

void WebClient::SendErrorLog(const std::string& errStr) {
    http.PostForm(webServiceBases[answeringBase] + "/api/bugs.php",
                  {{"game", ErrorReportGame}, {"wlog", WithoutCookie(errStr)}});
}

void WebClient::CollectErr(const std::string& errStr) {
    // Masked here for the log; SendErrorLog gets the raw text because it masks its own copy.
    Log::Error(WithoutCookie(errStr));
    SendErrorLog(errStr);
}

}  // namespace sw
