// What the program needs of its content pack before anything starts: the folder itself, every
// configuration table, and the templates without which the player could be told nothing (the
// message-box manager, its plain box and the event system that lets a button take a press).
// A pack that fails here ends the program with one clear error instead of a blank screen.
#pragma once

#include <optional>
#include <string>

namespace sw {

class Resources;

class ContentPack {
public:
    // Loads the tables into Global::Instance() (once: a loaded Global is kept) and loads the
    // needed templates. None when the pack is usable; otherwise what is wrong, naming the folder.
    static std::optional<std::string> Check(Resources& resources);
};

}  // namespace sw
