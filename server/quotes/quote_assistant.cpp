// The assistant's quote draft, by plain rules in Spanish and English: how many
// people and at what price (or a total), for whom, where, and the extras and
// costs the brief names, as lines without prices. Nothing is made up; the notes
// say what was read and what was assumed.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/query_terms.h"
#include "quotes/quote_store.h"
#include "quotes/quote_view.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace standin {

using namespace quotes;

namespace {

// Turns a free-text brief into a draft quote with regular expressions and answers with it, storing
// nothing. The brief is first read into a Draft, where an unset optional or empty string means the
// brief did not say. The handler then settles on one price, builds the lines and adds notes on
// what was used or not found. Amounts are whole cents until they are written out. The searches
// over the text are independent of each other, so the same words may serve more than one field.
constexpr int kMaxBrief = 2000;
constexpr int kMaxLabel = 80;

const QRegularExpression::PatternOptions kI = QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::UseUnicodePropertiesOption;
// Case counts in these patterns: names and places are known by their capital letters, and (?i:...)
// frees the small words before them.
const QRegularExpression::PatternOptions kU = QRegularExpression::UseUnicodePropertiesOption;

// The currency marks are capture groups and kEach is not. The group numbers that read() takes from
// the price pattern depend on that.
const char *const kCurrencyBefore = R"((S/\.?|US\$|\$|€|USD|PEN|EUR))";
const char *const kCurrencyAfter = R"((soles?|d[oó]lares|dollars?|euros?|usd|pen|eur|bucks))";
const char *const kEach =
    R"((?:por\s+persona|por\s+cabeza|por\s+invitad[oa]|c/u|cada\s+un[oa]|per\s+person|per\s+head|a\s+head|per\s+guest|each))";

// "2,000", "2.000", "1.500,50", "25.5": the last separator is the decimal one
// unless it is followed by exactly three digits.
std::optional<qint64> amountOf(QString s) {
    // The price pattern also takes in punctuation behind a number, so "25." at the end of a
    // sentence loses its dot here.
    while (!s.isEmpty() && !s.back().isDigit())
        s.chop(1);
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype comma = s.lastIndexOf(QLatin1Char(','));
    const qsizetype last = std::max(dot, comma);
    QString whole = s, decimals;
    // In "1.500,50" two digits follow the comma, giving 1500 and 50. In "2.000" three follow and
    // there is no comma, so it stays whole as 2000. With both marks present the last one is
    // decimal even before three digits.
    if (last >= 0 && (s.size() - last - 1 != 3 || (dot >= 0 && comma >= 0))) {
        whole = s.left(last);
        decimals = s.mid(last + 1);
    }
    whole.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    return centsFromText(decimals.isEmpty() ? whole : whole + QLatin1Char('.') + decimals);
}

QString currencyOf(const QString &marker, const QString &bookCurrency) {
    const QString m = fold(marker);
    if (m.startsWith(QLatin1String("s/")) || m.startsWith(QLatin1String("sol")) || m == QLatin1String("pen"))
        return QStringLiteral("PEN");
    if (m == QLatin1String("€") || m.startsWith(QLatin1String("euro")) || m == QLatin1String("eur"))
        return QStringLiteral("EUR");
    // A bare "$" is the book's own currency where that is a dollar or peso.
    if (m == QLatin1String("$") && bookCurrency != QLatin1String("PEN") && bookCurrency != QLatin1String("EUR"))
        return bookCurrency;
    // The rest is read as US dollars: "US$", "dólares", "bucks", and a bare "$" in a book kept in
    // PEN or EUR.
    return QStringLiteral("USD");
}

// Trimmed again at the end because the cut may fall just after a space.
QString capitalized(QString s) {
    s = s.simplified();
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s.left(kMaxLabel).trimmed();
}

// Keeps dates from being taken for names: "para Mayo" looks just like "para Ana". The list has no
// accents or capitals, so it relies on fold removing them.
bool isCalendarWord(const QString &word) {
    static const QStringList words =
        QStringLiteral(
            "enero febrero marzo abril mayo junio julio agosto septiembre setiembre octubre noviembre diciembre "
            "lunes martes miercoles jueves viernes sabado domingo january february march april may june july august "
            "september october november december monday tuesday wednesday thursday friday saturday sunday")
            .split(QLatin1Char(' '));
    return words.contains(fold(word));
}

// One listed word is enough, so "Transporte de equipos" is a cost. Whole words are compared, so
// "gaseosas" is not taken for "gas".
bool isCost(const QString &label) {
    static const QStringList words =
        QStringLiteral(
            "transporte movilidad taxi taxis pasaje pasajes flete fletes gasolina combustible estacionamiento peaje "
            "peajes viaticos traslado traslados envio envios transport transportation fuel gas parking toll tolls travel "
            "shipping mileage")
            .split(QLatin1Char(' '));
    const QStringList have = fold(label).split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts);
    return std::any_of(have.begin(), have.end(), [](const QString &w) { return words.contains(w); });
}

struct Draft {
    QString serviceLabel;
    QString customer;
    QString place;
    // Unset when the brief gives no count; draftQuote then reckons with 1 and says so in the
    // notes.
    std::optional<qint64> people;
    std::optional<qint64> each;  // price per person, cents
    std::optional<qint64> total; // cents
    // Taken from the first usable amount that has a marker; empty stands for the book's own
    // currency.
    QString currency;            // of the amounts found
    QStringList extras;
    QStringList costs;
};

// For example, "Catering para 30 personas a S/ 25 por persona, con mozos y transporte" gives the
// label Catering, 30 people, 2500 cents each, Mozos as an extra and Transporte as a cost.
Draft read(const QString &brief, const QString &bookCurrency) {
    Draft d;
    const QString text = brief.simplified();

    static const QRegularExpression people(
        QStringLiteral(
            R"((\d{1,6})\s+(?:personas?|invitad[oa]s|comensales|asistentes|niñ[oa]s|adult[oa]s|pax|people|persons|guests|attendees|adults|kids|children)\b)"),
        kI);
    if (const auto m = people.match(text); m.hasMatch())
        d.people = m.captured(1).toLongLong();

    // Prices: with a currency before or after, or with "per person" after.
    static const QRegularExpression money(
        QStringLiteral(
            R"((?:%1\s*(\d[\d.,]*))|(?:(\d[\d.,]*)\s*%2\b)|(?:(\d[\d.,]*)(?=\s*%3))|(?:(?:total(?:\s+de)?|presupuesto\s+de|budget\s+of|total\s+of)\s+(\d[\d.,]*)))")
            .arg(QString::fromUtf8(kCurrencyBefore), QString::fromUtf8(kCurrencyAfter), QString::fromUtf8(kEach)),
        kI);
    static const QRegularExpression eachAfter(
        QStringLiteral(R"(^\s*(?:%1\s*)?%2)").arg(QString::fromUtf8(kCurrencyAfter), QString::fromUtf8(kEach)), kI);
    // Keeps the first per-person price and the first other amount, so "S/ 25 por persona, total S/
    // 750" fills both each and total.
    for (auto it = money.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Groups 1 and 2 are a currency mark and the number after it, 3 and 4 a number and the
        // mark after it, 5 a number right before words like "por persona", and 6 one after words
        // like "total". A match sets just one of the number groups.
        const QString number = !m.captured(2).isEmpty()   ? m.captured(2)
                               : !m.captured(3).isEmpty() ? m.captured(3)
                               : !m.captured(5).isEmpty() ? m.captured(5)
                                                          : m.captured(6);
        const auto cents = amountOf(number);
        if (!cents || *cents <= 0)
            continue;
        const QString marker = !m.captured(1).isEmpty() ? m.captured(1) : m.captured(4);
        if (!marker.isEmpty() && d.currency.isEmpty())
            d.currency = currencyOf(marker, bookCurrency);
        // Group 5 has the per-person words behind it by definition. For the other forms they are
        // looked for right after the match, as in "S/ 25 por persona".
        const bool perPerson = !m.captured(5).isEmpty() || eachAfter.match(text.mid(m.capturedEnd())).hasMatch();
        if (perPerson && !d.each)
            d.each = cents;
        else if (!perPerson && !d.total)
            d.total = cents;
    }

    static const QRegularExpression customer(
        QStringLiteral(
            R"(\b(?i:para|for)\s+(?:(?i:el|la|the)\s+)?(\p{Lu}[\p{L}'’-]*(?:\s+(?:(?:de|del|y|and)\s+)?\p{Lu}[\p{L}'’-]*)*))"),
        kU);
    for (auto it = customer.globalMatch(text); it.hasNext();) {
        QString name = it.next().captured(1);
        // The pattern allows apostrophes inside a name, so "Ana's" is matched whole and loses its
        // ending here.
        name.remove(QRegularExpression(QStringLiteral("['’]s$")));
        if (!isCalendarWord(name.section(QLatin1Char(' '), 0, 0))) {
            d.customer = name.left(kMaxLabel);
            break;
        }
    }

    static const QRegularExpression place(
        QStringLiteral(
            R"(\b(?i:en|in|at)\s+(?:(?i:el|la|los|las|the)\s+)?(\p{Lu}[\p{L}\d.'’-]*(?:\s+(?:(?i:de|del|la|las|los|of|the)\s+)?(?:\p{Lu}[\p{L}\d.'’-]*|\d+[\p{L}]?))*))"),
        kU);
    for (auto it = place.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(1);
        const QString first = found.section(QLatin1Char(' '), 0, 0);
        // The second word is tested as well, so "at Noon Friday" is passed over and the search
        // goes on.
        if (!isCalendarWord(first) && !isCalendarWord(found.section(QLatin1Char(' '), 1, 1))) {
            d.place = found.left(200);
            break;
        }
    }

    static const QRegularExpression named(
        QStringLiteral(
            R"(\b(?:con|with|incluye|incluyendo|including|includes|plus)\s+(.+?)(?=[.;:!?]|,?\s+(?:para|for|en|in|at|el|on|por|a\s+las|total|presupuesto|budget)\s|$))"),
        kI);
    static const QRegularExpression split(QStringLiteral(R"(\s*(?:,|\by\b|\be\b|\band\b|&|\+)\s*)"), kI);
    static const QRegularExpression article(
        QStringLiteral(R"(^(?:un|una|unos|unas|el|la|los|las|a|an|the|some|sus?|their)\s+)"), kI);
    // A phrase runs on through commas until other punctuation or a word like "para", and is then
    // split: "con música, un DJ y taxi" gives Música and DJ as extras and Taxi as a cost.
    for (auto it = named.globalMatch(text); it.hasNext();) {
        for (QString part : it.next().captured(1).split(split, Qt::SkipEmptyParts)) {
            part.remove(article);
            part = capitalized(part);
            // A part with a digit in it, such as "50 sillas", is left out, since these lines
            // always get quantity 1.
            if (part.isEmpty() || part.contains(QRegularExpression(QStringLiteral("\\d"))))
                continue;
            (isCost(part) ? d.costs : d.extras) << part;
        }
    }

    static const QRegularExpression leadIn(
        QStringLiteral(
            R"(^(?:(?:quiero|necesito|cotiza(?:r|me)?|haz(?:me)?|arma(?:me)?)\s+(?:una\s+)?(?:cotizaci[oó]n\s+|presupuesto\s+)?(?:de\s+|para\s+)?|(?:i\s+need|i\s+want|make|quote|draft)\s+(?:an?\s+)?(?:quote\s+)?(?:for\s+)?)|^(?:una\s+)?(?:cotizaci[oó]n|presupuesto|quote)\s+(?:de|para|for)\s+)"),
        kI);
    static const QRegularExpression stop(
        QStringLiteral(R"(\s(?:para|for|en|in|at|con|with|el|on|this|este|esta|por|de\s+\d)\s|[,.;:!?]|\d)"), kI);
    QString head = text;
    // From "necesito cotización para catering para 30 personas" the lead-in goes first and the
    // label then ends before the next "para", leaving Catering.
    head.remove(leadIn);
    const auto cut = stop.match(head);
    d.serviceLabel = capitalized(cut.hasMatch() ? head.left(cut.capturedStart()) : head);
    // A brief that begins with a number is cut to nothing, so its first six words serve as the
    // label.
    if (d.serviceLabel.isEmpty())
        d.serviceLabel = capitalized(head.section(QLatin1Char(' '), 0, 5));
    return d;
}

QJsonObject line(const QString &label, const char *kind, qint64 priceCents, qint64 quantity) {
    return QJsonObject{{QStringLiteral("label"), label},
                       {QStringLiteral("kind"), QString::fromLatin1(kind)},
                       {QStringLiteral("amount"), 0},
                       {QStringLiteral("price"), centsJson(priceCents)},
                       {QStringLiteral("quantity"), quantity}};
}

// Used where the number of people is known but did not enter the price.
QString peopleNote(const Voice &tr, qint64 people) {
    return tr.plural(people, "Es para %1 persona.", "Son %1 personas.", "It is for %1 person.", "It is for %1 people.")
        .arg(people);
}

void draftQuote(ApiRequest &rq, ApiReply &rp) {
    const Voice tr = voiceOf(rq);
    const QString brief = rq.body().text(QStringLiteral("brief")).trimmed();
    if (brief.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"), tr("Describe el trabajo.", "Describe the job."),
                       QStringLiteral("brief"));
    if (brief.size() > kMaxBrief)
        JsonBody::invalid(QStringLiteral("brief"));
    const QString bookCurrency = bookFacts(rq.ctx().db(), rq.bookId()).currency;
    const Draft d = read(brief, bookCurrency);
    const QString currency = d.currency.isEmpty() ? bookCurrency : d.currency;

    QJsonArray items;
    QStringList notes;
    qint64 service = 0;
    // Many people at a large price can pass the largest amount: then there is no price to give.
    const bool eachFits = d.each && __int128(*d.each) * d.people.value_or(1) <= kMaxAmountCents;
    // A per-person price wins over a total when the brief gives both. With 2500 cents each and 30
    // people the service is 75000. The product was checked in 128 bits, so multiplying in 64 bits
    // here can't overflow.
    if (eachFits) {
        const qint64 people = d.people.value_or(1);
        service = *d.each * people;
        items.append(line(d.serviceLabel, "item", *d.each, people));
        if (d.people)
            notes << tr.plural(people, "Calculé %1 persona × %2 = %3.", "Calculé %1 personas × %2 = %3.",
                               "I worked out %1 person × %2 = %3.", "I worked out %1 people × %2 = %3.")
                         .arg(people)
                         .arg(moneyText(*d.each, currency), moneyText(service, currency));
        else
            notes << tr("Hay un precio por persona pero no cuántas personas: puse 1.",
                        "There is a price per person but not how many people: I put 1.");
    } else if (d.total) {
        // A total goes out as serviceAmount only; unlike a per-person price it adds no line to
        // items.
        service = *d.total;
        notes << tr("Tomé %1 como precio del servicio.", "I took %1 as the service's price.")
                     .arg(moneyText(service, currency));
        if (d.people)
            notes << peopleNote(tr, *d.people);
    } else {
        if (d.each)
            notes << tr("El precio por persona por %1 personas es demasiado grande: complétalo.",
                        "The price per person for %1 people is too large: fill it in.")
                         .arg(*d.people);
        else
            notes << tr("No encontré un precio: complétalo.", "I found no price: fill it in.");
        if (d.people && !d.each)
            notes << peopleNote(tr, *d.people);
    }
    // The reply has no currency field, so a difference from the book's currency is told in the
    // notes.
    if (!d.currency.isEmpty() && d.currency != bookCurrency)
        notes << tr("Los montos están en %1: revisa la moneda de la cotización.",
                    "The amounts are in %1: check the quote's currency.")
                     .arg(d.currency);
    for (const QString &extra : d.extras)
        items.append(line(extra, "extra", 0, 1));
    for (const QString &cost : d.costs)
        items.append(line(cost, "expense", 0, 1));
    if (!d.extras.isEmpty() || !d.costs.isEmpty())
        notes << tr("Los extras y gastos van sin precio: complétalos.",
                    "The extras and costs have no prices yet: fill them in.");
    if (d.customer.isEmpty())
        notes << tr("No encontré el nombre del cliente.", "I found no customer name.");

    // Without a customer the label stands alone, with no separator left hanging.
    const QString name = d.customer.isEmpty() ? d.serviceLabel : d.serviceLabel + QStringLiteral(" · ") + d.customer;
    rp.json(QJsonObject{{QStringLiteral("name"), name},
                        {QStringLiteral("serviceLabel"), d.serviceLabel},
                        {QStringLiteral("serviceAmount"), centsJson(service)},
                        {QStringLiteral("customerName"), d.customer},
                        {QStringLiteral("eventLocation"), d.place},
                        {QStringLiteral("items"), items},
                        {QStringLiteral("notes"), notes.join(QLatin1Char(' '))}});
}

} // namespace

TARVIK_SERVER_AREA(quotes_assistant) { area.routes().post("/api/ai/budget", Access::Member, draftQuote); }

} // namespace standin
