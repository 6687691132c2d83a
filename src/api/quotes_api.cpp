/*
 * Builds the web requests for quotes, their lifecycle steps, service and expense templates,
 * payment terms and messages, and turns the answers into typed records. A call takes one path: its
 * arguments become an ApiRequest, m_api sends it, and a small reader checks the status and parses
 * the JSON before the caller's callback gets the result. Long quote lists can be read in two
 * steps: fetchBudgetPage parses the first quotes and keeps the unread text in the page, and
 * readWholePage later parses the remainder from that same page without asking the server again.
 * Message calls are handed on to the market API under the quote's own path.
 */
#include "api/quotes_api.h"

#include "api/api_service.h"
#include "api/endpoint_helpers.h"
#include "api/list_answer.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/iso_time.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {
// Root of the paths for one quote: id 7 gives "/api/budgets/7", and the lifecycle calls append
// their step to it, as in "/api/budgets/7/send".
QString budgetPath(qint64 id) { return QStringLiteral("/api/budgets/%1").arg(id); }
QString templatePath(qint64 id) { return QStringLiteral("/api/budget-templates/%1").arg(id); }

// The list with its first `first` quotes read, and the rest left to
// readWholePage when there are more. A long list is read a piece at a time
// (listOfAnswer); any other answer whole, which also tells what is wrong
// with a refused or broken one.
BudgetPage readBudgetPage(const ApiAnswer &a, qsizetype first = std::numeric_limits<qsizetype>::max()) {
    // page.rest stays null unless the list turns out longer than `first`; readWholePage takes a
    // null rest to mean that page.items is already complete.
    BudgetPage page;
    std::optional<JsonListText> list;
    // Only a 200 is tried as a list. For another status `list` stays empty, so the branch below
    // runs and expect(200) deals with the status.
    if (a.status() == 200)
        list = listOfAnswer(a, "items");
    if (!list) {
        const JsonReader &r = a.expect(200);
        page.archived = r.whole("archived");
        page.items = r.list<Budget>("items");
        // Here the whole list has been parsed, so the total is simply the number of items and
        // `first` plays no part.
        page.total = page.items.size();
        return page;
    }
    // "archived" stands beside the list in the answer, not in it, so it is read from the text
    // outside the items.
    page.archived = JsonReader(list->outside().root()).whole("archived");
    page.total = list->size();
    // With first = 50, a list of 500 reads 50 now and a list of 20 reads all 20. The default
    // `first` is the largest qsizetype, so the minimum is then the full length and nothing is left
    // for later.
    const qsizetype now = std::min(first, page.total);
    page.items.reserve(now);
    appendRecords(page.items, *list, "items", 0, now);
    // Moving the list out must come last: its size and its first records have been taken by now.
    // The text is kept whole, including the records already read, and is held as shared const data
    // so that copies of the page can refer to one text.
    if (now < page.total)
        page.rest = std::make_shared<const JsonListText>(std::move(*list));
    return page;
}

// For calls where 200 is the one accepted status. Calls that may create a quote use their own
// reader, which takes 201 as well.
Budget readBudget(const ApiAnswer &a) { return Budget::fromJson(a.expect(200)); }
ServiceSuggestion readTemplate(const ApiAnswer &a) { return ServiceSuggestion::fromJson(a.expect(200)); }

ApiQuery pageQuery(bool archived) {
    // The flag is sent as archived=1 or left out altogether; archived=0 is not sent. The request
    // for current quotes is therefore the same bare "/api/budgets" that fetchBudgets asks for.
    return archived ? ApiQuery{{QStringLiteral("archived"), QStringLiteral("1")}} : ApiQuery{};
}
} // namespace

// ---- Quotes -------------------------------------------------------------------------

CallHandle QuotesApi::fetchBudgetPage(bool archived, QObject *ctx, Callback<BudgetPage> cb) {
    // No limit is passed to the reader, so the page arrives complete and its rest is null.
    return m_api.sendList<BudgetPage>(ApiRequest::cachedGet(QStringLiteral("/api/budgets"), pageQuery(archived)), ctx,
                                      std::move(cb), [](const ApiAnswer &a) { return readBudgetPage(a); });
}

// Parses at most `first` quotes; total still tells the length of the full list, and readWholePage
// gets the remaining quotes when they are wanted.
CallHandle QuotesApi::fetchBudgetPage(bool archived, qsizetype first, QObject *ctx, Callback<BudgetPage> cb) {
    return m_api.sendList<BudgetPage>(ApiRequest::cachedGet(QStringLiteral("/api/budgets"), pageQuery(archived)), ctx,
                                      std::move(cb), [first](const ApiAnswer &a) { return readBudgetPage(a, first); });
}

CallHandle QuotesApi::fetchBudgetPage(bool archived, qsizetype first, QObject *ctx,
                                      std::function<void(QList<Budget>)> head, Callback<BudgetPage> cb) {
    // The same `first` goes to the list head and to the page reader, so the quotes shown early and
    // the ones in page.items are cut at the same count.
    return m_api.sendList<BudgetPage>(ApiRequest::cachedGet(QStringLiteral("/api/budgets"), pageQuery(archived)), ctx,
                                      ListHead<Budget>{"items", first, std::move(head)}, std::move(cb),
                                      [first](const ApiAnswer &a) { return readBudgetPage(a, first); });
}

// Completes a page without a new request. It relies on page.items still holding the quotes
// readBudgetPage put there, in the same order, because their number decides where reading resumes.
CallHandle QuotesApi::readWholePage(const BudgetPage &page, QObject *ctx, Callback<QList<Budget>> cb) {
    // Nothing was left unread, so the items are handed over as they are, through the same callback
    // route as a longer list.
    if (!page.rest)
        return m_api.finish<QList<Budget>>(ctx, std::move(cb), page.items);
    // The reading captures its own reference to the text and its own copy of the items, so it does
    // not depend on the caller's page staying alive. It is mutable because it moves both captures
    // out when it runs.
    return m_api.readAside<QList<Budget>>(ctx, std::move(cb),
                                          [list = page.rest, read = page.items]() mutable -> Result<QList<Budget>> {
                                              // The answer's text goes with the reading, not with the call's end.
                                              const std::shared_ptr<const JsonListText> text = std::move(list);
                                              QList<Budget> whole = std::move(read);
                                              // The first quotes were read already.
                                              whole.reserve(text->size());
                                              // The number of quotes already present is also the
                                              // index of the next one: with 50 read out of 500,
                                              // records 50 up to but not including 500 are
                                              // appended. Starting from 0 would duplicate the
                                              // first 50.
                                              appendRecords(whole, *text, "items", whole.size(), text->size());
                                              return whole;
                                          });
}

CallHandle QuotesApi::fetchBudgets(QObject *ctx, Callback<QList<Budget>> cb) {
    // Taking just the items loses nothing here, since the reader gets no limit and so leaves no
    // rest behind.
    return m_api.sendList<QList<Budget>>(ApiRequest::cachedGet(QStringLiteral("/api/budgets")), ctx, std::move(cb),
                                         [](const ApiAnswer &a) { return readBudgetPage(a).items; });
}

CallHandle QuotesApi::fetchBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(ApiRequest::cachedGet(budgetPath(id)), ctx, std::move(cb), readBudget);
}

// Creates or updates, depending on whether the form has an id. The callback gets the quote as the
// server answered it, not the form that was sent.
CallHandle QuotesApi::saveBudget(const BudgetForm &f, QObject *ctx, Callback<Budget> cb) {
    // These keys are present in every save, with null standing for an optional value that is not
    // set. An update therefore states the full content of these fields rather than just the
    // changed ones.
    QJsonObject body{
        {QStringLiteral("name"), f.name},
        {QStringLiteral("serviceLabel"), f.serviceLabel},
        {QStringLiteral("kind"), f.kind},
        {QStringLiteral("chargeExpenses"), f.chargeExpenses},
        {QStringLiteral("serviceAmount"), f.serviceAmount.toJson()},
        {QStringLiteral("currency"), f.currency},
        {QStringLiteral("exchangeRate"), f.exchangeRate},
        {QStringLiteral("serviceMarginPct"), endpoint::orNull(f.serviceMarginPct)},
        {QStringLiteral("occurredAt"), dayText(f.occurredAt)},
        {QStringLiteral("customerName"), endpoint::orNull(f.customerName)},
        {QStringLiteral("customerEmail"), endpoint::orNull(f.customerEmail)},
        {QStringLiteral("customerPhone"), endpoint::orNull(f.customerPhone)},
        {QStringLiteral("customerDocument"), endpoint::orNull(f.customerDocument)},
        {QStringLiteral("customerAddress"), endpoint::orNull(f.customerAddress)},
        {QStringLiteral("eventDate"), f.eventDate ? QJsonValue(dayText(*f.eventDate)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("eventLocation"), endpoint::orNull(f.eventLocation)},
        {QStringLiteral("paymentTermsLabel"), endpoint::orNull(f.paymentTermsLabel)},
    };
    // Unlike the optional fields above, the customer's id, first name and last name are left out
    // when unset, so the body carries no null for them.
    if (f.customerId)
        body.insert(QStringLiteral("customerId"), *f.customerId);
    if (f.customerFirstName)
        body.insert(QStringLiteral("customerFirstName"), *f.customerFirstName);
    if (f.customerLastName)
        body.insert(QStringLiteral("customerLastName"), *f.customerLastName);
    // Instalments and items are sent as complete arrays in the form's order. An empty list is sent
    // as [] and not left out, so the form must hold all the rows that belong to the quote.
    QJsonArray shares;
    for (const PaymentInstalment &p : f.paymentInstalments)
        shares.append(p.toJson());
    body.insert(QStringLiteral("paymentInstalments"), shares);
    QJsonArray items;
    for (const BudgetItem &item : f.items)
        items.append(item.toJson());
    body.insert(QStringLiteral("items"), items);
    // A form with id 7 becomes a PUT to "/api/budgets/7"; a form without one becomes a POST to
    // "/api/budgets".
    ApiRequest req = f.id ? ApiRequest::put(budgetPath(*f.id), body)
                          : ApiRequest::post(QStringLiteral("/api/budgets"), body);
    return m_api.send<Budget>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        // One reader serves both the update and the creation, hence the two accepted statuses.
        return Budget::fromJson(a.expect({200, 201}));
    });
}

CallHandle QuotesApi::deleteBudget(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(budgetPath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        // Called just for its status check: there is no result to build, and a 204 carries no body
        // to read.
        a.expect({200, 204});
    });
}

// The callback's Budget is read from the answer to the duplicate step, so the caller learns the id
// to work with from there and not from the id it passed in.
CallHandle QuotesApi::duplicateBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(ApiRequest::post(budgetPath(id) + QStringLiteral("/duplicate"), QJsonObject()), ctx,
                              std::move(cb), [](const ApiAnswer &a) {
                                  return Budget::fromJson(a.expect({200, 201}));
                              });
}

// Goes both ways: true archives the quote and false brings it back, through the same path.
CallHandle QuotesApi::archiveBudget(qint64 id, bool archived, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/archive"), {{QStringLiteral("archived"), archived}}), ctx,
        std::move(cb), readBudget);
}

// ---- Lifecycle ------------------------------------------------------------------------

CallHandle QuotesApi::sendBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    // The answer holds the quote itself, so the caller can replace its copy without a fetchBudget
    // afterwards. The same goes for unsend, archive, abandon and reactivate.
    return m_api.send<Budget>(ApiRequest::post(budgetPath(id) + QStringLiteral("/send")), ctx, std::move(cb), readBudget);
}

CallHandle QuotesApi::unsendBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(ApiRequest::post(budgetPath(id) + QStringLiteral("/unsend")), ctx, std::move(cb),
                              readBudget);
}

// Asks with a POST, not a cached GET, so the links come from the server and not from the answer
// cache.
CallHandle QuotesApi::fetchBudgetPreviewLinks(qint64 id, QObject *ctx, Callback<BudgetLinks> cb) {
    return m_api.send<BudgetLinks>(ApiRequest::post(budgetPath(id) + QStringLiteral("/preview")), ctx, std::move(cb),
                                   [](const ApiAnswer &a) {
                                       // The builder opens and shares both, so each must be there.
                                       const JsonReader &r = a.expect(200);
                                       return BudgetLinks{r.requiredText("pdfUrl"), r.requiredText("publicUrl")};
                                   });
}

CallHandle QuotesApi::postBudget(qint64 id, QObject *ctx, Callback<BudgetPosting> cb) {
    return m_api.send<BudgetPosting>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/post")), ctx, std::move(cb), [](const ApiAnswer &a) {
            const JsonReader &r = a.expect(200);
            // The quote's fields lie at the top level of this answer, next to the counts and the
            // receipt number, so one reader supplies both. payInstalment's answer differs: there
            // the quote is nested under "budget".
            return BudgetPosting{Budget::fromJson(r), r.whole("postedIncomes", 1), r.whole("pendingInstalments", 0),
                                 r.textOpt("receiptNumber")};
        });
}

// Cancel, abandon and reactivate ask for the Auth header set explicitly, while send, unsend and
// post keep the request's default headers. Keep that difference when changing these calls.
CallHandle QuotesApi::cancelBudget(qint64 id, QObject *ctx, Callback<BudgetCancellation> cb) {
    return m_api.send<BudgetCancellation>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/cancel")).withHeaders(ApiRequest::Headers::Auth), ctx,
        std::move(cb), [](const ApiAnswer &a) {
            const JsonReader &r = a.expect(200);
            return BudgetCancellation{Budget::fromJson(r), r.whole("reversedEntries"), r.whole("voidedReceipts")};
        });
}

CallHandle QuotesApi::abandonBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/abandon")).withHeaders(ApiRequest::Headers::Auth), ctx,
        std::move(cb), readBudget);
}

CallHandle QuotesApi::reactivateBudget(qint64 id, QObject *ctx, Callback<Budget> cb) {
    return m_api.send<Budget>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/reactivate")).withHeaders(ApiRequest::Headers::Auth), ctx,
        std::move(cb), readBudget);
}

// An instalment is addressed by its position within the quote and not by an id of its own: quote
// 7, position 2 posts to "/api/budgets/7/instalments/2/pay".
CallHandle QuotesApi::payInstalment(qint64 id, qint64 position, const InstalmentPayment &p, QObject *ctx,
                                    Callback<InstalmentPaid> cb) {
    QJsonObject body;
    // Optional details are left out of the body rather than sent as null. An empty paidWith or
    // customerDoc counts as not given, but documentType and affectation are sent whenever they are
    // set, even if empty. The payment day below is always sent.
    if (!p.paidWith.isEmpty())
        body.insert(QStringLiteral("paidWith"), p.paidWith);
    if (p.documentType)
        body.insert(QStringLiteral("documentType"), *p.documentType);
    if (p.affectation)
        body.insert(QStringLiteral("affectation"), *p.affectation);
    if (p.customerDoc && !p.customerDoc->isEmpty())
        body.insert(QStringLiteral("customerDoc"), *p.customerDoc);
    body.insert(QStringLiteral("paidAt"), dayText(p.paidAt));
    return m_api.send<InstalmentPaid>(
        ApiRequest::post(budgetPath(id) + QStringLiteral("/instalments/%1/pay").arg(position), body), ctx,
        std::move(cb), [](const ApiAnswer &a) {
            const JsonReader &r = a.expect(200);
            // The quote must be present under "budget"; the receipt number may be absent, and the
            // result then carries none.
            return InstalmentPaid{Budget::fromJson(r.requiredObject("budget")), r.textOpt("receiptNumber")};
        });
}

// The session's locale goes along as "lang", so the document follows the language in use at the
// time of the call. For id 7 the suggested file name is "quote-7.pdf".
CallHandle QuotesApi::downloadBudgetPdf(qint64 id, QObject *ctx, Callback<DownloadedFile> cb) {
    return m_api.downloadFile(
        ApiRequest::get(budgetPath(id) + QStringLiteral("/pdf"), {{QStringLiteral("lang"), m_api.session().locale()}})
            .withTimeout(kUploadTimeout),
        QStringLiteral("quote-%1.pdf").arg(id), ApiService::FileCheck::Pdf, ctx, std::move(cb));
}

// ---- Builder lookups ------------------------------------------------------------------

CallHandle QuotesApi::fetchExchangeRate(const QString &from, const QString &to, QObject *ctx,
                                        Callback<std::optional<QuoteExchangeRate>> cb) {
    const ApiQuery query{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    return m_api.send<std::optional<QuoteExchangeRate>>(
        ApiRequest::get(QStringLiteral("/api/budgets/exchange-rate"), query), ctx, std::move(cb),
        [](const ApiAnswer &a) -> std::optional<QuoteExchangeRate> {
            // A missing rate is an ordinary outcome here, not a failure: any status other than 200
            // gives an empty optional. That is why this reader tests the status itself and does
            // not call expect.
            if (a.status() != 200)
                return std::nullopt;
            const JsonReader &r = a.json();
            // The 0 merely fills the field until the value below has been checked; a rate of 0
            // does not leave this function.
            QuoteExchangeRate rate{r.textOpt("date"), 0, r.text("source")};
            // Converting needs a positive rate, so 3.75 is passed on, while an absent, zero or
            // negative value is reported as no rate at all.
            const auto value = r.amountOpt("rate");
            if (!value || *value <= 0)
                return std::nullopt;
            rate.rate = *value;
            return rate;
        },
        [](const CallError &e) -> Result<std::optional<QuoteExchangeRate>> {
            // Being offline is turned into a successful empty answer, the same one the caller gets
            // when no rate is known. Other errors go through unchanged, so the callback must still
            // handle a failed result.
            if (e.isOffline())
                return std::optional<QuoteExchangeRate>();
            return e;
        });
}

// Waits by the assistant's own time-out instead of the usual one. The result is a BudgetDraft and
// not a Budget; storing it as a quote goes through saveBudget.
CallHandle QuotesApi::draftBudget(const QString &brief, QObject *ctx, Callback<BudgetDraft> cb) {
    return m_api.send<BudgetDraft>(
        ApiRequest::post(QStringLiteral("/api/ai/budget"), {{QStringLiteral("brief"), brief}}).withTimeout(kAssistantTimeout),
        ctx, std::move(cb), [](const ApiAnswer &a) { return BudgetDraft::fromJson(a.expect(200)); });
}

CallHandle QuotesApi::fetchBudgetLocations(const QString &query, QObject *ctx, Callback<QStringList> cb) {
    // At most 40 places are asked for. The search text is trimmed first: "  Lima " sends q=Lima,
    // and a text of blanks alone sends no q.
    ApiQuery q{{QStringLiteral("limit"), QStringLiteral("40")}};
    if (const QString t = query.trimmed(); !t.isEmpty())
        q.append({QStringLiteral("q"), t});
    return m_api.send<QStringList>(ApiRequest::cachedGet(QStringLiteral("/api/budgets/locations"), q), ctx,
                                   std::move(cb), [](const ApiAnswer &a) {
                                       QStringList places;
                                       // Blank entries are dropped, so the result can be shorter
                                       // than the server's list. Places that pass are kept exactly
                                       // as received, with their outer spaces.
                                       for (const QString &place : a.expect(200).texts("items"))
                                           if (!place.trimmed().isEmpty())
                                               places.append(place);
                                       return places;
                                   });
}

// ---- Templates of services and expenses -------------------------------------------------

namespace {
// Services and expenses share one endpoint and differ by `kind`. Kind "service", limit 20 and
// query " dj " ask for kind=service, limit=20 and q=dj; a blank query leaves q out.
ApiRequest templatesRequest(const QString &kind, int limit, const QString &query) {
    ApiQuery q{{QStringLiteral("kind"), kind}, {QStringLiteral("limit"), QString::number(limit)}};
    if (const QString t = query.trimmed(); !t.isEmpty())
        q.append({QStringLiteral("q"), t});
    return ApiRequest::cachedGet(QStringLiteral("/api/budget-templates"), q);
}

QList<ServiceSuggestion> readTemplates(const ApiAnswer &a) { return a.expect(200).list<ServiceSuggestion>("items"); }
} // namespace

CallHandle QuotesApi::fetchBudgetServices(int limit, const QString &query, QObject *ctx,
                                          Callback<QList<ServiceSuggestion>> cb) {
    return m_api.send<QList<ServiceSuggestion>>(templatesRequest(QStringLiteral("service"), limit, query), ctx,
                                                std::move(cb), readTemplates);
}

// The same request and reader as fetchBudgetServices with another kind, so a change to
// templatesRequest or readTemplates affects both lists.
CallHandle QuotesApi::fetchBudgetExpenses(int limit, const QString &query, QObject *ctx,
                                          Callback<QList<ServiceSuggestion>> cb) {
    return m_api.send<QList<ServiceSuggestion>>(templatesRequest(QStringLiteral("expense"), limit, query), ctx,
                                                std::move(cb), readTemplates);
}

// Sends the label and the unit price together, so a caller changing one of them must pass the
// current value of the other. The kind and the image are not part of this body.
CallHandle QuotesApi::updateBudgetTemplate(qint64 id, const QString &label, Cents unitPrice, QObject *ctx,
                                           Callback<ServiceSuggestion> cb) {
    const QJsonObject body{{QStringLiteral("label"), label}, {QStringLiteral("unitPrice"), unitPrice.toJson()}};
    return m_api.send<ServiceSuggestion>(ApiRequest::put(templatePath(id), body), ctx, std::move(cb), readTemplate);
}

CallHandle QuotesApi::deleteBudgetTemplate(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(templatePath(id)), ctx, std::move(cb), [](const ApiAnswer &a) {
        a.expect({200, 204});
    });
}

// The answer is the template itself, so the caller gets its state after the upload without another
// request.
CallHandle QuotesApi::uploadBudgetTemplateImage(qint64 id, const QString &filePath, QObject *ctx,
                                                Callback<ServiceSuggestion> cb) {
    return m_api.send<ServiceSuggestion>(endpoint::imageUpload(templatePath(id) + QStringLiteral("/image"), filePath),
                                         ctx, std::move(cb), readTemplate);
}

// Unlike deleteBudgetTemplate, this needs a 200 with the template in the body, since the template
// lives on without its picture. A 204 would not do here.
CallHandle QuotesApi::deleteBudgetTemplateImage(qint64 id, QObject *ctx, Callback<ServiceSuggestion> cb) {
    return m_api.send<ServiceSuggestion>(ApiRequest::del(templatePath(id) + QStringLiteral("/image")), ctx,
                                         std::move(cb), readTemplate);
}

// ---- Saved payment terms ------------------------------------------------------------------

CallHandle QuotesApi::fetchPaymentTerms(QObject *ctx, Callback<QList<PaymentTerm>> cb) {
    return m_api.send<QList<PaymentTerm>>(ApiRequest::cachedGet(QStringLiteral("/api/payment-terms")), ctx, std::move(cb),
                                          [](const ApiAnswer &a) { return a.expect(200).list<PaymentTerm>("items"); });
}

// `id` chooses the request: with a value the saved term is replaced by PUT, without one a new term
// is created by POST.
CallHandle QuotesApi::savePaymentTerm(const QList<PaymentInstalment> &instalments, const QString &label,
                                      std::optional<qint64> id, QObject *ctx, Callback<PaymentTerm> cb) {
    QJsonArray shares;
    // Each share is written out by hand with its percent and note alone, where saveBudget uses the
    // instalment's toJson. Whatever else an instalment holds stays out of the saved term.
    for (const PaymentInstalment &p : instalments)
        shares.append(
            QJsonObject{{QStringLiteral("percent"), p.percent}, {QStringLiteral("note"), endpoint::orNull(p.note)}});
    const QJsonObject body{{QStringLiteral("label"), label}, {QStringLiteral("instalments"), shares}};
    ApiRequest req = id ? ApiRequest::put(QStringLiteral("/api/payment-terms/%1").arg(*id), body)
                        : ApiRequest::post(QStringLiteral("/api/payment-terms"), body);
    return m_api.send<PaymentTerm>(std::move(req), ctx, std::move(cb), [](const ApiAnswer &a) {
        return PaymentTerm::fromJson(a.expect({200, 201}));
    });
}

CallHandle QuotesApi::deletePaymentTerm(qint64 id, QObject *ctx, Callback<void> cb) {
    return m_api.send<void>(ApiRequest::del(QStringLiteral("/api/payment-terms/%1").arg(id)), ctx, std::move(cb),
                            [](const ApiAnswer &a) {
                                a.expect({200, 204});
                            });
}

// ---- The quote's messages ------------------------------------------------------------------

CallHandle QuotesApi::fetchBudgetMessages(qint64 id, QObject *ctx, Callback<QList<ChatMessage>> cb) {
    // A quote's messages use the market API's chat calls, told apart by the path: quote 7 reads
    // "/api/budgets/7/messages". Statuses and parsing are handled there.
    return m_api.market().chatMessages(budgetPath(id) + QStringLiteral("/messages"), ctx, std::move(cb));
}

// Posts to the same path that fetchBudgetMessages reads; filePath is empty for a message without a
// file.
CallHandle QuotesApi::sendBudgetMessage(qint64 id, const QString &body, const std::optional<QString> &filePath,
                                        QObject *ctx, Callback<ChatMessage> cb) {
    return m_api.market().sendChatMessage(budgetPath(id) + QStringLiteral("/messages"), body, filePath, ctx,
                                          std::move(cb));
}

// Returns a StreamHandle, not a CallHandle, because messages arrive one by one through onMessage
// until onEnd reports the close, with an error if there was one. afterId is passed on unchanged.
StreamHandle QuotesApi::budgetMessageStream(qint64 id, qint64 afterId, QObject *ctx,
                                            std::function<void(ChatMessage)> onMessage,
                                            std::function<void(std::optional<CallError>)> onEnd) {
    return m_api.market().chatStream(budgetPath(id) + QStringLiteral("/messages/stream"), afterId, ctx,
                                     std::move(onMessage), std::move(onEnd));
}
