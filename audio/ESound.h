// The sound kinds and the clip file of each (resource path "Sounds/" + file name).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sw {

enum class ESound {
    Click = 1,
    RoleWalk = 2,
    DigLoess = 3,
    Drink = 4,
    CutTree = 5,
    ClickTag = 6,
    RoleAttack = 7,
    RoleDead = 8,
    ZombieDead = 9,
    RoleEat = 10,
    ShowMsgBox = 11,
    BeHittedByRole = 12,
    GetProp = 13,
    ZombieAttack = 14,
    ZombieAddSpeed = 15,
    FormToZombie = 16,
    FormToHuman = 17,
    Tmp = 18,
    VitalsLow = 19,  // a bar of the player detail fell below a quarter
};

struct SoundKindInfo {
    ESound Kind;
    std::string_view Name;  // the kind's name, as logs write it
    std::string_view File;  // under "Sounds/"
};

inline constexpr std::array<SoundKindInfo, 19> kSoundKinds = {{
    {ESound::Click, "Click", "btn_click"},
    {ESound::RoleWalk, "RoleWalk", "role_walk"},
    {ESound::DigLoess, "DigLoess", "dig_loess"},
    {ESound::Drink, "Drink", "drink_water"},
    {ESound::CutTree, "CutTree", "cut_tree"},
    {ESound::ClickTag, "ClickTag", "click_tag"},
    {ESound::RoleAttack, "RoleAttack", "role_attack"},
    {ESound::RoleDead, "RoleDead", "role_dead"},
    {ESound::ZombieDead, "ZombieDead", "zombie_dead"},
    {ESound::RoleEat, "RoleEat", "role_eat"},
    {ESound::ShowMsgBox, "ShowMsgBox", "show_msgbox"},
    {ESound::BeHittedByRole, "BeHittedByRole", "behitted_role"},
    {ESound::GetProp, "GetProp", "get_prop"},
    {ESound::ZombieAttack, "ZombieAttack", "zombie_attack"},
    {ESound::ZombieAddSpeed, "ZombieAddSpeed", "zombie_add_speed"},
    {ESound::FormToZombie, "FormToZombie", "to_zombie"},
    {ESound::FormToHuman, "FormToHuman", "to_human"},
    {ESound::Tmp, "Tmp", "bg"},
    {ESound::VitalsLow, "VitalsLow", "vitals_low"},
}};

// The kind's name, or its number for a value outside the table (as an enum prints).
inline std::string SoundName(ESound kind) {
    for (const auto& info : kSoundKinds)
        if (info.Kind == kind) return std::string(info.Name);
    return std::to_string(static_cast<int>(kind));
}

}  // namespace sw
