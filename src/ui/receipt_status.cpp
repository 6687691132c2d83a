/*
 * Turns a status code into a Spanish or English label by exact, case-sensitive comparison.
 */
#include "ui/receipt_status.h"

#include "l10n/locale_controller.h"

QString receiptStatusLabel(const QString &status) {
    if (status == u"accepted")
        return tr2(QStringLiteral("Aceptado"), QStringLiteral("Accepted"));
    if (status == u"rejected")
        return tr2(QStringLiteral("Rechazado"), QStringLiteral("Rejected"));
    if (status == u"error")
        return tr2(QStringLiteral("Falló el envío"), QStringLiteral("Sending failed"));
    if (status == u"sent")
        return tr2(QStringLiteral("Enviado"), QStringLiteral("Sent"));
    if (status == u"voided")
        return tr2(QStringLiteral("Anulado"), QStringLiteral("Voided"));
    // An empty status ends up here too, as does a known code in another letter case, such as
    // "Sent".
    return tr2(QStringLiteral("Por enviar"), QStringLiteral("To send"));
}
