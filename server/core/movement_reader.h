#pragma once

// The assistant's rule-based readers: a sentence said or typed by the user,
// and the text found on a receipt. They only report what the text holds;
// anything they cannot find stays empty. Every assistant reads with them (the
// ledger's, the debts', the tickets', the inbox's), and they keep nothing.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace standin {

struct ReaderCategory {
    QString name;
    // "income" or "expense" when the book keeps the category for the entries
    // of one side (a sale's takings, its cost): no entry of the other side is
    // filed there. Empty: either side.
    QString side;
};

struct ReaderContext {
    QDate today;                            // in the book's zone
    QString bookCurrency;                   // upper case
    bool monthFirst = false;                // 03/04 is March 4th (United States books)
    std::vector<ReaderCategory> categories; // the book's categories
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
// kind: the side the user said the receipt is on; empty reads it as an expense.
MovementGuess readReceiptText(const QString &text, const ReaderContext &ctx, const QString &kind = {});

// The book category that the words of the text point to among those that
// take an entry of that kind (empty: any side), or empty.
QString matchCategory(const QString &text, const std::vector<ReaderCategory> &categories, const QString &kind);

} // namespace standin
