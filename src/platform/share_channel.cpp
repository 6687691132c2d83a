/*
 * Lets a second launch pass its shared items to the instance already running, over a local socket.
 * The sender connects, checks that the peer is the same user, writes one length-prefixed JSON
 * message and waits for a one-byte answer. The listener makes the same check, gathers the frame as
 * it arrives, answers, and emits the decoded items. Claiming tries to hand over first and becomes
 * the listener only when that fails.
 */
#include "platform/share_channel.h"

#include "core/json.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// These names travel in the message, so both instances must agree on them. A new kind needs a case
// here and an entry in the list in kindFrom, or decoding rejects it.
const char *kindName(SharedKind kind) {
    switch (kind) {
    case SharedKind::Image: return "image";
    case SharedKind::Video: return "video";
    case SharedKind::Text: return "text";
    case SharedKind::File: return "file";
    case SharedKind::Link: return "link";
    }
    return "file";
}

std::optional<SharedKind> kindFrom(const QString &name) {
    for (SharedKind kind : {SharedKind::Image, SharedKind::Video, SharedKind::Text, SharedKind::File, SharedKind::Link})
        if (name == QLatin1String(kindName(kind)))
            return kind;
    return std::nullopt;
}

bool samePeer(qintptr descriptor) {
    const std::optional<uid_t> uid = ShareChannel::peerUid(descriptor);
    return uid && *uid == ::getuid();
}

} // namespace

ShareChannel::ShareChannel(QString socketPath, QObject *parent) : QObject(parent), m_path(std::move(socketPath)) {
    // Registered so that the item types can be carried by queued signal connections.
    qRegisterMetaType<SharedItem>();
    qRegisterMetaType<QList<SharedItem>>();
}

ShareChannel::~ShareChannel() = default;

QString ShareChannel::defaultSocketPath() {
    // Qt makes the folder when XDG_RUNTIME_DIR is unset, and refuses one that
    // another user owns or others can enter.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return QDir(runtime).filePath(QStringLiteral("tarvik-share"));
}

ShareChannel::Claim ShareChannel::claim(const QList<SharedItem> &items, int timeoutMs) {
    if (m_path.isEmpty())
        return Claim::Alone;
    // Tried before listening, so that a running instance gets the items and this launch can end.
    if (handOver(m_path, items, timeoutMs))
        return Claim::HandedOver;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return Claim::Alone;
        // Another launch may have started listening a moment ago.
        if (handOver(m_path, items, timeoutMs))
            return Claim::HandedOver;
        // Nobody answers: a socket left behind by an instance that crashed.
        QLocalServer::removeServer(m_path);
        // Tried just once more: if the path still cannot be taken, this launch goes on alone
        // without a channel.
        if (!m_server->listen(m_path))
            return Claim::Alone;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ShareChannel::accept);
    return Claim::Listening;
}

bool ShareChannel::listen() {
    if (m_path.isEmpty())
        return false;
    // The old server must go first, or its own socket would still occupy the path. Unlike claim,
    // this method hands nothing over: when the path is in use, it removes the socket and takes its
    // place.
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &ShareChannel::accept);
    return true;
}

bool ShareChannel::isListening() const { return m_server && m_server->isListening(); }

void ShareChannel::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        serve(socket);
}

void ShareChannel::serve(QLocalSocket *socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Nothing is read from a process of another user.
    if (!samePeer(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Drops a client that has not finished in time. With the socket as context, the timer is
    // cancelled when the socket is deleted first.
    QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
    // The buffer and the flag are shared because consume is copied into the connection and may
    // also be called directly below; both must see the same state.
    auto buffer = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    auto consume = [this, socket, buffer, answered] {
        if (*answered)
            return;
        // The cap allows one byte beyond the largest frame, enough to notice an oversized message
        // without storing the rest of it.
        buffer->append(socket->read(4 + kMaxMessageBytes + 1 - buffer->size()));
        auto finish = [socket, answered](bool took) {
            *answered = true;
            // The length is given explicitly, since a plain C string starting with a zero byte
            // would count as empty and send nothing.
            socket->write(took ? "\x01" : "\x00", 1);
            socket->flush();
            socket->disconnectFromServer();
        };
        if (buffer->size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(buffer->constData());
        // Exactly one frame is accepted per connection. For a length of 10, 13 bytes mean waiting
        // for more, 14 are complete and 15 are refused.
        if (length > kMaxMessageBytes || buffer->size() > 4 + qint64(length))
            return finish(false);
        if (buffer->size() < 4 + qint64(length))
            return;
        const std::optional<QList<SharedItem>> items = decode(buffer->mid(4));
        // The answer goes out before the items are announced, so the sender does not wait for
        // whatever the receivers do with them.
        finish(items.has_value());
        if (items)
            emit received(*items);
    };
    connect(socket, &QLocalSocket::readyRead, this, consume);
    // Bytes that came before the connection above was made may raise no further readyRead, so they
    // are consumed now.
    if (socket->bytesAvailable() > 0)
        consume();
}

bool ShareChannel::handOver(const QString &socketPath, const QList<SharedItem> &items, int timeoutMs) {
    if (socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // The timeout applies to each wait separately, so the whole hand-over can take longer than
    // timeoutMs.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The paths go only to a process of this same user.
    if (!samePeer(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    const QByteArray payload = encode(items);
    if (payload.size() > kMaxMessageBytes)
        return false;
    QByteArray frame(4, '\0');
    // The length goes first in big-endian order, as serve reads it: a payload of 300 bytes starts
    // with 00 00 01 2C.
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    // The answer may already have arrived while the frame was being written, and waitForReadyRead
    // waits only for new data.
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeoutMs))
        return false;
    const QByteArray answer = socket.read(1);
    socket.disconnectFromServer();
    // Only a 1 counts as taken; a zero byte or a connection closed without an answer is a failure.
    return answer == QByteArray(1, '\x01');
}

QByteArray ShareChannel::encode(const QList<SharedItem> &items) {
    QJsonArray list;
    for (const SharedItem &item : items)
        list.append(QJsonObject{{QStringLiteral("kind"), QLatin1String(kindName(item.kind))},
                                {QStringLiteral("location"), item.location}});
    // One text item gives {"items":[{"kind":"text","location":"..."}]}, with the keys decode looks
    // up.
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), list}}).toJson(QJsonDocument::Compact);
}

std::optional<QList<SharedItem>> ShareChannel::decode(const QByteArray &payload) {
    const std::optional<JsonDocument> document = JsonDocument::tryParse(payload);
    if (!document || !document->root().isObject())
        return std::nullopt;
    try {
        const JsonReader root(document->root());
        const std::optional<QList<JsonValue>> list = root.arrayOpt("items");
        if (!list)
            return std::nullopt;
        QList<SharedItem> items;
        for (const JsonValue &value : *list) {
            // One bad entry rejects the whole message, so the receiver never acts on part of a
            // share.
            if (!value.isObject())
                return std::nullopt;
            const JsonReader item(value);
            const std::optional<SharedKind> kind = kindFrom(item.requiredText("kind"));
            if (!kind)
                return std::nullopt;
            items.append({item.requiredText("location"), *kind});
        }
        return items;
    } catch (const JsonReadError &) {
        return std::nullopt;
    }
}

std::optional<uid_t> ShareChannel::peerUid(qintptr socketDescriptor) {
    // A socket that has already closed reports -1, which yields no user and so fails samePeer.
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // The kernel supplies these credentials, not the peer itself. A result of another size is not
    // trusted to have filled the structure.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}
