/*
 * Implements the clip command. setup turns the options into a ClipOptions: image, cut line, and
 * either transparency or a #RRGGBB background read by parseBackground. run checks that both files
 * exist and then drives a ClipRun. While the run works, ClipInterruptGuard points g_clipRun at it
 * and handles SIGINT and SIGTERM, so a signal cancels the run, and the resulting ClipCancelled
 * becomes Cancelled. Each line the run reports goes to standard error only on a terminal, and the
 * output name goes to standard output.
 */
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/interrupt_guard.h"
#include "export/clip_run.h"

#include <QFileInfo>

namespace korvane::cli {
namespace {

// The run that a signal should cancel. It is null outside a ClipInterruptGuard's lifetime, so a
// signal arriving then does nothing.
std::atomic<ClipRun*> g_clipRun{nullptr};
static_assert(std::atomic<ClipRun*>::is_always_lock_free, "read in a signal handler");

extern "C" void onClipInterrupt(int) {
    if (ClipRun* run = g_clipRun.load()) {
        run->cancel();  // an atomic store: safe in a signal handler
    }
}

// Turns Ctrl-C and SIGTERM into a cancel of the run, so that its files are removed.
class ClipInterruptGuard {
public:
    explicit ClipInterruptGuard(ClipRun& run) {
        // The pointer is stored before the handler is installed, so the handler never runs without
        // its run in place.
        g_clipRun.store(&run);
        struct sigaction action {};
        action.sa_handler = onClipInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    // The previous handlers are put back before the pointer is cleared, which undoes the
    // constructor's steps in reverse order.
    ~ClipInterruptGuard() {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_clipRun.store(nullptr);
    }
    ClipInterruptGuard(const ClipInterruptGuard&) = delete;
    ClipInterruptGuard& operator=(const ClipInterruptGuard&) = delete;

private:
    // The dispositions in force before the guard, restored by the destructor.
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

// Returns the value 0..15 of one hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "#RRGGBB" into the options' colour. Throws UsageError.
void parseBackground(const std::string& text, ClipOptions& options) {
    std::uint8_t channels[3] = {};
    bool valid = text.size() == 7 && text[0] == '#';
    // Channel i reads positions 1+2i and 2+2i. For example, '#1A2B3C' gives red 26, green 43 and
    // blue 60. The loop stops at the first bad pair, and the throw below follows.
    for (std::size_t i = 0; valid && i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]);
        const int low = hexDigit(text[2 + 2 * i]);
        valid = high >= 0 && low >= 0;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (!valid) {
        throw UsageError("--background takes a colour #RRGGBB, not '" + text + "'");
    }
    options.red = channels[0];
    options.green = channels[1];
    options.blue = channels[2];
}

class ClipCommand final : public Command {
public:
    std::string_view name() const override { return "clip"; }
    std::string_view summary() const override { return "cut a merged image along a boundary line"; }
    std::string usage() const override {
        return "Usage: korvane-cli clip --image FILE --cutline FILE [--transparent | --background #RRGGBB]\n"
               "Cuts the image along the cut line (GeoJSON or shapefile) with gdalwarp and gdal_translate\n"
               "and writes 裁剪_<image name> beside the image; prints the output file name.\n"
               "  --image FILE          the image to clip (GeoTIFF, JPEG, PNG, BMP with georeference)\n"
               "  --cutline FILE        the boundary line\n"
               "  --transparent         outside the cut line transparent (alpha band; the default)\n"
               "  --background #RRGGBB  outside the cut line this colour, marked as no-data\n"
               "On a terminal the programs' output is shown on standard error.\n"
               "Exit status: 0 success, 1 the clip failed, 2 bad input, 130 interrupted.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(
            args, {{"--image", true}, {"--cutline", true}, {"--transparent", false}, {"--background", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "only options");
        m_options.imageFile = QString::fromStdString(arguments.value("--image"));
        m_options.cutlineFile = QString::fromStdString(arguments.value("--cutline"));
        if (m_options.imageFile.isEmpty() || m_options.cutlineFile.isEmpty()) {
            throw UsageError("--image and --cutline take a file name");
        }
        if (arguments.has("--transparent") && arguments.has("--background")) {
            throw UsageError("--transparent and --background exclude each other");
        }
        // Giving neither option means transparent, because only --background switches transparency
        // off.
        m_options.transparent = !arguments.has("--background");
        if (!m_options.transparent) {
            parseBackground(arguments.value("--background"), m_options);
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        for (const QString& file : {m_options.imageFile, m_options.cutlineFile}) {
            if (!QFileInfo(file).isFile()) {
                throw UsageError("no such file: " + file.toStdString());
            }
        }
        // Lines are shown only when err is the real std::cerr and standard error is a terminal;
        // otherwise they are dropped.
        const bool live = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
        ClipRun clip(m_options);
        QString output;
        try {
            // The guard lives only inside the try, so the old handlers are back before Cancelled
            // is thrown or the output is printed.
            const ClipInterruptGuard interrupts(clip);
            output = clip.run([&](const QString& line) {
                if (live) {
                    err << line.toStdString() << '\n' << std::flush;
                }
            });
        } catch (const ClipCancelled&) {
            // The run has removed its files.
            throw Cancelled();
        }
        out << output.toStdString() << '\n';
    }

private:
    ClipOptions m_options;
};

}  // namespace

std::unique_ptr<Command> makeClipCommand() {
    return std::make_unique<ClipCommand>();
}

}  // namespace korvane::cli
