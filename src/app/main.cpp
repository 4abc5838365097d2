#include <iostream>

#include <QApplication>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "config/settings.h"
#include "core/error.h"
#include "gui/mapview/map_view.h"
#include "gui/mapview/tile_scheme_handler.h"
#include "gui/settings/style_preview.h"
#include "gui/shell/main_window.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_translations.h"
#include "platform/browser_sandbox.h"
#include "platform/single_instance.h"
#include "tasks/engine_context.h"

int main(int argc, char** argv) {
    using namespace korvane;
    // Before anything starts the web engine: run as root, it would end the program at once.
    if (const std::string notice = disableBrowserSandboxForRoot(); !notice.empty()) {
        std::cerr << notice << std::endl;
    }
    // The page's offline tile scheme must be known before the application object exists.
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvane");
    QApplication::setApplicationVersion(KORVANE_VERSION);
    installChineseQtTexts(app);

    std::unique_ptr<EngineContext> engine;
    try {
        // Nobody watches the program's standard error: problems go to the daily log.
        engine = EngineContext::open([](const std::string& problem) {
            try {
                appendLogLine(QString::fromStdString(problem));
            } catch (const Error&) {
                qWarning("%s", problem.c_str());
            }
        });
    } catch (const Error& e) {
        showError(errorSentence(e));
        return 1;
    }
    Settings* settings = &engine->settings();
    // The visual style chosen in the settings dialog; a name that is no style here keeps Qt's.
    applyApplicationStyle(settings->text("VCLStyleName"));

    SingleInstance instance;
    if (!instance.becomePrimary() && !settings->boolValue("MultipleInstance")) {
        // Another copy runs: bring its window forward and end without one of our own.
        instance.activatePrimary();
        return 0;
    }

    configureBrowserProxy(*settings);
    int status = 0;
    {
        MainWindow window(*engine, AppFolders::runtimeDir());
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
        status = app.exec();
    }
    // The windows' lookups still running were cancelled with their windows; they end before the
    // libraries they use go (a stalled one is left after a short wait).
    BackgroundJob::waitForAllThreads(std::chrono::seconds(3));
    return status;
}
