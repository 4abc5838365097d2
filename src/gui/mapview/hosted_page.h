#pragma once

class QObject;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace korvane {

class Settings;

// Gives `view` a page of `profile` that talks to `host` over a web channel (the page finds it
// under the host object's name), may load remote tiles and local files from its local page
// file, and answers proxy logins with the proxy user and password of `settings`, which must
// outlive the view. The page and the channel belong to the view.
QWebEnginePage* installHostedPage(QWebEngineView& view, QWebEngineProfile* profile, QObject* host,
                                  Settings& settings);

}  // namespace korvane
