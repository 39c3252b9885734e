#include "net/BuildSettings.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "net/HostAddress.h"
#include "platform/core/Log.h"

namespace sw {

namespace {

constexpr std::size_t MaxFileBytes = std::size_t{64} * 1024;

// The cast matters where char is signed: a UTF-8 byte such as 0xe5 would be negative and count as
// a control character. Text beyond ASCII passes.
bool HasControlOrBlank(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return true;
    }
    return false;
}

bool IsWebAddress(std::string_view url) {
    if (HasControlOrBlank(url)) return false;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (url.substr(0, scheme.size()) == scheme && url.size() > scheme.size()) return true;
    }
    return false;
}

// A web service base, or several comma-separated (tried in turn by discovery): each a web
// address, without the trailing slashes; written back as "a,b". False when one is not.
bool NormaliseWebBases(std::string& value) {
    std::string joined;
    for (std::string base : BuildSettings::WebBases(value)) {
        while (!base.empty() && base.back() == '/') base.pop_back();
        if (!IsWebAddress(base)) return false;
        joined += (joined.empty() ? "" : ",") + base;
    }
    value = std::move(joined);
    return true;
}

// Stores `value` into `field` if it is acceptable for `name`; otherwise logs and keeps the field.
void Assign(std::string& field, const std::string& name, std::string value) {
    bool ok = false;
    if (name == "WebServiceBase") {
        ok = NormaliseWebBases(value);
    } else if (name == "DefaultGateAddress") {
        ok = IsHostAddress(value);
    } else if (name == "DownloadPage") {
        ok = IsWebAddress(value);
    } else if (name == "VersionVal") {
        ok = !value.empty() && !HasControlOrBlank(value);
    }
    if (ok) {
        field = std::move(value);
    } else {
        Log::Error("settings: " + name + " \"" + value + "\" is not valid; keeping \"" + field + "\"");
    }
}

void AssignReplyTimeout(double& field, double value) {
    // Both limits are accepted: 0.1 and 3600 pass, 0.05 does not.
    if (std::isfinite(value) && value >= BuildSettings::MinReplyTimeout && value <= BuildSettings::MaxReplyTimeout) {
        field = value;
    } else {
        // The range in this text is written out by hand and must change together with the two
        // constants.
        Log::Error("settings: ReplyTimeout " + std::to_string(value) + " is not within 0.1..3600 seconds; keeping " +
                   std::to_string(field));
    }
}

}  // namespace

std::vector<std::string> BuildSettings::WebBases(std::string_view list) {
    std::vector<std::string> bases;
    for (std::size_t from = 0;;) {
        const std::size_t comma = list.find(',', from);
        std::string_view base = list.substr(from, comma == std::string_view::npos ? comma : comma - from);
        const std::size_t first = base.find_first_not_of(' ');
        bases.emplace_back(first == std::string_view::npos ? std::string_view()
                                                            : base.substr(first, base.find_last_not_of(' ') - first + 1));
        if (comma == std::string_view::npos) return bases;
        from = comma + 1;
    }
}

// A given file takes the place of the profile's file. If it cannot be used, the profile's file is
// not tried: the defaults and the command line remain.
BuildSettings BuildSettings::Load(const BuildSettingsOverrides& commandLine,
                                  const std::optional<std::filesystem::path>& settingsFile,
                                  const std::filesystem::path& profileDir) {
    BuildSettings settings;
    if (settingsFile) {
        settings.ApplyFile(*settingsFile);
    } else {
        std::filesystem::path inProfile = profileDir / FileName;
        std::error_code ec;
        // With the error code, a path that cannot be queried counts as absent instead of throwing.
        if (std::filesystem::exists(inProfile, ec)) settings.ApplyFile(inProfile);
    }
    settings.Apply(commandLine);
    return settings;
}

// Each false return comes before the first assignment, so a failed file changes nothing. True
// means only that the object was read; single entries may have been skipped.
bool BuildSettings::ApplyFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("settings file " + file.string() + " cannot be read");
        return false;
    }
    std::string text;
    // One byte above the limit tells a full file from an oversized one: 65536 bytes are accepted,
    // while a larger file yields 65537 and is refused.
    text.resize(MaxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxFileBytes) {
        Log::Error("settings file " + file.string() + " is larger than " + std::to_string(MaxFileBytes) +
                   " bytes");
        return false;
    }
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error("settings file " + file.string() + " is not a JSON object");
        return false;
    }
    std::pair<const char*, std::string*> fields[] = {
        {"WebServiceBase", &WebServiceBase},
        {"DefaultGateAddress", &DefaultGateAddress},
        {"DownloadPage", &DownloadPage},
        {"VersionVal", &VersionVal},
    };
    for (const auto& [key, value] : root.items()) {
        // Handled apart because the table holds string fields only. An integer such as 10 is
        // accepted as well as 10.0.
        if (key == "ReplyTimeout") {
            if (value.is_number()) {
                AssignReplyTimeout(ReplyTimeout, value.get<double>());
            } else {
                Log::Error("settings file " + file.string() + ": ReplyTimeout must be a number of seconds");
            }
            continue;
        }
        bool known = false;
        for (auto& [name, field] : fields) {
            if (key != name) continue;
            // Set before the type check, so a known key of the wrong type is not also reported as
            // unknown.
            known = true;
            if (value.is_string()) {
                Assign(*field, name, value.get<std::string>());
            } else {
                Log::Error("settings file " + file.string() + ": " + key + " must be a string");
            }
        }
        if (!known) Log::Error("settings file " + file.string() + ": unknown key " + key + " ignored");
    }
    return true;
}

void BuildSettings::Apply(const BuildSettingsOverrides& overrides) {
    if (overrides.WebServiceBase) Assign(WebServiceBase, "WebServiceBase", *overrides.WebServiceBase);
    if (overrides.DefaultGateAddress) {
        Assign(DefaultGateAddress, "DefaultGateAddress", *overrides.DefaultGateAddress);
    }
    if (overrides.DownloadPage) Assign(DownloadPage, "DownloadPage", *overrides.DownloadPage);
    if (overrides.VersionVal) Assign(VersionVal, "VersionVal", *overrides.VersionVal);
    if (overrides.ReplyTimeout) AssignReplyTimeout(ReplyTimeout, *overrides.ReplyTimeout);
    if (overrides.WallClockTimeouts) WallClockTimeouts = *overrides.WallClockTimeouts;
}

// Call it after Load if the local server is to win. The version and the reply timeout keep their
// values.
void BuildSettings::PointAtLocalServer(std::uint16_t httpPort) {
    std::string address = "127.0.0.1:" + std::to_string(httpPort);
    WebServiceBase = "http://" + address;
    DefaultGateAddress = address;
    DownloadPage = WebServiceBase + "/download";
}

}  // namespace sw
