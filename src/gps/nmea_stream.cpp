/*
 * Splits each read at "\n", joining the first piece to the bytes kept from earlier reads. Complete
 * lines go to the recorder as one block, then their GGA sentences go to the parser and the fix
 * handler. m_buffer and m_droppingLine carry a partial line across reads until reset().
 */
#include "gps/nmea_stream.h"

#include <QByteArrayList>

#include "config/download_log.h"
#include "core/error.h"

namespace korvane {

NmeaStream::NmeaStream(FixHandler onFix, std::unique_ptr<NmeaRecorder> recorder, Logger log)
    : m_onFix(std::move(onFix)), m_recorder(std::move(recorder)), m_log(std::move(log)) {
    if (!m_log) {
        m_log = [](const QString& text) {
            try {
                appendLogLine(text);
            } catch (const Error&) {
                // Nowhere left to tell; the receiver goes on.
            }
        };
    }
}

void NmeaStream::feed(const QByteArray& bytes) {
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        const QByteArray piece = bytes.mid(start, end - start);
        start = end + 1;
        // While dropping, the first line end only closes the overlong line; nothing of it is
        // buffered or recorded.
        if (m_droppingLine) {
            m_droppingLine = false;  // the end of the dropped line
            m_buffer.clear();
            continue;
        }
        QByteArray line = m_buffer + piece;
        m_buffer.clear();
        // Measured before the CR is chopped: 4000 buffered bytes plus a 200-byte piece make 4200,
        // and the whole line is dropped.
        if (line.size() > kMaxLineBytes) {
            m_log(QStringLiteral("GPS: a line of %1 bytes without a line end was dropped").arg(line.size()));
            continue;
        }
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    if (!m_droppingLine) {
        m_buffer += bytes.mid(start);
        if (m_buffer.size() > kMaxLineBytes) {
            m_log(QStringLiteral("GPS: a line of more than %1 bytes without a line end was dropped")
                      .arg(kMaxLineBytes));
            m_buffer.clear();
            // Later reads are then skipped up to the next "\n", and their tails are not buffered.
            m_droppingLine = true;
        }
    }
    if (lines.isEmpty()) {
        return;
    }

    if (m_recorder) {
        try {
            m_recorder->append(lines);
            // A success rearms the log, so each run of failures is reported once.
            m_recordingFailed = false;
        } catch (const Error& error) {
            if (!m_recordingFailed) {
                m_log(QStringLiteral("GPS recording: ") + QString::fromStdString(error.what()));
            }
            m_recordingFailed = true;
        }
    }
    for (const QByteArray& line : lines) {
        // A line may hold the remains of a broken sentence before the next "$": each "$" starts
        // a sentence of its own.
        const QStringList pieces = QString::fromLatin1(line).split(u'$', Qt::SkipEmptyParts);
        for (const QString& piece : pieces) {
            const QString sentence = u'$' + piece;
            if (!isGgaSentence(sentence)) {
                continue;
            }
            GpxWaypoint wpt;
            // Preset to unreadable because a sentence without a fix yet returns before sat is set,
            // so it reaches the handler marked kUnreadable.
            wpt.sat = GpxWaypoint::kUnreadable;
            m_parser.gpggaToGpxWpt(sentence, wpt);
            m_onFix(wpt);
        }
    }
}

void NmeaStream::reset() {
    m_buffer.clear();
    m_droppingLine = false;
}

}  // namespace korvane
