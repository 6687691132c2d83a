#pragma once

#include <QString>
#include <QUrl>

// WhatsApp's click-to-chat address, built in one place for the share sheet,
// the quote share sheet and the debt reminders.
namespace ClickToChat {

// The click-to-chat host: the one place its value is set.
QString host();

// The phone's ASCII digits, every other symbol dropped ("+51 (987) 654-321"
// gives "51987654321"); empty when it holds none.
QString digits(const QString &phone);

// "https://<host>/<digits>?text=<message>", the message percent-encoded as one
// URI component (so "&", "#", "+" and line breaks stay part of the text);
// without digits the path is empty and WhatsApp asks whom to send it to.
QUrl address(const QString &phone, const QString &message);

} // namespace ClickToChat
