#pragma once

#include "core/json.h"
#include "models/txn_type.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A category of entries with the totals the server keeps for it.
struct Category {
    qint64 id = 0;
    QString name;
    Cents income;
    Cents expense;
    Cents balance;

    static Category fromJson(const JsonReader &r);

    friend bool operator==(const Category &, const Category &) = default;
};

// What made an entry: "manual", "sale", "invoice", "quote" or "debt".
struct TransactionOrigin {
    QString kind = QStringLiteral("manual");
    std::optional<qint64> id;
    // A blank label means nothing to show; a real one is kept as sent.
    std::optional<QString> label;

    static TransactionOrigin fromJson(const JsonReader &r);

    friend bool operator==(const TransactionOrigin &, const TransactionOrigin &) = default;
};

// One income or expense entry of the active book.
struct Transaction {
    qint64 id = 0;
    std::optional<TransactionOrigin> origin;
    TxnType type = TxnType::Expense;
    Cents amount;
    std::optional<QString> description;
    std::optional<QString> category;
    std::optional<qint64> categoryId;
    QDateTime occurredAt;
    std::optional<QString> photoUrl;
    std::optional<QString> attachmentName;
    std::optional<QString> attachmentType;
    std::optional<QString> registeredBy;

    bool isImageAttachment() const { return attachmentType && *attachmentType == u"image"; }

    static Transaction fromJson(const JsonReader &r);

    friend bool operator==(const Transaction &, const Transaction &) = default;
};

// The active book's totals.
struct Summary {
    Cents income;
    Cents expense;
    Cents balance;
    Cents profit;
    Cents owedToUs;
    Cents owedByUs;

    static Summary fromJson(const JsonReader &r);

    friend bool operator==(const Summary &, const Summary &) = default;
};

// A counter of things waiting on the user, such as "stock_out".
struct Alert {
    QString kind;
    qint64 count = 0;
    QStringList names;

    static Alert fromJson(const JsonReader &r);

    friend bool operator==(const Alert &, const Alert &) = default;
};

// A category the assistant proposes.
struct CategoryDraft {
    QString name;
    QString purpose;

    static CategoryDraft fromJson(const JsonReader &r);

    friend bool operator==(const CategoryDraft &, const CategoryDraft &) = default;
};

// The assistant's draft of one entry, read from a sentence, picture or document.
struct MovementDraft {
    QString kind = QStringLiteral("expense");
    Cents amount;
    QString description;
    QString category;
    QString currency; // upper case; empty when unknown
    // Only a plausible payment day is kept: at most 2 days ahead and 365 days back.
    std::optional<QDate> paidOn;
    // The server read these values from the attached file, so it need not be read again.
    bool read = false;

    bool isIncome() const { return kind == u"income"; }

    static MovementDraft fromJson(const JsonReader &r);

    friend bool operator==(const MovementDraft &, const MovementDraft &) = default;
};

// A document that arrived in the invoices-by-e-mail inbox, as the server read it.
struct InboxDocument {
    qint64 id = 0;
    QString status = QStringLiteral("pending");
    QString sender;
    QString subject;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<QString> kind;
    std::optional<Cents> amount;
    std::optional<QString> currency;
    std::optional<QString> description;
    std::optional<QDateTime> paidOn;
    std::optional<QString> notes;
    QDateTime receivedAt;

    bool isIncome() const { return kind && *kind == u"income"; }
    // The address inside the first <...> of the sender, else the sender itself.
    QString sentBy() const;

    static InboxDocument fromJson(const JsonReader &r);

    friend bool operator==(const InboxDocument &, const InboxDocument &) = default;
};

// The book's invoices-by-e-mail inbox.
struct Inbox {
    std::optional<QString> address;
    bool hasDomain = false;
    QList<InboxDocument> documents;

    QList<InboxDocument> pending() const;

    static Inbox fromJson(const JsonReader &r);

    friend bool operator==(const Inbox &, const Inbox &) = default;
};
