#include "platform/core/Resources.h"

#include "platform/core/InstallPaths.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sw {

namespace fs = std::filesystem;

namespace {

// Asset paths come from content and tables: accept only relative paths that stay inside the
// assets directory.
bool IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    // Walks the parts between slashes, so only a whole ".." part is refused and a name such as
    // "a..b" passes. For "UI/MsgBox" the parts are "UI" (start 0, end 2) and "MsgBox" (start 3,
    // end 9); start then becomes 10, past the size of 9, and the loop ends.
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

Resources::Resources(fs::path assetRoot) : root(std::move(assetRoot)) {}

fs::path Resources::DefaultRoot() {
    return InstallPaths::ContentDir(std::getenv("SHOREWILD_ASSETS"), InstallPaths::Executable(), InstallPaths::Built());
}

std::optional<fs::path> Resources::Locate(std::string_view path, const std::vector<std::string>& extensions) const {
    if (!IsSafeAssetPath(path)) return std::nullopt;
    std::error_code ec;
    const fs::path base = root / fs::path(std::string(path));
    if (!extensions.empty()) {
        for (const auto& extension : extensions) {
            fs::path candidate = base;
            // Appends to the file name itself, where /= would add a directory level. The first
            // extension in the list that has a file wins.
            candidate += extension;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
        return std::nullopt;
    }
    if (fs::is_regular_file(base, ec)) return base;
    const fs::path folder = base.parent_path();
    const std::string stem = base.filename().string();
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().stem().string() == stem) matches.push_back(entry.path());
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified; sorting makes the choice repeatable, so MsgBox.json is
    // picked before MsgBox.png.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::shared_ptr<const Bytes> Resources::ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto bytes = std::make_shared<Bytes>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return bytes;
}

std::shared_ptr<const Bytes> Resources::LoadBytes(std::string_view path) {
    if (auto it = bytesCache.find(path); it != bytesCache.end()) return it->second;
    auto file = Locate(path, {});
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes) {
        Log::Error("Resources: cannot read " + file->string());
        return nullptr;
    }
    bytesCache.emplace(std::string(path), bytes);
    return bytes;
}

std::vector<Asset> Resources::LoadAll(std::string_view folder) {
    std::vector<Asset> assets;
    std::string prefix(folder);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // An empty prefix means the root itself, which the path check would refuse, so it is let
    // through here.
    if (!prefix.empty() && !IsSafeAssetPath(prefix)) return assets;
    std::error_code ec;
    const fs::path dir = prefix.empty() ? root : root / prefix;
    if (!fs::is_directory(dir, ec)) return assets;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        auto bytes = ReadFile(file);
        if (!bytes) {
            Log::Error("Resources: cannot read " + file.string());
            continue;
        }
        const std::string name = file.stem().string();
        // UI/MsgBox.png gives Name "MsgBox" and Path "UI/MsgBox". Files that differ only in
        // extension each get an entry, with equal names and paths.
        assets.push_back({name, prefix.empty() ? name : prefix + "/" + name, std::move(bytes)});
    }
    return assets;
}

bool Resources::Exists(std::string_view path) const { return Locate(path, {}).has_value(); }

std::shared_ptr<const void> Resources::LoadKind(std::type_index kind, std::string_view path) {
    auto kindIt = kinds.find(kind);
    if (kindIt == kinds.end()) {
        Log::Error(std::string("Resources: no loader registered for the kind of ") + std::string(path));
        return nullptr;
    }
    // The kind is part of the key because one path may name assets of several kinds, and Load
    // casts the stored pointer back to the type it asked for.
    const auto key = std::make_pair(kind, std::string(path));
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto file = Locate(path, kindIt->second.Extensions);
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes) {
        Log::Error("Resources: cannot read " + file->string());
        return nullptr;
    }
    auto asset = kindIt->second.Load(*bytes, key.second);
    // A null from the loader is not stored, so the next call runs the loader again.
    if (asset) cache.emplace(key, asset);
    return asset;
}

void Resources::Clear() {
    cache.clear();
    bytesCache.clear();
}

}  // namespace sw
