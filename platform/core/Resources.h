// The resource store: assets by path, a folder and a name without extension as content names
// them ("Config/global_cfg", "UI/MsgBox"), backed by the assets directory. A missing asset is
// none (a null pointer), never an exception. Loaded assets are cached and shared.
//
// Kinds: raw bytes (any extension) and templates (".json") are built in. Other facilities add
// their kinds with RegisterKind<T>(extensions, loader) — images, audio clips, animation
// controllers — and then load them with Load<T>(path).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace sw {

using Bytes = std::vector<std::uint8_t>;

struct Asset {
    std::string Name;  // file name without extension
    std::string Path;  // folder + name, as passed to Load
    std::shared_ptr<const Bytes> Data;
};

class Resources {
public:
    // Turns a file's bytes into an asset of a kind; null when the bytes do not make one (the
    // loader logs why).
    template <class T>
    using Loader = std::function<std::shared_ptr<const T>(const Bytes& bytes, const std::string& path)>;

    explicit Resources(std::filesystem::path root);

    // $SHOREWILD_ASSETS when set, else the build's content pack for a program of the build
    // folder, else the installed one (InstallPaths).
    static std::filesystem::path DefaultRoot();
    const std::filesystem::path& Root() const { return root; }

    // The bytes of the asset at `path`, whatever its extension (an exact file name wins).
    std::shared_ptr<const Bytes> LoadBytes(std::string_view path);
    // Every asset directly inside `folder`, sorted by file name, with its bytes.
    std::vector<Asset> LoadAll(std::string_view folder);
    bool Exists(std::string_view path) const;

    template <class T>
    void RegisterKind(std::vector<std::string> extensions, Loader<T> loader);
    // The asset of kind T at `path` (files with the kind's extensions); none when missing.
    template <class T>
    std::shared_ptr<const T> Load(std::string_view path);

    // The file an asset path names, trying the extensions in order (empty list: any extension).
    // None for a missing file and for paths that try to leave the assets directory.
    std::optional<std::filesystem::path> Locate(std::string_view path, const std::vector<std::string>& extensions) const;

    // Drops the cache; assets already handed out stay valid.
    void Clear();

private:
    using AnyLoader = std::function<std::shared_ptr<const void>(const Bytes&, const std::string&)>;
    struct Kind {
        std::vector<std::string> Extensions;
        AnyLoader Load;
    };

    std::shared_ptr<const void> LoadKind(std::type_index kind, std::string_view path);
    static std::shared_ptr<const Bytes> ReadFile(const std::filesystem::path& file);

    std::filesystem::path root;
    std::map<std::type_index, Kind> kinds;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache;
    std::map<std::string, std::shared_ptr<const Bytes>, std::less<>> bytesCache;
};

template <class T>
void Resources::RegisterKind(std::vector<std::string> extensions, Loader<T> loader) {
    kinds[std::type_index(typeid(T))] = Kind{
        std::move(extensions),
        [loader = std::move(loader)](const Bytes& bytes, const std::string& path) -> std::shared_ptr<const void> {
            return loader(bytes, path);
        }};
}

template <class T>
std::shared_ptr<const T> Resources::Load(std::string_view path) {
    return std::static_pointer_cast<const T>(LoadKind(std::type_index(typeid(T)), path));
}

}  // namespace sw
