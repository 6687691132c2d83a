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
    QString message;
    QTextStream(&message) << "To: " << QString(to).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')) << "\n"
                          << "Subject: " << subject << "\n"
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

QString MailDrop::latestCode(const QString &email) const {
    std::lock_guard guard(m_mutex);
    const QStringList names = QDir(m_dir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name | QDir::Reversed);
    static const QRegularExpression codeRe(QStringLiteral("\\b(\\d{6})\\b"));
    for (const QString &name : names) {
        QFile f(m_dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype headEnd = text.indexOf(QLatin1String("\n\n"));
        const QString head = text.left(headEnd);
        const QString toLine = head.section(QLatin1Char('\n'), 0, 0);
        if (toLine.mid(4).compare(email.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const auto m = codeRe.match(text.mid(headEnd));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

}  // namespace standin
