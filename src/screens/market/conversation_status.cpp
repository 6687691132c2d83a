#include "screens/market/conversation_status.h"

#include "l10n/locale_controller.h"
#include "models/marketplace.h"
#include "screens/market/purchases_screen.h"

QString conversationSubtitle(const Conversation &conversation) {
    const QString word = conversation.subtitle.value_or(QString()).trimmed();
    // A shop reviews its pending orders; a buyer waits on the seller.
    if (word == u"pending" && conversation.kind != u"purchase")
        return tr2("Por revisar", "To review");
    // An order's other states in the words the purchases list gives them, in the screen's language.
    if (word == u"pending" || word == u"confirmed" || word == u"delivered" || word == u"cancelled")
        return PurchasesScreen::statusText(word);
    return word;
}
