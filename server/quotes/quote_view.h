#pragma once

// A quote as its customer sees it, shared by the public page and the PDF:
// what they pay for and when, never what it costs the business.

#include "core/money_text.h"
#include "quotes/quote_store.h"

#include <QByteArray>
#include <QStringList>

namespace standin {

class ServerContext;

namespace quotes {

struct ViewRow {
    QString label;
    qint64 quantity = 1;
    std::optional<qint64> unit;  // unit price, when the customer sees prices
    std::optional<qint64> total; // line total, likewise
};

struct ViewShare {
    QString percent; // "30%"
    QString note;
    QString due;
    qint64 cents = 0;
};

struct CustomerView {
    bool english = false;
    QString business;
    QStringList businessLines; // tax id and address of a company book
    QString logoPath;          // empty when the book has no logo
    bool hasLogo = false;
    QString title;
    QString date;
    QString statusLine;
    const char *statusTone = "warn"; // "ok", "warn" or "bad"
    bool canAnswer = false;          // the page offers Approve and Decline
    bool product = false;
    QString serviceLabel;
    std::vector<ViewRow> items; // a service's parts (no prices) or the products (with prices)
    std::vector<ViewRow> extras;
    std::vector<ViewRow> costs; // only when billed to the customer
    qint64 service = 0;
    qint64 total = 0;
    QString currency;
    QStringList customer;
    QStringList event;
    QString planLabel;
    std::vector<ViewShare> plan;
};

CustomerView customerView(ServerContext &ctx, const Quote &quote, bool english);
// The view on A4 pages; 503 "pdf_unavailable" when the server cannot draw text.
QByteArray quotePdf(ServerContext &ctx, const Quote &quote, bool english);

} // namespace quotes
} // namespace standin
