// Pointer routing: a down goes to the element under it (a pointer handler, a button, an
// input field found from the hit object upward); drags and the up go to what took the down;
// a button is clicked when the up lands on the same button.
#include "platform/ui/EventSystem.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiTree.h"

namespace sw {
namespace {

glm::vec2 ToLayout(glm::vec2 screenTopLeft) {
    return {screenTopLeft.x, Screen::Height() - screenTopLeft.y};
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

}  // namespace

void EventSystem::PointerDown(glm::vec2 screenTopLeft, int pointerId) {
    glm::vec2 p = ToLayout(screenTopLeft);
    GameObject* hit = UiTree::HitTest(GetWorld(), screenTopLeft);
    Press press;
    press.PressPosition = press.LastPosition = p;
    Component* owner = nullptr;
    IPointerHandler* handler = HandlerUp(hit, &owner);
    auto* field = FindUp<InputField>(hit);
    Focus(field && field->Interactable ? field : nullptr);
    if (auto* button = FindUp<Button>(hit); button && button->CanPress()) press.Target = button;
    if (handler) press.Handler = owner;
    pressed[pointerId] = press;
    if (handler) handler->OnPointerDown(PointerEventData{p, p, {0, 0}, pointerId});
}

void EventSystem::PointerMove(glm::vec2 screenTopLeft, int pointerId) {
    auto it = pressed.find(pointerId);
    if (it == pressed.end()) return;
    glm::vec2 p = ToLayout(screenTopLeft);
    Press& press = it->second;
    glm::vec2 delta = p - press.LastPosition;
    press.LastPosition = p;
    if (auto* owner = press.Handler.Get(); owner && owner->IsActiveAndEnabled())
        dynamic_cast<IPointerHandler*>(owner)->OnDrag(
            PointerEventData{p, press.PressPosition, delta, pointerId});
}

void EventSystem::PointerUp(glm::vec2 screenTopLeft, int pointerId) {
    auto it = pressed.find(pointerId);
    if (it == pressed.end()) return;
    Press press = it->second;
    pressed.erase(it);
    glm::vec2 p = ToLayout(screenTopLeft);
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
    }
}

void EventSystem::OnDisable() {
    pressed.clear();
    focused.Reset();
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
bool WantsText(const World& world) {
    auto* es = Current(world);
    return es && es->Focused();
}

}  // namespace UiInput
}  // namespace sw
