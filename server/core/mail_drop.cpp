/*
 * Stores each outgoing message as an .eml file in one directory and finds messages again by their
 * recipient. open() must come first, as it sets the directory that both send() and the lookups
 * use. newestFirst() parses the very layout send() writes, so header names, blank lines and the
 * quoted boundary have to change in both together. m_mutex keeps the saving of a file and a walk
 * through the directory apart.
 */
#include "core/mail_drop.h"

#include "core/security.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace standin {

void MailDrop::open(const QString &dir, bool echo) {
    m_dir = dir;
    m_echo = echo;
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create the mail drop");
    // Set on each open, so a directory that already existed is narrowed to its owner as well.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// A file name inside a quoted MIME parameter: no quote, backslash or line break.
QString mailFileName(const QString &name) {
    // readMailParts() reads the name up to the next quote, so one left inside would cut it short:
    // a"b.pdf is stored as a_b.pdf.
    QString safe;
    for (const QChar c : name)
        safe += c == QLatin1Char('"') || c == QLatin1Char('\\') || c < QLatin1Char(' ') ? QLatin1Char('_') : c;
    return safe;
}

QByteArray mailBase64Lines(const QByteArray &content) {
    const QByteArray encoded = content.toBase64();
    QByteArray lines;
    // MIME allows 76 characters to a base64 line. 100 bytes encode to 136 characters, giving lines
    // of 76 and 60. The last line gets its break too, so the boundary after it starts on a line of
    // its own.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + '\n';
    return lines;
}

// The text of a multipart body, and its attached files.
void readMailParts(const QString &body, const QString &boundary, MailMessage &m) {
    // The split also yields the empty stretch before the first boundary and the "--" after the
    // last; neither has a blank line, so the check below skips both.
    const QStringList parts = body.split(QStringLiteral("--") + boundary);
    for (const QString &part : parts) {
        const qsizetype headEnd = part.indexOf(QLatin1String("\n\n"));
        if (headEnd < 0)
            continue;
        const QString head = part.left(headEnd);
        const QString content = part.mid(headEnd + 2);
        static const QRegularExpression nameRe(QStringLiteral("filename=\"([^\"]*)\""));
        static const QRegularExpression typeRe(QStringLiteral("Content-Type: ([^;\\n]+)"));
        const auto name = nameRe.match(head);
        // The file name is tested before the type, so an attached text/plain file becomes an
        // attachment and doesn't replace the message's text.
        if (!name.hasMatch()) {
            if (head.contains(QLatin1String("text/plain")))
                m.text = content;
            continue;
        }
        MailAttachment a;
        a.fileName = name.captured(1);
        a.contentType = typeRe.match(head).captured(1).trimmed().toLatin1();
        // fromBase64 skips the line breaks that mailBase64Lines() put in.
        a.content = QByteArray::fromBase64(content.toLatin1());
        m.attachments.append(a);
    }
}

} // namespace

void MailDrop::send(const QString &to, const QString &subject, const QString &text,
                    const QList<MailAttachment> &attachments) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Sortable by time, then by order within this run; nothing of the address goes into the name.
    const QString name = QStringLiteral("%1-%2-%3.eml")
                             .arg(now.toString(QStringLiteral("yyyyMMddTHHmmsszzz")))
                             .arg(++m_sequence, 6, 10, QLatin1Char('0'))
                             .arg(security::randomName().left(8));
    // A subject is made from stored texts (a quote's name): a line break in it
    // would start a header of its own.
    const auto oneLine = [](QString s) {
        return s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    QString message;
    QTextStream out(&message);
    // Line breaks are taken out of the address, so it can't start a header of its own and
    // newestFirst() finds it whole on one line.
    out << "To: " << QString(to).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')) << "\n"
        << "Subject: " << oneLine(subject) << "\n"
        << "Date: " << now.toString(Qt::RFC2822Date) << "\n";
    if (attachments.isEmpty()) {
        out << "\n" << text << "\n";
    } else {
        // Random for each message, so that the text is most unlikely to contain it and be split
        // there by readMailParts().
        const QString boundary = QStringLiteral("tarvik-") + security::randomName();
        out << "MIME-Version: 1.0\n"
            << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\n\n"
            << "--" << boundary << "\n"
            << "Content-Type: text/plain; charset=utf-8\n\n"
            << text << "\n";
        for (const MailAttachment &a : attachments)
            out << "--" << boundary << "\n"
                << "Content-Type: " << QString::fromLatin1(a.contentType) << "\n"
                << "Content-Transfer-Encoding: base64\n"
                << "Content-Disposition: attachment; filename=\"" << mailFileName(a.fileName) << "\"\n\n"
                << QString::fromLatin1(mailBase64Lines(a.content));
        out << "--" << boundary << "--\n";
    }
    out.flush();
    std::lock_guard guard(m_mutex);
    // QSaveFile writes to a temporary file and renames it on commit, so a half-written message
    // never appears under its .eml name.
    QSaveFile f(m_dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly)) {
        // Narrowed before the text is written, so the content isn't readable by others even for a
        // moment.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(message.toUtf8());
        f.commit();
    }
    if (m_echo) {
        std::fprintf(stdout, "[mail] to %s: %s\n", qPrintable(to), qPrintable(text));
        for (const MailAttachment &a : attachments)
            std::fprintf(stdout, "[mail]   attached %s (%lld bytes)\n", qPrintable(a.fileName),
                         static_cast<long long>(a.content.size()));
        std::fflush(stdout);
    }
}

// visit gets one parsed message at a time and returns true to stop the walk. It runs with m_mutex
// held, so a send() on another thread can't save its file until the walk is over.
void MailDrop::newestFirst(const QString &email, const std::function<bool(const MailMessage &)> &visit) const {
    std::lock_guard guard(m_mutex);
    // The names start with the UTC time and a zero-padded sequence number, so reversed name order
    // is newest first without reading a date from any file.
    const QStringList names = QDir(m_dir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        QFile f(m_dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype headEnd = text.indexOf(QLatin1String("\n\n"));
        const QStringList head = text.left(headEnd).split(QLatin1Char('\n'));
        MailMessage m;
        QString boundary;
        static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"([^\"]+)\""));
        for (const QString &line : head) {
            if (line.startsWith(QLatin1String("To: ")))
                m.to = line.mid(4);
            else if (line.startsWith(QLatin1String("Subject: ")))
                m.subject = line.mid(9);
            else if (line.startsWith(QLatin1String("Content-Type: multipart/")))
                boundary = boundaryRe.match(line).captured(1);
        }
        // Compared before the body is parsed, so other recipients' attachments aren't decoded for
        // nothing.
        if (m.to.compare(email.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        if (boundary.isEmpty())
            m.text = text.mid(headEnd + 2);
        else
            readMailParts(text.mid(headEnd + 2), boundary, m);
        if (visit(m))
            return;
    }
}

// Goes back past messages without a code until one has it; empty when none does. The word
// boundaries want exactly six digits standing alone: 482913 matches, but no part of 4829135 does.
QString MailDrop::latestCode(const QString &email) const {
    static const QRegularExpression codeRe(QStringLiteral("\\b(\\d{6})\\b"));
    QString code;
    newestFirst(email, [&](const MailMessage &m) {
        const auto match = codeRe.match(m.text);
        if (match.hasMatch())
            code = match.captured(1);
        return match.hasMatch();
    });
    return code;
}

std::optional<MailMessage> MailDrop::latestMessage(const QString &email) const {
    std::optional<MailMessage> newest;
    newestFirst(email, [&](const MailMessage &m) {
        newest = m;
        // Stops at the first message visited, which is the newest; with no message for the
        // address, the result stays nullopt.
        return true;
    });
    return newest;
}

} // namespace standin
