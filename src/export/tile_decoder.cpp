/*
 * Decodes tile images of any format into 8-bit RGB or RGBA buffers, scales or blends them into a
 * larger RGB strip, and encodes pixel buffers back to JPEG or PNG. TileDecoder::decode picks the
 * decoder from the detected image type: JPEG goes through a TurboJPEG handle kept in Impl, PNG
 * through a libspng context made per call, and anything else through an in-memory GDAL dataset.
 * decodeRgbInto first tries to decompress a JPEG of exactly the target's size straight into the
 * target with its pitch; otherwise it decodes into Impl's reused scratch image and copies that
 * with nearest-pixel scaling. A TileDecoder's handle and scratch are not locked, so concurrent
 * decoding needs one decoder per thread.
 */
#include "export/tile_decoder.h"

#include <cpl_vsi.h>
#include <gdal.h>
#include <spng.h>
#include <turbojpeg.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/image_type.h"
#include "export/gdal_writer.h"
#include "io/file_descriptor.h"

namespace korvane {
namespace {

// Tiles are small; anything larger is refused rather than allocated.
constexpr int kMaxEdge = 16384;

// Frees the TurboJPEG handle when a TjHandle leaves scope, so every early return releases it.
struct TjDeleter {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Frees the libspng context on every return path of the PNG encoder and decoder.
struct SpngDeleter {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngDeleter>;

// Both edges must lie in 1..kMaxEdge; a zero, negative or wrapped size from a header is refused
// before any buffer is sized from it.
bool sane(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxEdge && height <= kMaxEdge;
}

bool decodePng(std::span<const std::uint8_t> bytes, int channels, PixelImage& image) {
    // The header limits and the later sane() check both cap the edges, so a hostile header cannot
    // make the resize below huge.
    const SpngContext ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0 ||
        spng_set_image_limits(ctx.get(), kMaxEdge, kMaxEdge) != 0) {
        return false;
    }
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
        !sane(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height))) {
        return false;
    }
    // The output layout depends only on `channels`, not on the file: a grey or palette PNG is
    // expanded by libspng to RGB8 or RGBA8.
    const int format = channels == 4 ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    std::size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), format, &size) != 0) {
        return false;
    }
    // Sizes are set before decoding, so on a failed decode `image` holds the new size with partly
    // written pixels.
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.channels = channels;
    image.pixels.resize(size);
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha only for 4-channel output; 3-channel output
    // drops transparency.
    return spng_decode_image(ctx.get(), image.pixels.data(), size, format,
                             channels == 4 ? SPNG_DECODE_TRNS : 0) == 0;
}

struct VsiMemFile {
    explicit VsiMemFile(std::span<const std::uint8_t> bytes) {
        // The counter gives each concurrent decode its own /vsimem/ name, so two threads never
        // open or unlink each other's file.
        static std::atomic<unsigned> counter{0};
        name = "/vsimem/korvane_tile_" + std::to_string(counter.fetch_add(1)) + ".img";
        // FALSE leaves the buffer owned by the caller: GDAL neither copies nor frees it, so
        // `bytes` must outlive this object and the dataset opened on it. The const_cast is only
        // read through, because the dataset is opened read-only.
        VSILFILE* file = VSIFileFromMemBuffer(name.c_str(), const_cast<GByte*>(bytes.data()),
                                              static_cast<vsi_l_offset>(bytes.size()), FALSE);
        if (file != nullptr) {
            VSIFCloseL(file);
        }
    }
    // Unlinking removes only the name; since ownership stayed with the caller, the tile's bytes
    // are untouched.
    ~VsiMemFile() { VSIUnlink(name.c_str()); }
    VsiMemFile(const VsiMemFile&) = delete;
    VsiMemFile& operator=(const VsiMemFile&) = delete;
    std::string name;
};

// Other formats through GDAL, palette and grey expanded to colour.
bool decodeWithGdal(std::span<const std::uint8_t> bytes, int channels, PixelImage& image) {
    // Registration runs on every call because the dataset below is opened by format detection.
    gdalAllRegister();
    const VsiMemFile file(bytes);
    // Errors from probing an unreadable tile are silenced, so a bad tile fails quietly with false.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const GdalDataset dataset(GDALOpen(file.name.c_str(), GA_ReadOnly));
    CPLPopErrorHandler();
    if (!dataset) {
        return false;
    }
    const int width = GDALGetRasterXSize(dataset.get());
    const int height = GDALGetRasterYSize(dataset.get());
    const int bands = GDALGetRasterCount(dataset.get());
    if (!sane(width, height) || bands < 1) {
        return false;
    }
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    image.width = width;
    image.height = height;
    image.channels = channels;
    // Prefilled with 255 so channels that no band supplies stay opaque or white: a 3-band image
    // decoded with 4 channels keeps alpha 255.
    image.pixels.assign(pixels * static_cast<std::size_t>(channels), 255);
    // Reads one band into every `channels`-th byte: pixel spacing `channels`, line spacing
    // `channels * width`, which interleaves bands in place.
    const auto readBand = [&](int band, int channel) {
        return GDALRasterIO(GDALGetRasterBand(dataset.get(), band), GF_Read, 0, 0, width, height,
                            image.pixels.data() + channel, width, height, GDT_Byte, channels,
                            channels * width) == CE_None;
    };
    GDALRasterBandH first = GDALGetRasterBand(dataset.get(), 1);
    GDALColorTableH table = GDALGetRasterColorTable(first);
    // With three or more bands, bands 1..min(bands, channels) fill the channels in order; a fourth
    // band becomes alpha only when 4 channels are wanted.
    if (bands >= 3) {
        const int wanted = std::min(bands, channels);
        for (int c = 0; c < wanted; ++c) {
            if (!readBand(c + 1, c)) {
                return false;
            }
        }
        return true;
    }
    // One or two bands: only band 1 is read, as palette indices or grey levels.
    std::vector<std::uint8_t> index(pixels);
    if (GDALRasterIO(first, GF_Read, 0, 0, width, height, index.data(), width, height, GDT_Byte, 0, 0) !=
        CE_None) {
        return false;
    }
    const int entries = table != nullptr ? GDALGetColorEntryCount(table) : 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* out = image.pixels.data() + i * static_cast<std::size_t>(channels);
        // An index with a palette entry takes its colour; without a table, or past the table's
        // end, the value is copied to R, G and B as grey (index 7 with 4 entries gives grey 7).
        if (table != nullptr && index[i] < entries) {
            const GDALColorEntry* entry = GDALGetColorEntry(table, index[i]);
            out[0] = static_cast<std::uint8_t>(entry->c1);
            out[1] = static_cast<std::uint8_t>(entry->c2);
            out[2] = static_cast<std::uint8_t>(entry->c3);
            if (channels == 4) {
                out[3] = static_cast<std::uint8_t>(entry->c4);
            }
        } else {
            out[0] = out[1] = out[2] = index[i];
        }
    }
    return true;
}

}  // namespace

bool readFileBytes(const std::string& fileName, std::vector<std::uint8_t>& bytes) {
    // Non-blocking, so that a named pipe at a tile's place does not wait for a writer.
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Anything other than a regular file (folder, pipe, socket) makes the read fail with false.
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The buffer is sized from fstat; an empty file returns true with no bytes, and bytes added
    // while reading are not read.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is retried rather than treated as failure.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            bytes.resize(done);  // the file shrank while being read
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct TileDecoder::Impl {
    // Created once per decoder and reused by every JPEG decode; a null handle makes header() fail,
    // so every JPEG then fails.
    TjHandle decompressor{tjInitDecompress()};
    // Reused by decodeRgbInto between tiles, so a non-JPEG or mismatched tile does not allocate a
    // new buffer each time.
    PixelImage scratch;

    bool decodeJpeg(std::span<const std::uint8_t> bytes, int channels, PixelImage& image) {
        int width = 0;
        int height = 0;
        if (!header(bytes, width, height)) {
            return false;
        }
        image.width = width;
        image.height = height;
        image.channels = channels;
        // The pitch passed to TurboJPEG is width × channels, packing rows with no padding, which
        // is the layout this resize allocates.
        image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                            static_cast<std::size_t>(channels));
        return tjDecompress2(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                             image.pixels.data(), width, width * channels, height,
                             channels == 4 ? TJPF_RGBA : TJPF_RGB, 0) == 0;
    }

    bool header(std::span<const std::uint8_t> bytes, int& width, int& height) {
        int subsampling = 0;
        int colourspace = 0;
        return decompressor &&
               tjDecompressHeader3(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                                   &width, &height, &subsampling, &colourspace) == 0 &&
               sane(width, height);
    }
};

TileDecoder::TileDecoder() : m_impl(std::make_unique<Impl>()) {}
TileDecoder::~TileDecoder() = default;

bool TileDecoder::decode(std::span<const std::uint8_t> bytes, int channels, PixelImage& image) {
    switch (detectImageType(bytes)) {
        case ImageType::Jpg:
            return m_impl->decodeJpeg(bytes, channels, image);
        case ImageType::Png:
            return decodePng(bytes, channels, image);
        case ImageType::Error:
            return false;
        default:
            return decodeWithGdal(bytes, channels, image);
    }
}

bool TileDecoder::decodeRgbInto(std::span<const std::uint8_t> bytes, const PixelView& target) {
    int width = 0;
    int height = 0;
    if (detectImageType(bytes) == ImageType::Jpg && m_impl->header(bytes, width, height) &&
        width == target.width && height == target.height) {
        return tjDecompress2(m_impl->decompressor.get(), bytes.data(),
                             static_cast<unsigned long>(bytes.size()), target.data, width,
                             static_cast<int>(target.pitch), height, TJPF_RGB, 0) == 0;
    }
    if (!decode(bytes, 3, m_impl->scratch)) {
        return false;
    }
    // Reached for PNG, GDAL formats and JPEG of another size; the 3-channel scratch is scaled to
    // the view.
    copyScaledRgb(m_impl->scratch, target);
    return true;
}

void copyScaledRgb(const PixelImage& source, const PixelView& target) {
    const auto channels = static_cast<std::size_t>(source.channels);
    for (int y = 0; y < target.height; ++y) {
        // Nearest source row by integer division: a 512-row source into 256 target rows maps
        // target row 10 to source row 20.
        const auto sy =
            static_cast<std::size_t>(static_cast<std::int64_t>(y) * source.height / target.height);
        const std::uint8_t* row =
            source.pixels.data() + sy * static_cast<std::size_t>(source.width) * channels;
        std::uint8_t* out = target.data + y * target.pitch;
        // Equal widths with 3 channels allow one row copy instead of a pixel loop.
        if (source.width == target.width && channels == 3) {
            std::memcpy(out, row, static_cast<std::size_t>(target.width) * 3);
            continue;
        }
        for (int x = 0; x < target.width; ++x) {
            const auto sx =
                static_cast<std::size_t>(static_cast<std::int64_t>(x) * source.width / target.width);
            // Only the first three bytes of each source pixel are copied, so a 4-channel source
            // loses its alpha.
            std::memcpy(out + 3 * x, row + sx * channels, 3);
        }
    }
}

void blendOverRgb(const PixelImage& overlay, const PixelView& target) {
    // A non-RGBA or empty overlay leaves the target unchanged.
    if (overlay.channels != 4 || overlay.width <= 0 || overlay.height <= 0) {
        return;
    }
    for (int y = 0; y < target.height; ++y) {
        const auto sy =
            static_cast<std::size_t>(static_cast<std::int64_t>(y) * overlay.height / target.height);
        const std::uint8_t* row = overlay.pixels.data() + sy * static_cast<std::size_t>(overlay.width) * 4;
        std::uint8_t* out = target.data + y * target.pitch;
        for (int x = 0; x < target.width; ++x) {
            const auto sx =
                static_cast<std::size_t>(static_cast<std::int64_t>(x) * overlay.width / target.width);
            const std::uint8_t* src = row + sx * 4;
            const unsigned alpha = src[3];
            for (int c = 0; c < 3; ++c) {
                std::uint8_t& dst = out[3 * x + c];
                // Rounded alpha blend: src 200, alpha 128, dst 100 gives (25600 + 12700 + 127) /
                // 255 = 150.
                dst = static_cast<std::uint8_t>((src[c] * alpha + dst * (255 - alpha) + 127) / 255);
            }
        }
    }
}

std::vector<std::uint8_t> encodeJpeg(const PixelImage& image, int quality) {
    const TjHandle compressor(tjInitCompress());
    if (!compressor || (image.channels != 3 && image.channels != 4)) {
        return {};
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(
        compressor.get(), image.pixels.data(), image.width, image.width * image.channels, image.height,
        image.channels == 4 ? TJPF_RGBA : TJPF_RGB, &buffer, &size, TJSAMP_444, quality, 0);
    std::vector<std::uint8_t> bytes;
    if (result == 0) {
        bytes.assign(buffer, buffer + size);
    }
    tjFree(buffer);
    return bytes;
}

std::vector<std::uint8_t> encodePng(const PixelImage& image) {
    const SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx || (image.channels != 3 && image.channels != 4)) {
        return {};
    }
    // Encoding into memory lets the finished PNG be fetched with spng_get_png_buffer after
    // SPNG_ENCODE_FINALIZE.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = image.channels == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0 ||
        spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    std::size_t size = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
    if (buffer == nullptr || error != 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer),
                                    static_cast<std::uint8_t*>(buffer) + size);
    // The buffer from spng_get_png_buffer belongs to the caller; it is copied into the vector and
    // then freed.
    std::free(buffer);
    return bytes;
}

}  // namespace korvane
