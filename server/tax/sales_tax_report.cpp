// The sales-tax report of a United States book over a span of days: what was
// sold and charged, state by state, and the same sale by sale as CSV for the
// bookkeeper. Only what each sale really charged is added up.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/money_text.h"
#include "core/query_terms.h"
#include "core/sales.h"

#include <QJsonArray>

#include <map>

namespace standin {

namespace {

const QString kNoState = QStringLiteral("—");

struct StateFigures {
    qint64 gross = 0, exempt = 0, taxable = 0, tax = 0, sales = 0;
};

// A text cell of the CSV: one a spreadsheet would run as a formula ("=",
// "+", "-", "@", a tab or a carriage return first) gets a leading "'", and
// the cell is quoted by RFC 4180 when it holds a comma, a quote or a break.
QString csvText(QString text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QByteArray csvOf(const std::vector<sales::TaxedSale> &list, const QTimeZone &zone) {
    QString out = QStringLiteral("day,number,customer,state,gross,exempt,taxable,rate,tax\r\n");
    for (const sales::TaxedSale &s : list) {
        const QString day =
            QDateTime::fromString(s.occurredAt, Qt::ISODateWithMs).toTimeZone(zone).date().toString(Qt::ISODate);
        const QStringList cells{day,
                                QString::number(s.number),
                                csvText(s.customer),
                                csvText(s.state.isEmpty() ? kNoState : s.state),
                                centsFixed(s.gross),
                                centsFixed(s.exempt),
                                centsFixed(s.taxable),
                                s.rate ? sales::rateText(*s.rate) : QString(),
                                centsFixed(s.tax)};
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The byte-order mark first: without it a spreadsheet program reads the
    // file in the machine's old code page and garbles every accented name.
    return QByteArrayLiteral("\xEF\xBB\xBF") + out.toUtf8();
}

QJsonObject figuresJson(const StateFigures &f) {
    return QJsonObject{{QStringLiteral("grossSales"), centsJson(f.gross)},
                       {QStringLiteral("exemptSales"), centsJson(f.exempt)},
                       {QStringLiteral("taxableSales"), centsJson(f.taxable)},
                       {QStringLiteral("taxCollected"), centsJson(f.tax)},
                       {QStringLiteral("sales"), f.sales}};
}

void salesTaxReport(ApiRequest &rq, ApiReply &rp) {
    Db &db = rq.ctx().db();
    const auto from = queryDay(rq.query("from"), QStringLiteral("from"));
    const auto to = queryDay(rq.query("to"), QStringLiteral("to"));
    if (!from || !to)
        throw ApiError(400, QStringLiteral("missing_field"),
                       rq.tr("Indica el primer y el último día del periodo.", "Give the first and the last day."),
                       from ? QStringLiteral("to") : QStringLiteral("from"));
    const BookFacts book = bookFacts(db, rq.bookId());
    // Both days whole, in the book's own zone.
    const DayWindow window = dayWindow(from, to, book.zone);
    const std::vector<sales::TaxedSale> list = sales::taxedSales(db, rq.bookId(), window.fromUtc, window.toUtc);

    if (rq.query("format").trimmed() == QLatin1String("csv")) {
        rp.header("Content-Disposition", "attachment; filename=\"sales-tax-" + from->toString(Qt::ISODate).toLatin1() +
                                             "-" + to->toString(Qt::ISODate).toLatin1() + ".csv\"");
        rp.bytes(csvOf(list, book.zone), "text/csv; charset=utf-8");
        return;
    }

    std::map<QString, StateFigures> byState;
    StateFigures all;
    for (const sales::TaxedSale &s : list) {
        for (StateFigures *f : {&byState[s.state.isEmpty() ? kNoState : s.state], &all}) {
            f->gross = addCents(f->gross, s.gross);
            f->exempt = addCents(f->exempt, s.exempt);
            f->taxable = addCents(f->taxable, s.taxable);
            f->tax = addCents(f->tax, s.tax);
            ++f->sales;
        }
    }
    QJsonArray items;
    // The states in order, sales without one last.
    for (const auto &[state, f] : byState)
        if (state != kNoState) {
            QJsonObject line = figuresJson(f);
            line.insert(QStringLiteral("state"), state);
            items.append(line);
        }
    if (const auto none = byState.find(kNoState); none != byState.end()) {
        QJsonObject line = figuresJson(none->second);
        line.insert(QStringLiteral("state"), kNoState);
        items.append(line);
    }
    rp.json(QJsonObject{{QStringLiteral("items"), items},
                        {QStringLiteral("totals"), QJsonObject{{QStringLiteral("grossSales"), centsJson(all.gross)},
                                                               {QStringLiteral("taxCollected"), centsJson(all.tax)},
                                                               {QStringLiteral("sales"), all.sales}}}});
}

} // namespace

TARVIK_SERVER_AREA(sales_tax_report) { area.routes().get("/api/reports/sales-tax", Access::Member, salesTaxReport); }

} // namespace standin
