#pragma once

// A catalogue of products with accented names, for the products screen and
// the counter's search: the first ones made through the server's calls,
// the rest copies of them under names and SKUs of their own.

#include "bench_app.h"
#include "record_copies.h"

#include "support/server_fixture.h"

#include "core/server_context.h"
#include "core/stand_in_server.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct CatalogueSeed {
    int made = 1000;       // products made through the calls
    bool pictures = false; // every other made product gets a picture
    int firstStock = 0;    // stock of product i is firstStock + i % 40
};

inline QByteArray productPicture(int i) {
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Fills book `book` with `count` products copied from book `source`, where
// `made` products come through the calls first (once for every book); false
// when a call failed.
inline bool seedCatalogue(ServerFixture &server, const ServerFixture::Account &account, qint64 source, qint64 book,
                          int count, const CatalogueSeed &how) {
    static const char *const kWords[] = {"Jabón", "Azúcar",   "Café", "Ñoquis", "Limón",
                                         "Piña",  "Galletas", "Té",   "Maíz",   "Atún"};
    static const char *const kKinds[] = {"rubia", "orgánico", "clásica", "en grano", "del norte", "andino", "extra"};
    standin::Db &db = server.server().context()->db();
    const qint64 have = db.scalar("SELECT COUNT(*) FROM products WHERE issue_to_track_id = ?", {source});
    for (int i = int(have); i < how.made; ++i) {
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromUtf8(kWords[i % 10]), QString::fromUtf8(kKinds[(i / 10) % 7]))
                                 .arg(i);
        QJsonObject body{{QStringLiteral("name"), name},
                         {QStringLiteral("salePrice"), 1 + (i % 250) * 0.35},
                         {QStringLiteral("costPrice"), (i % 250) * 0.2},
                         {QStringLiteral("stockQty"), how.firstStock + i % 40},
                         {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                         {QStringLiteral("category"), QString::fromUtf8(kWords[(i / 3) % 10])}};
        const auto made = server.call("POST", QStringLiteral("/api/products"), body, account.token, source);
        const qint64 id = made.json.value(QStringLiteral("id")).toInteger();
        if (!id)
            return false;
        if (how.pictures && i % 2 == 0)
            server.upload(QStringLiteral("/api/products/%1/image").arg(id),
                          {{"image", "p.png", productPicture(i), "image/png"}}, account.token, source);
    }
    // A copy is named by its id in place of the number its original ended in;
    // its search key (name, SKU and barcode, lower case, a line each) follows.
    const QString name = QStringLiteral("rtrim(name, '0123456789') || {id}");
    const QString keyName = QStringLiteral("rtrim(substr(search_key, 1, instr(search_key, char(10)) - 1), '0123456789')");
    copyRecords(db,
                {QStringLiteral("products"),
                 QStringLiteral("issue_to_track_id"),
                 {},
                 {{QStringLiteral("name"), name},
                  {QStringLiteral("sku"), QStringLiteral("'SKU-' || {id}")},
                  {QStringLiteral("search_key"), keyName + QStringLiteral(" || {id} || char(10) || 'sku-' || {id} || "
                                                                          "char(10) || ifnull(barcode, '')")}}},
                source, book, count);
    return true;
}

// A list benchmark's seed ("--seed DIR SIZE...", see listMain): one account,
// one book of products per size (at most how.made of them made through the
// calls), the server's data copied to dir; prints "EMAIL PASSWORD BOOK...".
inline int seedCatalogueBooks(const QString &dir, const std::vector<int> &sizes, CatalogueSeed how) {
    return seedAccount(dir, QStringLiteral("Bodega Ñaña"),
                       [&](ServerFixture &server, const ServerFixture::Account &account, QList<qint64> &books) {
                           how.made = std::min(how.made, *std::max_element(sizes.begin(), sizes.end()));
                           for (const int size : sizes) {
                               const qint64 book = server.createBook(account.token,
                                                                     QStringLiteral("Bodega %1").arg(size));
                               if (!book || !seedCatalogue(server, account, account.bookId, book, size, how))
                                   return false;
                               books << book;
                           }
                           return true;
                       });
}

} // namespace bench
