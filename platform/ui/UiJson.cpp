// Settings readers for UI templates.
#include "platform/ui/UiJson.h"

#include "platform/core/Log.h"

namespace sw::UiJson {
namespace {

// Reads one typed value per call out of a template's JSON settings. The overloads look the key up
// through Get, test the JSON type before converting, and write the output only once the tests have
// passed, so a caller's default survives both an absent and a malformed setting. The result is
// true only when a value was stored: an absent key gives a silent false, a wrong shape goes
// through Bad, which logs the key first.
const nlohmann::json* Get(const nlohmann::json& settings, const char* key) {
    if (!settings.is_object()) return nullptr;
    auto it = settings.find(key);
    // Points into `settings`, so the result is good only while that object stays unchanged.
    return it == settings.end() ? nullptr : &*it;
}

// The constant false lets a reader report and refuse in one statement.
bool Bad(const char* key) {
    Log::Error(std::string("UI template: setting '") + key + "' has the wrong shape");
    return false;
}

}  // namespace

bool Read(const nlohmann::json& settings, const char* key, glm::vec2& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return Bad(key);
    out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    return true;
}

bool Read(const nlohmann::json& settings, const char* key, float& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    if (!v->is_number()) return Bad(key);
    out = v->get<float>();
    return true;
}

bool Read(const nlohmann::json& settings, const char* key, int& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    // 3 is accepted, but 3.0 parses as floating point and is refused, not truncated.
    if (!v->is_number_integer()) return Bad(key);
    out = v->get<int>();
    return true;
}

bool Read(const nlohmann::json& settings, const char* key, bool& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    if (!v->is_boolean()) return Bad(key);
    out = v->get<bool>();
    return true;
}

bool Read(const nlohmann::json& settings, const char* key, std::string& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    if (!v->is_string()) return Bad(key);
    out = v->get<std::string>();
    return true;
}

bool Read(const nlohmann::json& settings, const char* key, Color& out) {
    const auto* v = Get(settings, key);
    if (!v) return false;
    if (v->is_string()) {
        auto c = ParseColor(v->get<std::string>());
        if (!c) return Bad(key);
        out = *c;
        return true;
    }
    if (!v->is_array() || (v->size() != 3 && v->size() != 4)) return Bad(key);
    for (const auto& n : *v)
        if (!n.is_number()) return Bad(key);
    // Three numbers get 1 as the fourth: [1, 0, 0] becomes 1, 0, 0, 1.
    out = Color{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
                v->size() == 4 ? (*v)[3].get<float>() : 1.0f};
    return true;
}

}  // namespace sw::UiJson
