#include "export/png_row_deflater.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace korvane {
namespace {

// Rows of about this many bytes make one piece: large enough that restarting the dictionary
// at its start costs next to nothing, small enough that the threads share a strip evenly.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr std::array<Filter, 5> kFilters = {kNone, kSub, kUp, kAverage, kPaeth};

inline std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

inline std::uint64_t signedMagnitude(std::uint8_t value) {
    return static_cast<std::uint64_t>(value < 128 ? value : 256 - value);
}

// Writes the filter type and the filtered row to `out` (stride + 1 bytes). One plain loop per
// filter, so the compiler can vectorise it.
void filterRow(Filter filter, const std::uint8_t* row, const std::uint8_t* previous, std::size_t stride,
               std::size_t bpp, std::uint8_t* out) {
    out[0] = filter;
    std::uint8_t* filtered = out + 1;
    const std::size_t head = std::min(bpp, stride);
    switch (filter) {
        case kNone:
            std::copy_n(row, stride, filtered);
            break;
        case kSub:
            std::copy_n(row, head, filtered);
            for (std::size_t i = head; i < stride; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
            }
            break;
        case kUp:
            for (std::size_t i = 0; i < stride; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            }
            break;
        case kAverage:
            for (std::size_t i = 0; i < head; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - (previous[i] >> 1));
            }
            for (std::size_t i = head; i < stride; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + previous[i]) >> 1));
            }
            break;
        case kPaeth:
            // Without a left neighbour the predictor is the byte above.
            for (std::size_t i = 0; i < head; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            }
            for (std::size_t i = head; i < stride; ++i) {
                filtered[i] =
                    static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], previous[i], previous[i - bpp]));
            }
            break;
    }
}

// The usual measure of how well a row filtered with each filter will compress: the sum of
// the filtered bytes read as signed values (smaller is better), taken over every 7th byte
// (7 is prime to the 3 bytes of a pixel, so every colour is sampled) instead of the whole row,
// which would cost five filterings per row for a choice that the sample makes as well.
std::array<std::uint64_t, kFilters.size()> estimateFilters(const std::uint8_t* row,
                                                           const std::uint8_t* previous, std::size_t stride,
                                                           std::size_t bpp) {
    constexpr std::size_t kStep = 7;
    std::array<std::uint64_t, kFilters.size()> sums{};
    for (std::size_t i = 0; i < stride; i += kStep) {
        const int x = row[i];
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        sums[kNone] += signedMagnitude(static_cast<std::uint8_t>(x));
        sums[kSub] += signedMagnitude(static_cast<std::uint8_t>(x - a));
        sums[kUp] += signedMagnitude(static_cast<std::uint8_t>(x - b));
        sums[kAverage] += signedMagnitude(static_cast<std::uint8_t>(x - ((a + b) >> 1)));
        sums[kPaeth] += signedMagnitude(static_cast<std::uint8_t>(x - (i >= bpp ? paeth(a, b, c) : b)));
    }
    return sums;
}

}  // namespace

struct PngRowDeflater::Worker {
    z_stream stream{};
    bool ready = false;
    std::vector<std::uint8_t> filtered;  // the row being deflated, its filter type first

    Worker(int level, std::size_t stride) {
        filtered.resize(stride + 1);
        // Raw deflate: the zlib header and the Adler-32 are written around the joined pieces.
        ready = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Worker() {
        if (ready) {
            deflateEnd(&stream);
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
};

PngRowDeflater::PngRowDeflater(std::size_t stride, int bytesPerPixel, int level, int threads)
    : m_stride(stride),
      m_bytesPerPixel(bytesPerPixel),
      m_level(std::clamp(level, 0, 9)),
      m_rowsPerPiece(
          static_cast<int>(std::max<std::size_t>(1, kPieceBytes / std::max<std::size_t>(stride, 1)))),
      m_previousRow(stride, 0) {
    if (threads <= 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    for (int i = 0; i < threads; ++i) {
        m_workerStates.push_back(std::make_unique<Worker>(m_level, m_stride));
    }
    for (int i = 1; i < threads; ++i) {
        m_workers.emplace_back([this, i] { helperLoop(static_cast<std::size_t>(i)); });
    }
}

PngRowDeflater::~PngRowDeflater() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    for (std::thread& worker : m_workers) {
        worker.join();
    }
}

std::string PngRowDeflater::header() const {
    // CMF: deflate with a 32 KiB window; FLG: the level's class, with the check bits that
    // make the pair a multiple of 31.
    const int levelClass = m_level <= 1 ? 0 : m_level <= 5 ? 1 : m_level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    return {static_cast<char>(cmf), static_cast<char>(flg)};
}

std::string PngRowDeflater::trailer() const {
    return {static_cast<char>(m_adler >> 24), static_cast<char>(m_adler >> 16),
            static_cast<char>(m_adler >> 8), static_cast<char>(m_adler)};
}

const std::vector<std::string>& PngRowDeflater::compress(const std::uint8_t* pixels, int rows, bool last) {
    {
        const std::lock_guard lock(m_mutex);
        m_pixels = pixels;
        m_last = last;
        // At least one piece per thread, so that a short batch still uses every core.
        const int perThread = (rows + threads() - 1) / threads();
        const int rowsPerPiece = std::max(1, std::min(m_rowsPerPiece, perThread));
        m_pieces.clear();
        for (int first = 0; first < rows; first += rowsPerPiece) {
            m_pieces.push_back(Piece{first, std::min(rowsPerPiece, rows - first), 1, 0, {}});
        }
        m_output.resize(m_pieces.size());
        m_nextPiece = 0;
        m_donePieces = 0;
        ++m_generation;
        m_changed.notify_all();
    }
    runPieces(*m_workerStates.front());
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_donePieces == m_pieces.size(); });
    }
    for (const Piece& piece : m_pieces) {
        if (!piece.error.empty()) {
            throw std::runtime_error(piece.error);
        }
        m_adler = static_cast<std::uint32_t>(
            adler32_combine(m_adler, piece.adler, static_cast<z_off_t>(piece.filteredBytes)));
    }
    if (rows > 0) {
        std::copy_n(pixels + static_cast<std::size_t>(rows - 1) * m_stride, m_stride, m_previousRow.begin());
    }
    return m_output;
}

void PngRowDeflater::helperLoop(std::size_t index) {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping) {
                return;
            }
            seen = m_generation;
        }
        runPieces(*m_workerStates[index]);
    }
}

void PngRowDeflater::runPieces(Worker& worker) {
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_nextPiece == m_pieces.size()) {
                return;
            }
            index = m_nextPiece++;
        }
        compressPiece(worker, index);
        const std::lock_guard lock(m_mutex);
        ++m_donePieces;
        if (m_donePieces == m_pieces.size()) {
            m_changed.notify_all();
        }
    }
}

void PngRowDeflater::compressPiece(Worker& worker, std::size_t index) {
    Piece& piece = m_pieces[index];
    std::string& out = m_output[index];
    out.clear();
    if (!worker.ready || deflateReset(&worker.stream) != Z_OK) {
        piece.error = "cannot start the PNG compression";
        return;
    }
    z_stream& stream = worker.stream;
    std::size_t used = 0;
    // Runs deflate with `flush` until it has taken all input and, for a flush, written all
    // it owes, growing the output as needed.
    const auto run = [&](int flush) {
        for (;;) {
            if (out.size() - used < 4096) {
                out.resize(std::max<std::size_t>(out.size() * 2, used + 65536));
            }
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            stream.avail_out = static_cast<uInt>(out.size() - used);
            const int result = deflate(&stream, flush);
            used = out.size() - stream.avail_out;
            if (result == Z_STREAM_ERROR) {
                return false;
            }
            if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0 && stream.avail_in == 0) {
                return true;
            }
        }
    };
    const auto bpp = static_cast<std::size_t>(m_bytesPerPixel);
    const bool lastPiece = m_last && index + 1 == m_pieces.size();
    out.resize(m_stride * static_cast<std::size_t>(piece.rows) / 2 + 65536);
    std::uint32_t adler = adler32(0, nullptr, 0);
    for (int r = piece.firstRow; r < piece.firstRow + piece.rows; ++r) {
        const std::uint8_t* row = m_pixels + static_cast<std::size_t>(r) * m_stride;
        const std::uint8_t* previous = r == 0 ? m_previousRow.data() : row - m_stride;
        const auto sums = estimateFilters(row, previous, m_stride, bpp);
        const auto best = static_cast<std::size_t>(std::min_element(sums.begin(), sums.end()) - sums.begin());
        std::vector<std::uint8_t>& chosen = worker.filtered;
        filterRow(kFilters[best], row, previous, m_stride, bpp, chosen.data());
        adler = static_cast<std::uint32_t>(adler32(adler, chosen.data(), static_cast<uInt>(chosen.size())));
        stream.next_in = chosen.data();
        stream.avail_in = static_cast<uInt>(chosen.size());
        if (!run(Z_NO_FLUSH)) {
            piece.error = "the PNG compression failed";
            return;
        }
    }
    // A full flush ends the piece on a byte boundary without the final-block mark, so the next
    // piece's blocks can follow; the image's last piece ends the stream.
    if (!run(lastPiece ? Z_FINISH : Z_FULL_FLUSH)) {
        piece.error = "the PNG compression failed";
        return;
    }
    out.resize(used);
    piece.adler = adler;
    piece.filteredBytes = static_cast<std::size_t>(piece.rows) * (m_stride + 1);
}

}  // namespace korvane
