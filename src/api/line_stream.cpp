/*
 * Passes a network reply to the sink's handlers as its bytes arrive. The reply's signals lead
 * first to takeHead, which reads the status once and lets the head handler choose between lines
 * and the whole body; onReadyRead then splits or collects the data, and onFinished deals with what
 * is left. Handlers may call close(), which clears m_reply, so m_closed is checked again before
 * the reply is touched. Endings go through endWith, which closes first and reports last.
 */
#include "api/line_stream.h"

#include <QNetworkReply>
#include <QStringDecoder>

namespace {
std::optional<QString> decodeLine(const QByteArray &bytes) {
    // A fresh decoder for each line, so a character cut short at a line's end cannot spill into
    // the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

bool LineSplitter::take(QStringList &lines) {
    auto line = decodeLine(m_pending);
    m_pending.clear();
    if (!line) {
        m_failed = true;
        return false;
    }
    lines.append(std::move(*line));
    return true;
}

QStringList LineSplitter::push(QByteArrayView chunk) {
    QStringList lines;
    if (m_failed)
        return lines;
    qsizetype start = 0;
    const qsizetype n = chunk.size();
    // That "\r" already ended its line, so a "\n" here is skipped: "a\r" then "\nb" gives "a" and
    // holds back "b". An empty chunk leaves the flag set.
    if (m_afterCr && n > 0) {
        m_afterCr = false;
        if (chunk[0] == '\n')
            start = 1;
    }
    for (qsizetype i = start; i < n; ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r')
            continue;
        // Joins the piece held from earlier chunks: "ab" then "c\n" gives "abc".
        m_pending.append(chunk.sliced(start, i - start));
        if (!take(lines))
            return lines;
        start = i + 1;
        if (c == '\r') {
            if (i + 1 < n) {
                if (chunk[i + 1] == '\n') {
                    ++i;
                    start = i + 1;
                }
            } else {
                m_afterCr = true;
            }
        }
    }
    if (start < n)
        m_pending.append(chunk.sliced(start));
    return lines;
}

std::optional<QString> LineSplitter::finish() {
    m_afterCr = false;
    // Text that ended with a line end leaves nothing pending, so "a\n" yields no extra empty line.
    if (m_failed || m_pending.isEmpty())
        return std::nullopt;
    QStringList lines;
    if (!take(lines))
        return std::nullopt;
    return lines.first();
}

LineStream::LineStream(QNetworkReply *reply, Sink sink, QObject *parent)
    : QObject(parent), m_reply(reply), m_sink(std::move(sink)) {
    connect(reply, &QNetworkReply::metaDataChanged, this, &LineStream::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &LineStream::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &LineStream::onFinished);
}

LineStream::~LineStream() {
    m_closed = true;
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void LineStream::close() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_reply) {
        // Disconnected first because abort() emits finished(), which would run onFinished in the
        // middle of closing.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // Deferred, since close() may be called from a handler while this object's methods are still
    // on the stack.
    deleteLater();
}

bool LineStream::takeHead() {
    if (m_closed)
        return false;
    if (m_headTaken)
        return true;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    // Set before the handler runs, so the head is reported once even though three signals lead
    // here.
    m_headTaken = true;
    m_status = status.toInt();
    m_action = m_sink.head ? m_sink.head(m_status) : HeadAction::Lines;
    return !m_closed;
}

void LineStream::onMetaData() { takeHead(); }

void LineStream::onReadyRead() {
    if (!takeHead())
        return;
    const QByteArray chunk = m_reply->readAll();
    if (m_action == HeadAction::WholeBody) {
        m_body += chunk;
        return;
    }
    // The good lines before any bad bytes still count.
    for (const QString &line : m_splitter.push(chunk)) {
        if (m_sink.line)
            m_sink.line(line);
        if (m_closed)
            return;
    }
    if (m_splitter.failed())
        endWith({StreamEnd::Kind::BadText, false, QStringLiteral("stream line is not valid UTF-8")});
}

void LineStream::onFinished() {
    if (m_closed)
        return;
    const bool hadHead = takeHead();
    if (m_closed)
        return;
    // Takes any bytes still buffered in the reply before the ending is decided.
    if (hadHead)
        onReadyRead();
    if (m_closed)
        return;
    if (!hadHead) {
        endWith({StreamEnd::Kind::NetworkError, true, m_reply->errorString()});
        return;
    }
    if (m_action == HeadAction::WholeBody) {
        const QByteArray body = std::exchange(m_body, {});
        if (m_sink.body)
            m_sink.body(m_status, body);
        if (!m_closed)
            endWith({StreamEnd::Kind::Finished, false, {}});
        return;
    }
    // An answer cut off mid-way is a failure even when its last line looks whole.
    if (m_reply->error() != QNetworkReply::NoError) {
        endWith({StreamEnd::Kind::NetworkError, false, m_reply->errorString()});
        return;
    }
    const std::optional<QString> last = m_splitter.finish();
    // finish() returns nothing both for no remainder and for bad bytes; failed() tells the two
    // apart.
    if (m_splitter.failed()) {
        endWith({StreamEnd::Kind::BadText, false, QStringLiteral("stream line is not valid UTF-8")});
        return;
    }
    if (last && m_sink.line)
        m_sink.line(*last);
    if (!m_closed)
        endWith({StreamEnd::Kind::Finished, false, {}});
}

void LineStream::endWith(StreamEnd end) {
    // Moved out before closing, so the handler runs last, sees a closed stream, and nothing of
    // this object is used after it.
    auto sinkEnd = std::move(m_sink.end);
    close();
    if (sinkEnd)
        sinkEnd(end);
}
