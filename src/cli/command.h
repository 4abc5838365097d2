#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

class CliContext;

// One sub-command of korvane-cli. setup() only parses and checks the arguments (throwing
// UsageError); run() does the work and writes its result to `out`.
class Command {
public:
    virtual ~Command() = default;

    virtual std::string_view name() const = 0;
    // One line for the list of commands.
    virtual std::string_view summary() const = 0;
    // Full help text of the command.
    virtual std::string usage() const = 0;

    // Returns false when the user asked for help; the caller then prints usage().
    virtual bool setup(const std::vector<std::string>& args) = 0;
    // Throws korvane::Error (or UsageError) for input that turns out bad while working.
    virtual void run(std::ostream& out, std::ostream& err) = 0;

    // Whether run() stops cleanly on Ctrl-C and SIGTERM (an InterruptGuard around its work,
    // ending in Cancelled). Such a command also sees a signal that came while the program was
    // starting; any other command ends on it the way the program would without catching it.
    virtual bool stopsOnInterrupt() const { return false; }

    // The run's engine context; runCli gives it before run().
    void useContext(CliContext& context) { m_context = &context; }

protected:
    // The context given by useContext. Commands that need the settings, the sources file or
    // the web services take them from here and never open them themselves.
    CliContext& context() const { return *m_context; }

private:
    CliContext* m_context = nullptr;
};

}  // namespace korvane::cli
