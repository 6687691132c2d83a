#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace standin {

struct MailAttachment {
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

struct MailMessage {
    QString to;
    QString subject;
    QString text;
    QList<MailAttachment> attachments;
};

// Nothing is ever sent: each message becomes a file in <data>/mail
// (owner-only) and, when echo is on, a line on the console, so whoever runs
// the server can read the codes. A message with attachments is written as a
// MIME multipart message, so a mail program opens it with its files.
class MailDrop {
public:
    void open(const QString &dir, bool echo);
    void send(const QString &to, const QString &subject, const QString &text,
              const QList<MailAttachment> &attachments = {});
    // The six-digit code of the newest message to that address; empty when none.
    QString latestCode(const QString &email) const;
    // The newest message to that address, whatever it says.
    std::optional<MailMessage> latestMessage(const QString &email) const;

private:
    // Messages to the address, newest first, until visit() returns true.
    void newestFirst(const QString &email, const std::function<bool(const MailMessage &)> &visit) const;

    QString m_dir;
    bool m_echo = true;
    std::atomic<int> m_sequence{0};
    mutable std::mutex m_mutex;
};

} // namespace standin
