#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QNetworkReply;

// Splits bytes that arrive in chunks into lines. A line ends at "\n", "\r\n"
// or a lone "\r"; the ends are dropped. A "\r" that closes a chunk waits for
// the next one, so a "\r\n" cut in two never makes an extra empty line. Lines
// are UTF-8 (the ends are single bytes that never occur inside a multi-byte
// character, so splitting before decoding is exact). A line that is not
// UTF-8 stops the splitter: the lines before it still come out, and
// failed() turns true.
class LineSplitter {
public:
    QStringList push(QByteArrayView chunk);
    // The last line when the text did not end with a line end.
    std::optional<QString> finish();
    bool failed() const { return m_failed; }

private:
    bool take(QStringList &lines);
    QByteArray m_pending;
    bool m_afterCr = false;
    bool m_failed = false;
};

// How a stream ended when nobody closed it.
struct StreamEnd {
    enum class Kind {
        Finished,     // the server closed the answer
        NetworkError, // the connection failed (before or after the head)
        BadText,      // the body was not UTF-8
    };
    Kind kind = Kind::Finished;
    bool beforeHead = false; // the failure came before any status arrived
    QString detail;
};

// Reads one streamed reply line by line while it arrives, with no time-out:
// the assistant's price list (one JSON object per line) and the chat threads
// (server-sent events, one "data:" line per message) both read through it.
// It owns the reply; close() aborts it, which releases the connection, and
// nothing is called after that. It deletes itself once ended or closed.
class LineStream : public QObject {
    Q_OBJECT
public:
    enum class HeadAction {
        Lines,     // read the body line by line
        WholeBody, // collect the body and hand it over at the end (a refused answer)
    };
    struct Sink {
        // Once, when the status arrives, before any line. May call close().
        std::function<HeadAction(int status)> head;
        // Each complete line, in order. May call close().
        std::function<void(const QString &line)> line;
        // With WholeBody, once the answer is complete.
        std::function<void(int status, const QByteArray &body)> body;
        // Once, last, unless the stream was closed.
        std::function<void(const StreamEnd &end)> end;
    };

    LineStream(QNetworkReply *reply, Sink sink, QObject *parent = nullptr);
    ~LineStream() override;

    // Stops reading at once and releases the connection; no handler runs afterwards.
    void close();
    bool isOpen() const { return !m_closed; }

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    bool takeHead(); // false when there is no status yet or the stream closed
    void endWith(StreamEnd end);

    QPointer<QNetworkReply> m_reply;
    Sink m_sink;
    LineSplitter m_splitter;
    QByteArray m_body;
    bool m_headTaken = false;
    HeadAction m_action = HeadAction::Lines;
    int m_status = 0;
    bool m_closed = false;
};

// What a listener of a stream keeps. Dropping it or calling close() stops the
// stream: reading ends, the connection is released and no callback runs
// afterwards. (Unlike a CallHandle, whose call runs on without its listener.)
class StreamHandle {
public:
    StreamHandle() = default;
    explicit StreamHandle(LineStream *stream) : m_stream(stream) {}
    StreamHandle(const StreamHandle &) = delete;
    StreamHandle &operator=(const StreamHandle &) = delete;
    StreamHandle(StreamHandle &&other) noexcept : m_stream(std::move(other.m_stream)) { other.m_stream = nullptr; }
    StreamHandle &operator=(StreamHandle &&other) noexcept {
        if (this != &other) {
            close();
            m_stream = std::move(other.m_stream);
            other.m_stream = nullptr;
        }
        return *this;
    }
    ~StreamHandle() { close(); }

    void close() {
        if (m_stream)
            m_stream->close();
        m_stream = nullptr;
    }
    // True while the stream reads; false once it ended, failed or was closed.
    bool isOpen() const { return m_stream && m_stream->isOpen(); }
    // The stream itself, for the code that opened it (null once it is over).
    LineStream *stream() const { return m_stream; }

private:
    QPointer<LineStream> m_stream;
};
