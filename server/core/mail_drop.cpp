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
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void MailDrop::send(const QString &to, const QString &subject, const QString &text) {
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
    QTextStream(&message) << "To: " << QString(to).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')) << "\n"
                          << "Subject: " << oneLine(subject) << "\n"
                          << "Date: " << now.toString(Qt::RFC2822Date) << "\n\n"
                          << text << "\n";
    std::lock_guard guard(m_mutex);
    QSaveFile f(m_dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly)) {
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(message.toUtf8());
        f.commit();
    }
    if (m_echo) {
        std::fprintf(stdout, "[mail] to %s: %s\n", qPrintable(to), qPrintable(text));
        std::fflush(stdout);
    }
}

void MailDrop::newestFirst(const QString &email, const std::function<bool(const MailMessage &)> &visit) const {
    std::lock_guard guard(m_mutex);
    const QStringList names = QDir(m_dir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString &name : names) {
        QFile f(m_dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype headEnd = text.indexOf(QLatin1String("\n\n"));
        const QStringList head = text.left(headEnd).split(QLatin1Char('\n'));
        MailMessage m;
        for (const QString &line : head) {
            if (line.startsWith(QLatin1String("To: ")))
                m.to = line.mid(4);
            else if (line.startsWith(QLatin1String("Subject: ")))
                m.subject = line.mid(9);
        }
        if (m.to.compare(email.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        m.text = text.mid(headEnd + 2);
        if (visit(m))
            return;
    }
}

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
        return true;
    });
    return newest;
}

} // namespace standin
