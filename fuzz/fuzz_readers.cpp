// libFuzzer target for everything that reads JSON from outside: the answer
// decoder of the backend client, the JSON reader's rules, and every record's
// reader. The first byte picks the record; the rest is the JSON text.
// Records that are stored and read back (the book list and the outbox in the
// preferences, quote lines kept by the builder) must survive their round
// trip; records only sent must at least write valid JSON.

#include "api/api_request.h"
#include "core/json.h"
#include "models/app_info.h"
#include "models/book.h"
#include "models/debts.h"
#include "models/ledger.h"
#include "models/marketplace.h"
#include "models/products.h"
#include "models/quotes.h"
#include "models/sales.h"
#include "models/tax.h"
#include "models/team.h"
#include "models/tickets.h"
#include "shell/pending_transaction.h"

#include <QJsonDocument>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void broken(const char *what, const QByteArray &first, const QByteArray &second) {
    std::fprintf(stderr, "round trip broken: %s\n  first:  %s\n  second: %s\n", what, first.constData(),
                 second.constData());
    std::abort();
}

QByteArray written(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

JsonReader readBack(const JsonDocument &doc) { return JsonReader(doc.root()); }

// A record read from outside, written, and read again is written the same
// way: what the app sends or stores does not drift with each save.
template <typename T>
void stableWriting(const T &record, const char *name) {
    const QByteArray once = written(record.toJson());
    const JsonDocument doc = JsonDocument::parse(once);
    T again;
    try {
        again = T::fromJson(readBack(doc));
    } catch (const JsonReadError &e) {
        broken(name, once, QByteArray("does not read back: ") + e.what());
    }
    const QByteArray twice = written(again.toJson());
    if (once != twice)
        broken(name, once, twice);
}

// A stored record comes back exactly as it was kept.
template <typename T>
void sameRecord(const T &record, const char *name) {
    const QByteArray once = written(record.toJson());
    const JsonDocument doc = JsonDocument::parse(once);
    const T again = T::fromJson(readBack(doc));
    if (!(again == record))
        broken(name, once, written(again.toJson()));
}

template <typename T>
void read(const JsonReader &r) {
    (void)T::fromJson(r);
}

// A record whose written form is the server's to read (ProductVariant sends
// its own price under "salePrice", where the answer holds the effective
// price): writing it never fails and always gives JSON that parses.
template <typename T>
void sent(const JsonReader &r, const char *name) {
    const QByteArray once = written(T::fromJson(r).toJson());
    if (!JsonDocument::tryParse(once))
        broken(name, once, "is not JSON");
}

template <typename T>
void stored(const JsonReader &r, const char *name) {
    const T record = T::fromJson(r);
    stableWriting(record, name);
    sameRecord(record, name);
}

using Reader = std::function<void(const JsonReader &)>;

const std::vector<Reader> &readers() {
    static const std::vector<Reader> all = {
        read<VersionManifest>, read<AboutInfo>,
        [](const JsonReader &r) { stored<IssueToTrack>(r, "IssueToTrack"); },
        read<DebtMovement>, read<DebtInstalment>, read<Debt>, read<DebtPage>, read<DebtDraft>,
        read<Category>, read<TransactionOrigin>, read<Transaction>, read<Summary>, read<Alert>,
        read<CategoryDraft>, read<MovementDraft>, read<InboxDocument>, read<Inbox>,
        read<MarketplaceMatch>, read<MarketplaceShop>, read<MarketplaceVariant>, read<MarketplaceItem>,
        read<PaymentOption>, read<MarketplaceCatalog>, read<CustomerOrderLine>, read<CustomerOrder>,
        read<PurchaseLine>, read<Purchase>, read<ChatMessage>, read<Conversation>, read<PlaceSuggestion>,
        read<PlaceDetail>,
        [](const JsonReader &r) { sent<ProductVariant>(r, "ProductVariant"); },
        read<Product>, read<ProductDraft>, read<PaymentMethod>,
        [](const JsonReader &r) { stored<BudgetItem>(r, "BudgetItem"); },
        [](const JsonReader &r) { sent<PaymentInstalment>(r, "PaymentInstalment"); },
        read<QuoteInstalment>, read<Budget>, read<PaymentTerm>, read<BudgetDraftLine>, read<BudgetDraft>,
        read<ServiceSuggestion>, read<SaleReceipt>, read<SaleItemLine>, read<Sale>, read<Customer>,
        read<PayerStanding>, read<TaxVoid>, read<TaxDocument>, read<SunatIssuer>, read<InvoiceContext>,
        read<SalesTaxRate>, read<SalesTaxSettings>, read<SalesTaxLookupResult>, read<SalesTaxLine>,
        read<SalesTaxReport>, read<Member>, read<KnownPerson>, read<PlatformAdminActivity>,
        read<PlatformAdminAccount>, read<PlatformTotals>, read<AuditLogEntry>, read<AuditLogPage>,
        read<TicketEventProduct>, read<TicketEvent>, read<TicketExtra>, read<Ticket>, read<TicketScan>,
        read<TicketProductDraft>, read<TicketEventDraft>,
        [](const JsonReader &r) { stored<PendingTransaction>(r, "PendingTransaction"); },
    };
    return all;
}

// Every rule of the reader on every key of every object, at every depth.
void walk(const JsonValue &value, int depth) {
    if (depth > 64)
        return;
    auto quietly = [](auto rule) {
        try {
            rule();
        } catch (const JsonReadError &) {
        }
    };
    if (value.isArray()) {
        for (const JsonValue &item : value.toArray())
            walk(item, depth + 1);
        quietly([&] { (void)value.toTextForm(); });
        return;
    }
    if (!value.isObject()) {
        quietly([&] { (void)value.toTextForm(); });
        quietly([&] { (void)value.toInteger(); });
        quietly([&] { (void)value.toNumber(); });
        return;
    }
    const JsonReader r = value.toObject();
    for (const auto &[name, member] : value.members()) {
        const QByteArray key = name.toUtf8();
        const std::string_view k(key.constData(), size_t(key.size()));
        quietly([&] { (void)r.integerOpt(k); });
        quietly([&] { (void)r.wholeOpt(k); });
        quietly([&] { (void)r.amountOpt(k); });
        quietly([&] { (void)r.textOpt(k); });
        quietly([&] { (void)r.trimmedOpt(k); });
        quietly([&] { (void)r.flagOpt(k); });
        quietly([&] { (void)r.exactTrue(k); });
        quietly([&] { (void)r.texts(k); });
        quietly([&] { (void)r.strictInstant(k); });
        quietly([&] { (void)r.lenientInstant(k); });
        quietly([&] { (void)r.zoneKeptInstant(k); });
        quietly([&] { (void)r.requiredInstant(k); });
        walk(member, depth + 1);
    }
}

const std::array<QByteArray, 6> kContentTypes = {
    QByteArray("application/json"),  QByteArray("application/json; charset=utf-8"),
    QByteArray("text/plain"),        QByteArray("application/json; charset=us-ascii"),
    QByteArray("text/html; charset=\"UTF-8\""), QByteArray(),
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The client's decoder: any bytes, any declared charset, never a crash;
    // a refused answer always yields its exception.
    ApiAnswer answer(400 + pick % 200, body, kContentTypes[pick % kContentTypes.size()], QStringLiteral("es"));
    try {
        const JsonReader &decoded = answer.json();
        walk(decoded.self(), 0);
        (void)answer.failure();
    } catch (const AnswerFormatError &) {
    }

    auto doc = JsonDocument::tryParse(body);
    if (!doc)
        return 0;
    walk(doc->root(), 0);
    const Reader &reader = readers()[pick % readers().size()];
    try {
        if (doc->root().isObject()) {
            reader(JsonReader(doc->root()));
        } else if (doc->root().isArray()) {
            for (const JsonValue &item : doc->root().toArray())
                reader(item.toObject());
        }
    } catch (const JsonReadError &) {
    }
    return 0;
}
