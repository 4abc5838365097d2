#pragma once

#include <QString>

namespace korvane {

// Per-user folders of the program. With the environment variable KORVANE_HOME set, every
// folder lies under that one folder (portable mode; the tests use it). Folders are not
// created here; writers create them on demand.
class AppFolders {
public:
    // settings.cfg, sources.json, serial settings. Default ~/.config/korvane.
    static QString configDir();
    // log/, Tracker/, user boundary overrides. Default ~/.local/share/korvane.
    static QString dataDir();
    // web-service cache and browser cache. Default ~/.cache/Vendaplex.
    static QString cacheDir();
    // task profiles and markers live under <documents>/Vendaplex.
    static QString documentsDir();
    // Default output folder of downloads, ~/MapDownload.
    static QString defaultOutputDir();

    // Private files of a running program (the unpacked map page): owner-only, never the
    // shared temporary folder. $XDG_RUNTIME_DIR/korvane, or <home>/runtime in portable mode.
    static QString runtimeDir();

    // The user's map source overrides: <config>/sources.json.
    static QString sourcesFile();

    // Read-only data shipped with the program (404.png, ...): $KORVANE_DATA_DIR when set,
    // else <program>/../share/korvane/data, else the source tree's data folder (builds run
    // from the build tree). Needs a QCoreApplication for the program's folder.
    static QString programDataDir();

    // A file of the program's data by name: in programDataDir() when it is there, else in the
    // build tree's generated data (a program run from its build tree, before installing).
    static QString programDataFile(const QString& name);
};

}  // namespace korvane
