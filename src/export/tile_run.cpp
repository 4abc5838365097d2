/*
 * Holds what every output kind shares. The constructor makes the output folder end with "/". run()
 * wraps the subclass's execute() so that convertCompleted is reported once, whether execute()
 * returns or throws. dropLevelsWithoutTiles() deselects empty levels before an export writes.
 * makeTileRun maps an output kind to its subclass.
 */
#include "export/tile_run.h"

#include <stdexcept>
#include <string>

#include "export/arcgis_export.h"
#include "export/google_earth_export.h"
#include "export/merge_run.h"
#include "export/tile_database_export.h"

namespace korvane {

// m_levels is declared after m_job, so it copies the zoom levels from the task already moved in.
TileRun::TileRun(TileRunJob job) : m_job(std::move(job)), m_levels(m_job.task.zoomLevels) {
    if (!m_job.outputFolder.endsWith('/')) {
        m_job.outputFolder += '/';
    }
}

MergeResult TileRun::run() {
    MergeResult result;
    const auto reportEnd = [this, &result](bool written) {
        if (m_job.callbacks.convertCompleted) {
            m_job.callbacks.convertCompleted(result.logFile, result.outputFile, written);
        }
    };
    try {
        execute(result);
    } catch (...) {
        // On a throw, the report names whatever execute() had put in result, marked as not
        // written, and the exception then reaches the caller.
        reportEnd(false);
        throw;
    }
    reportEnd(result.outputWritten);
    return result;
}

bool TileRun::dropLevelsWithoutTiles(const MergeSource& source, MergeResult& result) {
    bool any = false;
    for (int z = 0; z < kZoomLevelCount; ++z) {
        bool& selected = m_levels[static_cast<std::size_t>(z)];
        if (!selected) {
            continue;
        }
        if (source.hasStoredTiles(z, m_cancel)) {
            any = true;
        } else {
            // Deselecting the level here keeps forEachLevel from visiting it later.
            selected = false;
            result.failures.push_back(noTilesText(z, QString::fromStdString(source.tileFolder())));
        }
    }
    return any;
}

std::unique_ptr<TileRun> makeTileRun(ImageCombineType type, TileRunJob job) {
    switch (type) {
        case ImageCombineType::Bmp:
        case ImageCombineType::Jpg:
        case ImageCombineType::Png:
        case ImageCombineType::GeoTif:
            return std::make_unique<MergeRun>(static_cast<ImageType>(type), std::move(job));
        case ImageCombineType::MBTiles:
        case ImageCombineType::MBTilesEx:
        case ImageCombineType::OruxMaps:
        case ImageCombineType::RMaps:
            return std::make_unique<TileDatabaseExport>(type, std::move(job));
        case ImageCombineType::GoogleEarth:
            return std::make_unique<GoogleEarthExport>(std::move(job));
        case ImageCombineType::ArcGIS:
            return std::make_unique<ArcGisExport>(std::move(job));
    }
    // Reached only for a value outside the enumeration, since every listed case returns.
    throw std::invalid_argument("unknown output kind " + std::to_string(static_cast<int>(type)));
}

}  // namespace korvane
