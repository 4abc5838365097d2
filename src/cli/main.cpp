#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "cli/cli.h"
#include "cli/interrupt_guard.h"

int main(int argc, char* argv[]) {
    // Before anything else: a Ctrl-C while the program starts is kept for the command.
    korvane::cli::catchInterruptsFromStart();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvane");
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return korvane::cli::runCli(args, std::cout, std::cerr);
}
