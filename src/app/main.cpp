#include <QApplication>

#include "widgets/message_box.h"
#include "config/app_folders.h"
#include "config/settings.h"
#include "core/error.h"
#include "mapview/main_window.h"
#include "mapview/map_view.h"
#include "mapview/tile_scheme_handler.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
    using namespace korvane;
    // The page's offline tile scheme must be known before the application object exists.
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvane");
    QApplication::setApplicationVersion(KORVANE_VERSION);

    std::unique_ptr<Settings> settings;
    try {
        settings = Settings::openDefault();
    } catch (const Error& e) {
        showError(QString::fromUtf8(e.what()));
        return 1;
    }

    SingleInstance instance;
    if (!instance.becomePrimary() && !settings->boolValue("MultipleInstance")) {
        // Another copy runs: bring its window forward and end without one of our own.
        instance.activatePrimary();
        return 0;
    }

    configureBrowserProxy(*settings);
    MainWindow window(*settings, AppFolders::runtimeDir());
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    });
    window.showMaximized();
    return app.exec();
}
