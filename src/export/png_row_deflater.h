#pragma once

// The image data of a PNG (filtered rows in one zlib stream) compressed on several threads:
// the rows are cut into pieces, each piece is filtered and deflated on its own as raw deflate
// ending in a full flush (byte-aligned, no dictionary carried over), so the pieces joined in
// order form one valid deflate stream; their Adler-32 sums are combined into the stream's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

class PngRowDeflater {
public:
    // Rows of `stride` bytes (8-bit samples, `bytesPerPixel` per pixel) compressed at zlib
    // level `level` 0..9 on `threads` threads, the caller's included (0: one per core).
    // Throws std::bad_alloc only.
    PngRowDeflater(std::size_t stride, int bytesPerPixel, int level, int threads);
    ~PngRowDeflater();
    PngRowDeflater(const PngRowDeflater&) = delete;
    PngRowDeflater& operator=(const PngRowDeflater&) = delete;

    // The two bytes of the zlib header for the level.
    std::string header() const;
    // Filters and compresses the next `rows` rows (packed); `last` ends the stream. Returns the
    // compressed pieces in order, valid until the next call. Throws std::runtime_error when
    // zlib fails.
    const std::vector<std::string>& compress(const std::uint8_t* pixels, int rows, bool last);
    // The Adler-32 of every filtered byte so far, big-endian: the stream's trailer once the
    // last rows are in.
    std::string trailer() const;
    // Threads that compress, the caller's included.
    int threads() const { return static_cast<int>(m_workers.size()) + 1; }

private:
    struct Piece {
        int firstRow = 0;
        int rows = 0;
        std::uint32_t adler = 1;
        std::size_t filteredBytes = 0;
        std::string error;
    };
    struct Worker;

    void helperLoop(std::size_t index);
    void runPieces(Worker& worker);
    void compressPiece(Worker& worker, std::size_t index);

    std::size_t m_stride;
    int m_bytesPerPixel;
    int m_level;
    int m_rowsPerPiece;
    std::vector<std::uint8_t> m_previousRow;  // the last row of the previous call, zero at first
    std::uint32_t m_adler = 1;

    // The current call's work, shared with the helper threads.
    const std::uint8_t* m_pixels = nullptr;
    bool m_last = false;
    std::vector<Piece> m_pieces;
    std::vector<std::string> m_output;
    std::size_t m_nextPiece = 0;
    std::size_t m_donePieces = 0;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;

    std::vector<std::unique_ptr<Worker>> m_workerStates;  // the caller's first, then one per helper
    std::vector<std::thread> m_workers;
};

}  // namespace korvane
