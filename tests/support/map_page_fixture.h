#pragma once
// A map view on a freshly unpacked page, with settings in memory and a private output folder.
#include <QtTest>

#include <memory>

#include "config/app_folders.h"
#include "config/settings.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

namespace korvane::testutil {

struct MapPage {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
    std::unique_ptr<MapView> view;

    QString outputFolder() const { return dir.path() + "/output"; }
    QString pageFolder() const { return dir.path() + "/runtime"; }

    // Loads the page for `type` and waits until the page has reached the host.
    bool load(MapType type = MapType::GoogleRoadMap) {
        QDir().mkpath(outputFolder());
        settings->setText("OutPutDirectory", outputFolder());
        settings->setText("MapTypeIndex", QString::number(ordinal(type)));
        const UserSources sources = EngineContext::readUserSources({});
        view = std::make_unique<MapView>(*settings, sources.templates, sources.hosts, pageFolder());
        view->resize(800, 600);
        view->show();
        view->setMapType(type);
        QSignalSpy zoom(view->host(), &MapHost::mapZoomChanged);
        QSignalSpy loaded(view.get(), &MapView::pageLoaded);
        view->initMaps();
        view->loadMaps();
        if (!loaded.wait(30000) || !loaded.first().first().toBool())
            return false;
        if (isBaiduMap(type))
            return true;
        return !zoom.isEmpty() || zoom.wait(15000);
    }

    // Loads the page for `type` with the user's sources.json holding `sources` (JSON text).
    bool loadWithSources(MapType type, const QByteArray& sources) {
        if (!QDir().mkpath(AppFolders::configDir()))
            return false;
        QFile file(AppFolders::sourcesFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(sources) != sources.size())
            return false;
        file.close();
        const bool loaded = load(type);
        QFile::remove(AppFolders::sourcesFile());
        return loaded;
    }

    // Runs `code` and waits for the host's area report.
    QString plot(const QString& code) {
        QSignalSpy plotted(view->host(), &MapHost::latlngsPlotted);
        view->runJavaScript(code);
        if (!plotted.wait(10000))
            return QStringLiteral("<no report>");
        return plotted.last().first().toString();
    }

    // Polls a page expression until it is not empty.
    QString waitForValue(const QString& expression, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const QString value = view->execJavaScript(expression);
            if (!value.isEmpty())
                return value;
            QTest::qWait(50);
        }
        return {};
    }
};

}  // namespace korvane::testutil
