#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

namespace korvane {

// Where passwords and keys live. Implementations: the system keyring, and a store that
// keeps values in memory for this session only. Implementations are safe to call from any
// thread; the keyring store waits for the keyring with a local event loop.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& name) = 0;
    // An empty value removes the secret.
    virtual void write(const QString& name, const QString& value) = 0;
    // False when values do not outlive the process.
    virtual bool persistent() const = 0;
};

// Values in memory only; for tests and when no keyring answers.
std::shared_ptr<SecretStore> makeMemorySecretStore();

// The system keyring through QtKeychain; when no keyring answers, falls back to a memory
// store and writes one warning line to stderr (when the first secret is set, since only then
// would something be lost).
std::shared_ptr<SecretStore> makeSystemSecretStore();

// The same, handing the warning line (without a newline) to `warn` instead of stderr.
// The keyring is given up for the rest of the process after its first failure, and not
// tried at all without a QCoreApplication or with the environment variable
// KORVANE_NO_KEYRING set to anything but "0" (headless runs, tests).
std::shared_ptr<SecretStore> makeSystemSecretStore(std::function<void(const std::string&)> warn);

// The warning line of a store that fell back to memory.
inline constexpr const char* kNoKeyringWarning =
    "korvane: no system keyring; secrets are kept for this session only";

}  // namespace korvane
