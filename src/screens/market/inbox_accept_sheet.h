#pragma once

#include "models/ledger.h"
#include "models/txn_type.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class NoticeBox;
class SidePills;
class TextField;


// The check before a document of the inbox is recorded: what the server read
// off the invoice, for the user to correct. The side (income or expense), the
// amount in the book's currency and the description; a note when the invoice
// is in another currency, which the server converts at the day's rate.
class InboxAcceptSheet : public QWidget {
    Q_OBJECT
public:
    struct Confirmed {
        TxnType type = TxnType::Expense;
        Cents amount;
        QString description; // trimmed, may be empty
    };

    // bookCode: the active book's currency code.
    InboxAcceptSheet(const InboxDocument &document, const QString &bookCode, QWidget *parent = nullptr);

    // Opens the sheet over from; done hears the confirmed values, or nothing
    // when the sheet was dismissed (never once context is gone).
    static void show(QWidget *from, const InboxDocument &document, const QString &bookCode, QObject *context,
                     std::function<void(std::optional<Confirmed>)> done);

    // The amount typed: trimmed, every "," a "."; a finite number above zero, else nothing.
    static std::optional<Cents> amountOf(const QString &text);
    // The invoice's currency when it is not the book's (an exact comparison
    // with the book's code in upper case), else empty.
    static QString foreignCurrency(const InboxDocument &document, const QString &bookCode);
    // "The invoice is in USD. Recording it converts to PEN at the day's rate."
    static QString currencyNote(const QString &currency, const QString &bookCode);

    // Runs "Record it": closes with the values when the amount reads, else stays open in silence.
    void confirm();

    TxnType type() const { return m_type; }

private:
    void setupTexts(const InboxDocument &document, const QString &bookCode);
    void setupFields(const InboxDocument &document, const QString &bookCode);

    TxnType m_type;
    SidePills *m_pills = nullptr;
    TextField *m_amount = nullptr;
    TextField *m_description = nullptr;
    Button *m_record = nullptr;
};

Q_DECLARE_METATYPE(InboxAcceptSheet::Confirmed)
