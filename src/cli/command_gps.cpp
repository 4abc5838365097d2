/*
 * Implements the gps subcommand. setup turns --port, --baud and --seconds into serial settings and
 * a time limit. run opens a receiver, connects its signal to a FixPrinter so each reported
 * position is printed, and runs a Qt event loop. A timer in that loop checks the deadline, Ctrl-C
 * and the port's state on every tick. run relies on m_port and m_seconds, so setup must succeed
 * first.
 */
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/fix_printer.h"
#include "cli/interrupt_guard.h"
#include "gps/gps_receiver.h"

namespace korvane::cli {
namespace {

// NMEA 0183's own rate; most receivers start with it.
constexpr int kDefaultBaudRate = 4800;

class GpsCommand final : public Command {
public:
    std::string_view name() const override { return "gps"; }
    std::string_view summary() const override { return "print the fixes of a live GPS receiver"; }
    std::string usage() const override {
        return std::string(
                   "Usage: korvane-cli gps --port DEV [--baud N] [--seconds S]\n"
                   "Reads the GPS receiver on the serial port DEV (\"ttyUSB0\" or a device path)\n"
                   "and prints one line per GGA fix until S seconds have passed or Ctrl-C.\n"
                   "Every line received is recorded in <data folder>/Tracker/YYYYMMDD.nmea.\n"
                   "  --baud N     baud rate (default 4800)\n") +
               kFixLine;
    }

    // A help request returns false; the range checks below throw UsageError.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--port", true}, {"--baud", true}, {"--seconds", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "");
        // The default is set before --baud is read, so leaving the option out keeps 4800.
        m_port.baudRate = kDefaultBaudRate;
        m_port.portName = QString::fromStdString(arguments.value("--port"));
        if (arguments.has("--baud")) {
            m_port.baudRate = parseInt(arguments.value("--baud"), "--baud");
            // Zero and negative rates are refused here instead of failing later when the port is
            // opened.
            if (m_port.baudRate <= 0) {
                throw UsageError("--baud must be a positive number");
            }
        }
        if (arguments.has("--seconds")) {
            m_seconds = parseDouble(arguments.value("--seconds"), "--seconds");
            // A negative value is refused because -1 is the internal mark for no limit. --seconds
            // 0 is accepted and makes the first poll quit the loop.
            if (m_seconds < 0) {
                throw UsageError("--seconds must not be negative");
            }
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        FixPrinter printer(out);
        GpsReceiver receiver(std::make_unique<NmeaRecorder>());
        QObject::connect(&receiver, &GpsReceiver::fixReceived,
                         [&printer](const GpxWaypoint& wpt) { printer(wpt); });
        if (!receiver.start(m_port)) {
            throw IoError("cannot open the serial port " + m_port.portName.toStdString() + ": " +
                          receiver.errorString().toStdString());
        }
        // Lives across the whole loop so that InterruptGuard::interrupted() can be polled on every
        // timer tick.
        const InterruptGuard interrupts;
        // A negative m_seconds means no limit was given, so the deadline never expires. For
        // example, 2.5 becomes a 2500 ms deadline.
        const QDeadlineTimer deadline =
            m_seconds >= 0 ? QDeadlineTimer(static_cast<qint64>(m_seconds * 1000)) : QDeadlineTimer::Forever;
        // The port's reads arrive as events; the loop sleeps between them and looks at the clock,
        // Ctrl-C and the port's state at every poll.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (deadline.hasExpired() || InterruptGuard::interrupted() || !receiver.connected()) {
                loop.quit();
            }
        });
        poll.start(kSignalPoll);
        loop.exec();
        // A loop that ended because the port closed is an I/O error, thrown before stop(). A
        // deadline or Ctrl-C instead reaches stop() and the closing report.
        if (!receiver.connected()) {
            throw IoError("the serial port " + m_port.portName.toStdString() + " was closed");
        }
        receiver.stop();
        printer.report(err);
    }

private:
    SerialPortSettings m_port;
    // -1 means no time limit; setup accepts only values of zero or more.
    double m_seconds = -1.0;
};

}  // namespace

std::unique_ptr<Command> makeGpsCommand() {
    return std::make_unique<GpsCommand>();
}

}  // namespace korvane::cli
