#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QString>

namespace korvane {

// Where passwords and keys live. Implementations: the system keyring, and a store that
// keeps values in memory for this session only.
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
// store and writes one warning line to stderr.
std::shared_ptr<SecretStore> makeSystemSecretStore();

}  // namespace korvane
