#include "api/books_api.h"

#include "api/api_service.h"
#include "api/session.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {
QJsonValue orNull(const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// The active book with the answer's settings laid over it: the answer's value
// where it has one, the book's own for the settings it may leave out, and
// none for the optional texts and coordinates it does not send.
IssueToTrack mergeBook(const IssueToTrack &book, const JsonReader &r) {
    IssueToTrack b;
    b.id = book.id;
    b.isAdmin = book.isAdmin;
    b.name = r.text("name", book.name);
    b.currency = r.text("currency", book.currency);
    b.kind = r.text("kind", book.kind);
    b.favourite = r.flag("favourite", book.favourite);
    b.businessType = r.has("businessType") ? r.textOpt("businessType") : book.businessType;
    b.hasBusiness = r.flag("hasBusiness", book.hasBusiness);
    b.issuesReceipts = r.flag("issuesReceipts", book.issuesReceipts);
    b.timezone = r.text("timezone", book.timezone);
    b.hasLogo = r.flag("hasLogo", book.hasLogo);
    b.country = r.text("country", book.country);
    b.collectsSalesTax = r.flag("collectsSalesTax", book.collectsSalesTax);
    b.salesTaxStates = r.has("salesTaxStates") ? r.texts("salesTaxStates") : book.salesTaxStates;
    b.delivers = r.flag("delivers", book.delivers);
    b.listed = r.flag("listed", book.listed);
    b.listingLive = r.flag("listingLive", book.listingLive);
    b.themeColor = r.text("themeColor", book.themeColor);
    b.businessName = r.textOpt("businessName");
    b.taxId = r.textOpt("taxId");
    b.ownerName = r.textOpt("ownerName");
    b.ownerDni = r.textOpt("ownerDni");
    b.location = r.textOpt("location");
    b.salesTaxState = r.textOpt("salesTaxState");
    b.latitude = r.amountOpt("latitude");
    b.longitude = r.amountOpt("longitude");
    b.listingBlurb = r.textOpt("listingBlurb");
    b.deliveryArea = r.textOpt("deliveryArea");
    b.deliveryNote = r.textOpt("deliveryNote");
    b.listingProblem = r.textOpt("listingProblem");
    return b;
}

// The session's active book as listed (not the first book standing in for it).
std::optional<IssueToTrack> listedActive(const Session &session) {
    const std::optional<qint64> id = session.activeIssueToTrackId();
    for (const IssueToTrack &b : session.issuesToTrack())
        if (id && b.id == *id)
            return b;
    return std::nullopt;
}

QJsonObject updateBody(const IssueToTrackChanges &c) {
    QJsonObject o;
    auto text = [&o](const char *key, const std::optional<QString> &v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    auto flag = [&o](const char *key, const std::optional<bool> &v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    text("businessType", c.businessType);
    flag("hasBusiness", c.hasBusiness);
    text("name", c.name);
    text("currency", c.currency);
    text("themeColor", c.themeColor);
    text("timezone", c.timezone);
    text("kind", c.kind);
    text("country", c.country);
    flag("collectsSalesTax", c.collectsSalesTax);
    if (c.salesTaxState || c.country)
        o.insert(QStringLiteral("salesTaxState"), orNull(c.salesTaxState));
    text("salesTaxStreet", c.salesTaxStreet);
    text("salesTaxCity", c.salesTaxCity);
    text("salesTaxPostalCode", c.salesTaxPostalCode);
    if (c.latitude && c.longitude) {
        o.insert(QStringLiteral("latitude"), *c.latitude);
        o.insert(QStringLiteral("longitude"), *c.longitude);
    } else if (c.clearLocation) {
        o.insert(QStringLiteral("latitude"), QJsonValue::Null);
        o.insert(QStringLiteral("longitude"), QJsonValue::Null);
    }
    flag("listed", c.listed);
    text("listingBlurb", c.listingBlurb);
    flag("delivers", c.delivers);
    text("deliveryArea", c.deliveryArea);
    text("deliveryNote", c.deliveryNote);
    if (c.includeIdentityFields) {
        o.insert(QStringLiteral("businessName"), orNull(c.businessName));
        o.insert(QStringLiteral("taxId"), orNull(c.taxId));
        o.insert(QStringLiteral("ownerName"), orNull(c.ownerName));
        o.insert(QStringLiteral("ownerDni"), orNull(c.ownerDni));
        o.insert(QStringLiteral("location"), orNull(c.location));
    }
    return o;
}

// Lays a settings answer over the active book; `repaint` paints its palette again.
void applyIssueToTrack(Session &session, const JsonReader &answer, bool repaint) {
    if (const std::optional<IssueToTrack> book = listedActive(session))
        session.replaceIssueToTrack(mergeBook(*book, answer), repaint);
}
} // namespace

CallHandle BooksApi::createIssueToTrack(const QString &name, const QString &currency, QObject *ctx,
                                        Callback<IssueToTrack> cb) {
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("currency"), currency}};
    return m_api.send<IssueToTrack>(ApiRequest::post(QStringLiteral("/api/issues-to-track"), body), ctx, std::move(cb),
                                    [&api = m_api](const ApiAnswer &a) {
                                        IssueToTrack book = IssueToTrack::fromJson(a.expect(201));
                                        api.session().addIssueToTrack(book);
                                        return book;
                                    });
}

CallHandle BooksApi::setIssueToTrackFavourite(qint64 id, bool favourite, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::post(QStringLiteral("/api/issues-to-track/%1/favourite").arg(id),
                                             {{QStringLiteral("favourite"), favourite}}),
                            ctx, std::move(cb), [&api = m_api](const ApiAnswer &a) {
                                api.session().replaceIssueToTrack(IssueToTrack::fromJson(a.expect(200)));
                            });
}

CallHandle BooksApi::updateIssueToTrack(const IssueToTrackChanges &changes, QObject *ctx, Callback<void> cb) {
    QJsonObject body = updateBody(changes);
    // The sales-tax home state belongs to the country: a new country clears
    // it, but a save that sends the book's own country again (every settings
    // save does) must not wipe a US book's state.
    if (changes.country && !changes.salesTaxState) {
        const std::optional<IssueToTrack> book = m_api.session().activeIssueToTrack();
        if (book && book->country == *changes.country)
            body.remove(QStringLiteral("salesTaxState"));
    }
    return m_api.send<void>(ApiRequest::patch(QStringLiteral("/api/issue-to-track"), body), ctx, std::move(cb),
                            [&api = m_api](const ApiAnswer &a) { applyIssueToTrack(api.session(), a.expect(200), true); });
}

CallHandle BooksApi::requestIssueToTrackDeleteCode(QObject *ctx, Callback<QString> cb) {
    return m_api.send<QString>(ApiRequest::post(QStringLiteral("/api/issue-to-track/delete-code")), ctx, std::move(cb),
                               [](const ApiAnswer &a) { return a.expect(200).text("email"); });
}

CallHandle BooksApi::deleteIssueToTrack(const QString &code, QObject *ctx, Callback<DeletedCounts> cb) {
    // The book that goes is the one active when the request leaves; the active
    // id may have moved by the time the answer arrives.
    const std::optional<qint64> doomed = m_api.session().activeIssueToTrackId();
    ApiRequest req = ApiRequest::del(QStringLiteral("/api/issue-to-track"), {{QStringLiteral("code"), code}});
    if (doomed)
        req = std::move(req).forIssueToTrack(*doomed);
    return m_api.send<DeletedCounts>(std::move(req), ctx, std::move(cb), [&api = m_api, doomed](const ApiAnswer &a) {
        const JsonReader &r = a.expect(200);
        const DeletedCounts counts{r.whole("transactions"), r.whole("sales"), r.whole("tickets"), r.whole("files")};
        if (!doomed)
            return counts;
        // A deleted book leaves the session at once, not with the next list
        // reload: that reload may fail, and every book-scoped call (a settings
        // save among them) would otherwise still go to a book that is gone.
        const qint64 id = *doomed;
        api.forgetCachedBook(api.session().userId().value_or(0), id);
        api.session().removeIssueToTrack(id);
        return counts;
    });
}

CallHandle BooksApi::uploadActivityLogo(const QString &filePath, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::upload(QStringLiteral("/api/issue-to-track/logo"), {},
                                               {UploadFile{QStringLiteral("logo"), filePath}}),
                            ctx, std::move(cb), [&api = m_api](const ApiAnswer &a) {
                                applyIssueToTrack(api.session(), a.expect(200), false);
                            });
}

CallHandle BooksApi::deleteActivityLogo(QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(
        ApiRequest::del(QStringLiteral("/api/issue-to-track/logo")), ctx, std::move(cb),
        [&api = m_api](const ApiAnswer &a) { applyIssueToTrack(api.session(), a.expect(200), false); });
}
