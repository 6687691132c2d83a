/*
 * Turns sales and customer operations into HTTP requests and reads the answers back as models.
 * Each call builds a path with a query or JSON body, hands it to ApiService::send with the
 * caller's context and callback, and passes a reader that names the statuses it accepts.
 * saleContent and createSale share one path and one body builder, because the client key has to be
 * minted for the sale as it is sent.
 */
#include "api/sales_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "core/iso_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString salePath(qint64 id) { return QStringLiteral("/api/sales/%1").arg(id); }
QString customerPath(qint64 id) { return QStringLiteral("/api/customers/%1").arg(id); }

// An absent day becomes an empty string, so the field still goes out in the body instead of being
// left out.
QString dayOrEmpty(const std::optional<QDate> &day) { return day ? dayText(*day) : QString(); }

QJsonArray saleItems(const QList<SaleLine> &lines) {
    QJsonArray items;
    for (const SaleLine &line : lines)
        items.append(line.toJson());
    return items;
}

QString salesPath() { return QStringLiteral("/api/sales"); }

// Used for both the posted request and the content its key is minted for, so a field added here
// changes the two together. The keys of absent optionals are left out, not sent as null.
QJsonObject saleBody(const QList<SaleLine> &lines, const SaleBuyer &b) {
    QJsonObject body{{QStringLiteral("items"), saleItems(lines)}};
    // Only an unset optional is skipped: one that holds an empty string is still sent.
    auto given = [&body](const char *key, const std::optional<QString> &v) {
        if (v)
            body.insert(QLatin1String(key), *v);
    };
    given("affectation", b.affectation);
    if (b.customerId)
        body.insert(QStringLiteral("customerId"), *b.customerId);
    body.insert(QStringLiteral("customerName"), b.customerName);
    given("customerFirstName", b.customerFirstName);
    given("customerLastName", b.customerLastName);
    given("customerRuc", b.customerRuc);
    given("customerDni", b.customerDni);
    given("customerPhone", b.customerPhone);
    given("customerEmail", b.customerEmail);
    given("documentType", b.documentType);
    return body;
}

} // namespace

// ---- Sales ------------------------------------------------------------------------

QByteArray SalesApi::saleContent(const QList<SaleLine> &lines, const SaleBuyer &buyer) {
    return endpoint::requestContent(salesPath(), saleBody(lines, buyer));
}

CallHandle SalesApi::createSale(const QList<SaleLine> &lines, const SaleBuyer &b, const QString &clientKey,
                                QObject *ctx, Callback<Sale> cb) {
    return m_api.send<Sale>(ApiRequest::post(salesPath(), saleBody(lines, b)).withIdempotencyKey(clientKey), ctx,
                            std::move(cb), [](const ApiAnswer &a) {
                                // Both statuses carry a sale and give the same result, so the
                                // caller cannot tell from it which one came.
                                return Sale::fromJson(a.expect({200, 201}));
                            });
}

CallHandle SalesApi::fetchSales(bool archived, const std::optional<QString> &source, QObject *ctx, Callback<SalePage> cb) {
    ApiQuery query;
    if (source)
        query.append({QStringLiteral("source"), *source});
    if (archived)
        query.append({QStringLiteral("archived"), QStringLiteral("1")});
    return m_api.send<SalePage>(ApiRequest::cachedGet(QStringLiteral("/api/sales"), query), ctx, std::move(cb),
                                [](const ApiAnswer &a) {
                                    const JsonReader &r = a.expect(200);
                                    // Here archived is a count, not the flag that chose the list.
                                    return SalePage{r.whole("archived"), r.list<Sale>("items")};
                                });
}

CallHandle SalesApi::cancelSale(qint64 saleId, QObject *ctx, Callback<Sale> cb) {
    return m_api.send<Sale>(ApiRequest::post(salePath(saleId) + QStringLiteral("/cancel")), ctx, std::move(cb),
                            [](const ApiAnswer &a) { return Sale::fromJson(a.expect(200)); });
}

CallHandle SalesApi::archiveSale(qint64 saleId, bool archived, QObject *ctx, Callback<Sale> cb) {
    // One call files a sale away and brings it back: the flag in the body decides which.
    return m_api.send<Sale>(
        ApiRequest::post(salePath(saleId) + QStringLiteral("/archive"), {{QStringLiteral("archived"), archived}}), ctx,
        std::move(cb), [](const ApiAnswer &a) { return Sale::fromJson(a.expect(200)); });
}

QString SalesApi::saleDocumentPath(qint64 saleId) { return salePath(saleId) + QStringLiteral("/document"); }

// ---- Customers --------------------------------------------------------------------

CallHandle SalesApi::fetchCustomers(const CustomerFilter &f, QObject *ctx, Callback<QList<Customer>> cb) {
    // The limit goes out with each request. With the default 25, everybody set and the query " ana
    // ", the parameters are limit=25, all=1 and q=ana.
    ApiQuery query{{QStringLiteral("limit"), QString::number(f.limit)}};
    if (f.everybody)
        query.append({QStringLiteral("all"), QStringLiteral("1")});
    // Trimmed before the test, so a search of blanks sends no q, as an empty one does.
    if (const QString q = f.query.trimmed(); !q.isEmpty())
        query.append({QStringLiteral("q"), q});
    return m_api.send<QList<Customer>>(ApiRequest::cachedGet(QStringLiteral("/api/customers"), query), ctx, std::move(cb),
                                       [](const ApiAnswer &a) { return a.expect(200).list<Customer>("items"); });
}

// Fields passed to given() are left out when unset, while legalName and birthDate go out on every
// save, empty when unset. A form for an existing customer must therefore carry the legal name and
// birth date it already has, or empty strings are sent in their place.
CallHandle SalesApi::saveCustomer(const CustomerForm &f, QObject *ctx, Callback<Customer> cb) {
    QJsonObject body{{QStringLiteral("name"), f.name}};
    auto given = [&body](const char *key, const std::optional<QString> &v) {
        if (v)
            body.insert(QLatin1String(key), *v);
    };
    given("firstName", f.firstName);
    given("lastName", f.lastName);
    given("taxId", f.taxId);
    given("documentId", f.documentId);
    body.insert(QStringLiteral("isCompany"), f.isCompany);
    body.insert(QStringLiteral("isCustomer"), f.isCustomer);
    body.insert(QStringLiteral("legalName"), f.legalName.value_or(QString()));
    given("email", f.email);
    given("phone", f.phone);
    given("address", f.address);
    body.insert(QStringLiteral("birthDate"), dayOrEmpty(f.birthDate));
    // All five fields or none: with the flag set, a reason, number, state or date that is unset
    // goes out as an empty string.
    if (f.includeExemption) {
        body.insert(QStringLiteral("taxExempt"), f.taxExempt);
        body.insert(QStringLiteral("exemptionReason"), f.exemptionReason.value_or(QString()));
        body.insert(QStringLiteral("exemptionNumber"), f.exemptionNumber.value_or(QString()));
        body.insert(QStringLiteral("exemptionState"), f.exemptionState.value_or(QString()));
        body.insert(QStringLiteral("exemptionExpiresAt"), dayOrEmpty(f.exemptionExpiresAt));
    }
    // Id 12 gives a PUT to /api/customers/12, no id a POST to the collection. The body is the same
    // for both, so the id travels in the path alone.
    ApiRequest req = f.id ? ApiRequest::put(customerPath(*f.id), body)
                          : ApiRequest::post(QStringLiteral("/api/customers"), body);
    return m_api.send<Customer>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        return Customer::fromJson(a.expect({200, 201}));
    });
}

CallHandle SalesApi::deleteCustomer(qint64 customerId, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(customerPath(customerId)), ctx, std::move(cb), [](const ApiAnswer &a) {
        // A success body is never read: whatever it holds cannot fail the call.
        if (a.status() != 200 && a.status() != 204)
            throw a.failure();
    });
}

CallHandle SalesApi::uploadExemptionCertificate(qint64 customerId, const QString &filePath, QObject *ctx,
                                                Callback<Customer> cb) {
    return m_api.send<Customer>(ApiRequest::upload(customerPath(customerId) + QStringLiteral("/exemption-certificate"),
                                                   {}, {UploadFile{QStringLiteral("file"), filePath}}),
                                ctx, std::move(cb), [](const ApiAnswer &a) {
                                    return Customer::fromJson(a.expect({200, 201}));
                                });
}

CallHandle SalesApi::deleteExemptionCertificate(qint64 customerId, QObject *ctx, Callback<Customer> cb) {
    // A customer is read from this answer, so 204, which has no body, is not accepted as it is in
    // deleteCustomer.
    return m_api.send<Customer>(ApiRequest::del(customerPath(customerId) + QStringLiteral("/exemption-certificate")),
                                ctx, std::move(cb), [](const ApiAnswer &a) { return Customer::fromJson(a.expect(200)); });
}

CallHandle SalesApi::fetchStanding(qint64 partyId, QObject *ctx, Callback<PayerStanding> cb) {
    // A plain get, not a cachedGet: a standing is not answered from the cache when the network
    // fails.
    return m_api.send<PayerStanding>(ApiRequest::get(customerPath(partyId) + QStringLiteral("/standing")), ctx,
                                     std::move(cb),
                                     [](const ApiAnswer &a) { return PayerStanding::fromJson(a.expect(200)); });
}

CallHandle SalesApi::setLendingBlocked(qint64 partyId, QObject *ctx, Callback<Customer> cb) {
    // partyId goes into the same path as customerId elsewhere, so it is a customer's id. The flag
    // is fixed at true.
    return m_api.send<Customer>(
        ApiRequest::post(customerPath(partyId) + QStringLiteral("/lending"), {{QStringLiteral("blocked"), true}}), ctx,
        std::move(cb), [](const ApiAnswer &a) { return Customer::fromJson(a.expect(200)); });
}
