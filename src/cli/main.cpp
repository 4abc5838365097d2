#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "cli/cli.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvane");
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return korvane::cli::runCli(args, std::cout, std::cerr);
}
