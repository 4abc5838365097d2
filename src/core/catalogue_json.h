#pragma once
// The map catalogue as JSON, for the map page. The build writes it into the page's files, so the
// page's map types, folders, hosts and named constants come from the one table in map_source.cpp.
#include <QByteArray>
#include <QJsonObject>

#include "core/map_source.h"

namespace korvane {

// {"constants": {"NOKIA_TOKES": [...], "STYLEMAP_NOLABEL": "...", "ARCGIS_URL": "..."},
//  "sources": [one object per map type, in ordinal order]}. Never throws.
QJsonObject catalogueJsonObject();
// The same, as indented UTF-8 text ending in a line break.
QByteArray catalogueJson();

// The fields of one source's object, in the order written.
QJsonObject sourceJson(const MapSource& source);

}  // namespace korvane
