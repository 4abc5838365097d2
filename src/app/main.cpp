#include <QApplication>

#include "config/app_folders.h"
#include "config/settings.h"
#include "core/error.h"
#include "mapview/main_window.h"
#include "mapview/map_view.h"
#include "mapview/tile_scheme_handler.h"

int main(int argc, char** argv) {
    using namespace korvane;
    // The page's offline tile scheme must be known before the application object exists.
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    std::unique_ptr<Settings> settings;
    try {
        settings = Settings::openDefault();
    } catch (const Error& e) {
        qCritical("%s", e.what());
        return 1;
    }
    configureBrowserProxy(*settings);
    MainWindow window(*settings, AppFolders::runtimeDir());
    window.showMaximized();
    return app.exec();
}
