// The assistant's price list: proposals from the server's own trade tables,
// streamed one JSON line per article, then a "done" line with the notes.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/db.h"
#include "core/query_terms.h"
#include "core/voice.h"
#include "products/catalogue_trades.h"
#include "products/product_store.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace standin::products {

namespace {

// Proposes products for a shop described in a few words, choosing from built-in tables, and
// streams them as lines of JSON. The handler checks the request, chooseTrade picks a table and a
// language, and the articles are then taken in table order, leaving out names the book already has
// and things the brief rules out. Checks that can answer with an error status come before
// rp.stream, because the producer can only report trouble as another line. Keywords, brief and
// tags are compared as folded words, so the tables must be written folded too.
constexpr qint64 kMaxStreamCount = 200;

// Folding has to come before the split: an accented or capital letter is outside a-z0-9 and would
// otherwise cut its word in two.
QStringList foldedWords(const QString &text) {
    static const QRegularExpression split(QStringLiteral("[^a-z0-9]+"));
    return fold(text).split(split, Qt::SkipEmptyParts);
}

// Compares whole words, with no stemming, so a plural or another gender counts only when the
// keyword list spells it out.
bool hasAny(const QStringList &words, const char *keywords) {
    const QStringList keys = QString::fromUtf8(keywords).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [&](const QString &w) { return keys.contains(w); });
}

// trade points into the tables returned by catalogueTrades or generalTrade and is not owned.
// chooseTrade fills it on each path, so the handler uses it without a null check; known only
// changes the wording of a note.
struct Choice {
    const Trade *trade = nullptr;
    bool known = false;
    bool english = false;
};

// The trade named by the business type, and the language it is written in:
// English only when the words say so, Spanish when that is unclear.
Choice chooseTrade(const QString &businessType) {
    const QStringList words = foldedWords(businessType);
    // The first trade with any matching word wins, even if a later one would match more, so the
    // order of the table matters. A match in both languages counts as Spanish.
    for (const Trade &t : catalogueTrades()) {
        const bool es = hasAny(words, t.keywordsEs);
        const bool en = hasAny(words, t.keywordsEn);
        if (es || en)
            return {&t, true, en && !es};
    }
    // No trade matched, so everyday words settle the language alone: "my gadget shop" gives
    // English, while "tienda" next to "shop" gives Spanish, as does a text with none of these
    // words.
    const bool en = hasAny(words, "shop store sell sells selling goods things stuff my our the and of for");
    const bool es = hasAny(words, "tienda negocio venta vendo de del la el y para mi");
    return {&generalTrade(), false, en && !es};
}

// Words after "sin", "no" or "without" in the brief, as stems: "sin licores
// ni cigarros" gives licor and cigarro.
QStringList droppedStems(const QString &brief) {
    // A phrase runs up to the next punctuation mark, and each word in it that is not filler is
    // ruled out. In "sin licores, cigarros" the comma ends the phrase, so only the first is
    // dropped.
    static const QRegularExpression phrase(QStringLiteral(R"(\b(?:sin|no|without)\s+([^,.;:!?()]+))"));
    static const QSet<QString> filler{
        QStringLiteral("de"),  QStringLiteral("del"), QStringLiteral("la"),   QStringLiteral("las"),
        QStringLiteral("el"),  QStringLiteral("los"), QStringLiteral("the"),  QStringLiteral("any"),
        QStringLiteral("con"), QStringLiteral("en"),  QStringLiteral("mas"),  QStringLiteral("more"),
        QStringLiteral("ni"),  QStringLiteral("y"),   QStringLiteral("o"),    QStringLiteral("or"),
        QStringLiteral("nor"), QStringLiteral("and"), QStringLiteral("nada"), QStringLiteral("nothing")};
    QStringList stems;
    auto it = phrase.globalMatch(fold(brief));
    while (it.hasNext()) {
        for (QString w : foldedWords(it.next().captured(1))) {
            // Stems are matched as beginnings of words, so one or two letters would rule out far
            // too much. The length tests below also keep a shortened stem at three letters or
            // more.
            if (w.size() < 3 || filler.contains(w))
                continue;
            // The endings are cut roughly: "licores" gives "licor", "cigarros" gives "cigarro" and
            // "leches" gives "lech". The last still works because dropped looks for words that
            // begin with the stem.
            if (w.size() > 4 && w.endsWith(QLatin1String("es")))
                w.chop(2);
            else if (w.size() > 3 && w.endsWith(QLatin1Char('s')))
                w.chop(1);
            if (!stems.contains(w))
                stems << w;
        }
    }
    return stems;
}

// Looks at names and categories in both languages plus the tags, so a brief in English can rule
// out articles of a Spanish list. A stem also hits longer words that start with it.
bool dropped(const TradeArticle &a, const QStringList &stems) {
    if (stems.isEmpty())
        return false;
    const QStringList words = foldedWords(QString::fromUtf8(a.es) + QLatin1Char(' ') + QString::fromUtf8(a.en) +
                                          QLatin1Char(' ') + QString::fromUtf8(a.categoryEs) + QLatin1Char(' ') +
                                          QString::fromUtf8(a.categoryEn) + QLatin1Char(' ') + QString::fromUtf8(a.tags));
    for (const QString &stem : stems)
        for (const QString &w : words)
            if (w.startsWith(stem))
                return true;
    return false;
}

// Ignores case and extra spaces but, unlike fold, keeps accents, so "Café" and "Cafe" count as two
// names.
QString nameKey(const QString &name) { return name.simplified().toLower(); }

void catalogueStream(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const CatalogueStreamFaults faults = ctx.options().catalogueFaults;
    // A refusal set in the options is answered before the body is read, so an invalid request
    // receives it as well.
    if (faults.refuseStatus != 0) {
        rp.bytes(faults.refuseBody, "application/json; charset=utf-8", faults.refuseStatus);
        return;
    }

    const JsonBody body = rq.body();
    // Left out, the count is 50. A value outside 1 to 200 is refused, not pulled into range.
    const qint64 count = body.integer(QStringLiteral("count"), 50);
    if (count < 1 || count > kMaxStreamCount)
        JsonBody::invalid(QStringLiteral("count"));
    const QString businessType = body.text(QStringLiteral("businessType")).simplified();
    if (businessType.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"),
                       rq.tr("Dime qué vende la tienda.", "Tell me what the shop sells."),
                       QStringLiteral("businessType"));
    const QString brief = body.text(QStringLiteral("brief")).simplified();
    if (businessType.size() > 200)
        JsonBody::invalid(QStringLiteral("businessType"));
    if (brief.size() > 2000)
        JsonBody::invalid(QStringLiteral("brief"));

    const Choice choice = chooseTrade(businessType);
    const bool en = choice.english;
    const QString currency = bookFacts(ctx.db(), rq.bookId()).currency.toUpper();
    const bool pen = currency == QLatin1String("PEN");
    const bool usd = currency == QLatin1String("USD");

    QSet<QString> have;
    for (const QString &name : liveProductNames(ctx.db(), rq.bookId()))
        have.insert(nameKey(name));
    const QStringList stems = droppedStems(brief);

    std::vector<QJsonObject> items;
    int skipped = 0;
    int refused = 0;
    for (const TradeArticle &a : choice.trade->articles) {
        // Tested before the article is looked at, so skipped and refused count only articles met
        // before the list was full. If the table runs out first, a note tells how many could be
        // proposed.
        if (qint64(items.size()) >= count)
            break;
        const QString name = QString::fromUtf8(en ? a.en : a.es);
        // Compared in the list's language only. An article that is both owned and ruled out by the
        // brief is counted here and not again below.
        if (have.contains(nameKey(name))) {
            ++skipped;
            continue;
        }
        if (dropped(a, stems)) {
            ++refused;
            continue;
        }
        // The tables hold prices in two currencies; for others both amounts are 0, and a note says
        // so instead of passing off a converted figure.
        const qint64 cost = pen ? a.costPen : usd ? a.costUsd : 0;
        const qint64 sale = pen ? a.salePen : usd ? a.saleUsd : 0;
        items.push_back(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("item")},
                        {QStringLiteral("item"),
                         QJsonObject{{QStringLiteral("name"), name},
                                     {QStringLiteral("description"), QString()},
                                     {QStringLiteral("sku"), QString()},
                                     {QStringLiteral("category"), QString::fromUtf8(en ? a.categoryEn : a.categoryEs)},
                                     {QStringLiteral("salePrice"), centsJson(sale)},
                                     {QStringLiteral("costPrice"), centsJson(cost)},
                                     {QStringLiteral("stockQty"), 0},
                                     {QStringLiteral("notes"), QString()}}}});
    }

    // The notes speak the session's language, whatever the list's: the
    // products keep the names the list has.
    const Voice say = voiceOf(rq);
    const auto t = [&say](const char *es, const char *english) { return say(es, english); };
    QStringList notes;
    const QString list = QString::fromUtf8(say.english ? choice.trade->nameEn : choice.trade->nameEs);
    if (choice.known)
        notes << t("Usé la lista de %1 del servidor.", "I used the server's %1 list.").arg(list);
    else
        notes << t("No reconocí el rubro «%1»: usé una lista general.",
                   "I did not recognise \"%1\": I used a general list.")
                     .arg(businessType);
    if (pen || usd)
        notes << t("Los precios son de referencia en %1: revísalos antes de vender.",
                   "The prices are reference figures in %1: check them before selling.")
                     .arg(currency);
    else
        notes << t("La lista no tiene precios en %1: quedan en 0.", "The list has no prices in %1: they are left at 0.")
                     .arg(currency);
    if (skipped > 0)
        notes << t("Salté %1 que ya están en tu catálogo.", "I skipped %1 already in your catalogue.").arg(skipped);
    if (refused > 0)
        notes << t("Quité %1 por lo que pediste evitar.", "I left out %1 you asked to avoid.").arg(refused);
    if (qint64(items.size()) < count)
        notes << t("Solo pude proponer %1.", "I could only propose %1.").arg(items.size());
    const QJsonObject done{{QStringLiteral("type"), QStringLiteral("done")},
                           {QStringLiteral("notes"), notes.join(QLatin1Char(' '))}};

    // The producer runs after this handler returns: it holds copies only.
    const int pacing = ctx.options().catalogueLinePacingMs;
    // items is moved into the producer and must not be used after this point, which is why the
    // note about its size is written earlier.
    rp.stream("application/x-ndjson", [items = std::move(items), done, pacing, faults](StreamSink &out) {
        int sent = 0;
        for (const QJsonObject &item : items) {
            // A negative errorAfterItems turns this off. With 0 the error line comes before any
            // item; with a number past the end, the whole list is sent and then the error. Either
            // way it replaces the done line.
            if (faults.errorAfterItems >= 0 && sent >= faults.errorAfterItems)
                break;
            if (faults.noiseLines && !(out.write("\n") && out.write("this line is not JSON\n")))
                return;
            // A failed write or sleep ends the stream at once, without a done or error line.
            if (!out.writeLine(item) || !out.sleep(pacing))
                return;
            ++sent;
        }
        if (faults.errorAfterItems >= 0) {
            QJsonObject error{{QStringLiteral("type"), QStringLiteral("error")}};
            if (!faults.errorText.isEmpty())
                error.insert(QStringLiteral("error"), faults.errorText);
            out.writeLine(error);
            return;
        }
        out.writeLine(done);
    });
}

} // namespace

TARVIK_SERVER_AREA(products_stream) { area.routes().post("/api/ai/catalogue/stream", Access::Member, catalogueStream); }

} // namespace standin::products
