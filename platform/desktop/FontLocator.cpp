/*
 * Picks one font file able to show Chinese by ranking file names, without checking which
 * characters a font contains. A readable preferred file is returned at once; otherwise the folder
 * tree is walked, each readable font of a known family is collected with its rank, and the first
 * after sorting wins.
 */
#include "platform/desktop/FontLocator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Log.h"

namespace sw {

namespace {

namespace fs = std::filesystem;

bool Readable(const fs::path& path) {
    std::error_code ec;
    // The error_code overload reports a missing or forbidden file as false instead of throwing.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Families known to hold the simplified Chinese set, best first.
constexpr std::array kFamilies = {"wqy-microhei", "wqy-zenhei", "notosanscjk", "notoserifcjk",
                                  "droidsansfallback"};

}  // namespace

std::optional<std::string> FontLocator::FindCjkFont(const std::string& preferred,
                                                    const std::string& searchRoot) {
    if (!preferred.empty()) {
        if (Readable(preferred)) return preferred;
        Log::Error("font " + preferred + " cannot be read; looking for a system CJK font");
    }
    // Walk the font folder once and rank what is there by family; ties go to the shorter
    // path, so a regular face beats a variant in a deeper folder.
    std::vector<std::pair<std::size_t, std::string>> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(searchRoot, fs::directory_options::skip_permission_denied, ec);
    // An error ends the walk, but fonts collected until then still compete.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string ext = Lower(path.extension().string());
        if (ext != ".ttc" && ext != ".ttf" && ext != ".otf") continue;
        const std::string name = Lower(path.filename().string());
        for (std::size_t rank = 0; rank < kFamilies.size(); ++rank) {
            if (name.find(kFamilies[rank]) != std::string::npos && Readable(path)) {
                found.emplace_back(rank, path.string());
                break;
            }
        }
    }
    if (found.empty()) return std::nullopt;
    // Rank decides before length: a wqy-microhei file (0) in a deep folder beats a NotoSansCJK
    // file (2) with a short path. The final text comparison makes the choice independent of
    // directory order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.size() != b.second.size()) return a.second.size() < b.second.size();
        return a.second < b.second;
    });
    return found.front().second;
}

}  // namespace sw
