#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

namespace korvane {

// Where passwords and keys live. Implementations: the system keyring, a store that keeps
// values in memory for this session only, a private file (config/secret_file_store.h) and
// the environment over another store. Implementations are safe to call from any thread; the
// keyring store waits for the keyring with a local event loop.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Throws korvane::Error when a store that should hold the value cannot be read.
    virtual std::optional<QString> read(const QString& name) = 0;
    // An empty value removes the secret. Throws korvane::Error (IoError for a file) when the
    // value could not be stored.
    virtual void write(const QString& name, const QString& value) = 0;
    // False when values do not outlive the process.
    virtual bool persistent() const = 0;
    // True while values go to the system keyring (as far as is known: until the keyring first
    // fails to answer). Never throws.
    virtual bool usesKeyring() const { return false; }
    // The store to use instead of the keyring when no keyring answers, and the line that
    // tells the user so (once, when the first secret is stored there). Only the keyring store
    // has a keyring to replace; the others ignore it. Call before the first read or write.
    virtual void useWhenNoKeyring(std::shared_ptr<SecretStore> fallback, std::string notice) {
        (void)fallback;
        (void)notice;
    }
};

// Values in memory only; for tests and when no keyring answers.
std::shared_ptr<SecretStore> makeMemorySecretStore();

// The system keyring through QtKeychain; when no keyring answers, falls back to the store
// given to useWhenNoKeyring, else to a memory store, and writes one line to stderr (when the
// first secret is set, since only then does the user need to know where it went).
std::shared_ptr<SecretStore> makeSystemSecretStore();

// The same, handing the warning line (without a newline) to `warn` instead of stderr.
// The keyring is given up for the rest of the process after its first failure, and not
// tried at all without a QCoreApplication or with the environment variable
// KORVANE_NO_KEYRING set to anything but "0" (headless runs, tests).
std::shared_ptr<SecretStore> makeSystemSecretStore(std::function<void(const std::string&)> warn);

// Values of the environment variables KORVANE_SECRET_<NAME> (NAME the secret's name in any
// letter case, e.g. KORVANE_SECRET_PROXYPASS), read when the store is made, over the values
// of `stored`: a variable wins over a stored value. Writes go to `stored`.
std::shared_ptr<SecretStore> withEnvironmentSecrets(std::shared_ptr<SecretStore> stored);

// The prefix of those environment variables.
inline constexpr const char* kSecretVariablePrefix = "KORVANE_SECRET_";

// The warning line of a store that fell back to memory.
inline constexpr const char* kNoKeyringWarning =
    "korvane: no system keyring; secrets are kept for this session only";

}  // namespace korvane
