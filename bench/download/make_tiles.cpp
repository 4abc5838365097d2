// Writes a block of synthetic JPEG map tiles for the download benchmark:
//   make_tiles DIR ZOOM X0 Y0 COLUMNS ROWS
// Tile (x, y) goes to DIR/<zoom>/<y>/<x> (no extension, row before column), the path of an
// ArcGIS tile address below ".../MapServer/tile/", so a static web server serves the
// block as it is. Each tile is 256x256, smooth colour plus noise whose strength is tuned
// per tile until the file lies between 15 and 25 KB, like real satellite tiles.

#include <turbojpeg.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kQuality = 80;
constexpr unsigned long kMinBytes = 15 * 1024;
constexpr unsigned long kMaxBytes = 25 * 1024;

struct TjDestroy {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
struct TjFree {
    void operator()(unsigned char* buffer) const noexcept { tjFree(buffer); }
};
using JpegBuffer = std::unique_ptr<unsigned char, TjFree>;

// Only a whole string of decimal digits fitting an int is taken: "", "12x" and "-1" all throw.
int parseNumber(std::string_view text, const char* what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        throw std::runtime_error(std::string("bad ") + what + ": " + std::string(text));
    }
    return value;
}

// Gradient in the tile's own colours plus uniform noise of +-`noise`.
void paint(std::vector<unsigned char>& pixels, std::mt19937& random, int noise) {
    // The base colour is drawn first from the generator the caller passes in, so a generator
    // reseeded with the same value gives the same colours.
    std::uniform_int_distribution<int> base(40, 200);
    const int r0 = base(random);
    const int g0 = base(random);
    const int b0 = base(random);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    // A separate engine seeded with the fourth draw gives each call with the same seed the same
    // noise pattern, so only the noise strength changes between trials.
    std::mt19937 pixelRandom(random());
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &pixels[static_cast<std::size_t>((y * kSize + x) * 3)];
            // `shade` runs from 0 to 63 ((255 + 255) / 8), so red rises by up to 31, green by up
            // to 21 and blue falls by up to 15 across the tile; the clamp keeps each channel a
            // byte once noise of up to 64 is added.
            const int shade = (x + y) / 8;
            const int n = noise > 0 ? jitter(pixelRandom) : 0;
            p[0] = static_cast<unsigned char>(std::clamp(r0 + shade / 2 + n, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp(g0 + shade / 3 + n, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(b0 - shade / 4 + n, 0, 255));
        }
    }
}

// A null `out` lets TurboJPEG allocate the buffer. A pitch of 0 means rows of width times three
// bytes, matching `paint`. A failed call frees whatever buffer was allocated before throwing.
JpegBuffer compress(void* handle, const std::vector<unsigned char>& pixels, unsigned long& size) {
    unsigned char* out = nullptr;
    size = 0;
    if (tjCompress2(handle, pixels.data(), kSize, 0, kSize, TJPF_RGB, &out, &size, TJSAMP_420, kQuality, 0) !=
        0) {
        tjFree(out);
        throw std::runtime_error(std::string("tjCompress2: ") + tjGetErrorStr2(handle));
    }
    return JpegBuffer(out);
}

// The stream is checked after the write, so a failed open and a failed write both throw.
void writeFile(const std::filesystem::path& path, const unsigned char* bytes, unsigned long size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

// Exit status 2 for wrong usage, 1 for any error, 0 on success.
int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: make_tiles DIR ZOOM X0 Y0 COLUMNS ROWS\n";
        return 2;
    }
    try {
        const std::filesystem::path root(argv[1]);
        const int zoom = parseNumber(argv[2], "zoom");
        const int x0 = parseNumber(argv[3], "x0");
        const int y0 = parseNumber(argv[4], "y0");
        const int columns = parseNumber(argv[5], "columns");
        const int rows = parseNumber(argv[6], "rows");

        const std::unique_ptr<void, TjDestroy> handle(tjInitCompress());
        if (!handle) {
            throw std::runtime_error("tjInitCompress failed");
        }
        // One RGB buffer of 256 * 256 * 3 bytes is reused for every trial, since `paint`
        // overwrites all of it.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(kSize * kSize * 3));
        // A fixed seed makes the same arguments produce the same tiles on every run.
        std::mt19937 random(12345);
        // Targets lie 512 bytes inside the allowed range, between 15872 and 25088 bytes.
        std::uniform_int_distribution<unsigned long> target(kMinBytes + 512, kMaxBytes - 512);
        unsigned long smallest = kMaxBytes;
        unsigned long largest = 0;
        // Rows form the outer loop because the path is zoom/y/x, so each row folder is created
        // once before its tiles.
        for (int y = y0; y < y0 + rows; ++y) {
            const std::filesystem::path rowFolder = root / std::to_string(zoom) / std::to_string(y);
            std::filesystem::create_directories(rowFolder);
            for (int x = x0; x < x0 + columns; ++x) {
                // Both draws come from the shared generator in scan order, so a tile's target and
                // content depend on its place in that order.
                const unsigned long wanted = target(random);
                const std::uint32_t seed = random();
                // The size grows with the noise: bisect on it until the file is close enough.
                int low = 0;
                // The search runs over noise 0..63. Each step halves the interval, so it closes
                // within eight steps; for example, if noise 32 gives a file under the target, the
                // next try is 48.
                int high = 64;
                JpegBuffer best;
                unsigned long bestSize = 0;
                for (int step = 0; step < 8; ++step) {
                    const int noise = (low + high) / 2;
                    // Reseeding on each step repaints the same tile with only the noise changed,
                    // which is what makes the size follow the noise.
                    std::mt19937 tileRandom(seed);
                    paint(pixels, tileRandom, noise);
                    unsigned long size = 0;
                    JpegBuffer jpeg = compress(handle.get(), pixels, size);
                    const bool inRange = size >= kMinBytes && size <= kMaxBytes;
                    const bool bestInRange = bestSize >= kMinBytes && bestSize <= kMaxBytes;
                    // The first trial is always kept. After that, an in-range size beats an
                    // out-of-range one, and between trials of the same kind the one nearer the
                    // target wins. A tie keeps the earlier trial: with a target of 20000, 14000
                    // does not replace 26000.
                    if (!best || (inRange && !bestInRange) ||
                        (inRange == bestInRange &&
                         (size > wanted ? size - wanted : wanted - size) <
                             (bestSize > wanted ? bestSize - wanted : wanted - bestSize))) {
                        best = std::move(jpeg);
                        bestSize = size;
                    }
                    // A file that is too small needs more noise.
                    if (size < wanted) {
                        low = noise + 1;
                    } else {
                        high = noise;
                    }
                    if (low >= high) {
                        break;
                    }
                }
                // The tile fails only when none of the trials came out inside 15..25 KB.
                if (bestSize < kMinBytes || bestSize > kMaxBytes) {
                    throw std::runtime_error("tile " + std::to_string(x) + "," + std::to_string(y) +
                                             " came out at " + std::to_string(bestSize) + " bytes");
                }
                smallest = std::min(smallest, bestSize);
                largest = std::max(largest, bestSize);
                writeFile(rowFolder / std::to_string(x), best.get(), bestSize);
            }
        }
        // With zero columns or rows, no tile is written and the counters keep their starting
        // values.
        std::cout << "make_tiles: " << columns * rows << " tiles, " << smallest << ".." << largest
                  << " bytes\n";
    } catch (const std::exception& error) {
        // Filesystem errors from creating folders also end up here.
        std::cerr << "make_tiles: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
