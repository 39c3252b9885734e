// Table assets for tests: an in-memory "Config/" folder written in protobuf text format, and
// a folder of the built content pack on disk.
#pragma once

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/IConfigSource.h"

namespace sw::test {

// Serialises a record given in text format; fails the test on a typo in the text.
template <class Message>
std::string Encode(const std::string& text) {
    Message message;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &message)) << text;
    return message.SerializeAsString();
}

class MemoryConfigSource : public IConfigSource {
public:
    // Sets (or replaces) the asset `name`.
    void Set(const std::string& name, std::string bytes) {
        for (auto& asset : assets) {
            if (asset.Name == name) {
                asset.Bytes = std::move(bytes);
                return;
            }
        }
        assets.push_back({name, std::move(bytes)});
    }
    // Adds another asset of `name` even if one exists (two files differing in extension).
    void AddDuplicate(const std::string& name, std::string bytes) { assets.push_back({name, std::move(bytes)}); }
    void Remove(const std::string& name) {
        std::erase_if(assets, [&](const ConfigAsset& a) { return a.Name == name; });
    }

    std::vector<ConfigAsset> ListFolder(std::string_view folder) const override {
        if (folder != "Config/") return {};
        return assets;
    }

private:
    std::vector<ConfigAsset> assets;
};

// The files of `root`/<folder>, each named by its file name without extension.
class DirectoryConfigSource : public IConfigSource {
public:
    explicit DirectoryConfigSource(std::filesystem::path rootPath) : root(std::move(rootPath)) {}

    std::vector<ConfigAsset> ListFolder(std::string_view folder) const override {
        std::vector<ConfigAsset> out;
        std::map<std::filesystem::path, std::string> sorted;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            sorted.emplace(entry.path(), bytes.str());
        }
        for (auto& [path, bytes] : sorted) out.push_back({path.stem().string(), std::move(bytes)});
        return out;
    }

private:
    std::filesystem::path root;
};

}  // namespace sw::test
