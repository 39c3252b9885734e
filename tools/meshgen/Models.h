// The model families. Each function builds one model; main.cpp lists which file gets which.
// Units are world units (the island is 256 across); +Y is up and models face +Z.
#pragma once

#include "tools/meshgen/MeshBuilder.h"

#include <string>

namespace meshgen {

// Players: a dozen joints; clips idle, walk, run, attack, operate, chop, eat, death.
MeshBuilder Humanoid(bool zombie);

// Creatures of the creature table: clips idle, walk, run, attack, ready, death.
enum class ECreature { Rabbit, Wolf, Boar, Deer };
MeshBuilder Creature(ECreature kind);

// Placed and dynamic nature resources.
MeshBuilder Tree();
MeshBuilder Rock();
MeshBuilder InsectNest();
MeshBuilder Pond();
MeshBuilder FruitBush();
MeshBuilder LoessPit();
MeshBuilder Meat(float size, Color color);

// The icon drawn for props the tables do not know ("Props/Texture/unknown_prop", the client's
// PropCfgExt::FallbackIcon).
inline constexpr const char* UnknownProp = "unknown_prop";

// Props held in hand or thrown, by the prop's resource name; grip at the origin, length along +Z.
// An empty builder for a name without a model.
MeshBuilder Prop(const std::string& resName);

// The interface's icons ("UI/Icons/<name>"), by name; the names are UiIconNames.
inline constexpr const char* UiIconNames[] = {"gold", "gem", "attack", "operate", "bag", "market", "settings", "leave"};
MeshBuilder UiIcon(const std::string& name);

// Effect meshes: the stump left by an emptied tree, a spear broken in the ground.
MeshBuilder TreeStump();
MeshBuilder SpearBreak();

}  // namespace meshgen
