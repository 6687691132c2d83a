#pragma once

#include "core/cents.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// One row of the fixed currency table.
struct CurrencyInfo {
    QString code;   // ISO 4217, upper case
    QString symbol; // written before the amount, no space
    QString name;   // Spanish name
    int decimals = 2;
    QString nameEn; // English name

    friend bool operator==(const CurrencyInfo &, const CurrencyInfo &) = default;
};

// The six currencies the app knows, in picker order. The first row (PEN) is
// also the row of every code the table does not hold.
const QList<CurrencyInfo> &currencyTable();

// Exact, case-sensitive lookup; anything unknown (also "pen" or " USD") gives PEN.
const CurrencyInfo &currencyInfo(const QString &code);

// The active book's currency, used when a caller names none. The session sets
// it whenever the active book changes; "PEN" until then.
void setDefaultCurrency(const QString &code);
QString defaultCurrency();

QString currencySymbol();
QString currencySymbol(const QString &code);

// What stands before an amount of a document in this currency: the table's
// symbol, or the code itself for an ISO code the table does not hold ("JPY"),
// so that yen never read as soles.
QString currencyMark(const QString &code);

// "S/1,234.50", "-CLP$1,235": one pattern whatever the interface language. An
// ISO code the table does not hold is written before the amount, with two
// decimals: "JPY 1,000.00".
QString money(Cents amount);
QString money(Cents amount, const QString &code);
// A figure that is not kept as money (a chart's scale, an average): the
// nearest hundredth of it.
QString money(double amount);
QString money(double amount, const QString &code);

// An amount as it stands in a sentence that may wrap: the same characters
// with a word joiner (U+2060) after its sign and each character of its symbol
// and a no-break space for a space, so a line never breaks inside it ("S/"
// at the end of one line, "129.60" on the next).
QString joinedAmount(const QString &amount);
QString moneyInText(Cents amount);
QString moneyInText(Cents amount, const QString &code);

// The amount a whole number of cents stands for, as the records hold it.
double centsAmount(qint64 cents);
