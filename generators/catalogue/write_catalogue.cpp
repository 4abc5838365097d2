// Writes the map catalogue JSON for the map page at build time:
//   write_catalogue <output file>
// The file is written under a temporary name and renamed, so a failed run leaves no half file.
#include <cstdio>

#include <QCoreApplication>
#include <QSaveFile>

#include "core/catalogue_json.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: write_catalogue <output file>\n");
        return 2;
    }
    QSaveFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly) || file.write(korvane::catalogueJson()) < 0 || !file.commit()) {
        std::fprintf(stderr, "write_catalogue: %s: %s\n", qPrintable(args[1]),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
