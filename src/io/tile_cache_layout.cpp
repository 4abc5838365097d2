/*
 * Builds and probes the paths of the tile cache. buildTileFilePath writes
 * <folder>/<z>/<a>/<b><extension> into a caller's string, and the other path functions are built
 * on it. findStoredTile builds the path once without an extension, then cuts it back to that stem
 * for each extension it tries with stat. tileParentFolder cuts the built path at its last slash.
 * The layer-folder functions join the output folder to a source's catalogue folder and collapse
 * doubled slashes.
 */
#include "io/tile_cache_layout.h"

#include <sys/stat.h>

#include <charconv>

namespace korvane {
namespace {

// Writes the value in decimal with no allocation; 24 chars hold any long long, whose longest form
// is 20 chars with its minus sign.
void appendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// Folder strings of the catalogue start and end with "/", so joining them to an output
// folder that ends with one doubles it; every doubled separator becomes a single one.
std::string joinFolder(const std::string& outputDirectory, std::string_view folder) {
    std::string joined = outputDirectory;
    joined += folder;
    std::string out;
    out.reserve(joined.size());
    // Each slash that is followed by another one skips that second slash, so "/out/" + "/google/"
    // gives "/out//google/" and then "/out/google/"; each step drops at most one following slash,
    // so a run of three becomes two.
    for (std::size_t i = 0; i < joined.size(); ++i) {
        out += joined[i];
        if (joined[i] == '/' && i + 1 < joined.size() && joined[i + 1] == '/') {
            ++i;
        }
    }
    return out;
}

}  // namespace

void buildTileFilePath(std::string& out, std::string_view folder, const Tile& tile, int tilePathStyleIndex,
                       std::string_view extension) {
    // Index 0 puts the column before the row, and every other index puts the row first: for z=5,
    // x=3, y=7 this gives 5/3/7 for style 0 and 5/7/3 otherwise.
    const bool columnFirst = tilePathStyleIndex == 0;
    out.assign(folder);
    // The slash is added only when it is missing, so a folder ending in "/" is not doubled; an
    // empty folder gives a relative path that starts with the zoom.
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    appendNumber(out, tile.z);
    out += '/';
    appendNumber(out, columnFirst ? tile.x : tile.y);
    out += '/';
    appendNumber(out, columnFirst ? tile.y : tile.x);
    out += extension;
}

std::string tileFilePath(const std::string& folder, const Tile& tile, int tilePathStyleIndex,
                         std::string_view extension) {
    std::string path;
    buildTileFilePath(path, folder, tile, tilePathStyleIndex, extension);
    return path;
}

std::optional<std::string> findStoredTile(std::string_view folder, const Tile& tile, int tilePathStyleIndex,
                                          std::string_view expectedExtension) {
    std::string path;
    // Cuts the shared buffer back to the extensionless stem before each try, so one string serves
    // every extension; stat follows links, so a link to a regular file counts as stored.
    const auto isStored = [&path](std::string_view extension, std::size_t stem) {
        path.resize(stem);
        path += extension;
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    };
    buildTileFilePath(path, folder, tile, tilePathStyleIndex, "");
    const std::size_t stem = path.size();
    if (isStored(expectedExtension, stem)) {
        return path;
    }
    // The expected extension has already been tried; the rest follow the array's order and skip
    // that one, so the first match in this order wins.
    for (const std::string_view extension : kStoredTileExtensions) {
        if (extension != expectedExtension && isStored(extension, stem)) {
            return path;
        }
    }
    return std::nullopt;
}

std::string tileParentFolder(std::string_view folder, const Tile& tile, int tilePathStyleIndex) {
    std::string path;
    buildTileFilePath(path, folder, tile, tilePathStyleIndex, "");
    // The extensionless path always holds the slash written before its last number, so rfind finds
    // it; for example ".../5/3/7" becomes ".../5/3".
    path.resize(path.rfind('/'));
    return path;
}

std::string mainLayerFolder(const std::string& outputDirectory, MapType type) {
    return joinFolder(outputDirectory, mapSource(type).tileFolder);
}

std::string overlayLayerFolder(const std::string& outputDirectory, MapType type) {
    const std::string_view folder = mapSource(type).overlayFolder;
    // A source without an overlay gets an empty string, not the bare output folder.
    return folder.empty() ? std::string() : joinFolder(outputDirectory, folder);
}

}  // namespace korvane
