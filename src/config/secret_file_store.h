#pragma once

// The secret store of machines without a keyring: one file in the config folder that only
// its owner can read (0600), replaced atomically on every change.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QString>

#include "platform/secret_store.h"

namespace korvane {

// A JSON object of secret names and values. Thread-safe; each call reads the file again, so
// values stored by another process are seen. Processes take turns on the file (a lock on its
// folder), so two changes never lose one another, and the temporary files of writers killed
// before they finished are removed by the next call.
class SecretFileStore final : public SecretStore {
public:
    explicit SecretFileStore(QString fileName);

    // <config>/secrets.json.
    static QString defaultPath();
    // The line that tells the user their secrets go to `fileName`.
    static std::string notice(const QString& fileName);

    // Throws IoError when the file exists but cannot be read, Error when it is not a secret
    // file (the message says to move it aside).
    std::optional<QString> read(const QString& name) override;
    // Creates the folder and the file owner-only and replaces the file atomically. Throws
    // IoError naming the file when it cannot be written, or as read() does.
    void write(const QString& name, const QString& value) override;
    bool persistent() const override { return true; }

    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
    std::mutex m_mutex;
};

// The user's secret store made of `keyring`: the secret file of the config folder is used when
// no keyring answers (announced once through the keyring store's warning), and
// KORVANE_SECRET_<NAME> environment variables win over both.
std::shared_ptr<SecretStore> withUserSecretFallbacks(std::shared_ptr<SecretStore> keyring);

}  // namespace korvane
