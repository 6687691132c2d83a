/*
 * Picks the words, colours and icons for an event from its status, format, day and sales. The
 * functions keep no state, and the words come out in the app's language at the time of the call.
 * Status word and status colour are two parallel chains with the same fallback, so a new status
 * has to be added to both.
 */
#include "screens/tickets/event_look.h"

#include "l10n/locale_controller.h"

QString EventLook::statusWord(const QString &status) {
    if (status == u"active")
        return tr2("Vendiendo", "Selling");
    if (status == u"done")
        return tr2("Terminado", "Finished");
    if (status == u"cancelled")
        return tr2("Cancelado", "Cancelled");
    return tr2("Borrador", "Draft");
}

ColorRole EventLook::statusRole(const QString &status) {
    if (status == u"active")
        return ColorRole::Income;
    if (status == u"done")
        return ColorRole::Muted;
    if (status == u"cancelled")
        return ColorRole::Danger;
    return ColorRole::Attention;
}

ColorRole EventLook::tint(const TicketEvent &event) {
    // Tested before the kind, so an archived raffle comes out grey and not purple.
    if (event.isArchived())
        return ColorRole::Hint;
    if (event.isRaffle())
        return ColorRole::AccentPurple;
    if (event.isEntry())
        return ColorRole::Info;
    return ColorRole::Primary;
}

QString EventLook::formatIcon(const QString &format) {
    if (format == u"rifa")
        return QStringLiteral("casino");
    if (format == u"entrada")
        return QStringLiteral("confirmation_number");
    return QStringLiteral("restaurant");
}

QString EventLook::soonText(const TicketEvent &event, const QDate &today) {
    const std::optional<qint64> days = event.daysAway(today);
    if (!days || event.isDone())
        return {};
    if (*days == 0)
        return tr2("Hoy", "Today");
    if (*days == 1)
        return tr2("Mañana", "Tomorrow");
    if (*days == 2 || *days == 3)
        return tr2("En %1 días", "In %1 days").arg(*days);
    // Past days are negative and land here together with four days or more.
    return {};
}

QString EventLook::progressText(const TicketEvent &event) {
    if (event.soldFraction())
        return tr2("%1 de %2 vendidos", "%1 of %2 sold").arg(event.sold).arg(event.onOffer);
    // Zero and one have their own wording; from two on the count goes into the plural text.
    if (event.sold == 0)
        return tr2("Sin ventas todavía", "Nothing sold yet");
    if (event.sold == 1)
        return tr2("1 vendido", "1 sold");
    return tr2("%1 vendidos", "%1 sold").arg(event.sold);
}
