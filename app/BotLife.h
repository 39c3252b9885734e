// What a survival run tells of each bot, and of the run: the time it lived in the room, its
// deaths with the causes the server logged for them, how long it played before its first
// crafted tool, whether it bought anything, and the tools it crafted or held. The figures come
// from what the bot saw and the server's own death lines, never from the room's state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

struct BotLife {
    int Index = 0;
    std::string Name;
    double AliveSeconds = 0;  // in the room with its role alive
    int Deaths = 0;
    std::optional<double> FirstDeathAt;  // seconds of play before the first death
    std::vector<std::string> Causes;    // as the server logged them, in order
    std::optional<double> FirstToolAt;  // seconds of play before the first crafted tool
    int Bought = 0;
    std::vector<std::string> ToolsCrafted;  // in order
    std::vector<std::string> ToolsMissing;  // kept tools never held
    std::string Line() const;
};

// The run as a whole: medians over the bots, and how many reached each mark.
struct SurvivalFigures {
    int Bots = 0;
    double MedianAlive = 0;
    double MedianLived = 0;  // seconds of play before the first death (the whole play without one)
    double MedianDeaths = 0;
    std::optional<double> MedianFirstTool;  // over the bots that crafted one
    int Survivors = 0;   // no death
    int FullToolSet = 0;  // held every kept tool
    int Buyers = 0;
    int AtMostOneDeath = 0;
    std::string Line() const;
};

// `playTime`: what a bot that never died counts as its time before the first death.
SurvivalFigures Summarise(const std::vector<BotLife>& lives, double playTime);

// A server death line ("server: room 1: 岛民1234 died (thirst)") as the name and the cause;
// nullopt for any other line.
std::optional<std::pair<std::string, std::string>> ParseDeathLine(std::string_view line);

}  // namespace sw
