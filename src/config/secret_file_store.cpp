#include "config/secret_file_store.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/app_folders.h"
#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "io/file_descriptor.h"

namespace korvane {
namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// Qt reports the owner's bits a second time as the current user's; only these matter here.
constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

std::string shown(const QString& fileName) {
    return QDir::toNativeSeparators(fileName).toStdString();
}

QJsonObject readObject(const QString& fileName) {
    QFile file(fileName);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read the secret file " + shown(fileName) + ": " +
                      file.errorString().toStdString());
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        throw Error("the secret file " + shown(fileName) +
                    " is damaged; move it aside and set the secrets again");
    }
    return document.object();
}

// The file exists owner-only before the writer copies its permissions to the temporary file,
// so the secret never lies in a file others can read, not even for a moment.
void makePrivateFile(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + shown(folder));
    }
    const FileDescriptor created = FileDescriptor::createNew(QFile::encodeName(fileName).toStdString(), 0600);
    if (!created.valid() && errno != EEXIST) {
        throw IoError("cannot create the secret file " + shown(fileName) + ": " + std::strerror(errno));
    }
    if (QFile::permissions(fileName).testAnyFlags(kOthers) && !QFile::setPermissions(fileName, kOwnerOnly)) {
        throw IoError("cannot make the secret file " + shown(fileName) + " private");
    }
}

// Held while this process reads or changes the secret file: a change (read, modify, replace)
// is then one step among processes, and a temporary file of the secret file met while holding
// it is what a writer killed before its rename left (it holds secrets: it goes). The lock is
// the folder's own; a missing folder, or one that cannot be locked, holds nothing to clean.
class SecretFileLock {
public:
    explicit SecretFileLock(const QString& fileName)
        : m_folder(::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        int result = -1;
        while (m_folder.valid() && (result = ::flock(m_folder.get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result == 0) {
            removeStrayTemporaryFiles(fileName);
        }
    }

private:
    FileDescriptor m_folder;  // closing it releases the lock
};

}  // namespace

SecretFileStore::SecretFileStore(QString fileName) : m_fileName(std::move(fileName)) {}

QString SecretFileStore::defaultPath() {
    return QDir(AppFolders::configDir()).filePath("secrets.json");
}

std::string SecretFileStore::notice(const QString& fileName) {
    return "korvane: no system keyring; secrets are kept in " + shown(fileName) + ", readable only by you";
}

std::optional<QString> SecretFileStore::read(const QString& name) {
    const std::lock_guard lock(m_mutex);
    const SecretFileLock others(m_fileName);
    const QString value = readObject(m_fileName).value(name).toString();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

void SecretFileStore::write(const QString& name, const QString& value) {
    const std::lock_guard lock(m_mutex);
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the folder " + shown(folder));
    }
    const SecretFileLock others(m_fileName);
    QJsonObject secrets = readObject(m_fileName);
    if (value.isEmpty()) {
        if (!secrets.contains(name)) {
            return;
        }
        secrets.remove(name);
    } else {
        secrets.insert(name, value);
    }
    makePrivateFile(m_fileName);
    try {
        writeFileAtomically(m_fileName, QJsonDocument(secrets).toJson());
    } catch (const FileWriteError& error) {
        throw IoError("cannot store the secret " + name.toStdString() + " in " + shown(m_fileName) + ": " +
                      error.reason());
    }
}

std::shared_ptr<SecretStore> withUserSecretFallbacks(std::shared_ptr<SecretStore> keyring) {
    const QString fileName = SecretFileStore::defaultPath();
    keyring->useWhenNoKeyring(std::make_shared<SecretFileStore>(fileName), SecretFileStore::notice(fileName));
    return withEnvironmentSecrets(std::move(keyring));
}

}  // namespace korvane
