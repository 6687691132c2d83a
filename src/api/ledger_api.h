#pragma once

#include "api/result.h"
#include "models/ledger.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct DownloadedFile;
class QObject;

// The named optional values of createTransaction.
struct NewTransactionExtras {
    // The entry's own id, made on the device; the server records an id once,
    // so a send that timed out and is repeated cannot make a second entry.
    std::optional<QString> clientUuid;
    // Sends the entry to this book instead of the active one.
    std::optional<qint64> issueToTrackId;
    // Spreads the amount over this many days; 1 or less sends nothing.
    std::optional<int> spreadDays;
};

// The editable parts of an entry (its amount cannot change).
struct TransactionChanges {
    std::optional<TxnType> type;
    QString description;
    qint64 categoryId = 0; // 0: no category
    QDateTime occurredAt;
    std::optional<QString> attachmentPath;
    std::optional<QString> attachmentName;
    bool removeAttachment = false; // ignored when a new attachment is given
};

// The entries report as a PDF.
struct ReportFilter {
    std::optional<TxnType> type;
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool includeImages = false;
};

// The ledger's calls: entries, categories, alerts, the assistant's drafts, the
// exchange rate, the report and the invoices-by-e-mail inbox. Book-scoped:
// every call carries the session headers and the server answers for the
// active book. Reads marked "cached" answer from the answer cache when the
// network fails.
class LedgerApi {
public:
    explicit LedgerApi(ApiService &api) : m_api(api) {}

    // Entries
    CallHandle createTransaction(TxnType type, Cents amount, const std::optional<QString> &description,
                                 std::optional<qint64> categoryId, const QDateTime &occurredAt,
                                 const std::optional<QString> &attachmentPath,
                                 const std::optional<QString> &attachmentName, const NewTransactionExtras &extras,
                                 QObject *ctx, Callback<Transaction> cb);
    CallHandle listTransactions(std::optional<TxnType> type, QObject *ctx, Callback<QList<Transaction>> cb); // cached
    // The same, `first` shown the first entries of a long book (the newest)
    // before the whole is in (ApiService::sendList).
    CallHandle listTransactions(std::optional<TxnType> type, QObject *ctx, std::function<void(QList<Transaction>)> first,
                                Callback<QList<Transaction>> cb);                                            // cached
    CallHandle summary(QObject *ctx, Callback<Summary> cb);                                                  // cached
    CallHandle fetchTransaction(qint64 id, QObject *ctx, Callback<Transaction> cb);
    CallHandle updateTransaction(qint64 id, const TransactionChanges &changes, QObject *ctx, Callback<Transaction> cb);
    CallHandle deleteTransaction(qint64 id, QObject *ctx, Callback<void> cb);
    // Categories
    CallHandle listCategories(QObject *ctx, Callback<QList<Category>> cb); // cached
    // The categories of another of the user's books (the share sheet offers the
    // chosen book's); not cached, since the answer cache follows the active book.
    CallHandle listCategoriesOf(qint64 issueToTrackId, QObject *ctx, Callback<QList<Category>> cb);
    CallHandle createCategory(const QString &name, QObject *ctx, Callback<Category> cb);
    CallHandle renameCategory(qint64 id, const QString &name, QObject *ctx, Callback<Category> cb);
    CallHandle deleteCategory(qint64 id, QObject *ctx, Callback<void> cb);
    // Alerts, the assistant, the exchange rate, the report
    CallHandle fetchAlerts(QObject *ctx, Callback<QList<Alert>> cb);
    // With an image path (a picture or PDF of a receipt) the text may be empty.
    CallHandle draftMovement(const QString &said, const std::optional<QString> &imagePath, QObject *ctx,
                             Callback<MovementDraft> cb);
    CallHandle draftCategories(const QString &businessType, QObject *ctx, Callback<QList<CategoryDraft>> cb);
    // Never fails: none on any failure or a missing rate. Cached.
    CallHandle exchangeRate(const QString &from, const QString &to, QObject *ctx, Callback<std::optional<double>> cb);
    // The entries report as a PDF file. (There is no browser address with the
    // token in it: the app fetches the file itself and opens the local copy.)
    CallHandle downloadReportBytes(const ReportFilter &filter, QObject *ctx, Callback<DownloadedFile> cb);
    // The invoices-by-e-mail inbox
    CallHandle fetchInbox(QObject *ctx, Callback<Inbox> cb); // cached
    CallHandle newInboxAddress(QObject *ctx, Callback<std::optional<QString>> cb);
    // clientKey (IdempotencyKey) names the act: sent again after a lost answer,
    // the server answers as it did the first time instead of refusing a
    // document already recorded. Empty sends none.
    CallHandle acceptInboxDocument(qint64 id, const QString &description, TxnType type, Cents amount,
                                   const QString &clientKey, QObject *ctx, Callback<void> cb);
    CallHandle rejectInboxDocument(qint64 id, QObject *ctx, Callback<void> cb);

private:
    ApiService &m_api;
};
