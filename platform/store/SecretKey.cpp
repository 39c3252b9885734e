#include "platform/store/SecretKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/Log.h"

namespace sw {

namespace {

// The text of errno, from the thread-safe std::error_code (strerror may share one buffer
// between threads, and every bot thread opens its own profile's key).
std::string ErrnoText() {
    return std::generic_category().message(errno);
}

// A write may take fewer bytes than asked or be interrupted by a signal, so it goes on until
// everything is written or a real error occurs.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a newly linked name in the directory last through a crash; syncing the file alone covers
// only its content. Failure is ignored, as the key is already usable.
void SyncDirectory(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

SecretKey::SecretKey(std::filesystem::path keyFile) : file(std::move(keyFile)) {
    // Safe to call again; fails only when the system has no usable random source.
    if (sodium_init() < 0) Log::Error("libsodium cannot start; secret settings are unavailable");
}

SecretKey::~SecretKey() {
    sodium_memzero(key.data(), key.size());
}

SecretKey::ELoad SecretKey::Load() {
    if (loaded) return ELoad::Loaded;
    // O_NOFOLLOW refuses a symbolic link in the key's place; that open fails and counts as
    // Unreadable, not Missing.
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ELoad::Missing;
        Log::Error("settings key " + file.string() + " cannot be read: " + ErrnoText());
        return ELoad::Unreadable;
    }
    struct stat info {};
    // Checked on the open descriptor, so the answer concerns the very file that is read below. A
    // wrong size or type is Damaged, which lets Seal replace the key.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(key.size())) {
        ::close(fd);
        Log::Error("settings key " + file.string() + " is damaged (not a " + std::to_string(key.size()) +
                   "-byte file)");
        return ELoad::Damaged;
    }
    // Any group or other bit triggers the reset: 0644 & 077 leaves 044. A failed reset does not
    // stop the load.
    if ((info.st_mode & 077) != 0) {
        // Someone widened the mode; the key must stay readable by its owner only.
        if (::fchmod(fd, 0600) == 0) Log::Info("settings key " + file.string() + ": mode reset to 0600");
    }
    std::size_t got = 0;
    while (got < key.size()) {
        ssize_t n = ::read(fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != key.size()) {
        // Wipes the part already read, so no fragment of a key stays in memory.
        sodium_memzero(key.data(), key.size());
        Log::Error("settings key " + file.string() + " cannot be read: short read");
        return ELoad::Unreadable;
    }
    loaded = true;
    return ELoad::Loaded;
}

bool SecretKey::Create(bool replaceDamaged) {
    // Written under a private name and linked into place, so a reader never sees half a key and
    // two processes creating at once end up sharing the one that was linked first.
    std::filesystem::path temp = file;
    temp += ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("settings key " + file.string() + " cannot be created: " + ErrnoText());
        return false;
    }
    std::array<unsigned char, crypto_secretbox_KEYBYTES> fresh{};
    crypto_secretbox_keygen(fresh.data());
    bool ok = WriteAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        Log::Error("settings key " + file.string() + " cannot be written: " + ErrnoText());
        ::unlink(temp.c_str());
        sodium_memzero(fresh.data(), fresh.size());
        return false;
    }
    if (replaceDamaged) {
        std::filesystem::path aside = file;
        aside += ".damaged";
        if (::rename(file.c_str(), aside.c_str()) == 0) {
            Log::Error("settings key " + file.string() + " moved aside to " + aside.string() +
                       "; secrets sealed with it are lost");
        }
    }
    if (::link(temp.c_str(), file.c_str()) != 0) {
        int linkError = errno;
        ::unlink(temp.c_str());
        sodium_memzero(fresh.data(), fresh.size());
        if (linkError == EEXIST) return Load() == ELoad::Loaded;
        Log::Error("settings key " + file.string() + " cannot be created: " + std::generic_category().message(linkError));
        return false;
    }
    ::unlink(temp.c_str());
    SyncDirectory(file.parent_path());
    key = fresh;
    sodium_memzero(fresh.data(), fresh.size());
    loaded = true;
    return true;
}

std::optional<std::string> SecretKey::Seal(std::string_view plaintext) {
    switch (Load()) {
        case ELoad::Loaded:
            break;
        case ELoad::Missing:
            if (!Create(false)) return std::nullopt;
            break;
        case ELoad::Damaged:
            if (!Create(true)) return std::nullopt;
            break;
        case ELoad::Unreadable:
            // The key may be intact but out of reach, for instance through file permissions, so it
            // is neither replaced nor moved.
            return std::nullopt;
    }
    // Laid out as nonce, then MAC and ciphertext: 24 + 16 bytes come on top of the text, so 5
    // bytes seal into 45.
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under one key; 24 random bytes make that practically impossible
    // without a counter. It is no secret and travels in front of the box.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(), out,
                          key.data());
    return sealed;
}

std::optional<std::string> SecretKey::Open(std::string_view sealed) {
    ELoad state = Load();
    if (state == ELoad::Missing) {
        Log::Error("settings key " + file.string() + " is missing; a sealed value cannot be opened");
    }
    if (state != ELoad::Loaded) return std::nullopt;
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Guards the unsigned subtraction below, which would wrap to a huge size. Exactly 40 bytes is
    // allowed and stands for an empty text.
    if (sealed.size() < overhead) {
        Log::Error("sealed setting is too short to be a box");
        return std::nullopt;
    }
    std::string plaintext(sealed.size() - overhead, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    // Checks the MAC before decrypting, so a changed value or a different key gives nullopt and
    // not garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plaintext.data()),
                                   in + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, in, key.data()) != 0) {
        Log::Error("sealed setting does not open with the key in " + file.string());
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace sw
