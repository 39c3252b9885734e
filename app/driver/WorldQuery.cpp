/*
 * Builds the answer in two stages: a complete empty object is laid down first, then its keys are
 * overwritten or appended to from one pass over the view. Without a view the first stage goes out
 * unchanged, so a reader finds the same top-level keys in both cases. The helpers only turn values
 * into JSON, and the view's getters return by value, so nothing here keeps a hold on game state
 * between calls.
 */
#include "app/driver/WorldQuery.h"

namespace sw {

namespace {

using Json = nlohmann::json;

Json Vec(glm::vec3 v) { return Json::array({v.x, v.y, v.z}); }

Json EntityJson(const WorldEntity& e) {
    const WorldAnim& a = e.Anim;
    // A braced list whose elements are all pairs led by a string becomes a JSON object, while the
    // four plain numbers of the colour stay an array. Json(nullptr) is spelled out because both
    // branches of ?: need one common type.
    Json label{{"text", e.Label.Text},
               {"color", {e.Label.Color.r, e.Label.Color.g, e.Label.Color.b, e.Label.Color.a}},
               {"screen", e.Label.Screen ? Json::array({e.Label.Screen->x, e.Label.Screen->y}) : Json(nullptr)}};
    return {{"id", e.Id},
            {"kind", e.IsRole ? "role" : "creature"},
            {"name", e.Name},
            {"resName", e.ResName},
            {"local", e.Local},
            {"position", Vec(e.Position)},
            {"yaw", e.Yaw},
            {"velocity", Vec(e.Velocity)},
            {"speed", e.Speed},
            {"dead", e.Dead},
            {"form", e.Form},
            {"handProp", e.HandProp},
            {"handObject", e.HandObject ? Json(*e.HandObject) : Json(nullptr)},
            {"queued", e.Queued},
            {"anim",
             {{"IsMove", a.IsMove},
              {"IsRun", a.IsRun},
              {"IsAttack", a.IsAttack},
              {"IsAction", a.IsAction},
              {"ActionType", a.ActionType},
              {"IsIdle", a.IsIdle},
              {"state", a.State}}},
            {"label", std::move(label)},
            {"mesh", e.Mesh}};
}

}  // namespace

Json WorldJson(const WorldQuery* view) {
    // The lists start as explicit arrays so that one with no elements is still written as []
    // rather than null.
    Json answer{{"localRole", nullptr},
                {"curRes", 0},
                {"camera", nullptr},
                {"entities", Json::array()},
                {"resources", Json::array()},
                {"waiting", Json::array()},
                {"lingering", Json::array()},
                {"flyProps", Json::array()},
                {"effects", Json::array()}};
    if (!view) return answer;
    // The test is for presence, not for a non-zero value: a role with id 0 is written as 0, and
    // null remains only when the view has no local role.
    if (auto local = view->LocalRole()) answer["localRole"] = *local;
    answer["curRes"] = view->CurRes();
    if (auto camera = view->Camera())
        answer["camera"] = {{"position", Vec(camera->Position)}, {"pitch", camera->Pitch}, {"yaw", camera->Yaw}};
    for (const WorldEntity& e : view->Entities()) answer["entities"].push_back(EntityJson(e));
    for (const WorldResource& r : view->Resources())
        answer["resources"].push_back({{"id", r.Id},
                                       {"type", r.Type},
                                       {"shown", r.Shown},
                                       {"dynamic", r.Dynamic},
                                       {"position", Vec(r.Position)},
                                       {"name", r.Name}});
    for (const WorldWaiting& w : view->Waiting()) answer["waiting"].push_back({{"id", w.Id}, {"from", w.From}});
    for (int id : view->Lingering()) answer["lingering"].push_back(id);
    for (const WorldFlyProp& f : view->FlyProps())
        answer["flyProps"].push_back(
            {{"id", f.Id}, {"prop", f.Prop}, {"position", Vec(f.Position)}, {"direction", Vec(f.Direction)}});
    for (const WorldEffect& e : view->Effects())
        answer["effects"].push_back({{"name", e.Name},
                                     {"position", Vec(e.Position)},
                                     {"attachedTo", e.AttachedTo ? Json(*e.AttachedTo) : Json(nullptr)}});
    return answer;
}

}  // namespace sw
