#pragma once

#include "platform/shared_item.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// The app runs once per user. The running instance listens on a local socket
// in the user's runtime folder; a second launch hands its shared items over
// (or, with none, asks for the window) and leaves. Both ends check that the
// process at the other end belongs to the same user before anything is read
// or written, and the socket itself is reachable by its owner only.
//
// On the wire, one message per connection: a 4-byte big-endian length, then
// a JSON object {"items":[{"kind":"file","location":"/home/..."}]}; the
// listener answers one byte, 1 when it took the message.
class ShareChannel : public QObject {
    Q_OBJECT
public:
    // A message is a few paths or one shared text; anything longer is refused.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // A peer that stalls mid-message is cut off after this long.
    static constexpr int kReadTimeoutMs = 5000;

    enum class Claim {
        Listening,  // this is the running instance now
        HandedOver, // another instance took the items: this launch should leave
        Alone,      // no socket could be made: run without the single-instance rule
    };

    explicit ShareChannel(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~ShareChannel() override;

    // "<runtime folder>/tarvik-share", or empty when the user has no runtime folder.
    static QString defaultSocketPath();
    QString socketPath() const { return m_path; }

    // Hands items to a running instance if there is one, else starts listening.
    Claim claim(const QList<SharedItem> &items, int timeoutMs = 2000);
    // Listens on the socket path, replacing a socket that nobody answers on.
    bool listen();
    bool isListening() const;

    // The second launch's side; blocking, so it runs before any window exists.
    // True once the running instance confirmed it took the items.
    static bool handOver(const QString &socketPath, const QList<SharedItem> &items, int timeoutMs = 2000);

    static QByteArray encode(const QList<SharedItem> &items);
    // None for anything but a well-formed message.
    static std::optional<QList<SharedItem>> decode(const QByteArray &payload);
    // The user id of the process at the other end of a connected local socket.
    static std::optional<uid_t> peerUid(qintptr socketDescriptor);

signals:
    // A second launch's items; an empty list asks for the window.
    void received(const QList<SharedItem> &items);

private:
    void accept();
    void serve(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};
