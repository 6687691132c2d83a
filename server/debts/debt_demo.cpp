// The demo books' debts, made through the same moves as the routes: open,
// overdue, in instalments with one paid, paid in part, settled with a
// receipt, written off, and one kept in US dollars.

#include "core/api_router.h"
#include "core/customer_file.h"
#include "core/db.h"
#include "debts/debt_store.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace standin {

using namespace debts;

namespace {

// A paper slip with ruled lines and no text, standing in for a photo of a receipt.
UploadedFile demoReceipt() {
    QImage image(300, 420, QImage::Format_RGB32);
    image.fill(QColor(245, 243, 236));
    {
        QPainter p(&image);
        p.setPen(QPen(QColor(180, 176, 168), 3));
        for (int y = 60; y < 380; y += 28)
            p.drawLine(30, y, y % 56 ? 270 : 200, y);
        p.setPen(QPen(QColor(90, 90, 90), 5));
        p.drawLine(30, 390, 270, 390);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return UploadedFile{QStringLiteral("recibo.png"), QStringLiteral("image/png"), buffer.data()};
}

void seedDebts(ServerContext &ctx, const DemoSeed &demo) {
    Db &db = ctx.db();
    const Voice es{false};
    const Voice en{true};
    auto make = [&](qint64 book, NewDebtRequest r, const Voice &tr) { return createDebt(ctx, book, demo.userId, r, tr); };
    auto debt = [](const char *direction, const QString &party, qint64 cents, const char *what, const QDate &issued) {
        NewDebtRequest r;
        r.direction = QString::fromLatin1(direction);
        r.partyName = party;
        r.amountCents = cents;
        r.description = QString::fromUtf8(what);
        r.issuedOn = issued;
        return r;
    };

    if (demo.peruBookId > 0) {
        const qint64 book = demo.peruBookId;
        const QDate today = bookToday(db, book, ctx.now());
        const QString maria = QStringLiteral("María Quispe Huamán");
        const QString jorge = QStringLiteral("Jorge Ramírez");
        const QString rosa = QStringLiteral("Rosa Chávez");
        const QString luis = QStringLiteral("Luis Torres");
        const QString sol = QStringLiteral("Distribuidora El Sol S.A.C.");

        // Weekly instalments with a daily late fee: the first paid, the next ones late.
        NewDebtRequest plan = debt("receivable", maria, 48000, "Mercadería al crédito", today.addDays(-30));
        plan.partyId = customers::customerNamed(db, book, maria);
        plan.instalments = 4;
        plan.frequency = QStringLiteral("weekly");
        plan.lateFeeRate = 5000; // 0.5 % a day
        plan.firstDue = today.addDays(-16);
        const qint64 inPlan = make(book, plan, es);
        const StoredDebt planned = debtOf(db, book, inPlan);
        const qint64 first = partFigures(planned.parts.front(), planned.lateFeeRate, today, true).outstanding;
        payDebt(ctx, book, demo.userId, inPlan, first, demoReceipt(), es);

        // Lent from the till, due five days ago.
        NewDebtRequest late = debt("receivable", jorge, 15000, "Préstamo para pasajes", today.addDays(-20));
        late.partyId = customers::customerNamed(db, book, jorge);
        late.due = today.addDays(-5);
        late.withCash = true;
        make(book, late, es);

        // Open, paid in part, due in ten days.
        NewDebtRequest part = debt("receivable", rosa, 8000, "Fiado de la semana", today.addDays(-6));
        part.partyId = customers::customerNamed(db, book, rosa);
        part.due = today.addDays(10);
        payDebt(ctx, book, demo.userId, make(book, part, es), 3000, std::nullopt, es);

        // What the shop owes its supplier, in three months with interest.
        NewDebtRequest supplier = debt("payable", sol, 120000, "Compra de mercadería a crédito", today.addDays(-3));
        supplier.partyId = customers::customerNamed(db, book, sol);
        supplier.instalments = 3;
        supplier.interestRate = 20000; // 2 % an instalment
        supplier.lateFeeRate = 1000;
        make(book, supplier, es);

        // Paid in full with a receipt, so it closed by itself.
        NewDebtRequest paid = debt("receivable", luis, 6000, "Caja de gaseosas", today.addDays(-25));
        paid.partyId = customers::customerNamed(db, book, luis);
        paid.due = today.addDays(-10);
        payDebt(ctx, book, demo.userId, make(book, paid, es), 6000, demoReceipt(), es);

        // Written off, with a name typed freely.
        NewDebtRequest lost = debt("receivable", QStringLiteral("Carmen Vega"), 20000, "Préstamo", today.addDays(-90));
        lost.due = today.addDays(-60);
        settleDebt(ctx, book, make(book, lost, es), false, true, es);

        // Kept in US dollars in a book kept in soles.
        NewDebtRequest dollars = debt("receivable", QStringLiteral("Carlos Mendoza"), 25000, "Laptop usada",
                                      today.addDays(-2));
        dollars.currency = QStringLiteral("USD");
        dollars.due = today.addDays(28);
        make(book, dollars, es);
    }

    if (demo.usBookId > 0) {
        const qint64 book = demo.usBookId;
        const QDate today = bookToday(db, book, ctx.now());
        const QString emily = QStringLiteral("Emily Carter");
        NewDebtRequest tab = debt("receivable", emily, 4550, "Catering deposit balance", today.addDays(-4));
        tab.partyId = customers::customerNamed(db, book, emily);
        tab.due = today.addDays(3);
        make(book, tab, en);
    }
}

} // namespace

TARVIK_SERVER_AREA(debts_demo) { area.onSeedDemo(seedDebts); }

} // namespace standin
