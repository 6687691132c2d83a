#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Something an event sells: a plate or drink, an extra for a plate, the numbers
// of a raffle, or an admission.
struct TicketEventProduct {
    qint64 id = 0;
    QString name;
    Cents price;
    Cents cost;
    QString kind = QStringLiteral("plato"); // "plato" or "extra"
    qint64 printed = 0;
    std::optional<qint64> parentId; // an extra's plate; none means any plate
    std::optional<qint64> winningNumber;
    std::optional<QString> winner;
    qint64 quantity = 0; // 0: no limit
    qint64 sold = 0;
    qint64 assigned = 0;
    std::optional<qint64> remaining;

    static TicketEventProduct fromJson(const JsonReader &r);

    bool isExtra() const { return kind == u"extra"; }
    bool isPlate() const { return !isExtra(); }

    friend bool operator==(const TicketEventProduct &, const TicketEventProduct &) = default;
};

// A ticketed event. Its format ("consumo", "rifa", "entrada") is the server's;
// the form only sends the kind.
struct TicketEvent {
    qint64 id = 0;
    QString name;
    std::optional<QString> kind;
    std::optional<QDateTime> heldOn;
    std::optional<QString> heldAtText;
    std::optional<QString> location;
    std::optional<QString> organiser;
    QString status = QStringLiteral("draft");
    QString format = QStringLiteral("consumo");
    std::optional<qint64> winningNumber;
    std::optional<QString> winningHolder;
    std::optional<QString> notes;
    qint64 onOffer = 0;
    qint64 sold = 0;
    qint64 redeemed = 0;
    QString currency = QStringLiteral("PEN");
    QList<TicketEventProduct> products;
    QStringList howToPay;

    static TicketEvent fromJson(const JsonReader &r);

    bool isSelling() const { return status == u"active"; }
    bool isDone() const { return status == u"done"; }
    bool isCancelled() const { return status == u"cancelled"; }
    bool isArchived() const { return isDone() || isCancelled(); }
    bool isEntry() const { return format == u"entrada"; }
    bool isRaffle() const { return format == u"rifa"; }
    // Price times sold over every product, extras included.
    Cents raised() const;
    // sold / onOffer within 0..1; none when nothing is on offer.
    std::optional<double> soldFraction() const;
    // Calendar days from today to the event's day: 0 today, negative when past.
    std::optional<qint64> daysAway(const QDate &today) const;

    friend bool operator==(const TicketEvent &, const TicketEvent &) = default;
};

// An extra recorded on a ticket; read only to check the ticket's list.
struct TicketExtra {
    qint64 id = 0;
    QString name;

    static TicketExtra fromJson(const JsonReader &r);

    friend bool operator==(const TicketExtra &, const TicketExtra &) = default;
};

// One ticket of an event.
struct Ticket {
    qint64 id = 0;
    qint64 number = 0;
    QString code; // carried by its QR picture, sent by the door check
    QString status = QStringLiteral("issued");
    Cents price;
    Cents paid;
    qint64 productId = 0;
    QString productName;
    std::optional<QString> what;
    std::optional<QString> holderName;
    std::optional<QString> holderPhone;
    std::optional<QString> sellerName;
    std::optional<QString> sellerPaysTo;
    std::optional<qint64> saleId;
    std::optional<QString> soldBy;
    std::optional<QDateTime> redeemedAt;
    std::optional<QString> qrUrl;
    std::optional<QString> imageUrl;

    static Ticket fromJson(const JsonReader &r);

    bool isAvailable() const { return status == u"available"; }
    bool isAssigned() const { return status == u"assigned"; }
    bool isRefunded() const { return status == u"refunded"; }
    bool isRedeemed() const { return status == u"redeemed"; }
    // Money can be owed and collected on it.
    bool isCollectable() const { return !isAvailable() && !isAssigned() && !isRefunded(); }
    Cents owed() const;
    bool isPaidUp() const { return price <= paid; }

    friend bool operator==(const Ticket &, const Ticket &) = default;
};

// A line of a ticket order the app sends; extras carry no extras of their own.
struct TicketOrderLine {
    qint64 productId = 0;
    int quantity = 0;
    QList<TicketOrderLine> extras;

    QJsonObject toJson() const;

    friend bool operator==(const TicketOrderLine &, const TicketOrderLine &) = default;
};

// The answer of a door check.
struct TicketScan {
    bool ok = false;
    std::optional<QString> reason; // "already", "unknown", "refunded" or the server's own words
    std::optional<Ticket> ticket;

    static TicketScan fromJson(const JsonReader &r);

    friend bool operator==(const TicketScan &, const TicketScan &) = default;
};

// A product of an assistant's event draft.
struct TicketProductDraft {
    QString name;
    QString kind = QStringLiteral("plato");
    Cents price;
    Cents cost;
    qint64 quantity = 0;
    QString parent; // an extra's plate, by name

    static TicketProductDraft fromJson(const JsonReader &r);

    friend bool operator==(const TicketProductDraft &, const TicketProductDraft &) = default;
};

// An event proposed by the assistant from a brief.
struct TicketEventDraft {
    QString kind = QStringLiteral("comida");
    QString name;
    std::optional<QDateTime> heldOn;
    QString weekday;
    QString from;
    QString to;
    QString location;
    QString organiser;
    QString notes;
    QList<TicketProductDraft> products;

    static TicketEventDraft fromJson(const JsonReader &r);

    // The explicit date, else the start of the next named weekday after today.
    std::optional<QDateTime> resolvedDate() const;

    friend bool operator==(const TicketEventDraft &, const TicketEventDraft &) = default;
};
