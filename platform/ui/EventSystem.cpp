// Pointer routing: a down goes to the element under it (a pointer handler, a button, an
// input field found from the hit object upward); drags and the up go to what took the down;
// a button is clicked when the up lands on the same button.
#include "platform/ui/EventSystem.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiTree.h"

namespace sw {
namespace {

glm::vec2 ToLayout(Engine& engine, glm::vec2 screenTopLeft) {
    return {screenTopLeft.x, Screen::Size(engine).y - screenTopLeft.y};
}

template <class T>
T* FindUp(GameObject* object) {
    for (GameObject* node = object; node; node = node->GetParent())
        if (T* found = node->GetComponent<T>()) return found;
    return nullptr;
}

IPointerHandler* HandlerUp(GameObject* object, Component** owner) {
    for (GameObject* node = object; node; node = node->GetParent())
        for (Component* c : node->GetAllComponents())
            if (auto* handler = dynamic_cast<IPointerHandler*>(c); handler && c->IsActiveAndEnabled()) {
                *owner = c;
                return handler;
            }
    return nullptr;
}

// Whether input at the middle of the view's visible part reaches the view (nothing above
// covers it, such as a message box's mask).
bool Uncovered(const ScrollView& view) {
    const GameObject& object = view.GetGameObject();
    auto visible = UiTree::VisibleRect(object);
    if (!visible || visible->W <= 0 || visible->H <= 0) return false;
    GameObject* hit = UiTree::HitTest(object.GetWorld(), {visible->X + visible->W / 2, visible->Y + visible->H / 2});
    return hit && (hit == &object || hit->IsChildOf(object));
}

}  // namespace

void EventSystem::PointerDown(glm::vec2 screenTopLeft, int pointerId) {
    glm::vec2 p = ToLayout(GetEngine(), screenTopLeft);
    GameObject* hit = UiTree::HitTest(GetWorld(), screenTopLeft);
    Press press;
    press.PressPosition = press.LastPosition = p;
    Component* owner = nullptr;
    IPointerHandler* handler = HandlerUp(hit, &owner);
    auto* field = FindUp<InputField>(hit);
    Focus(field && field->Interactable ? field : nullptr);
    if (auto* button = FindUp<Button>(hit); button && button->CanPress()) press.Target = button;
    if (handler) press.Handler = owner;
    if (auto* view = FindUp<ScrollView>(hit)) lastScroll = view;
    pressed[pointerId] = press;
    if (handler) handler->OnPointerDown(PointerEventData{p, p, {0, 0}, pointerId});
}

void EventSystem::PointerMove(glm::vec2 screenTopLeft, int pointerId) {
    auto it = pressed.find(pointerId);
    if (it == pressed.end()) return;
    glm::vec2 p = ToLayout(GetEngine(), screenTopLeft);
    Press& press = it->second;
    glm::vec2 delta = p - press.LastPosition;
    press.LastPosition = p;
    if (auto* owner = press.Handler.Get(); owner && owner->IsActiveAndEnabled()) {
        auto* handler = dynamic_cast<IPointerHandler*>(owner);
        handler->OnDrag(PointerEventData{p, press.PressPosition, delta, pointerId});
        // A drag that scrolls a list is not a tap on the entry it began on.
        if (handler->ClaimsPointer(pointerId)) press.Target.Reset();
    }
}

const Button* EventSystem::PressTarget(int pointerId) const {
    auto it = pressed.find(pointerId);
    return it == pressed.end() ? nullptr : it->second.Target.Get();
}

bool EventSystem::Wheel(glm::vec2 screenTopLeft, glm::vec2 notches) {
    if (notches == glm::vec2(0, 0)) return false;
    GameObject* hit = UiTree::HitTest(GetWorld(), screenTopLeft);
    // A view that scrolls the turn's way first; only then may a sideways strip take a
    // vertical turn (so a strip inside a list lets the list take the wheel).
    for (bool sideways : {false, true}) {
        for (GameObject* node = hit; node; node = node->GetParent()) {
            auto* view = node->GetComponent<ScrollView>();
            if (!view || !view->IsActiveAndEnabled() || !view->TakesWheel(notches, sideways)) continue;
            lastScroll = view;
            view->Wheel(notches);
            return true;
        }
    }
    return false;
}

bool EventSystem::ScrollKey(std::string_view key) {
    ScrollView* target = lastScroll.Get();
    if (!target || !target->IsActiveAndEnabled() || !Uncovered(*target)) {
        target = nullptr;
        const auto elements = UiTree::Elements(GetWorld());
        for (auto it = elements.rbegin(); it != elements.rend() && !target; ++it) {
            if (!it->ScrollPart || !it->Visible || !it->Object) continue;
            auto* view = it->Object->GetComponent<ScrollView>();
            if (view->IsActiveAndEnabled() && view->CanScroll() && Uncovered(*view)) target = view;
        }
    }
    return target && target->ScrollKey(key);
}

void EventSystem::PointerUp(glm::vec2 screenTopLeft, int pointerId) {
    auto it = pressed.find(pointerId);
    if (it == pressed.end()) return;
    Press press = it->second;
    pressed.erase(it);
    glm::vec2 p = ToLayout(GetEngine(), screenTopLeft);
    if (auto* owner = press.Handler.Get(); owner && owner->IsActiveAndEnabled())
        dynamic_cast<IPointerHandler*>(owner)->OnPointerUp(
            PointerEventData{p, press.PressPosition, p - press.LastPosition, pointerId});
    if (Button* button = press.Target.Get()) {
        GameObject* hit = UiTree::HitTest(GetWorld(), screenTopLeft);
        if (FindUp<Button>(hit) == button) button->Press();
    }
}

void EventSystem::Focus(InputField* field) {
    InputField* old = focused.Get();
    if (old == field) return;
    focused = field;
    if (old) old->EndEdit();
}

InputField* EventSystem::Focused() const {
    InputField* field = focused.Get();
    if (!field || !field->GetGameObject().ActiveInHierarchy() || !field->Interactable) return nullptr;
    return field;
}

void EventSystem::TypeText(std::string_view utf8) {
    if (auto* field = Focused()) field->Type(utf8);
}

void EventSystem::Backspace() {
    if (auto* field = Focused()) field->Backspace();
}

void EventSystem::Submit() {
    if (auto* field = Focused()) {
        focused.Reset();
        field->EndEdit();
        field->OnSubmit.Invoke(field->Text());
    }
}

void EventSystem::OnDisable() {
    pressed.clear();
    focused.Reset();
    lastScroll.Reset();
}

namespace UiInput {

EventSystem* Current(const World& world) {
    // The most recently made active dispatcher wins, as a scene's own one arrives after any
    // kept from earlier scenes.
    auto all = world.FindObjectsOfType<EventSystem>();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->IsActiveAndEnabled()) return *it;
    return nullptr;
}

bool PointerDown(World& world, glm::vec2 p, int id) {
    auto* es = Current(world);
    if (es) es->PointerDown(p, id);
    return es != nullptr;
}
bool PointerMove(World& world, glm::vec2 p, int id) {
    auto* es = Current(world);
    if (es) es->PointerMove(p, id);
    return es != nullptr;
}
bool PointerUp(World& world, glm::vec2 p, int id) {
    auto* es = Current(world);
    if (es) es->PointerUp(p, id);
    return es != nullptr;
}
bool TypeText(World& world, std::string_view utf8) {
    auto* es = Current(world);
    if (es) es->TypeText(utf8);
    return es != nullptr;
}
bool Backspace(World& world) {
    auto* es = Current(world);
    if (es) es->Backspace();
    return es != nullptr;
}
bool Submit(World& world) {
    auto* es = Current(world);
    if (es) es->Submit();
    return es != nullptr;
}
bool Wheel(World& world, glm::vec2 p, glm::vec2 notches) {
    auto* es = Current(world);
    return es && es->Wheel(p, notches);
}
bool ScrollKey(World& world, std::string_view key) {
    auto* es = Current(world);
    return es && es->ScrollKey(key);
}
bool WantsText(const World& world) {
    auto* es = Current(world);
    return es && es->Focused();
}

}  // namespace UiInput
}  // namespace sw
