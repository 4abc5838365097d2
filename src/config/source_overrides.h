#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/map_source.h"

namespace korvane {

// The templates after the user's overrides, and one message per entry that was ignored.
struct SourceOverrideResult {
    SourceTemplates templates;
    int applied = 0;
    // "sources.json:12: ..." for every ignored entry or unreadable file.
    std::vector<std::string> problems;
    // The text read from the file (empty without one), for the entries left to others: the
    // service hosts read their "services" entries from it, so the file is read once.
    QByteArray text;
};

// Applies a sources.json text: a JSON array of objects
//   {"ordinal": 44, "host": "{s}.tile.example.org", "template": "/%d/%d/%d.png", "https": true}
//   {"ordinal": 43, "overlayHost": "charts.example.org"}
// An entry with "services" holds the hosts of the place web services and is left to them.
// "host", "template" and "overlayHost" are each optional (at least one must be given); only
// sources whose label layer has a host of its own take "overlayHost". A template must keep
// the placeholders (%d, %s) of the built-in one in the same order, so the URL builder fills
// it the same way. A bad entry is reported with its line and ignored; never throws.
SourceOverrideResult applySourceOverrides(const SourceTemplates& base, const QByteArray& json,
                                          const QString& fileName);

// Reads the file; a missing file leaves the templates as they are without a message.
SourceOverrideResult loadSourceOverrides(const SourceTemplates& base, const QString& path);

}  // namespace korvane
