/*
 * Runs the writer thread of StripWriter and the waits around it. loop() takes queued strips in
 * order, writes them through the sink and returns their buffers. drain() reports progress until
 * the queue is idle or a write failed. stop() ends the thread once the queue is empty.
 */
#include "export/strip_writer.h"

#include <cpl_error.h>

#include "export/gdal_writer.h"

#include <exception>

namespace korvane {

void StripWriter::drain(const std::function<void(std::int64_t written)>& progress) {
    // Starting at -1 makes the first pass report, even when 0 strips are written.
    std::int64_t reported = -1;
    for (;;) {
        std::int64_t written = 0;
        bool done = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_written != reported || m_failed || idle(); });
            written = m_written;
            done = m_failed || idle();
        }
        if (written != reported) {
            reported = written;
            progress(written);
        }
        if (done) {
            return;
        }
    }
}

void StripWriter::loop() {
    // Installed on the writer thread itself, because the sink's GDAL calls run here.
    CPLPushErrorHandler(quietGdalErrorHandler);
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            // Empty only while stopping, so strips queued before stop() are still handled.
            if (m_queue.empty()) {
                break;
            }
            job = m_queue.front();
            m_queue.pop_front();
            // After a failure, queued strips are not written, but their buffers return so that
            // acquire() does not block forever.
            if (m_failed) {
                m_free.push_back(job.buffer);
                m_changed.notify_all();
                continue;
            }
            m_busy = true;
        }
        std::string error;
        try {
            m_sink(job.buffer->data(), job.y);
        } catch (const std::exception& e) {
            error = *e.what() != '\0' ? e.what() : "writing the image failed";
        }
        const std::lock_guard lock(m_mutex);
        m_busy = false;
        // Only the first failure's message is kept.
        if (!error.empty() && !m_failed) {
            m_failed = true;
            m_error = error;
        } else if (error.empty()) {
            ++m_written;
        }
        m_free.push_back(job.buffer);
        m_changed.notify_all();
    }
    CPLPopErrorHandler();
}

void StripWriter::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace korvane
