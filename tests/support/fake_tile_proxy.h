#pragma once

// A fake tile server for download tests. It listens on 127.0.0.1 and acts as an HTTP proxy:
// a worker configured with useAsProxy() sends its requests for the real provider hosts of the
// real URL builder here (in absolute form, "http://mt1.google.cn/vt/..."), and nothing leaves
// the machine. It may also be used directly as an origin server. Every request is recorded,
// and each is answered by a plan: a function of the request, a queue of answers, or the
// default answer (a small PNG tile). Answers may fail in the ways tile servers fail: error
// statuses with HTML pages, redirects, slow answers, connections closed mid-answer, and
// images cut short.
//
// Header-only; built on LoopbackServer.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/area.h"
#include "download/download_settings.h"
#include "support/loopback_server.h"

namespace korvane::testutil {

// CRC-32 of PNG chunks (ISO 3309), bit by bit: a few bytes only.
inline std::uint32_t pngCrc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFFu);
    }
}

// A valid 1x1 RGBA PNG of the given colour (69 bytes). The pixels are stored in an
// uncompressed deflate block, so no compression library is needed.
inline std::string tinyPng(std::uint8_t red = 0x33, std::uint8_t green = 0x66, std::uint8_t blue = 0x99,
                           std::uint8_t alpha = 0xFF) {
    const auto chunk = [](std::string& out, std::string_view type, std::string_view data) {
        appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
        std::string typed(type);
        typed += data;
        out += typed;
        appendBigEndian32(out, pngCrc32(typed));
    };
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    appendBigEndian32(header, 1);                      // width
    appendBigEndian32(header, 1);                      // height
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(png, "IHDR", header);

    const std::string scanline{'\0', static_cast<char>(red), static_cast<char>(green),
                               static_cast<char>(blue), static_cast<char>(alpha)};
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : scanline) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521u;
        b = (b + a) % 65521u;
    }
    std::string zlib("\x78\x01\x01", 3);  // zlib header, final stored block
    zlib += static_cast<char>(scanline.size());
    zlib += '\0';
    zlib += static_cast<char>(~scanline.size() & 0xFF);
    zlib += '\xFF';
    zlib += scanline;
    appendBigEndian32(zlib, (b << 16) | a);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

// A valid 8x8 grey baseline JPEG (141 bytes, written by libjpeg), ending with FF D9.
inline std::string tinyJpeg() {
    static constexpr std::array<std::uint8_t, 141> kBytes{
        0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C, 0x0A, 0x10, 0x0E, 0x0D,
        0x0E, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1D,
        0x28, 0x3A, 0x33, 0x3D, 0x3C, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5C, 0x4E, 0x40, 0x44, 0x57,
        0x45, 0x37, 0x38, 0x50, 0x6D, 0x51, 0x57, 0x5F, 0x62, 0x67, 0x68, 0x67, 0x3E, 0x4D, 0x71, 0x79,
        0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08,
        0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00, 0x3F, 0xFF, 0xD9,
    };
    return std::string(reinterpret_cast<const char*>(kBytes.data()), kBytes.size());
}

// The image without its last `bytes` bytes: what a connection that broke off delivers.
inline std::string cutShort(std::string image, std::size_t bytes = 2) {
    image.resize(image.size() > bytes ? image.size() - bytes : 0);
    return image;
}

// How the fake server answers one request.
struct FakeAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "image/png";
    std::string location;                // Location header (redirects)
    std::chrono::milliseconds delay{0};  // wait before answering: a slow server
    bool held = false;                   // wait until FakeTileProxy::release()
    bool cutOff = false;                 // send the headers and half the body, then close

    // 200 with an image; the content type follows the bytes.
    static FakeAnswer image(std::string bytes) {
        FakeAnswer answer;
        answer.contentType = bytes.starts_with("\xFF\xD8") ? "image/jpeg" : "image/png";
        answer.body = std::move(bytes);
        return answer;
    }
    static FakeAnswer error(int status, std::string body = {}, std::string contentType = "text/html") {
        FakeAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        answer.contentType = std::move(contentType);
        return answer;
    }
    // A redirect; without a location the answer is a bare 3xx.
    static FakeAnswer redirect(std::string location, int status = 302) {
        FakeAnswer answer = error(status);
        answer.location = std::move(location);
        return answer;
    }
    FakeAnswer slow(std::chrono::milliseconds wait) const {
        FakeAnswer answer = *this;
        answer.delay = wait;
        return answer;
    }
    FakeAnswer heldBack() const {
        FakeAnswer answer = *this;
        answer.held = true;
        return answer;
    }
    FakeAnswer broken() const {
        FakeAnswer answer = *this;
        answer.cutOff = true;
        return answer;
    }
};

// One recorded request.
struct FakeRequest {
    int index = 0;       // order of arrival, from 0
    std::string target;  // through a proxy "http://host/path?query", directly "/path?query"
    std::string host;    // the Host header
    std::string userAgent;
    std::string proxyAuthorization;
    std::chrono::steady_clock::time_point arrived;
};

class FakeTileProxy {
public:
    using Plan = std::function<FakeAnswer(const FakeRequest&)>;

    // `threads`: every keep-alive connection of a client holds one server thread, so a test
    // with n workers needs more than n threads.
    explicit FakeTileProxy(std::size_t threads = 24) : m_server(threads) {
        m_server.get(".*", [this](const LoopbackRequest& request, const httplib::Request&,
                                  httplib::Response& response) { serve(request, response); });
        m_server.start();
    }

    FakeTileProxy(const FakeTileProxy&) = delete;
    FakeTileProxy& operator=(const FakeTileProxy&) = delete;

    int port() const { return m_server.port(); }
    // "127.0.0.1:<port>": a host for source templates that use the server directly.
    std::string hostAndPort() const { return m_server.host(); }

    // Sends a worker's requests here: custom proxy 127.0.0.1:<port>.
    void useAsProxy(DownloadSettings& settings) const {
        settings.proxyType = 2;
        settings.proxyHost = "127.0.0.1";
        settings.proxyPort = std::to_string(port());
    }

    // The answer when neither a plan nor the queue decides. Initially a PNG tile.
    void setDefaultAnswer(FakeAnswer answer) {
        const std::lock_guard lock(m_mutex);
        m_default = std::move(answer);
    }
    // Answers that are given in order, one per request, before the default answer.
    void enqueue(std::vector<FakeAnswer> answers) {
        const std::lock_guard lock(m_mutex);
        for (auto& answer : answers) {
            m_queue.push_back(std::move(answer));
        }
    }
    // Decides every answer (queue and default are then unused). Runs on server threads
    // under the fixture's lock: it must not call the fixture.
    void setPlan(Plan plan) {
        const std::lock_guard lock(m_mutex);
        m_plan = std::move(plan);
    }
    // Lets held answers go, the waiting ones and all later ones.
    void release() { m_server.release(); }

    int requestCount() const { return m_server.requestCount(); }
    std::vector<FakeRequest> requests() const {
        std::vector<FakeRequest> result;
        for (const LoopbackRequest& request : m_server.requests()) {
            result.push_back(fakeRequest(request));
        }
        return result;
    }
    // Waits until at least `count` requests arrived; false when `limit` passed first.
    bool waitForRequests(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        return m_server.waitForRequests(count, limit);
    }

private:
    static FakeRequest fakeRequest(const LoopbackRequest& request) {
        FakeRequest record;
        record.index = request.index;
        record.target = request.target;
        record.host = request.header("Host");
        record.userAgent = request.header("User-Agent");
        record.proxyAuthorization = request.header("Proxy-Authorization");
        record.arrived = request.arrived;
        return record;
    }

    void serve(const LoopbackRequest& request, httplib::Response& response) {
        const FakeRequest record = fakeRequest(request);
        FakeAnswer answer;
        {
            // Answers are chosen in the order the requests arrived, so the queued ones go to
            // the requests in turn.
            std::unique_lock lock(m_mutex);
            m_turn.wait(lock, [&] { return m_answered == record.index; });
            if (m_plan) {
                answer = m_plan(record);
            } else if (!m_queue.empty()) {
                answer = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                answer = m_default;
            }
            ++m_answered;
        }
        m_turn.notify_all();
        // A server that stops meanwhile answers 503 at once.
        if ((answer.delay.count() > 0 && !m_server.pause(answer.delay)) ||
            (answer.held && !m_server.waitForRelease())) {
            response.status = 503;
            return;
        }
        response.status = answer.status;
        if (!answer.location.empty()) {
            response.set_header("Location", answer.location);
        }
        if (answer.cutOff) {
            std::string body = answer.body.empty() ? tinyJpeg() : answer.body;
            const std::size_t length = body.size();
            response.set_content_provider(
                length, answer.contentType,
                [body = std::move(body)](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(body.data(), body.size() / 2);
                        return true;
                    }
                    return false;  // httplib closes the connection
                });
        } else {
            response.set_content(answer.body, answer.contentType);
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_turn;
    int m_answered = 0;  // requests whose answer was chosen
    std::deque<FakeAnswer> m_queue;
    FakeAnswer m_default = FakeAnswer::image(tinyPng());
    Plan m_plan;

    LoopbackServer m_server;  // last: stopped before the answers above go
};

// A port on 127.0.0.1 that refuses connections while the object lives: the socket is bound
// (so no one else gets the port) but never listens. A proxy there is a network that is down.
class ClosedPort {
public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("cannot reserve a port on 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
    }
    ~ClosedPort() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// The tiles of `bounds` in the order the download workers take them.
inline std::vector<Tile> tilesOf(const TileBounds& bounds) {
    TileCursor cursor;
    cursor.reset(bounds);
    std::vector<Tile> tiles;
    Tile tile;
    while (!cursor.finished()) {
        if (cursor.nextTile(tile)) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

}  // namespace korvane::testutil
