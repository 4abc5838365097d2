#pragma once
// Serves the map page's offline tiles from the download folder through the URL scheme
// korvane-tile://cache/<folder>/<zoom>/<column>/<row>.<ext>. A request that resolves outside
// the folder is refused. A tile stored under another image extension, or with the
// zoom/row/column path style, is found as well.
#include <QMutex>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace korvane {

inline constexpr char kTileScheme[] = "korvane-tile";
inline constexpr char kTileSchemeHost[] = "cache";

class TileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit TileSchemeHandler(QObject* parent = nullptr);

    // Must run before the QApplication object exists.
    static void registerScheme();

    // The download folder tiles are served from. Any thread.
    void setRootFolder(const QString& folder);
    QString rootFolder() const;

    // The file a request path ("/googlemaps/satellite/5/10/12.jpg") maps to, or empty when
    // there is none; `denied` is set when the path would lead outside the folder.
    QString resolve(const QString& requestPath, bool* denied) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    mutable QMutex m_mutex;
    QString m_root;
};

}  // namespace korvane
