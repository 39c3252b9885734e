// Table assets for tests: records written in protobuf text format and an in-memory "Config/"
// folder.
#pragma once

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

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
    void AddDuplicate(const std::string& name, std::string bytes) {
        assets.push_back({name, std::move(bytes)});
    }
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

}  // namespace sw::test
