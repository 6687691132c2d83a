#pragma once

#include "models/debts.h"
#include "models/sales.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// What the debts list, the debt sheet and its actions say and colour the same
// way: whether a debt is open, the colour of its direction, its money in its
// own currency, the lateness of an instalment and the reminder sent on
// WhatsApp.
namespace DebtLook {

// Open while not settled and something is outstanding; closed otherwise.
bool isOpen(const Debt &debt);
// Red for what the book owes, green for what it is owed.
ColorRole directionRole(const Debt &debt);

// The debt's own currency, the book's when it has none: a debt in dollars
// reads in dollars in a book kept in soles.
QString currencyOf(const Debt &debt, const QString &bookCurrency);
QString money(const Debt &debt, Cents amount, const QString &bookCurrency);

// The book's wall clock now, in the book's zone (zoneId, Session::timeZone()):
// whether a debt is late or due goes by the book's day, not the computer's.
QDateTime bookNow(const QString &zoneId);

// A due day as the user reads it; lenient dates are kept as written, so the
// date is taken without moving it to another zone.
QString day(const QDateTime &due);

// "Cuota <n> · <date>" / "Instalment <n> · <date>".
QString instalmentTitle(const DebtInstalment &instalment);
// "<d> días de atraso" / "<d> days late", and " · <fee>" while a fee is charged.
QString lateness(const DebtInstalment &instalment, const QString &feeText);
// "Se dio plazo · Vencía el <date>" / "Time granted · Was due <date>".
QString timeGranted(const QDateTime &originalDue);

// The rate as the sheet writes it: no decimals when whole, else two.
QString rateText(double rate);

// The WhatsApp reminder for the next amount due (the next instalment's, else
// the debt's), with its due day when there is one, in the debt's currency.
QString reminder(const Debt &debt, const QString &bookCurrency);
// The reminder's address: the payer's phone digits as the path, the message
// encoded in the query; nothing when the standing has no phone digits.
std::optional<QUrl> reminderLink(const Debt &debt, const std::optional<PayerStanding> &standing,
                                 const QString &bookCurrency);

} // namespace DebtLook
