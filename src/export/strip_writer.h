#pragma once

// The writer thread of the merge: compresses and writes finished row strips while the next
// strip is decoded.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane {

// Hands finished row strips to a sink on a thread of its own, in the order they are
// submitted, so that decoding the next strip overlaps with compressing and writing the last
// one. Owns a fixed number of strip buffers: memory does not grow with the image.
class StripWriter {
public:
    // Writes one strip whose first row is image row `y`; throws on failure. Runs on the
    // writer thread.
    using Sink = std::function<void(const std::uint8_t* pixels, int y)>;

    StripWriter(Sink sink, int width, int stripRows, std::size_t bufferCount) : m_sink(std::move(sink)) {
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(stripRows) * 3;
        m_buffers.resize(bufferCount);
        for (auto& buffer : m_buffers) {
            buffer.resize(size);
            m_free.push_back(&buffer);
        }
        m_thread = std::thread([this] { loop(); });
    }
    ~StripWriter() { stop(); }
    StripWriter(const StripWriter&) = delete;
    StripWriter& operator=(const StripWriter&) = delete;

    // A free buffer; waits while every buffer is queued or being written.
    std::vector<std::uint8_t>* acquire() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_free.empty(); });
        auto* buffer = m_free.front();
        m_free.pop_front();
        return buffer;
    }
    void release(std::vector<std::uint8_t>* buffer) {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(buffer);
        m_changed.notify_all();
    }
    void submit(std::vector<std::uint8_t>* buffer, int y) {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({buffer, y});
        m_changed.notify_all();
    }
    bool failed() const {
        const std::lock_guard lock(m_mutex);
        return m_failed;
    }
    // Drops the strips not yet taken by the writer thread.
    void discard() {
        const std::lock_guard lock(m_mutex);
        for (const Job& job : m_queue) {
            m_free.push_back(job.buffer);
        }
        m_queue.clear();
        m_changed.notify_all();
    }
    // Waits until every submitted strip is written or a write failed, calling `progress` on
    // this thread with the number of strips written whenever it grows.
    void drain(const std::function<void(std::int64_t written)>& progress);
    // Waits until every submitted strip is written and ends the thread. Returns the message
    // of the first failed write, empty when all succeeded.
    std::string finish() {
        stop();
        return m_error;
    }

private:
    struct Job {
        std::vector<std::uint8_t>* buffer;
        int y;
    };

    bool idle() const { return m_queue.empty() && !m_busy; }

    void loop();
    void stop();

    Sink m_sink;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<std::uint8_t>*> m_free;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_failed = false;
    std::int64_t m_written = 0;
    std::string m_error;
    std::thread m_thread;
};

}  // namespace korvane
