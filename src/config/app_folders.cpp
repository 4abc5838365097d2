/*
 * Resolves per-user folders and the paths of shipped data. Per-user folders go through
 * underHomeOr, which uses a sub-folder of KORVANE_HOME when that variable is non-empty and a Qt
 * standard location otherwise. Shipped data goes through a chain of fallbacks that ends in
 * build-time paths. No folder is created here.
 */
#include "config/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvane {
namespace {

QString portableHome() {
    return qEnvironmentVariable("KORVANE_HOME");
}

// `sub` is used only in portable mode and `suffix` only otherwise; an empty suffix returns the
// standard location itself, as documentsDir relies on.
QString underHomeOr(const QString& sub, QStandardPaths::StandardLocation location, const QString& suffix) {
    const QString home = portableHome();
    if (!home.isEmpty()) {
        return QDir(home).filePath(sub);
    }
    const QString base = QStandardPaths::writableLocation(location);
    return suffix.isEmpty() ? base : QDir(base).filePath(suffix);
}

}  // namespace

QString AppFolders::configDir() {
    return underHomeOr("config", QStandardPaths::GenericConfigLocation, "korvane");
}

QString AppFolders::dataDir() {
    return underHomeOr("data", QStandardPaths::GenericDataLocation, "korvane");
}

QString AppFolders::cacheDir() {
    return underHomeOr("cache", QStandardPaths::GenericCacheLocation, "Vendaplex");
}

QString AppFolders::documentsDir() {
    return underHomeOr("documents", QStandardPaths::DocumentsLocation, QString());
}

QString AppFolders::defaultOutputDir() {
    return underHomeOr("MapDownload", QStandardPaths::HomeLocation, "MapDownload");
}

QString AppFolders::runtimeDir() {
    return underHomeOr("runtime", QStandardPaths::RuntimeLocation, "korvane");
}

QString AppFolders::sourcesFile() {
    return QDir(configDir()).filePath("sources.json");
}

QString AppFolders::programDataDir() {
    const QString fromEnvironment = qEnvironmentVariable("KORVANE_DATA_DIR");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // applicationDirPath needs an application object, so without one the installed layout is never
    // tried.
    if (QCoreApplication::instance() != nullptr) {
        const QString installed = QDir(QCoreApplication::applicationDirPath()).filePath("../share/korvane/data");
        if (QFileInfo(installed).isDir()) {
            return QDir::cleanPath(installed);
        }
    }
    // This compile-time fallback is returned without checking that the folder exists.
    return QStringLiteral(KORVANE_SOURCE_DATA_DIR);
}

QString AppFolders::programDataFile(const QString& name) {
    const QString shipped = QDir(programDataDir()).filePath(name);
    if (QFileInfo::exists(shipped)) {
        return shipped;
    }
    const QString generated = QDir(QStringLiteral(KORVANE_GENERATED_DATA_DIR)).filePath(name);
    // When neither file exists the shipped path is returned, so callers see a missing file under
    // programDataDir().
    return QFileInfo::exists(generated) ? generated : shipped;
}

}  // namespace korvane
