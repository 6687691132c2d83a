#include "screens/market/conversation_status.h"

#include "l10n/locale_controller.h"
#include "models/marketplace.h"

QString conversationSubtitle(const Conversation &conversation) {
    const QString word = conversation.subtitle.value_or(QString()).trimmed();
    if (word == u"pending")
        return tr2("Por revisar", "To review");
    if (word == u"confirmed")
        return tr2("Confirmado", "Confirmed");
    if (word == u"cancelled")
        return tr2("Rechazado", "Turned down");
    return word;
}
