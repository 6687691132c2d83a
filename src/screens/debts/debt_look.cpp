/*
 * Turns a debt or an instalment into the currency, colour and wording that the debt views share.
 * The functions keep no state: they work from their arguments, the chosen language and, in
 * bookNow, the clock. Currency runs through currencyOf into money and on into reminder, whose text
 * reminderLink wraps in a chat address. Dates pass through day, so titles, extensions and
 * reminders write them alike.
 */
#include "screens/debts/debt_look.h"

#include "core/clock.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"

#include <cmath>

namespace DebtLook {

bool isOpen(const Debt &debt) { return !debt.settled && debt.outstanding > 0; }

ColorRole directionRole(const Debt &debt) { return debt.owedByUs() ? ColorRole::Expense : ColorRole::Income; }

QString currencyOf(const Debt &debt, const QString &bookCurrency) {
    // A missing currency and one made only of spaces both end up empty here, so both fall back to
    // the book's.
    const QString own = debt.currency.value_or(QString()).trimmed();
    return own.isEmpty() ? bookCurrency : own;
}

QString money(const Debt &debt, Cents amount, const QString &bookCurrency) {
    // The leading :: picks the global formatter, since this function has the same name.
    return ::money(amount, currencyOf(debt, bookCurrency));
}

QDateTime bookNow(const QString &zoneId) { return Clock::inZone(Clock::now(), zoneId); }

QString day(const QDateTime &due) { return DateText::date(due.date()); }

QString instalmentTitle(const DebtInstalment &instalment) {
    return tr2(QStringLiteral("Cuota %1 · %2"), QStringLiteral("Instalment %1 · %2"))
        .arg(instalment.position)
        .arg(day(instalment.dueAt));
}

QString lateness(const DebtInstalment &instalment, const QString &feeText) {
    const AppLocalizations &l = AppLocalizations::current();
    QString text = tr2(l.plural(instalment.daysLate, QStringLiteral("%1 día de atraso"),
                                QStringLiteral("%1 días de atraso")),
                       l.plural(instalment.daysLate, QStringLiteral("%1 day late"), QStringLiteral("%1 days late")))
                       .arg(instalment.daysLate);
    if (instalment.lateFee > 0)
        text += QStringLiteral(" · ") + feeText;
    return text;
}

QString timeGranted(const QDateTime &originalDue) {
    return tr2(QStringLiteral("Se dio plazo · Vencía el %1"), QStringLiteral("Time granted · Was due %1"))
        .arg(day(originalDue));
}

QString rateText(double rate) {
    // A rate of 12 reads "12", one of 12.5 reads "12.50".
    return rate == std::floor(rate) ? QString::number(rate, 'f', 0) : QString::number(rate, 'f', 2);
}

QString reminder(const Debt &debt, const QString &bookCurrency) {
    // Amount and date come from the same instalment when there is one, so the message cannot pair
    // one instalment's money with the whole debt's due day.
    const std::optional<DebtInstalment> next = debt.nextInstalment();
    const QString amount = money(debt, next ? next->outstanding : debt.outstanding, bookCurrency);
    const std::optional<QDateTime> due = next ? std::optional(next->dueAt) : debt.dueAt;
    if (!due)
        return tr2(QStringLiteral("Hola %1, te recuerdo el saldo pendiente de %2. ¡Gracias!"),
                   QStringLiteral("Hi %1, a reminder about the %2 still outstanding. Thank you!"))
            .arg(debt.partyName, amount);
    // The three-value arg fills the places in one pass, so a party name containing "%2" stays as
    // typed.
    return tr2(QStringLiteral("Hola %1, te recuerdo el pago de %2 que vence el %3. ¡Gracias!"),
               QStringLiteral("Hi %1, a reminder about the %2 payment due on %3. Thank you!"))
        .arg(debt.partyName, amount, day(*due));
}

std::optional<QUrl> reminderLink(const Debt &debt, const std::optional<PayerStanding> &standing,
                                 const QString &bookCurrency) {
    const QString phone = standing ? standing->phone.value_or(QString()) : QString();
    if (ClickToChat::digits(phone).isEmpty())
        return std::nullopt;
    return ClickToChat::address(phone, reminder(debt, bookCurrency));
}

} // namespace DebtLook
