// The receiver on a pseudo-terminal standing in for a serial port: the test writes to the
// terminal's master side what a GPS device would send.
#include "gps/gps_receiver.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/download_log.h"
#include "nmea_samples.h"

namespace korvane {
namespace {

using testutil::ggaLine;

// Opens a pseudo-terminal pair in raw mode. The slave's name becomes the port name, and bytes
// written to the master arrive as device input. If openpty fails the name stays empty, which SetUp
// asserts against.
class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[256] = {};
        termios raw{};
        // Raw mode stops the line discipline from changing CR/LF or echoing, so the receiver reads
        // exactly the sent bytes.
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0) {
            m_name = QString::fromLocal8Bit(name);
        }
    }
    ~PseudoTerminal() {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const QString& deviceName() const { return m_name; }

    // Loops because write may take only part of the buffer. ASSERT_GT returns from send on an
    // error or a zero-byte write.
    void send(const QByteArray& bytes) const {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(m_master, bytes.constData() + done, bytes.size() - done);
            ASSERT_GT(written, 0);
            done += written;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

// Creates the single QCoreApplication on first use and reuses it in later tests; the receiver's
// events are processed through it.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "test_gps";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        new QCoreApplication(argc, argv);  // lives as long as the test program
    }
    return *QCoreApplication::instance();
}

struct ReceiverFixture : ::testing::Test {
    QTemporaryDir dir;
    PseudoTerminal terminal;
    // Members are built in declaration order, so dir exists before the recorder gets its Tracker
    // folder.
    GpsReceiver receiver{std::make_unique<NmeaRecorder>(dir.filePath("Tracker"))};
    std::vector<GpxWaypoint> fixes;

    void SetUp() override {
        application();
        ASSERT_FALSE(terminal.deviceName().isEmpty());
        QObject::connect(&receiver, &GpsReceiver::fixReceived,
                         [this](const GpxWaypoint& wpt) { fixes.push_back(wpt); });
    }

    SerialPortSettings settings() const {
        SerialPortSettings result;
        result.portName = terminal.deviceName();
        result.baudRate = 4800;
        return result;
    }

    // Lets the receiver read until `count` fixes have come or ten seconds have passed.
    void waitForFixes(std::size_t count) {
        // Ten seconds, in milliseconds.
        const QDeadlineTimer deadline(10000);
        while (fixes.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Anything more that would arrive comes now.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    }
};

TEST_F(ReceiverFixture, ReadsOneFixPerGgaSentenceHoweverTheBytesArrive) {
    ASSERT_TRUE(receiver.start(settings())) << receiver.errorString().toStdString();
    EXPECT_TRUE(receiver.connected());
    const QByteArray gga = ggaLine("123519", "4807.038", "N", "01131.000", "E");
    const QByteArray other = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";

    // One byte per write, so both sentences arrive in many small reads.
    for (char c : other + gga) {
        terminal.send(QByteArray(1, c));
    }
    waitForFixes(1);
    EXPECT_EQ(fixes.size(), 1u);

    // Twenty more pairs in one write: 21 fixes in total.
    terminal.send((other + gga).repeated(20));
    waitForFixes(21);
    EXPECT_EQ(fixes.size(), 21u);

    // The first 25 bytes are read on their own before the rest arrives. Only the completed line
    // gives the 22nd fix.
    terminal.send(gga.left(25));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    terminal.send(gga.mid(25) + other);
    waitForFixes(22);
    ASSERT_EQ(fixes.size(), 22u);
    // 4807.038 N is 48 + 7.038/60 = 48.1173 degrees.
    EXPECT_NEAR(fixes.back().latitude, 48.1173, 1e-6);

    receiver.stop();
    EXPECT_FALSE(receiver.connected());
    const QStringList files = QDir(dir.filePath("Tracker")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(dir.filePath("Tracker")).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The recording keeps every byte in arrival order, including the GSA sentences, in a single
    // file.
    EXPECT_EQ(file.readAll(), (other + gga).repeated(21) + gga + other);
}

TEST_F(ReceiverFixture, APortThatCannotOpenSaysWhyAndIsLogged) {
    SerialPortSettings missing = settings();
    missing.portName = dir.filePath("no-such-port");
    EXPECT_FALSE(receiver.start(missing));
    EXPECT_FALSE(receiver.connected());
    EXPECT_FALSE(receiver.errorString().isEmpty());
    // The failure to open the port is written to the daily log with the "ComPortException:"
    // prefix.
    QFile log(dailyLogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ComPortException:"));
}

}  // namespace
}  // namespace korvane
