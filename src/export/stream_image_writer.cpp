#include "export/stream_image_writer.h"

#include <jpeglib.h>
#include <spng.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>

#include "core/error.h"

namespace korvane {
namespace {

constexpr std::size_t kJpegBuffer = std::size_t{64} << 10;

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the setjmp of jpegGuarded() (only libjpeg frames and trivially destructible lambdas lie in
// between, so no C++ object is skipped).
struct JpegErrorManager {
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

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    JpegDestination& destination = JpegDestination::of(cinfo);
    destination.put(destination.buffer.size());
    destination.reset();
    return TRUE;
}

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
            jpeg_set_quality(&m_cinfo, std::clamp(quality, 1, 100), TRUE);
            jpeg_start_compress(&m_cinfo, TRUE);
        });
        if (!started || !m_destination.error.empty()) {
            jpeg_destroy_compress(&m_cinfo);
            check(started);
        }
    }
    ~JpegStreamWriter() override { jpeg_destroy_compress(&m_cinfo); }
    JpegStreamWriter(const JpegStreamWriter&) = delete;
    JpegStreamWriter& operator=(const JpegStreamWriter&) = delete;

    void writeRows(const std::uint8_t* pixels, int rows) override {
        if (rows <= 0 || m_rows + rows > m_height) {
            throw IoError("too many rows for the JPEG image");
        }
        m_rowPointers.resize(static_cast<std::size_t>(rows));
        const auto stride = static_cast<std::size_t>(m_width) * 3;
        for (std::size_t i = 0; i < m_rowPointers.size(); ++i) {
            m_rowPointers[i] = const_cast<JSAMPROW>(pixels + i * stride);
        }
        check(jpegGuarded(m_error, [this, rows] {
            JDIMENSION done = 0;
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
        check(jpegGuarded(m_error, [this] { jpeg_finish_compress(&m_cinfo); }));
        m_file->commit();
    }

private:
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

struct SpngDeleter {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

class PngStreamWriter final : public StreamImageWriter {
public:
    PngStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width, int height, int compressionLevel,
                    const std::optional<std::array<std::uint8_t, 3>>& transparentColour)
        : m_file(std::move(file)), m_ctx(spng_ctx_new(SPNG_CTX_ENCODER)), m_width(width), m_height(height) {
        if (!m_ctx) {
            throw IoError("cannot start the PNG encoder");
        }
        spng_ihdr ihdr{};
        ihdr.width = static_cast<std::uint32_t>(width);
        ihdr.height = static_cast<std::uint32_t>(height);
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        check(spng_set_png_stream(m_ctx.get(), writeToFile, this));
        check(spng_set_option(m_ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, std::clamp(compressionLevel, 0, 9)));
        check(spng_set_ihdr(m_ctx.get(), &ihdr));
        if (transparentColour) {
            spng_trns trns{};
            trns.red = (*transparentColour)[0];
            trns.green = (*transparentColour)[1];
            trns.blue = (*transparentColour)[2];
            check(spng_set_trns(m_ctx.get(), &trns));
        }
        check(spng_encode_image(m_ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                                SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    }

    void writeRows(const std::uint8_t* pixels, int rows) override {
        if (rows <= 0 || m_rows + rows > m_height) {
            throw IoError("too many rows for the PNG image");
        }
        const auto stride = static_cast<std::size_t>(m_width) * 3;
        for (int i = 0; i < rows; ++i, ++m_rows) {
            const int result =
                spng_encode_row(m_ctx.get(), pixels + static_cast<std::size_t>(i) * stride, stride);
            // The last row finishes the image (and writes its end) and answers SPNG_EOI.
            if (result != 0 && !(result == SPNG_EOI && m_rows + 1 == m_height)) {
                check(result);
            }
        }
    }

    void finish() override {
        if (m_rows != m_height) {
            throw IoError("the PNG image is missing rows");
        }
        if (!m_error.empty()) {
            throw IoError(m_error);
        }
        m_file->commit();
    }

private:
    static int writeToFile(spng_ctx*, void* user, void* data, std::size_t length) {
        auto* self = static_cast<PngStreamWriter*>(user);
        try {
            self->m_file->write(data, length);
            return 0;
        } catch (const std::exception& e) {
            self->m_error = e.what();
            return SPNG_IO_ERROR;
        }
    }

    void check(int result) const {
        if (result == 0) {
            return;
        }
        throw IoError(!m_error.empty() ? m_error : std::string("PNG: ") + spng_strerror(result));
    }

    std::unique_ptr<AtomicFileWriter> m_file;
    std::unique_ptr<spng_ctx, SpngDeleter> m_ctx;
    int m_width;
    int m_height;
    int m_rows = 0;
    std::string m_error;  // the first failed write
};

}  // namespace

std::unique_ptr<StreamImageWriter> makeJpegStreamWriter(std::unique_ptr<AtomicFileWriter> file, int width,
                                                        int height, int quality) {
    return std::make_unique<JpegStreamWriter>(std::move(file), width, height, quality);
}

std::unique_ptr<StreamImageWriter> makePngStreamWriter(
    std::unique_ptr<AtomicFileWriter> file, int width, int height, int compressionLevel,
    const std::optional<std::array<std::uint8_t, 3>>& transparentColour) {
    return std::make_unique<PngStreamWriter>(std::move(file), width, height, compressionLevel,
                                             transparentColour);
}

int pngCompressionLevel(int quality) {
    return std::clamp((100 - quality) / 10, 1, 9);
}

}  // namespace korvane
