#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace korvane {

// Lets one copy of the program per user (and per KORVANE_HOME) be the primary one: the first
// copy listens on a local socket; a later copy finds it there and asks it to come forward.
// Whether a second copy may run anyway is the caller's decision (the MultipleInstance setting).
// Lives on the GUI thread; activationRequested() is emitted from its event loop.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The per-user name from defaultServerName().
    explicit SingleInstance(QObject* parent = nullptr);
    // A chosen name (tests); the same rules apply.
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Starts listening. False when another live copy already listens under the name (or the
    // socket cannot be created; errorText() says why). A socket left behind by a copy that
    // crashed is removed and taken over. Calling it again once primary returns true.
    bool becomePrimary();
    bool isPrimary() const { return m_server.isListening(); }

    // Asks the primary copy to bring its window forward. True when the request was delivered
    // to a listening copy; does not wait for that copy's event loop, so the primary may run
    // in the same thread (tests).
    bool activatePrimary();

    QString serverName() const { return m_name; }
    QString errorText() const { return m_error; }

    // "korvane-<user id>", plus a short hash of KORVANE_HOME when that is set, so a portable
    // copy or a test run never talks to the user's installed copy.
    static QString defaultServerName();

    // The line a later copy sends.
    static constexpr const char* kActivateMessage = "activate";

signals:
    // Emitted in the primary copy when another copy asked it to come forward.
    void activationRequested();

private:
    void acceptConnections();

    QString m_name;
    QLocalServer m_server;
    QString m_error;
};

}  // namespace korvane
