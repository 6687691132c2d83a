/*
 * Builds a chat link from a phone number's digits and a message.
 */
#include "platform/click_to_chat.h"

namespace ClickToChat {

QString host() { return QStringLiteral("wa.me"); }

QString digits(const QString &phone) {
    QString out;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

QUrl address(const QString &phone, const QString &message) {
    const QByteArray encoded = "https://" + host().toLatin1() + "/" + digits(phone).toLatin1() +
                               "?text=" + QUrl::toPercentEncoding(message);
    // Parsing bytes that are already encoded keeps an "&" in the message as "%26".
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace ClickToChat
