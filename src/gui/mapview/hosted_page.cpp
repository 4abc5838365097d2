/*
 * Gives a web view a page whose script can reach a host object over a web channel, and answers the
 * page's proxy logins from the settings.
 */
#include "gui/mapview/hosted_page.h"

#include <QAuthenticator>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "config/settings.h"
#include "gui/mapview/map_host.h"

namespace korvane {

QWebEnginePage* installHostedPage(QWebEngineView& view, QWebEngineProfile* profile, QObject* host,
                                  Settings& settings) {
    // Parented to the view, so the page lives and dies with the view.
    auto* page = new QWebEnginePage(profile, &view);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    auto* channel = new QWebChannel(&view);
    channel->registerObject(kHostObjectName, host);
    page->setWebChannel(channel);
    // Reads the user and the password at each request, so changed proxy settings are used without
    // building a new page.
    QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, &view,
                     [&settings](const QUrl&, QAuthenticator* auth, const QString&) {
                         auth->setUser(settings.text("ProxyUser"));
                         auth->setPassword(settings.text("ProxyPass"));
                     });
    view.setPage(page);
    return page;
}

}  // namespace korvane
