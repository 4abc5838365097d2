#include "platform/secret_store.h"

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

namespace korvane {
namespace {

constexpr const char* kService = "korvane";
// A keyring that is missing fails within milliseconds; this only ends a hung service.
// It is long enough for the user to answer an unlock prompt.
constexpr int kJobTimeoutMs = 30000;

// Set after the first keyring failure: later stores do not ask again in this process.
std::atomic<bool> g_keyringUnavailable{false};

class MemorySecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& name) override {
        const std::lock_guard lock(m_mutex);
        const auto found = m_values.find(name);
        if (found == m_values.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    void write(const QString& name, const QString& value) override {
        const std::lock_guard lock(m_mutex);
        if (value.isEmpty()) {
            m_values.erase(name);
        } else {
            m_values[name] = value;
        }
    }

    bool persistent() const override { return false; }

private:
    std::mutex m_mutex;
    std::map<QString, QString> m_values;
};

// The environment as it was when the store was made: later changes are not seen, like the
// rest of the process's start-up configuration.
class EnvironmentSecretStore final : public SecretStore {
public:
    explicit EnvironmentSecretStore(std::shared_ptr<SecretStore> stored) : m_stored(std::move(stored)) {
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString prefix = QString::fromLatin1(kSecretVariablePrefix);
        for (const QString& variable : environment.keys()) {
            if (variable.startsWith(prefix) && variable.size() > prefix.size()) {
                const QString value = environment.value(variable);
                if (!value.isEmpty()) {
                    m_values[variable.mid(prefix.size()).toUpper()] = value;
                }
            }
        }
    }

    std::optional<QString> read(const QString& name) override {
        if (const auto found = m_values.find(name.toUpper()); found != m_values.end()) {
            return found->second;
        }
        return m_stored->read(name);
    }
    void write(const QString& name, const QString& value) override { m_stored->write(name, value); }
    bool persistent() const override { return m_stored->persistent(); }
    bool usesKeyring() const override { return m_stored->usesKeyring(); }
    void useWhenNoKeyring(std::shared_ptr<SecretStore> fallback, std::string notice) override {
        m_stored->useWhenNoKeyring(std::move(fallback), std::move(notice));
    }

private:
    std::shared_ptr<SecretStore> m_stored;
    std::map<QString, QString> m_values;  // by upper-case name; never changed after construction
};

bool keyringDisabled() {
    const QByteArray off = qgetenv("KORVANE_NO_KEYRING");
    return !off.isEmpty() && off != "0";
}

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// QtKeychain jobs are asynchronous; this waits for one with a local event loop. A job that
// outlives the wait deletes itself when it finishes.
template <typename JobType, typename Prepare>
JobOutcome runJob(const QString& name, Prepare prepare) {
    auto* job = new JobType(QString::fromLatin1(kService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never a plain-text file
    job->setKey(name);
    prepare(*job);

    QEventLoop loop;
    JobOutcome outcome;
    bool finished = false;
    // The loop is the context object: when it goes away the connection goes with it.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        outcome.error = done->error();
        if (const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome.text = read->textData();
        }
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        outcome.error = QKeychain::OtherError;
    }
    return outcome;
}

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(std::function<void(const std::string&)> warn) : m_warn(std::move(warn)) {}

    std::optional<QString> read(const QString& name) override {
        const std::lock_guard lock(m_mutex);
        if (usingSession()) {
            return m_session->read(name);
        }
        if (const auto cached = m_cache.find(name); cached != m_cache.end()) {
            return cached->second;
        }
        const JobOutcome outcome = runJob<QKeychain::ReadPasswordJob>(name, [](auto&) {});
        if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) {
            std::optional<QString> value;
            if (outcome.error == QKeychain::NoError && !outcome.text.isEmpty()) {
                value = outcome.text;
            }
            m_cache[name] = value;
            return value;
        }
        fallBack();
        return m_session->read(name);
    }

    void write(const QString& name, const QString& value) override {
        const std::lock_guard lock(m_mutex);
        if (usingSession()) {
            writeToSession(name, value);
            return;
        }
        JobOutcome outcome;
        if (value.isEmpty()) {
            outcome = runJob<QKeychain::DeletePasswordJob>(name, [](auto&) {});
            if (outcome.error == QKeychain::EntryNotFound) {
                outcome.error = QKeychain::NoError;
            }
        } else {
            outcome = runJob<QKeychain::WritePasswordJob>(name, [&](auto& job) { job.setTextData(value); });
        }
        if (outcome.error == QKeychain::NoError) {
            m_cache[name] = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
            return;
        }
        fallBack();
        writeToSession(name, value);
    }

    bool persistent() const override {
        const std::lock_guard lock(m_mutex);
        if (m_session) {
            return m_session->persistent();
        }
        if (g_keyringUnavailable || keyringDisabled() || QCoreApplication::instance() == nullptr) {
            return m_fallback && m_fallback->persistent();
        }
        return true;
    }

    bool usesKeyring() const override {
        const std::lock_guard lock(m_mutex);
        return !m_session && !g_keyringUnavailable && !keyringDisabled() &&
               QCoreApplication::instance() != nullptr;
    }

    void useWhenNoKeyring(std::shared_ptr<SecretStore> fallback, std::string notice) override {
        const std::lock_guard lock(m_mutex);
        m_fallback = std::move(fallback);
        m_notice = std::move(notice);
    }

private:
    // True when secrets go to the session store, falling back first when the keyring cannot
    // be used at all.
    bool usingSession() {
        if (!m_session &&
            (g_keyringUnavailable || keyringDisabled() || QCoreApplication::instance() == nullptr)) {
            fallBack();
        }
        return m_session != nullptr;
    }

    void fallBack() {
        g_keyringUnavailable = true;
        if (m_fallback) {
            // What the keyring answered stays in the keyring; copying it into the fallback
            // would put secrets in a second place the user did not choose.
            m_session = m_fallback;
        } else {
            m_session = makeMemorySecretStore();
            for (const auto& [name, value] : m_cache) {
                if (value) {
                    m_session->write(name, *value);
                }
            }
        }
        m_cache.clear();
    }

    // The user is told once, when the first secret goes where they did not expect it (a file
    // or the session); reading without a keyring changes nothing.
    void writeToSession(const QString& name, const QString& value) {
        m_session->write(name, value);
        if (!m_warned && !value.isEmpty() && m_warn) {
            m_warned = true;
            m_warn(m_fallback ? m_notice : std::string(kNoKeyringWarning));
        }
    }

    // Recursive: while a job waits, the local event loop may deliver an event whose handler
    // reads another secret on this thread.
    mutable std::recursive_mutex m_mutex;
    std::function<void(const std::string&)> m_warn;
    std::map<QString, std::optional<QString>> m_cache;  // what the keyring answered
    std::shared_ptr<SecretStore> m_session;             // set once the keyring is given up
    std::shared_ptr<SecretStore> m_fallback;            // what m_session becomes, when given
    std::string m_notice;                               // the line that announces m_fallback
    bool m_warned = false;
};

}  // namespace

std::shared_ptr<SecretStore> makeMemorySecretStore() {
    return std::make_shared<MemorySecretStore>();
}

std::shared_ptr<SecretStore> withEnvironmentSecrets(std::shared_ptr<SecretStore> stored) {
    return std::make_shared<EnvironmentSecretStore>(std::move(stored));
}

std::shared_ptr<SecretStore> makeSystemSecretStore() {
    return makeSystemSecretStore([](const std::string& line) { std::cerr << line << '\n'; });
}

std::shared_ptr<SecretStore> makeSystemSecretStore(std::function<void(const std::string&)> warn) {
    return std::make_shared<KeychainSecretStore>(std::move(warn));
}

}  // namespace korvane
