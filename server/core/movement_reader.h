#pragma once

// The assistant's rule-based readers: a sentence said or typed by the user,
// and the text found on a receipt. They only report what the text holds;
// anything they cannot find stays empty. Every assistant reads with them (the
// ledger's, the debts', the tickets', the inbox's), and they keep nothing.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

struct ReaderContext {
    QDate today;             // in the book's zone
    QString bookCurrency;    // upper case
    bool monthFirst = false; // 03/04 is March 4th (United States books)
    QStringList categories;  // the book's category names
};

struct MovementGuess {
    QString kind; // "income", "expense", or empty when nothing says which
    std::optional<qint64> cents;
    QString currency;
    QString category; // one of the book's categories, or empty
    std::optional<QDate> day;
    QString description;
};

MovementGuess readSentence(const QString &said, const ReaderContext &ctx);
MovementGuess readReceiptText(const QString &text, const ReaderContext &ctx);

// The book category that the words of the text point to, or empty.
QString matchCategory(const QString &text, const QStringList &categories);

} // namespace standin
