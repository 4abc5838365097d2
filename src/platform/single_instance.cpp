#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvane {
namespace {

// A live copy accepts at once (the system queues the connection even while its event loop is
// busy); this only bounds a copy that hangs.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kWriteTimeoutMs = 2000;
// Longer lines are not ours: the connection is dropped.
constexpr qint64 kMaxLineLength = 256;

QString userId() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    QString name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty()) {
        name = qEnvironmentVariable("USER");
    }
    // The name becomes part of a socket name: keep it to safe characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
#endif
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultServerName(), parent) {}

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), m_name(serverName) {
    // Only the same user may ask this copy to come forward.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    QString name = QStringLiteral("korvane-") + userId();
    const QString home = qEnvironmentVariable("KORVANE_HOME");
    if (!home.isEmpty()) {
        const QByteArray canonical = QDir::cleanPath(QDir(home).absolutePath()).toUtf8();
        name += QLatin1Char('-') +
                QString::fromLatin1(
                    QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex().left(16));
    }
    return name;
}

bool SingleInstance::becomePrimary() {
    if (m_server.isListening()) {
        return true;
    }
    m_error.clear();
    // Ask before listening: with access options set, listen() replaces the socket file of a
    // live copy instead of failing.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(kConnectTimeoutMs)) {
            probe.abort();
            m_error = QStringLiteral("another copy is running");
            return false;
        }
    }
    if (m_server.listen(m_name)) {
        return true;
    }
    if (m_server.serverError() == QAbstractSocket::AddressInUseError) {
        // Nobody answered: the socket was left by a copy that ended without closing it.
        QLocalServer::removeServer(m_name);
        if (m_server.listen(m_name)) {
            return true;
        }
    }
    m_error = m_server.errorString();
    return false;
}

bool SingleInstance::activatePrimary() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        m_error = socket.errorString();
        return false;
    }
    const QByteArray line = QByteArray(kActivateMessage) + '\n';
    socket.write(line);
    bool delivered = true;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteTimeoutMs)) {
            delivered = false;
            m_error = socket.errorString();
            break;
        }
    }
    socket.disconnectFromServer();
    return delivered;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        auto readLines = [this, client] {
            while (client->canReadLine()) {
                const QByteArray line = client->readLine(kMaxLineLength + 1).trimmed();
                if (line == kActivateMessage) {
                    emit activationRequested();
                }
            }
            if (client->bytesAvailable() > kMaxLineLength) {
                client->abort();
            }
        };
        connect(client, &QLocalSocket::readyRead, this, readLines);
        readLines();
    }
}

}  // namespace korvane
