/*
 * Guesses a money movement (day, amount, currency, kind, category and description) from a typed
 * sentence or the text of a receipt, in Spanish or English, with regular expressions and word
 * tables. Both entry points search a folded copy of the text. For a sentence, dates are found
 * first so that their digits are not taken for amounts, then come the amount, the kind and the
 * category; the description is what remains once the used spans are blanked out. A receipt takes
 * its amount from its total lines and its description from a line near the top. Spans found in the
 * folded sentence are applied to the original one, so this relies on fold() keeping every
 * character at its position.
 */
#include "core/movement_reader.h"

#include "core/api_router.h"
#include "core/query_terms.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

namespace {

// A range of text positions with the end left out, so 0 to 4 and 4 to 6 touch without overlapping.
// A default span is invalid: it overlaps nothing, and describe() skips it.
struct Span {
    qsizetype start = -1;
    qsizetype end = -1;
    bool valid() const { return start >= 0 && end > start; }
    bool overlaps(const Span &o) const { return valid() && o.valid() && start < o.end && o.start < end; }
};

// Patterns are decoded as UTF-8 because some hold the euro sign. The Unicode option lets \s match
// blanks beyond ASCII too, such as a no-break space.
QRegularExpression rx(const char *pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// ---- words

QString stem(QString w) {
    // Cuts a plural ending so that singular and plural compare equal: "alquileres" has an r before
    // "es" and becomes "alquiler", "ventas" becomes "venta", and "gas" is too short to be cut. The
    // result need not be a real word, as long as both sides of a comparison went through here.
    static const QString keepBeforeEs = QStringLiteral("rlndz");
    if (w.size() > 5 && w.endsWith(QLatin1String("es")) && keepBeforeEs.contains(w.at(w.size() - 3)))
        w.chop(2);
    else if (w.size() > 3 && w.endsWith(QLatin1Char('s')))
        w.chop(1);
    return w;
}

struct Word {
    QString text; // folded
    Span span;
};

// Anything but a to z ends a word, so digits and punctuation never appear in the result. The
// positions let amountsIn() look at what stands between two words.
std::vector<Word> wordsOf(const QString &folded) {
    static const QRegularExpression re = rx("[a-z]+");
    std::vector<Word> out;
    for (auto it = re.globalMatch(folded); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(), {m.capturedStart(), m.capturedEnd()}});
    }
    return out;
}

// ---- categories

struct CategoryGroup {
    QStringList keywords; // folded, stemmed
    // The order counts: matchCategory() breaks a tie in favour of the category whose name matches
    // the earliest entry here.
    QStringList names;    // category names that fit, folded, stemmed
};

const std::vector<CategoryGroup> &categoryGroups() {
    static const std::vector<CategoryGroup> groups = [] {
        // These words are stemmed below but not folded, so new ones must be in lower case and
        // without accents. Odd forms such as "utilitie" or "clothe" are what stem() makes of
        // "utilities" and "clothes". When a word is a keyword of two groups, the earlier group is
        // tried first.
        const std::vector<std::pair<const char *, const char *>> raw = {
            {"almuerzo cena desayuno comida menu restaurante restaurant pizza pollo polleria chifa cevicheria hamburguesa "
             "lunch dinner breakfast food meal cafe coffee snack",
             "comida comidas alimentacion alimento restaurante food meal restaurant dining"},
            {"mercado supermercado abarrotes verdura fruta groceries grocery supermarket",
             "mercado supermercado abarrote groceries grocery comida food alimentacion"},
            {"taxi uber bus micro combi pasaje metro colectivo gasolina combustible grifo peaje estacionamiento fuel gas "
             "parking toll train",
             "transporte movilidad transport transportation fuel combustible gasolina"},
            {"luz agua internet telefono celular cable electricidad recibo electricity water phone utilitie bill",
             "servicio servicios basico utilitie utility bill"},
            {"alquiler renta arriendo rent lease", "alquiler vivienda rent housing casa home"},
            {"sueldo salario planilla quincena salary payroll wage paycheck", "sueldo salario salary income ingreso"},
            {"venta vendi vendimo sold sale", "venta sale ingreso income"},
            {"farmacia medicina medicamento doctor clinica medico pharmacy medicine health",
             "salud health medicina farmacia"},
            {"mercaderia insumo proveedor distribuidora inventario stock supplie inventory wholesale",
             "mercaderia insumo supplie compra inventario inventory stock"},
            {"cine netflix pelicula fiesta concierto movie cinema concert party",
             "entretenimiento ocio diversion entertainment leisure"},
            {"colegio universidad curso libro matricula pension school course tuition book",
             "educacion estudio education school"},
            {"ropa zapatilla zapato polo camisa clothe shoe shirt", "ropa vestimenta compra clothing shopping"},
        };
        std::vector<CategoryGroup> out;
        for (const auto &[k, n] : raw) {
            CategoryGroup g;
            for (const QString &w : QString::fromLatin1(k).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                g.keywords << stem(w);
            for (const QString &w : QString::fromLatin1(n).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                g.names << stem(w);
            out.push_back(g);
        }
        return out;
    }();
    return groups;
}

// Words that carry no meaning in a category's name, so the text need not contain them for the name
// to match.
const QStringList &nameStopWords() {
    static const QStringList words{QStringLiteral("de"),  QStringLiteral("del"),   QStringLiteral("y"),
                                   QStringLiteral("and"), QStringLiteral("the"),   QStringLiteral("la"),
                                   QStringLiteral("el"),  QStringLiteral("los"),   QStringLiteral("las"),
                                   QStringLiteral("of"),  QStringLiteral("otros"), QStringLiteral("other")};
    return words;
}

// Stop words are compared before stemming, so the list holds them in full, such as "otros". A name
// made of nothing else, like "Otros", gives an empty list, which matchCategory() has to guard
// against.
QStringList stemmedWords(const QString &text) {
    QStringList out;
    for (const Word &w : wordsOf(fold(text)))
        if (!nameStopWords().contains(w.text))
            out << stem(w.text);
    return out;
}

// ---- numbers

std::optional<qint64> centsOfDigits(QString s) {
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    const qsizetype comma = s.lastIndexOf(QLatin1Char(','));
    // With both marks present, the one further right is the decimal mark: in "1.234,56" the comma
    // at 5 beats the dot at 1, the dot is dropped and the text becomes "1234.56".
    if (dot >= 0 && comma >= 0) {
        const QChar decimal = dot > comma ? QLatin1Char('.') : QLatin1Char(',');
        const QChar group = dot > comma ? QLatin1Char(',') : QLatin1Char('.');
        s.remove(group);
        s.replace(decimal, QLatin1Char('.'));
    } else if (dot >= 0 || comma >= 0) {
        const QChar sep = dot >= 0 ? QLatin1Char('.') : QLatin1Char(',');
        // With one kind of mark, its count and the digits behind it decide: "1.234.567" has two
        // dots, so they group thousands, while "12,5" has one digit after the comma and becomes
        // "12.5".
        const qsizetype at = std::max(dot, comma);
        if (s.count(sep) > 1 || s.size() - at - 1 == 3)
            s.remove(sep); // 1.500 and 1,500 group thousands
        else
            s.replace(sep, QLatin1Char('.'));
    }
    return centsFromText(s);
}

// Maps a folded number word to its value, with negative values for words that multiply. Plain
// values are added up by amountsIn(), so compound numbers need no entry of their own.
const QHash<QString, int> &numberWords() {
    static const QHash<QString, int> words = [] {
        QHash<QString, int> h;
        const char *es[] = {"cero",         "uno",         "dos",        "tres",        "cuatro",     "cinco",
                            "seis",         "siete",       "ocho",       "nueve",       "diez",       "once",
                            "doce",         "trece",       "catorce",    "quince",      "dieciseis",  "diecisiete",
                            "dieciocho",    "diecinueve",  "veinte",     "veintiuno",   "veintidos",  "veintitres",
                            "veinticuatro", "veinticinco", "veintiseis", "veintisiete", "veintiocho", "veintinueve"};
        for (int i = 0; i < 30; ++i)
            h.insert(QString::fromLatin1(es[i]), i);
        const char *en[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                            "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                            "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
        for (int i = 0; i < 20; ++i)
            h.insert(QString::fromLatin1(en[i]), i);
        // The Spanish tens start at 30 because 20 to 29 are single words in the first table; the
        // English ones start at 20, as that table ends at nineteen.
        const char *esTens[] = {"treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"};
        const char *enTens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
        for (int i = 0; i < 7; ++i)
            h.insert(QString::fromLatin1(esTens[i]), 30 + 10 * i);
        for (int i = 0; i < 8; ++i)
            h.insert(QString::fromLatin1(enTens[i]), 20 + 10 * i);
        const char *esHundreds[] = {"doscientos",  "trescientos", "cuatrocientos", "quinientos",
                                    "seiscientos", "setecientos", "ochocientos",   "novecientos"};
        for (int i = 0; i < 8; ++i) {
            h.insert(QString::fromLatin1(esHundreds[i]), 200 + 100 * i);
            // The feminine form swaps the last two letters: "doscientos" loses "os" and gets "as",
            // giving "doscientas" for 200.
            QString fem = QString::fromLatin1(esHundreds[i]);
            fem.chop(2);
            h.insert(fem + QStringLiteral("as"), 200 + 100 * i);
        }
        h.insert(QStringLiteral("un"), 1);
        h.insert(QStringLiteral("una"), 1);
        h.insert(QStringLiteral("veintiun"), 21);
        h.insert(QStringLiteral("cien"), 100);
        h.insert(QStringLiteral("ciento"), 100);
        // A negative value marks a multiplier: amountsIn() tests for -100 and -1000 by value, so a
        // new multiplier needs a branch there as well. "cien" and "ciento" stay plain because they
        // are added: "ciento veinte" is 100 + 20.
        h.insert(QStringLiteral("hundred"), -100);
        h.insert(QStringLiteral("mil"), -1000);
        h.insert(QStringLiteral("thousand"), -1000);
        return h;
    }();
    return words;
}

// A number found in the text. The wider span is what leaves the description, so that "20 soles"
// goes as a whole, while the number alone is checked against the dates.
struct Amount {
    Span span; // the number and its currency mark
    Span number;
    qint64 cents = 0;
    // The mark as it was written, empty when there is none; currencyOfWord() turns it into a code.
    QString currencyWord;
    bool priced = false; // follows "por", "for", "at"...
};

// Turns a currency mark into a code, empty when it is unknown. "$" and "peso" depend on the book:
// in an MXN book both mean MXN, in a PEN book "$" means USD and "peso" gives nothing.
QString currencyOfWord(const QString &w, const QString &bookCurrency) {
    static const QStringList pesoBooks{QStringLiteral("MXN"), QStringLiteral("COP"), QStringLiteral("CLP"),
                                       QStringLiteral("ARS")};
    const QString m = w.trimmed();
    if (m.startsWith(QLatin1String("s/")) || m == QLatin1String("pen") || m.startsWith(QLatin1String("sol")) ||
        m.contains(QLatin1String("soles")) || m.startsWith(QLatin1String("luca")))
        return QStringLiteral("PEN");
    if (m == QLatin1String("us$") || m == QLatin1String("usd") || m.startsWith(QLatin1String("dolar")) ||
        m.startsWith(QLatin1String("dollar")) || m == QLatin1String("bucks"))
        return QStringLiteral("USD");
    if (m == QLatin1String("€") || m == QLatin1String("eur") || m.startsWith(QLatin1String("euro")))
        return QStringLiteral("EUR");
    if (m == QLatin1String("$"))
        return pesoBooks.contains(bookCurrency) ? bookCurrency : QStringLiteral("USD");
    if (m.startsWith(QLatin1String("peso")))
        return pesoBooks.contains(bookCurrency) ? bookCurrency : QString();
    return {};
}

// Looks for a currency mark right before and right after the number and widens the span over both.
// In "s/ 50 soles" the front mark gives the currency, yet "soles" joins the span too, so it does
// not stay behind in the description.
void attachCurrency(const QString &f, Amount &a) {
    static const QRegularExpression before = rx("(?:^|[^a-z])(s/\\.?|us\\$|\\$|€|usd|pen|eur)\\s*$");
    static const QRegularExpression after = rx(
        "^\\s*(nuevos soles|soles|sol|dolares|dolar|dollars|dollar|bucks|euros|euro|usd|pen|eur|pesos|peso|lucas|luca)(?![a-z])");
    const auto b = before.match(f.left(a.number.start));
    if (b.hasMatch()) {
        a.currencyWord = b.captured(1);
        a.span.start = b.capturedStart(1);
    }
    // The search runs on the text after the number, so its positions need number.end added to be
    // positions in the whole text.
    const auto c = after.match(f.mid(a.number.end));
    if (c.hasMatch()) {
        if (a.currencyWord.isEmpty())
            a.currencyWord = c.captured(1);
        a.span.end = a.number.end + c.capturedEnd(1);
    }
    static const QRegularExpression price = rx(
        "(?:^|[^a-z])(por|for|at|a|de|of|costo|costaron|cost|total)\\s*(?:s/\\.?|\\$|€)?\\s*$");
    // This comes after the span has grown to the left: in "por usd 50" the span now starts at
    // "usd", so the text before it ends in "por" and the pattern, anchored at the end, finds it.
    a.priced = price.match(f.left(a.span.start)).hasMatch();
}

// Collects amounts in two passes, digits first and number words second, leaving out those that
// overlap a taken span. The result is in text order, which readSentence() needs for its choice of
// the first fitting one.
std::vector<Amount> amountsIn(const QString &f, const std::vector<Span> &taken) {
    std::vector<Amount> out;
    // The form with thousands groups is tried first, so "1,234.50" is read as one number. The
    // lookbehind keeps a match from starting in the middle of a longer number.
    static const QRegularExpression digits = rx(
        "(?<![\\d.,])(\\d{1,3}(?:[.,]\\d{3})+(?:[.,]\\d{1,2})?|\\d+(?:[.,]\\d{1,2})?)(?![\\d])");
    for (auto it = digits.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        Amount a;
        a.number = a.span = {m.capturedStart(1), m.capturedEnd(1)};
        if (std::any_of(taken.begin(), taken.end(), [&](const Span &s) { return s.overlaps(a.number); }))
            continue;
        const auto cents = centsOfDigits(m.captured(1));
        if (!cents)
            continue;
        a.cents = *cents;
        attachCurrency(f, a);
        out.push_back(a);
    }

    // Runs of number words: "veinticinco", "ciento veinte", "twenty five".
    const std::vector<Word> words = wordsOf(f);
    const auto &table = numberWords();
    // Here i is the first word of a run and j moves past its last one. Within a run, current
    // gathers the part below a thousand and total the thousands already closed.
    for (size_t i = 0; i < words.size();) {
        if (!table.contains(words[i].text)) {
            ++i;
            continue;
        }
        qint64 total = 0, current = 0;
        size_t j = i;
        Span span{words[i].span.start, words[i].span.end};
        for (; j < words.size(); ++j) {
            const QString &w = words[j].text;
            // A joining word is passed over when a number word follows, so "treinta y cinco" is 30
            // + 5. The span's end stays put, and the test of the text in between then sees the
            // "y".
            if ((w == QLatin1String("y") || w == QLatin1String("and")) && j + 1 < words.size() &&
                table.contains(words[j + 1].text) && j > i)
                continue;
            if (!table.contains(w))
                break;
            // Words are letters alone, so the text between two of them must be checked for digits
            // and punctuation. "twenty-five" stays one number, but the comma in "dos, tres" ends
            // the run and leaves two amounts.
            const QString between = f.mid(span.end, words[j].span.start - span.end);
            if (j > i && !between.trimmed().isEmpty() && between.trimmed() != QLatin1String("-") &&
                !QStringList{QStringLiteral("y"), QStringLiteral("and")}.contains(between.trimmed()))
                break;
            const int v = table.value(w);
            // The multiplier takes at least 1, so a bare "hundred" is 100 and "two hundred" is
            // 200.
            if (v == -100)
                current = std::max<qint64>(current, 1) * 100;
            else if (v == -1000) {
                // A thousand closes the part before it: "dos mil quinientos" moves 2 * 1000 into
                // total, clears current and then adds 500, for 2500.
                total += std::max<qint64>(current, 1) * 1000;
                current = 0;
            } else
                current += v;
            span.end = words[j].span.end;
            // "hundred hundred ..." grows a hundredfold a word: hold both just past
            // the largest amount, so the run stays one (refused) number and never wraps.
            total = std::min(total, kMaxAmountCents / 100 + 1);
            current = std::min(current, kMaxAmountCents / 100 + 1);
        }
        const bool lone = j == i + 1;
        Amount a;
        a.number = a.span = span;
        // The limit is compared in whole units, before multiplying by 100. A run above it gets 0
        // and is dropped by the test for a positive amount below, as is "cero".
        a.cents = total + current <= kMaxAmountCents / 100 ? (total + current) * 100 : 0;
        attachCurrency(f, a);
        // "un", "una" and "one" are mostly articles: only a currency makes them an amount.
        const bool article = lone && table.value(words[i].text) == 1;
        const bool clash = std::any_of(taken.begin(), taken.end(), [&](const Span &s) { return s.overlaps(span); });
        if (!clash && (!article || !a.currencyWord.isEmpty()) && a.cents > 0)
            out.push_back(a);
        // Goes on at the word that ended the run, not after it, since that word may begin the next
        // number.
        i = std::max(j, i + 1);
    }
    // The two passes each appended in their own order, so digits and number words are merged by
    // position here.
    std::sort(out.begin(), out.end(), [](const Amount &a, const Amount &b) { return a.number.start < b.number.start; });
    return out;
}

// ---- days

const QStringList &monthNames() {
    // Index / 3 + 1 is the month: Spanish name, English name, short form.
    static const QStringList names{
        "enero",   "january", "jan", "febrero",   "february", "feb", "marzo",      "march",     "mar",
        "abril",   "april",   "apr", "mayo",      "may",      "may", "junio",      "june",      "jun",
        "julio",   "july",    "jul", "agosto",    "august",   "aug", "septiembre", "september", "sep",
        "octubre", "october", "oct", "noviembre", "november", "nov", "diciembre",  "december",  "dec"};
    return names;
}

// Gives 1 to 12, or 0 for an unknown word, which makes an invalid QDate that daysIn() drops. "sep"
// stands at 26, and 26 / 3 + 1 is 9; "may" is listed twice, but both places give 5.
int monthOf(const QString &w) {
    static const QHash<QString, int> extra{{QStringLiteral("setiembre"), 9}, {QStringLiteral("set"), 9},
                                           {QStringLiteral("sept"), 9},      {QStringLiteral("ene"), 1},
                                           {QStringLiteral("abr"), 4},       {QStringLiteral("ago"), 8},
                                           {QStringLiteral("dic"), 12}};
    const qsizetype i = monthNames().indexOf(w);
    if (i >= 0)
        return int(i / 3) + 1;
    return extra.value(w, 0);
}

QString monthPattern() {
    QStringList all = monthNames();
    // These spellings must also be in the extra table of monthOf(), or a date that uses them would
    // match and then be lost for want of a month.
    all << QStringLiteral("setiembre") << QStringLiteral("sept") << QStringLiteral("set") << QStringLiteral("ene")
        << QStringLiteral("abr") << QStringLiteral("ago") << QStringLiteral("dic");
    all.removeDuplicates();
    // Alternatives in a pattern are tried from left to right, so longer names go first and
    // "septiembre" is tried before "sep".
    std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return all.join(QLatin1Char('|'));
}

// A date with the place where it was read, so that its digits can be kept out of the amounts and
// its words out of the description.
struct FoundDay {
    Span span;
    QDate day;
};

// One or two digits count from 2000, so "24" is 2024; longer years are taken as written.
int fullYear(const QString &y) {
    const int v = y.toInt();
    return y.size() <= 2 ? 2000 + v : v;
}

// Without a year the most recent such day is meant, allowing two days ahead.
QDate yearless(int month, int day, const QDate &today) {
    // On 5 January 2025, "30/12" first gives 30 December 2025, which is past 7 January, so it
    // becomes 30 December 2024. An impossible day such as 31/2 is returned invalid for the caller
    // to drop.
    QDate d(today.year(), month, day);
    if (d.isValid() && d > today.addDays(2))
        d = QDate(today.year() - 1, month, day);
    return d;
}

// Runs the date patterns one after the other, and an earlier find blocks a later one that overlaps
// it. The result is therefore in pattern order, not text order, and callers look for the smallest
// start themselves. relativeWords admits "ayer" or weekday names; requireYear refuses written
// dates without a year.
std::vector<FoundDay> daysIn(const QString &f, const ReaderContext &ctx, bool relativeWords, bool requireYear) {
    std::vector<FoundDay> out;
    auto add = [&](qsizetype start, qsizetype end, const QDate &d) {
        // Years outside 2000 to next year are taken as misreadings, such as codes that happen to
        // look like a date.
        if (!d.isValid() || d.year() < 2000 || d.year() > ctx.today.year() + 1)
            return;
        const Span s{start, end};
        if (std::none_of(out.begin(), out.end(), [&](const FoundDay &o) { return o.span.overlaps(s); }))
            out.push_back({s, d});
    };
    const QString months = monthPattern();

    static const QRegularExpression iso = rx("(?<!\\d)(\\d{4})-(\\d{1,2})-(\\d{1,2})(?!\\d)");
    for (auto it = iso.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        add(m.capturedStart(), m.capturedEnd(),
            QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    }
    // The \2 asks for the same separator before the year as between day and month, so "5/3-2024"
    // is not read as one full date.
    static const QRegularExpression numeric = rx(
        "(?<![\\d.,/])(\\d{1,2})([/.-])(\\d{1,2})(?:\\2(\\d{4}|\\d{2}))?(?![\\d/]|[.,]\\d)");
    for (auto it = numeric.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        const bool hasYear = !m.captured(4).isEmpty();
        // Without a year, a slash is needed: "12.05" may be an amount and "3-4" a range.
        if ((requireYear || m.captured(2) != QLatin1String("/")) && !hasYear)
            continue;
        int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        int day = a, month = b;
        // Day first is the default. With monthFirst, "3/4" is 4 March; without it, 3 April. A
        // number above 12 settles the matter either way: "3/25" and "25/3" are both 25 March.
        if ((ctx.monthFirst && b <= 31 && a <= 12) || (a <= 12 && b > 12))
            std::swap(day, month);
        const QDate d = hasYear ? QDate(fullYear(m.captured(4)), month, day) : yearless(month, day, ctx.today);
        add(m.capturedStart(), m.capturedEnd(), d);
    }
    // Reads the day before the month, as in "5 de marzo del 2024" or "3rd of march". The year is
    // optional here and checked in the loop.
    const QRegularExpression dayMonth(QStringLiteral("(?<![a-z\\d])(\\d{1,2})(?:st|nd|rd|th)?(?:\\s+de|\\s+of)?[\\s-]+(%1)\\.?"
                                                     "(?:[\\s,-]+(?:de\\s+|del\\s+)?(\\d{4}))?(?![a-z])")
                                          .arg(months));
    for (auto it = dayMonth.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        const int month = monthOf(m.captured(2));
        if (requireYear && m.captured(3).isEmpty())
            continue;
        add(m.capturedStart(), m.capturedEnd(),
            m.captured(3).isEmpty() ? yearless(month, m.captured(1).toInt(), ctx.today)
                                    : QDate(m.captured(3).toInt(), month, m.captured(1).toInt()));
    }
    // Reads the month before the day, as in "march 5, 2024". The lookahead after the day keeps
    // "marzo 2024" from being read as 20 March.
    const QRegularExpression monthDay(
        QStringLiteral("(?<![a-z])(%1)\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?(?![\\d])(?:,?\\s+(\\d{4}))?").arg(months));
    for (auto it = monthDay.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        if (requireYear && m.captured(3).isEmpty())
            continue;
        const int month = monthOf(m.captured(1));
        add(m.capturedStart(), m.capturedEnd(),
            m.captured(3).isEmpty() ? yearless(month, m.captured(2).toInt(), ctx.today)
                                    : QDate(m.captured(3).toInt(), month, m.captured(2).toInt()));
    }
    // Receipts leave here: readReceiptText() passes false, so a printed "hoy" or weekday name does
    // not become the date.
    if (!relativeWords)
        return out;

    // This must run before the pattern for "ayer": "antes de ayer" contains that word, and the
    // overlap test then drops the shorter find.
    static const QRegularExpression twoBack = rx(
        "(?<![a-z])(anteayer|antier|antes de ayer|(?:the )?day before yesterday)(?![a-z])");
    for (auto it = twoBack.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        add(m.capturedStart(), m.capturedEnd(), ctx.today.addDays(-2));
    }
    static const QRegularExpression oneBack = rx("(?<![a-z])(ayer|yesterday)(?![a-z])");
    for (auto it = oneBack.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        add(m.capturedStart(), m.capturedEnd(), ctx.today.addDays(-1));
    }
    static const QRegularExpression today = rx("(?<![a-z])(hoy|today)(?![a-z])");
    for (auto it = today.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        add(m.capturedStart(), m.capturedEnd(), ctx.today);
    }
    static const QRegularExpression ago = rx(
        "(?<![a-z])(?:hace\\s+(\\d{1,3})\\s+dias?|(\\d{1,3})\\s+days?\\s+ago)(?![a-z])");
    for (auto it = ago.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        // Just one of the two groups is filled, the first by "hace 3 dias" and the second by "3
        // days ago".
        const int n = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
        add(m.capturedStart(), m.capturedEnd(), ctx.today.addDays(-n));
    }
    static const QRegularExpression weekday = rx(
        "(?<![a-z])(?:(?:el|este|el pasado|last|on|this)\\s+)?(lunes|martes|miercoles|jueves|viernes|sabado|domingo|"
        "monday|tuesday|wednesday|thursday|friday|saturday|sunday)(?:\\s+pasado)?(?![a-z])");
    static const QStringList weekdays{"lunes",  "martes",  "miercoles", "jueves",   "viernes", "sabado",   "domingo",
                                      "monday", "tuesday", "wednesday", "thursday", "friday",  "saturday", "sunday"};
    for (auto it = weekday.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        // The list holds the Spanish week and then the English one, both from Monday, so the index
        // modulo 7 plus 1 is the number QDate uses, 1 for Monday to 7 for Sunday.
        const int target = int(weekdays.indexOf(m.captured(1)) % 7) + 1;
        // Counts back to the latest such day, today included: on a Wednesday (3), "viernes" (5)
        // gives (3 - 5 + 7) % 7 = 5 days back. Adding 7 keeps the remainder from being negative.
        const int back = (ctx.today.dayOfWeek() - target + 7) % 7;
        add(m.capturedStart(), m.capturedEnd(), ctx.today.addDays(-back));
    }
    return out;
}

// ---- kind

struct KindHit {
    QString kind;
    // What to take out of the description; invalid when the word should stay in it.
    Span span;
};

// Tells income from expense, or returns an empty kind. Verbs are asked before nouns, since "gaste
// 50 en ventas" is an expense despite its noun. Income verbs come before expense verbs because
// "got paid" and "paid me" contain "paid", which alone means an expense.
KindHit movementKindIn(const QString &f) {
    static const QRegularExpression incomeVerb = rx(
        "(?<![a-z])(vendi|vendimos|vendo|vendio|cobre|cobramos|cobro|me pagaron|nos pagaron|me pago|me depositaron|recibi|"
        "recibimos|gane|ganamos|entraron|entro|sold|received|got paid|earned|paid me|paid us|collected|came in|comes in|"
        "come in)(?![a-z])");
    static const QRegularExpression expenseVerb = rx(
        "(?<![a-z])(gaste|gastamos|gasto en|pague|pagamos|pago de|compre|compramos|invertimos|invertir|spent|paid|bought|"
        "purchased)(?![a-z])");
    static const QRegularExpression incomeNoun = rx(
        "(?<![a-z])(ventas?|ingresos?|sueldo|salario|cobranza|sales?|income|salary|revenue|earnings)(?![a-z])");
    static const QRegularExpression expenseNoun = rx(
        "(?<![a-z])(gastos?|compras?|pago|expenses?|purchases?|bill)(?![a-z])");
    for (const auto *re : {&incomeVerb, &expenseVerb}) {
        const auto m = re->match(f);
        if (m.hasMatch())
            return {re == &incomeVerb ? QStringLiteral("income") : QStringLiteral("expense"),
                    {m.capturedStart(1), m.capturedEnd(1)}};
    }
    // A side said as a noun stays in the description ("venta de verduras"),
    // unless it only names the side of an amount ("50 of expense", "50 soles
    // de gasto").
    static const QRegularExpression sideOfAmount = rx("[0-9a-z]\\s+(of|de)\\s+$");
    for (const auto *re : {&incomeNoun, &expenseNoun}) {
        const auto m = re->match(f);
        if (!m.hasMatch())
            continue;
        // Stays invalid unless "of" or "de" links the noun to a word or number before it; then it
        // runs from that link to the end of the noun, so "50 of expense" loses "of expense".
        Span span;
        if (const auto of = sideOfAmount.match(f.left(m.capturedStart(1))); of.hasMatch())
            span = {of.capturedStart(1), m.capturedEnd(1)};
        return {re == &incomeNoun ? QStringLiteral("income") : QStringLiteral("expense"), span};
    }
    return {};
}

// ---- description

QString describe(const QString &said, const std::vector<Span> &used) {
    // Each used span is overwritten with as many blanks as it had characters, so the positions of
    // the remaining spans stay right. "pague 20 soles por pan ayer" leaves "por pan", which the
    // trimming below turns into "Pan".
    QString rest = said;
    for (const Span &s : used)
        if (s.valid())
            rest.replace(s.start, s.end - s.start, QString(s.end - s.start, QLatin1Char(' ')));
    static const QStringList edge{"en",   "de",   "del", "por",  "para",  "con", "el",  "la",   "los", "las",
                                  "lo",   "un",   "una", "unos", "unas",  "y",   "e",   "a",    "al",  "mi",
                                  "mis",  "me",   "yo",  "nos",  "se",    "le",  "que", "on",   "for", "the",
                                  "an",   "of",   "to",  "i",    "my",    "we",  "our", "and",  "at",  "in",
                                  "with", "just", "ive", "from", "desde", "by",  "add", "anade"};
    QStringList words = rest.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto bare = [](const QString &w) {
        QString f = fold(w);
        f.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
        return f;
    };
    // A word of punctuation alone becomes empty in bare() and is trimmed as well.
    auto isEdge = [&](const QString &w) { return edge.contains(bare(w)) || bare(w).isEmpty(); };
    while (!words.isEmpty() && isEdge(words.first()))
        words.removeFirst();
    while (!words.isEmpty() && isEdge(words.last()))
        words.removeLast();
    QString out = words.join(QLatin1Char(' '));
    // Removes marks still attached to the first or last word that was kept, such as the comma in
    // "pan,".
    static const QRegularExpression ends(QStringLiteral("^[\\s,.;:!?¡¿-]+|[\\s,.;:!?¡¿-]+$"));
    out.remove(ends);
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out.left(200);
}

} // namespace

// Picks one of the book's categories for the text, or an empty name when none fits. It first looks
// for a category whose own name is in the text, then goes by the keyword groups. Both ways compare
// stems, so "ventas" finds "Venta".
QString matchCategory(const QString &text, const std::vector<ReaderCategory> &categories, const QString &kind) {
    const std::vector<Word> words = wordsOf(fold(text));
    QStringList stems;
    for (const Word &w : words)
        stems << stem(w.text);

    struct Candidate {
        QString name;
        QStringList parts;
    };
    std::vector<Candidate> fitting;
    // A category without a side fits both kinds, and an unknown kind rules out no category.
    for (const ReaderCategory &c : categories)
        if (c.side.isEmpty() || kind.isEmpty() || c.side == kind)
            fitting.push_back({c.name, stemmedWords(c.name)});

    // A category named in the text wins, the longest name first.
    std::vector<const Candidate *> byLength;
    // These point into fitting, which must not grow from here on, or they would dangle.
    for (const Candidate &c : fitting)
        byLength.push_back(&c);
    // The sort is stable, so names of equal length keep the book's order.
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const Candidate *a, const Candidate *b) { return a->name.size() > b->name.size(); });
    for (const Candidate *c : byLength) {
        // The words of the name may stand anywhere in the text and in any order. The test for an
        // empty list is needed because all_of() is true for one, and a name made of stop words
        // would match every text.
        if (!c->parts.isEmpty() &&
            std::all_of(c->parts.begin(), c->parts.end(), [&](const QString &p) { return stems.contains(p); }))
            return c->name;
    }
    // Else the first word of the text that a trade's keywords know, if the
    // book has a category that fits the trade: the one whose name says least
    // besides the trade's names ("Sales" before "Cost of sales"), then the
    // one of the trade's foremost name.
    for (const QString &s : stems) {
        for (const CategoryGroup &g : categoryGroups()) {
            if (!g.keywords.contains(s))
                continue;
            const Candidate *closest = nullptr;
            qsizetype closestOthers = 0, closestRank = 0;
            for (const Candidate &c : fitting) {
                // A rank equal to the size of the list means that no part of the name belongs to
                // the group; such a category is passed over below.
                qsizetype rank = g.names.size(), others = 0;
                for (const QString &part : c.parts) {
                    const qsizetype at = g.names.indexOf(part);
                    if (at < 0)
                        ++others;
                    else
                        rank = std::min(rank, at);
                }
                if (rank == g.names.size())
                    continue;
                // Compares the extra words first and the rank second. For the keyword "venta",
                // "Sales" scores (0, 1) and "Cost of sales" (1, 1), so "Sales" wins. With equal
                // scores the earlier category stays.
                if (!closest || std::pair(others, rank) < std::pair(closestOthers, closestRank)) {
                    closest = &c;
                    closestOthers = others;
                    closestRank = rank;
                }
            }
            // When no category fits this group, the search goes on with the next group and then
            // with the next word.
            if (closest)
                return closest->name;
        }
    }
    return {};
}

MovementGuess readSentence(const QString &said, const ReaderContext &ctx) {
    MovementGuess g;
    // Bounds the work of the many patterns. The cut is made before folding, so both copies cover
    // the same text.
    const QString text = said.left(1000);
    const QString f = fold(text);
    std::vector<Span> used;

    const auto days = daysIn(f, ctx, true, false);
    if (!days.empty()) {
        // The date that stands first in the sentence is the movement's day.
        const auto first = std::min_element(
            days.begin(), days.end(), [](const FoundDay &a, const FoundDay &b) { return a.span.start < b.span.start; });
        g.day = first->day;
        used.push_back(first->span);
    }
    // All dates are kept from being read as amounts, not just the chosen one, though the others
    // stay in the description.
    std::vector<Span> dateSpans;
    for (const FoundDay &d : days)
        dateSpans.push_back(d.span);

    const std::vector<Amount> amounts = amountsIn(f, dateSpans);
    // An amount with a currency is preferred, then one after a word like "por" or "for", then the
    // first of all. "2 pizzas for 30" thus gives 30, not 2. The pointer refers into amounts, which
    // must outlive it unchanged.
    const Amount *chosen = nullptr;
    for (const Amount &a : amounts)
        if (!chosen && !a.currencyWord.isEmpty())
            chosen = &a;
    for (const Amount &a : amounts)
        if (!chosen && a.priced)
            chosen = &a;
    if (!chosen && !amounts.empty())
        chosen = &amounts.front();
    if (chosen) {
        g.cents = chosen->cents;
        g.currency = currencyOfWord(chosen->currencyWord, ctx.bookCurrency);
        used.push_back(chosen->span);
    }
    // The currency may stand away from the number, so the whole sentence is searched when the
    // amount gave none. If this finds nothing either, it stays empty.
    if (g.currency.isEmpty()) {
        static const QRegularExpression anyCurrency = rx(
            "(?:^|[^a-z])(s/\\.?|us\\$|€|usd|soles|dolares|dollars|euros|bucks)(?![a-z])");
        const auto m = anyCurrency.match(f);
        if (m.hasMatch())
            g.currency = currencyOfWord(m.captured(1), ctx.bookCurrency);
    }

    const KindHit kind = movementKindIn(f);
    g.kind = kind.kind;
    if (kind.span.valid())
        used.push_back(kind.span);
    // This needs the kind found above, which rules out categories of the other side. It reads the
    // whole sentence, used spans included.
    g.category = matchCategory(text, ctx.categories, g.kind);
    // The original text is passed, not the folded one, so the description keeps its capitals and
    // accents.
    g.description = describe(text, used);
    return g;
}

MovementGuess readReceiptText(const QString &text, const ReaderContext &ctx, const QString &kind) {
    MovementGuess g;
    g.kind = kind.isEmpty() ? QStringLiteral("expense") : kind;
    QStringList lines;
    // Blank lines are dropped, so "the next line" below means the next one with text on it.
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.simplified();
    // Folding the joined lines and splitting again gives folded the same indexes as lines, which
    // the loops below rely on. That holds as long as fold() keeps the line breaks.
    const QString f = fold(lines.join(QLatin1Char('\n')));
    const QStringList folded = f.split(QLatin1Char('\n'));

    // The total: a line that says so, with its money on it or on the next line.
    static const QRegularExpression money = rx("(?<![\\d.,])(\\d{1,3}(?:[.,]\\d{3})+[.,]\\d{2}|\\d+[.,]\\d{2})(?![\\d])");
    static const QRegularExpression strong = rx(
        "(total a pagar|importe total|monto total|total general|total pagado|total venta|importe a pagar|neto a pagar|"
        "grand total|amount due|balance due|total due|total to pay|total amount)");
    static const QRegularExpression plain = rx("(?<![a-z])(total|importe|a pagar)(?![a-z])");
    static const QRegularExpression notTotal = rx(
        "(sub\\s*-?\\s*total|total\\s+(de\\s+)?(items?|articulos|unidades|qty|igv|tax|impuestos?|descuentos?|dscto|op))");
    // Clear wordings such as "total a pagar" are kept apart from a bare "total", which is also
    // used for other sums and therefore has to pass notTotal.
    std::optional<qint64> strongCents;
    std::optional<qint64> plainCents;
    QString totalLine;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QString &line = folded.at(i);
        const bool isStrong = strong.match(line).hasMatch();
        if (!isStrong && (!plain.match(line).hasMatch() || notTotal.match(line).hasMatch()))
            continue;
        QString source = line;
        if (!money.match(source).hasMatch() && i + 1 < folded.size())
            source = folded.at(i + 1);
        std::optional<qint64> last;
        // The last amount on the line is taken, as in "total 2 x 10.00 20.00", which gives 20.00.
        for (auto it = money.globalMatch(source); it.hasNext();)
            last = centsOfDigits(it.next().captured(1));
        if (!last || *last <= 0)
            continue;
        // Among clear totals the last one wins, among bare ones the largest. totalLine follows the
        // amount that will be returned, so a bare total no longer changes it once a clear one was
        // found.
        if (isStrong) {
            strongCents = last;
            totalLine = source;
        } else if (!plainCents || *last > *plainCents) {
            plainCents = last;
            if (!strongCents)
                totalLine = source;
        }
    }
    g.cents = strongCents ? strongCents : plainCents;

    static const QRegularExpression currencyMark = rx(
        "(?:^|[^a-z])(s/\\.?|us\\$|usd|pen|soles|eur|euros?|€|dolares|dollars?|\\$)(?![a-z])");
    // A mark on the total's own line outranks one elsewhere on the receipt, which may belong to
    // another amount.
    const auto onTotal = currencyMark.match(totalLine);
    const auto anywhere = currencyMark.match(f);
    if (onTotal.hasMatch())
        g.currency = currencyOfWord(onTotal.captured(1), ctx.bookCurrency);
    else if (anywhere.hasMatch())
        g.currency = currencyOfWord(anywhere.captured(1), ctx.bookCurrency);

    // A year is required because receipts are full of short number pairs that would pass for a day
    // and month.
    const auto days = daysIn(f, ctx, false, true);
    if (!days.empty())
        g.day = std::min_element(days.begin(), days.end(), [](const FoundDay &a, const FoundDay &b) {
                    return a.span.start < b.span.start;
                })->day;

    // The merchant: the first line near the top that reads like a name.
    static const QRegularExpression boilerplate = rx(
        "(boleta|factura|electronica|ruc|ticket|receipt|invoice|fecha|date|telf?|telefono|phone|direccion|address|www|http|@|"
        "total|cliente|customer|serie|caja|cajero|cashier|comprobante|nota de|n[°o]\\s*\\d)");
    // Looks at the first eight lines with text and takes the first that has three letters or more
    // and at least two letters for each other sign. "Bodega Sol 24" passes with 9 to 2; "AV. LIMA
    // 12345" fails with 6 to 6.
    for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 8); ++i) {
        const QString &line = lines.at(i);
        int letters = 0, others = 0;
        for (const QChar c : line) {
            if (c.isLetter())
                ++letters;
            else if (!c.isSpace())
                ++others;
        }
        if (letters >= 3 && letters >= 2 * others && !boilerplate.match(folded.at(i)).hasMatch()) {
            g.description = line.left(80);
            break;
        }
    }

    // Category words on the printed form itself ("boleta de venta") say nothing about what was bought.
    QStringList content;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!boilerplate.match(folded.at(i)).hasMatch())
            content << lines.at(i);
    g.category = matchCategory(content.join(QLatin1Char('\n')), ctx.categories, g.kind);
    return g;
}

} // namespace standin
