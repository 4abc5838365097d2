/*
 * Streams JPEG and PNG images to a file row by row. The JPEG writer drives libjpeg through a
 * custom destination, and catches its fatal errors with setjmp/longjmp so they become IoError
 * exceptions. The PNG writer writes the chunks itself: a header, an optional colour key, IDAT
 * chunks holding PngRowDeflater's pieces wrapped in the zlib header and trailer, then IEND.
 * Callers must call writeRows until exactly height rows are in, then call finish(). Only finish()
 * commits the AtomicFileWriter.
 */
#include "export/stream_image_writer.h"

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/error.h"
#include "export/png_row_deflater.h"

namespace korvane {
namespace {

// 64 KiB (64 << 10 = 65536 bytes) of encoder output are gathered before each file write.
constexpr std::size_t kJpegBuffer = std::size_t{64} << 10;

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the setjmp of jpegGuarded() (only libjpeg frames and trivially destructible lambdas lie in
// between, so no C++ object is skipped).
struct JpegErrorManager {
    // Must stay the first member: jumpOnError casts cinfo->err, which points at pub, back to the
    // whole struct.
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX]{};
};

[[noreturn]] void jumpOnError(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

template <typename Step>
bool jpegGuarded(JpegErrorManager& error, Step&& step) {
    // setjmp returns 0 on the direct call and nonzero when jumpOnError longjmps back, which turns
    // a libjpeg fatal error into false.
    if (setjmp(error.jump) != 0) {
        return false;
    }
    step();
    return true;
}

// Output of the encoder into the file. A failed write cannot travel through libjpeg as an
// exception, so it is kept and reported after the libjpeg call returns.
struct JpegDestination {
    jpeg_destination_mgr pub{};
    AtomicFileWriter* file = nullptr;
    std::vector<JOCTET> buffer;
    std::string error;

    static JpegDestination& of(j_compress_ptr cinfo) {
        return *static_cast<JpegDestination*>(cinfo->client_data);
    }

    // Runs inside libjpeg callbacks, so no exception may escape. The first failure is stored, and
    // later writes are skipped, so the message stays that of the first failure.
    void put(std::size_t size) noexcept {
        if (!error.empty()) {
            return;
        }
        try {
            file->write(buffer.data(), size);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    void reset() {
        pub.next_output_byte = buffer.data();
        pub.free_in_buffer = buffer.size();
    }
};

void initDestination(j_compress_ptr cinfo) {
    JpegDestination::of(cinfo).reset();
}

// libjpeg calls this when the buffer is full. The whole buffer is written and handed back, and
// TRUE tells libjpeg not to suspend.
boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    JpegDestination& destination = JpegDestination::of(cinfo);
    destination.put(destination.buffer.size());
    destination.reset();
    return TRUE;
}

// Only the filled part is written. For example, with 65536 bytes of buffer and 1000 free, 64536
// bytes are written.
void termDestination(j_compress_ptr cinfo) {
    JpegDestination& destination = JpegDestination::of(cinfo);
    destination.put(destination.buffer.size() - destination.pub.free_in_buffer);
}

class JpegStreamWriter final : public StreamImageWriter {
public:
    JpegStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width, int height, int quality)
        : m_file(std::move(file)), m_width(width), m_height(height) {
        m_cinfo.err = jpeg_std_error(&m_error.pub);
        m_error.pub.error_exit = jumpOnError;
        m_error.pub.output_message = ignoreMessage;
        m_destination.file = m_file.get();
        m_destination.buffer.resize(kJpegBuffer);
        m_destination.pub.init_destination = initDestination;
        m_destination.pub.empty_output_buffer = emptyOutputBuffer;
        m_destination.pub.term_destination = termDestination;
        if (!jpegGuarded(m_error, [this] { jpeg_create_compress(&m_cinfo); })) {
            throw IoError(m_error.message);
        }
        m_cinfo.client_data = &m_destination;
        m_cinfo.dest = &m_destination.pub;
        m_cinfo.image_width = static_cast<JDIMENSION>(width);
        m_cinfo.image_height = static_cast<JDIMENSION>(height);
        m_cinfo.input_components = 3;
        m_cinfo.in_color_space = JCS_RGB;
        const bool started = jpegGuarded(m_error, [this, quality] {
            jpeg_set_defaults(&m_cinfo);
            // Quality outside 1..100 is clamped (0 becomes 1, 150 becomes 100). The TRUE argument
            // keeps baseline-compatible quantisation tables.
            jpeg_set_quality(&m_cinfo, std::clamp(quality, 1, 100), TRUE);
            jpeg_start_compress(&m_cinfo, TRUE);
        });
        // A throwing constructor gets no destructor call, so the compressor is destroyed here.
        // check() then throws libjpeg's message or the stored write error.
        if (!started || !m_destination.error.empty()) {
            jpeg_destroy_compress(&m_cinfo);
            check(started);
        }
    }
    ~JpegStreamWriter() override { jpeg_destroy_compress(&m_cinfo); }
    JpegStreamWriter(const JpegStreamWriter&) = delete;
    JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

    void writeRows(const std::uint8_t* pixels, int rows) override {
        // Rows beyond the height are refused before anything is encoded. For example, with height
        // 100 and 90 rows in, 20 more rows throw.
        if (rows <= 0 || m_rows + rows > m_height) {
            throw IoError("too many rows for the JPEG image");
        }
        m_rowPointers.resize(static_cast<std::size_t>(rows));
        const auto stride = static_cast<std::size_t>(m_width) * 3;
        for (std::size_t i = 0; i < m_rowPointers.size(); ++i) {
            // Each row starts width * 3 bytes after the previous one (width 1000 gives 3000).
            // libjpeg takes non-const row pointers but only reads the rows.
            m_rowPointers[i] = const_cast<JSAMPROW>(pixels + i * stride);
        }
        check(jpegGuarded(m_error, [this, rows] {
            JDIMENSION done = 0;
            // jpeg_write_scanlines may take fewer rows than offered, so the loop continues from
            // the first row not yet taken.
            while (done < static_cast<JDIMENSION>(rows)) {
                done += jpeg_write_scanlines(&m_cinfo, m_rowPointers.data() + done,
                                             static_cast<JDIMENSION>(rows) - done);
            }
        }));
        m_rows += rows;
    }

    void finish() override {
        if (m_rows != m_height) {
            throw IoError("the JPEG image is missing rows");
        }
        // jpeg_finish_compress calls termDestination for the last bytes. check() reports a
        // deferred write error before the file is committed.
        check(jpegGuarded(m_error, [this] { jpeg_finish_compress(&m_cinfo); }));
        m_file->commit();
    }

private:
    // libjpeg's own error is reported first; a stored write error is reported only when libjpeg
    // succeeded.
    void check(bool ok) const {
        if (!ok) {
            throw IoError(m_error.message);
        }
        if (!m_destination.error.empty()) {
            throw IoError(m_destination.error);
        }
    }

    std::unique_ptr<AtomicFileWriter> m_file;
    int m_width;
    int m_height;
    int m_rows = 0;
    JpegErrorManager m_error;
    JpegDestination m_destination;
    jpeg_compress_struct m_cinfo{};
    std::vector<JSAMPROW> m_rowPointers;
};

// PNG written chunk by chunk: the header, the colour key, the image data as one IDAT chunk
// per compressed piece (PngRowDeflater), the end. Readers join the IDAT chunks into one zlib
// stream, so the chunking is invisible to them.
class PngStreamWriter final : public StreamImageWriter {
public:
    PngStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width, int height, int compressionLevel,
                    const std::optional<std::array<std::uint8_t, 3>>& transparentColour, int threads)
        : m_file(std::move(file)),
          m_width(width),
          m_height(height),
          m_deflater(static_cast<std::size_t>(width) * 3, 3, compressionLevel, threads) {
        // Each row holds one filter byte plus width * 3 bytes, and must fit in 32 bits. The
        // largest width that passes is 1431655764.
        if (width <= 0 || height <= 0 || width > kPngMaxEdge || height > kPngMaxEdge ||
            static_cast<std::uint64_t>(width) * 3 + 1 > 0xFFFFFFFFu) {
            throw IoError("PNG: invalid image size");
        }
        // The literal carries a trailing NUL, so only its first 8 bytes are the PNG signature.
        static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
        m_file->write(kSignature, 8);
        std::string ihdr;
        appendBigEndian(ihdr, static_cast<std::uint32_t>(width));
        appendBigEndian(ihdr, static_cast<std::uint32_t>(height));
        // 8-bit truecolour, deflate, adaptive filtering, not interlaced.
        ihdr += std::string("\x08\x02\x00\x00\x00", 5);
        writeChunk("IHDR", {ihdr});
        if (transparentColour) {
            std::string trns;
            // A truecolour colour key stores each sample as a 16-bit big-endian value with a zero
            // high byte. For example, (255, 0, 128) becomes 00 FF 00 00 00 80.
            for (const std::uint8_t sample : *transparentColour) {
                trns += '\0';
                trns += static_cast<char>(sample);
            }
            writeChunk("tRNS", {trns});
        }
    }

    void writeRows(const std::uint8_t* pixels, int rows) override {
        if (rows <= 0 || m_rows + rows > m_height) {
            throw IoError("too many rows for the PNG image");
        }
        // The call that completes the image tells the deflater to end the stream.
        const bool last = m_rows + rows == m_height;
        const std::vector<std::string>* pieces = nullptr;
        try {
            pieces = &m_deflater.compress(pixels, rows, last);
        } catch (const std::runtime_error& e) {
            throw IoError(std::string("PNG: ") + e.what());
        }
        for (std::size_t i = 0; i < pieces->size(); ++i) {
            // The zlib header goes only into the first IDAT of the first call, and the trailer
            // only into the last IDAT of the final call. A call whose deflater returns no pieces
            // writes no chunk.
            const std::string header = m_rows == 0 && i == 0 ? m_deflater.header() : std::string();
            const std::string trailer =
                last && i + 1 == pieces->size() ? m_deflater.trailer() : std::string();
            writeChunk("IDAT", {header, (*pieces)[i], trailer});
        }
        m_rows += rows;
        if (last) {
            // IEND follows the last rows directly, so finish() only checks the row count and
            // commits.
            writeChunk("IEND", {});
        }
    }

    void finish() override {
        if (m_rows != m_height) {
            throw IoError("the PNG image is missing rows");
        }
        m_file->commit();
    }

private:
    // PNG's own limit on either side.
    static constexpr int kPngMaxEdge = 0x7FFFFFFF;

    static void appendBigEndian(std::string& out, std::uint32_t value) {
        // Most significant byte first. For example, 0x12345678 becomes 12 34 56 78.
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((value >> shift) & 0xFFu);
        }
    }

    // One chunk whose data is the concatenation of `parts`.
    void writeChunk(const char* type, std::initializer_list<std::string_view> parts) {
        std::size_t length = 0;
        for (const std::string_view part : parts) {
            length += part.size();
        }
        // PNG limits a chunk's data length to 2^31 - 1 bytes.
        if (length > 0x7FFFFFFFu) {
            throw IoError("PNG: a chunk is too large");
        }
        std::string head;
        appendBigEndian(head, static_cast<std::uint32_t>(length));
        head.append(type, 4);
        // The CRC covers the type and the data, not the length field.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        m_file->write(head.data(), head.size());
        for (const std::string_view part : parts) {
            if (!part.empty()) {
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), part.size());
                m_file->write(part.data(), part.size());
            }
        }
        std::string tail;
        appendBigEndian(tail, static_cast<std::uint32_t>(crc));
        m_file->write(tail.data(), tail.size());
    }

    std::unique_ptr<AtomicFileWriter> m_file;
    int m_width;
    int m_height;
    int m_rows = 0;
    PngRowDeflater m_deflater;
};

}  // namespace

std::unique_ptr<StreamImageWriter> makeJpegStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width,
                                                        int height, int quality) {
    return std::make_unique<JpegStreamWriter>(std::move(file), width, height, quality);
}

std::unique_ptr<StreamImageWriter> makePngStreamWriter(
    std::unique_ptr<AtomicFileWriter> file, int width, int height, int compressionLevel,
    const std::optional<std::array<std::uint8_t, 3>>& transparentColour, int threads) {
    return std::make_unique<PngStreamWriter>(std::move(file), width, height, compressionLevel,
                                             transparentColour, threads);
}

// Integer division, then clamped. Quality 85 gives 1, quality 20 gives 8, quality 1 gives 9, and
// quality 100 gives 0, which is raised to 1.
int pngCompressionLevel(int quality) {
    return std::clamp((100 - quality) / 10, 1, 9);
}

}  // namespace korvane
