/*
 * Implements the nmea subcommand. It reads a recorded NMEA file, or standard input for "-", in 64
 * KiB chunks and feeds each chunk to an NmeaStream. Each position the stream reports is printed
 * through a FixPrinter, stream messages go to err one per line, and the printer's report ends the
 * output on err.
 */
#include <fstream>
#include <iostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/fix_printer.h"
#include "gps/nmea_stream.h"

namespace korvane::cli {
namespace {

class NmeaCommand final : public Command {
public:
    std::string_view name() const override { return "nmea"; }
    std::string_view summary() const override { return "print the GPS fixes of a recorded NMEA file"; }
    std::string usage() const override {
        return std::string(
                   "Usage: korvane-cli nmea FILE|-\n"
                   "Prints one line per GGA fix of FILE (\"-\": standard input).\n") +
               kFixLine;
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(1, "FILE");
        m_file = arguments.positional()[0];
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        std::ifstream file;
        // Standard input is used unless a file name other than "-" was given.
        std::istream* in = &std::cin;
        if (m_file != "-") {
            file.open(m_file, std::ios::binary);
            if (!file) {
                throw IoError("cannot open " + m_file);
            }
            in = &file;
        }
        FixPrinter printer(out);
        NmeaStream stream([&printer](const GpxWaypoint& wpt) { printer(wpt); }, nullptr,
                          [&err](const QString& text) { err << text.toStdString() << '\n'; });
        char buffer[65536];
        // The loop body also runs after the final short read, when read() fails but gcount() is
        // above zero, so the end of the file is still fed.
        while (in->read(buffer, sizeof buffer) || in->gcount() > 0) {
            stream.feed(QByteArray(buffer, static_cast<qsizetype>(in->gcount())));
        }
        // Only bad() counts as a read failure. End of file, and the failbit set by a short last
        // read, are the normal way the loop ends.
        if (in->bad()) {
            throw IoError("cannot read " + m_file);
        }
        stream.feed("\n");  // a last line without its line end
        printer.report(err);
    }

private:
    std::string m_file;
};

}  // namespace

std::unique_ptr<Command> makeNmeaCommand() {
    return std::make_unique<NmeaCommand>();
}

}  // namespace korvane::cli
