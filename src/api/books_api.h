#pragma once

#include "api/result.h"
#include "models/book.h"

#include <QString>

#include <optional>

class ApiService;
class QObject;

// Optional settings of the active book; only the given ones are sent.
struct IssueToTrackChanges {
    std::optional<QString> name, currency, kind, themeColor, timezone, country, businessType;
    std::optional<bool> hasBusiness, collectsSalesTax;
    std::optional<QString> salesTaxState, salesTaxStreet, salesTaxCity, salesTaxPostalCode;
    std::optional<double> latitude, longitude;
    bool clearLocation = false;
    std::optional<bool> listed;
    std::optional<QString> listingBlurb;
    std::optional<bool> delivers;
    std::optional<QString> deliveryArea, deliveryNote;
    // With this set, the five identity keys are all sent, null where not given.
    bool includeIdentityFields = false;
    std::optional<QString> businessName, taxId, ownerName, ownerDni, location;
};

// What deleting a book removed.
struct DeletedCounts {
    qint64 transactions = 0;
    qint64 sales = 0;
    qint64 tickets = 0;
    qint64 files = 0;
    friend bool operator==(const DeletedCounts &, const DeletedCounts &) = default;
};

// The calls on the user's books: a new book, a favourite, the active book's
// settings, logo and deletion. Their answers update the session at once.
class BooksApi {
public:
    explicit BooksApi(ApiService &api) : m_api(api) {}

    CallHandle createIssueToTrack(const QString &name, const QString &currency, QObject *ctx, Callback<IssueToTrack> cb);
    CallHandle setIssueToTrackFavourite(qint64 id, bool favourite, QObject *ctx, Callback<void> cb);
    CallHandle updateIssueToTrack(const IssueToTrackChanges &changes, QObject *ctx, Callback<void> cb);
    CallHandle requestIssueToTrackDeleteCode(QObject *ctx, Callback<QString> cb);
    CallHandle deleteIssueToTrack(const QString &code, QObject *ctx, Callback<DeletedCounts> cb);
    CallHandle uploadActivityLogo(const QString &filePath, QObject *ctx, Callback<void> cb);
    CallHandle deleteActivityLogo(QObject *ctx, Callback<void> cb);

private:
    ApiService &m_api;
};
