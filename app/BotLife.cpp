#include "app/BotLife.h"


#include <algorithm>
#include <iomanip>
#include <sstream>

namespace sw {

namespace {

// The median of `values` (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Joined(const std::vector<std::string>& items, const char* none) {
    if (items.empty()) return none;
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

}  // namespace

std::string BotLife::Line() const {
    std::ostringstream line;
    line << std::fixed << std::setprecision(1);
    line << "bot " << Index << " " << Name << ": alive " << AliveSeconds << " s, died " << Deaths;
    if (!Causes.empty()) line << " (" << Joined(Causes, "") << ")";
    if (FirstDeathAt) line << ", first at " << *FirstDeathAt << " s";
    line << ", first tool ";
    if (FirstToolAt) {
        line << *FirstToolAt << " s";
    } else {
        line << "none";
    }
    line << ", bought " << Bought << ", crafted " << Joined(ToolsCrafted, "nothing");
    line << (ToolsMissing.empty() ? ", full tool set" : ", never held " + Joined(ToolsMissing, ""));
    return line.str();
}

std::string SurvivalFigures::Line() const {
    std::ostringstream line;
    line << std::fixed << std::setprecision(1);
    line << "survival: " << Bots << " bots; median alive " << MedianAlive << " s, median time to the first death "
         << MedianLived << " s, median deaths " << MedianDeaths
         << ", median first tool ";
    if (MedianFirstTool) {
        line << *MedianFirstTool << " s";
    } else {
        line << "none";
    }
    line << "; " << Survivors << " never died, " << AtMostOneDeath << " died at most once, " << FullToolSet
         << " held the full tool set, " << Buyers << " bought";
    return line.str();
}

SurvivalFigures Summarise(const std::vector<BotLife>& lives, double playTime) {
    SurvivalFigures figures;
    figures.Bots = static_cast<int>(lives.size());
    std::vector<double> alive, lived, deaths, firstTool;
    for (const BotLife& life : lives) {
        alive.push_back(life.AliveSeconds);
        lived.push_back(life.FirstDeathAt.value_or(playTime));
        deaths.push_back(life.Deaths);
        if (life.FirstToolAt) firstTool.push_back(*life.FirstToolAt);
        figures.Survivors += life.Deaths == 0 ? 1 : 0;
        figures.AtMostOneDeath += life.Deaths <= 1 ? 1 : 0;
        figures.FullToolSet += life.ToolsMissing.empty() ? 1 : 0;
        figures.Buyers += life.Bought > 0 ? 1 : 0;
    }
    figures.MedianAlive = Median(alive);
    figures.MedianLived = Median(lived);
    figures.MedianDeaths = Median(deaths);
    if (!firstTool.empty()) figures.MedianFirstTool = Median(firstTool);
    return figures;
}

std::optional<std::pair<std::string, std::string>> ParseDeathLine(std::string_view line) {
    // "server: room <id>: <name> died (<cause>)"
    constexpr std::string_view Prefix = "server: room ";
    constexpr std::string_view Died = " died (";
    const std::size_t start = line.find(Prefix);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t colon = line.find(": ", start + Prefix.size());
    const std::size_t died = line.rfind(Died);
    if (colon == std::string_view::npos || died == std::string_view::npos || died <= colon + 2 ||
        line.back() != ')')
        return std::nullopt;
    const std::size_t causeAt = died + Died.size();
    return std::make_pair(std::string(line.substr(colon + 2, died - colon - 2)),
                          std::string(line.substr(causeAt, line.size() - causeAt - 1)));
}

}  // namespace sw
