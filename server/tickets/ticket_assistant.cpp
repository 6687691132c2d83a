// The assistant's event draft, by plain rules in Spanish and English: the
// kind from its words, a weekday or a date, the hours, the place after
// "en"/"at", and the things sold with their prices (one after "con"/"with"
// is an extra of the one before). It answers only what the brief holds.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/movement_reader.h"
#include "core/query_terms.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace standin {

namespace {

// Turns a short free-text brief into a JSON draft of an event and stores nothing. draftEvent
// checks the brief and works out the book's today; readBrief then runs the small readers over a
// folded copy of the text and collects what they find in Found. Positions found in the folded copy
// are used to cut labels from the original, so both must keep the same length. The weekday,
// "tomorrow", hours and place are blanked out before itemsIn looks for prices, so their digits and
// words do not end up in a product.
constexpr int kMaxEventBrief = 2000;
// Counted in QString units and applied last in tidyLabel, which trims again in case the cut falls
// just after a space.
constexpr int kMaxDraftLabel = 80;

// Patterns are read as UTF-8 because some hold "¡", "¿", "–" or "€". The callers keep the result
// in a function static, so each pattern is compiled once.
QRegularExpression draftRx(const char *pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

// A half-open range of positions in the folded text. The default of -1 to -1 means nothing was
// found; users test valid() and pass over such a span, so a reader can return it without a special
// case.
struct DraftSpan {
    qsizetype start = -1;
    qsizetype end = -1;
    bool valid() const { return start >= 0 && end > start; }
};

// One thing sold. It stays a "plato" unless itemsIn finds a plate to hang it from; parent then
// holds that plate's name, as nothing has an id yet.
struct DraftItem {
    QString name;
    QString kind = QStringLiteral("plato");
    qint64 cents = 0;
    std::optional<qint64> quantity;
    QString parent;
};

// Blanks the span out of the folded text, keeping every position.
void blank(QString &folded, const DraftSpan &s) {
    // As many spaces go in as characters come out. A shorter replacement would shift all that
    // follows, and itemsIn would cut names from the wrong place in the original.
    if (s.valid())
        folded.replace(s.start, s.end - s.start, QString(s.end - s.start, QLatin1Char(' ')));
}

// Makes a label from a raw cut: trims punctuation, drops joining words at both ends, then
// capitalises. "con gaseosa a" loses "con " (from = 4) and " a" (to = 11) and gives "Gaseosa".
// Edges are trimmed twice, since dropping a word can leave punctuation behind it. The result may
// be empty, which callers have to expect.
QString tidyLabel(QString label) {
    static const QRegularExpression lead = draftRx(
        "^(?:(?:y|e|and|un|una|unos|unas|el|la|los|las|the|a|an|plato\\s+de|plate\\s+of|platos\\s+de|con|with)\\s+)+");
    static const QRegularExpression tail = draftRx("(?:\\s+(?:a|at|de|for|por|el|la|on|y|and|x))+$");
    static const QRegularExpression edges = draftRx("^[\\s,.;:!?¡¿()-]+|[\\s,.;:!?¡¿()-]+$");
    label = label.simplified();
    label.remove(edges);
    // The lead and tail words are matched on a folded copy of the same length.
    const QString folded = fold(label);
    const auto l = lead.match(folded);
    qsizetype from = l.hasMatch() ? l.capturedEnd() : 0;
    const auto t = tail.match(folded);
    // A tail that starts inside the lead is ignored, or the length passed to mid would be negative
    // and mean "to the end". In "con a" the lead ends at 4 and the tail starts at 3, so "a" is
    // kept.
    qsizetype to = t.hasMatch() && t.capturedStart() > from ? t.capturedStart() : label.size();
    label = label.mid(from, to - from).simplified();
    label.remove(edges);
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    return label.left(kMaxDraftLabel).trimmed();
}

// Both languages list seven days from Monday, so the remainder gives the same index for either:
// "tuesday" is at 8 and gives 1, like "martes". The word must be folded and one of these fourteen;
// another gives -1, which englishWeekday cannot take.
int weekdayIndex(const QString &word) {
    static const QStringList names{"lunes",  "martes",  "miercoles", "jueves",   "viernes", "sabado",   "domingo",
                                   "monday", "tuesday", "wednesday", "thursday", "friday",  "saturday", "sunday"};
    return int(names.indexOf(word) % 7);
}

// The draft names weekdays in English whatever the brief's language. The index is not checked and
// must be 0 to 6.
QString englishWeekday(int index) {
    static const char *const names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return QString::fromLatin1(names[index]);
}

QString clockText(int hour, int minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// A 12-hour mark turns the hour into 24-hour time.
int withMark(int hour, const QString &mark) {
    // 12 pm stays 12 and 12 am becomes 0. An empty mark, "h" and "hrs" leave the hour as it is,
    // and so does "pm" on an hour already past 12.
    if (mark.startsWith(QLatin1Char('p')) && hour < 12)
        return hour + 12;
    if (mark.startsWith(QLatin1Char('a')) && hour == 12)
        return 0;
    return hour;
}

// Times as "HH:MM". A single time fills from and leaves to empty; with no time at all the span
// stays invalid too.
struct Hours {
    QString from;
    QString to;
    DraftSpan span;
};

// Looks for a range first and for a single time only if no range holds up, or "18:00-22:00" would
// be read as just its start. A candidate that fails the checks is passed over and the search goes
// on to the next.
Hours hoursIn(const QString &f) {
    Hours h;
    // Groups: 1 the opening word, 2 and 3 the start, 4 its mark, 5 the join, 6 and 7 the end, 8
    // its mark. The first lookbehind keeps a match from starting in the middle of a word, a number
    // or a clock time.
    static const QRegularExpression range = draftRx(
        "(?<![a-z0-9:])((?:de|desde|entre|from|between)\\s+(?:las\\s+)?)?(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.)?"
        "\\s*(-|–|a|to|hasta|till|until|and|y)\\s*(?:las\\s+)?(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.|hrs|h)?"
        "(\\s+de\\s+la\\s+(?:tarde|noche))?(?![0-9])");
    // Three forms: groups 1 to 3 for an hour after "a las" or "at", 4 to 6 for a clock with a
    // colon, 7 and 8 for a bare number, which needs an am or pm mark. Group 9 is shared. A plain
    // "a 25" fits none of them and is left for priceIn.
    static const QRegularExpression single = draftRx(
        "(?<![a-z0-9:])(?:(?:a\\s+las|a\\s+la|desde\\s+las|at|from)\\s+(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.|hrs|h)?"
        "|(\\d{1,2}):(\\d{2})\\s*(am|pm|a\\.m\\.|p\\.m\\.|hrs|h)?|(\\d{1,2})\\s*(am|pm|a\\.m\\.|p\\.m\\.))"
        "(\\s+de\\s+la\\s+(?:tarde|noche))?(?![0-9a-z])");
    static const QStringList looseJoins{QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("and")};
    for (auto it = range.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        const QString startMark = m.captured(4);
        QString endMark = m.captured(8);
        // "h" and "hrs" do not count as a clock sign here; an am or pm mark or written minutes do.
        const bool clocked = !m.captured(3).isEmpty() || !m.captured(7).isEmpty() || !startMark.isEmpty() ||
                             endMark.startsWith(u'a') || endMark.startsWith(u'p');
        // "2 a 25" is a price; "de 12 a 4", "12 to 4" and "18:00-22:00" are hours.
        if (m.captured(1).isEmpty() && !clocked && looseJoins.contains(m.captured(5)))
            continue;
        if (endMark.isEmpty() && !m.captured(9).isEmpty())
            endMark = QStringLiteral("pm");
        int start = withMark(m.captured(2).toInt(), startMark);
        int end = withMark(m.captured(6).toInt(), endMark);
        const int startMinute = m.captured(3).toInt();
        const int endMinute = m.captured(7).toInt();
        // "de 6 a 10 pm": the mark after the range covers its start too.
        if (startMark.isEmpty() && endMark.startsWith(u'p') && start < 12 && start + 12 < end)
            start += 12;
        // "de 12 a 4": an end before the start is in the afternoon.
        if (end * 60 + endMinute <= start * 60 + startMinute && end < 12 && end + 12 <= 23)
            end += 12;
        // A range must end after it starts on the same day. "18:00-02:00" has its end moved to
        // 14:00, still too early, so it is dropped and the single pattern below reads just 18:00.
        if (start > 23 || end > 23 || startMinute > 59 || endMinute > 59 ||
            end * 60 + endMinute <= start * 60 + startMinute)
            continue;
        h.from = clockText(start, startMinute);
        h.to = clockText(end, endMinute);
        h.span = {m.capturedStart(), m.capturedEnd()};
        return h;
    }
    for (auto it = single.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        int hour = 0, minute = 0;
        QString mark;
        if (!m.captured(1).isEmpty()) {
            hour = m.captured(1).toInt();
            minute = m.captured(2).toInt();
            mark = m.captured(3);
        } else if (!m.captured(4).isEmpty()) {
            hour = m.captured(4).toInt();
            minute = m.captured(5).toInt();
            mark = m.captured(6);
        } else {
            hour = m.captured(7).toInt();
            mark = m.captured(8);
        }
        // "a las 8 de la noche" has no mark of its own, so it is taken as pm and gives 20:00.
        if (mark.isEmpty() && !m.captured(9).isEmpty())
            mark = QStringLiteral("pm");
        hour = withMark(hour, mark);
        // Also what leaves "at 25" to be read as a price: 25 is no hour.
        if (hour > 23 || minute > 59)
            continue;
        h.from = clockText(hour, minute);
        h.span = {m.capturedStart(), m.capturedEnd()};
        return h;
    }
    return h;
}

// What readBrief found. An empty string or missing day means the brief did not say. weekday and
// day exclude each other, as a date is looked for only when no weekday was named.
struct Found {
    QString kind;
    QString weekday;
    std::optional<QDate> day;
    Hours hours;
    QString place;
    QString name;
    std::vector<DraftItem> items;
};

// The word that comes first in the brief decides, not the order of this list: "cena y rifa" is
// "comida", because "cena" is at 0 and "rifa" at 7. With no known word the kind is empty.
QString kindIn(const QString &f) {
    static const std::vector<std::pair<const char *, QRegularExpression>> kinds = {
        {"rifa", draftRx("(?<![a-z])(rifas?|sorteos?|raffles?|lottery|tombola)(?![a-z])")},
        {"entrada", draftRx("(?<![a-z])(entradas?|admision|admission|conciertos?|concerts?|fiestas?|party|parties|show|"
                            "baile|dance|festival|teatro|theatre|theater|obra)(?![a-z])")},
        {"comida", draftRx("(?<![a-z])(polladas?|parrilladas?|anticuchadas?|chicharronadas?|pachamancas?|comidas?|"
                           "almuerzos?|cenas?|desayunos?|lunch|dinner|breakfast|meals?|food|bbq|barbecue|platos?|"
                           "plates?|menu|cevichadas?|picarones)(?![a-z])")},
    };
    qsizetype best = -1;
    QString kind;
    for (const auto &[name, re] : kinds) {
        const auto m = re.match(f);
        if (m.hasMatch() && (best < 0 || m.capturedStart() < best)) {
            best = m.capturedStart();
            kind = QString::fromLatin1(name);
        }
    }
    return kind;
}

// The span takes in a leading "el", "este" or "next", so that word is blanked with the day. Only
// the first weekday is read, and the out value is left alone when there is none, which readBrief
// tests for.
DraftSpan weekdayIn(const QString &f, QString &weekday) {
    static const QRegularExpression re = draftRx(
        "(?<![a-z])(?:(?:el\\s+proximo|el|este|next|this|on)\\s+)?(lunes|martes|miercoles|jueves|viernes|sabado|domingo|"
        "monday|tuesday|wednesday|thursday|friday|saturday|sunday)(?![a-z])");
    const auto m = re.match(f);
    if (!m.hasMatch())
        return {};
    weekday = englishWeekday(weekdayIndex(m.captured(1)));
    return {m.capturedStart(), m.capturedEnd()};
}

// Where the first clause stops naming the event.
qsizetype nameEnd(const QString &f, const std::vector<DraftSpan> &spans) {
    // The closing lookahead makes "en" and "at" count as whole words; without it " entrada" would
    // end the name at its first two letters.
    static const QRegularExpression marks = draftRx(
        "(?:[,.;:]|\\s(?:en|at|para\\s+el|el\\s+\\d|on\\s+\\d|hoy|manana|today|tomorrow|\\d{1,2}/\\d{1,2}|\\d{1,2}\\s+de\\s+[a-z]+"
        "|(?:january|february|march|april|may|june|july|august|september|october|november|december)\\s+\\d)(?![a-z]))");
    // The earliest of the first mark and the valid spans wins. In "pollada el sabado en surco" the
    // weekday span starts at 8 and " en" at 17, so the name is cut at 8.
    qsizetype end = f.size();
    if (const auto m = marks.match(f); m.hasMatch())
        end = m.capturedStart();
    for (const DraftSpan &s : spans)
        if (s.valid() && s.start < end)
            end = s.start;
    return end;
}

// Takes the first "en" or "at" not followed by a digit, a part of the day, a month or a weekday,
// then runs to punctuation or to a word that opens another phrase. "en el local comunal desde las
// 12" gives "Local comunal". The span includes the preposition, so that is blanked too, while the
// label keeps the original's accents.
QString placeIn(const QString &text, const QString &f, DraftSpan &span) {
    static const QRegularExpression re = draftRx(
        "(?<![a-z])(?:en|at)\\s+(?!\\d|la\\s+(?:manana|tarde|noche)|the\\s+(?:morning|evening)|punto|noon|night|"
        "(?:enero|febrero|marzo|abril|mayo|junio|julio|agosto|septiembre|setiembre|octubre|noviembre|diciembre|"
        "lunes|martes|miercoles|jueves|viernes|sabado|domingo)(?![a-z]))([^,.;]+)");
    static const QRegularExpression stop = draftRx(
        "\\s(?:de\\s+\\d|desde|from|el\\s+(?:lunes|martes|miercoles|jueves|viernes|sabado|domingo)|on\\s|this\\s|con\\s|"
        "with\\s|a\\s+las|para\\s)");
    const auto m = re.match(f);
    if (!m.hasMatch())
        return {};
    qsizetype end = m.capturedEnd(1);
    const QString tail = f.mid(m.capturedStart(1), end - m.capturedStart(1));
    // stop is matched on the tail alone, so its position has to be added to where the tail begins.
    if (const auto s = stop.match(tail); s.hasMatch())
        end = m.capturedStart(1) + s.capturedStart();
    span = {m.capturedStart(), end};
    return tidyLabel(text.mid(m.capturedStart(1), end - m.capturedStart(1)));
}

// "a 25", "S/ 25", "$5", "25 soles", "at 25": the last price of a part.
bool priceIn(const QString &f, qint64 &cents, qsizetype &start) {
    // Group 1 is a number after a preposition or currency sign, group 2 one followed by a currency
    // word. The lookbehind keeps the last letter of "pollada 25" from passing for the preposition
    // "a"; that text has no price.
    static const QRegularExpression re = draftRx(
        "(?:(?<![a-z])(?:a|at|for|por|x)\\s+(?:s/\\.?\\s*|\\$\\s*|€\\s*)?|s/\\.?\\s*|\\$\\s*|€\\s*)(\\d{1,7}(?:[.,]\\d{1,2})?)"
        "(?:\\s*(?:soles?|dolares|dollars?|euros?|usd|pen|eur|bucks))?(?![0-9])"
        "|(\\d{1,7}(?:[.,]\\d{1,2})?)\\s*(?:soles?|dolares|dollars?|euros?|bucks)(?![a-z])");
    bool found = false;
    for (auto it = re.globalMatch(f); it.hasNext();) {
        const auto m = it.next();
        QString digits = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        digits.replace(QLatin1Char(','), QLatin1Char('.'));
        if (const auto c = centsFromText(digits)) {
            cents = *c;
            // This is where the preposition or sign begins, not the digits, so what lies before it
            // can serve as the name. Both out values keep the last number that could be read as
            // cents.
            start = m.capturedStart();
            found = true;
        }
    }
    return found;
}

// Reads a count with its unit and blanks both in the caller's copy, so the count is not left for
// the price or the name. "rifa 100 numeros a 10" gives 100 and leaves "a 10" where it was.
std::optional<qint64> quantityIn(QString &folded) {
    static const QRegularExpression re = draftRx(
        "(?<![0-9])(\\d{1,5})\\s+(?:numeros|numbers|boletos|entradas|tickets|platos|plates|porciones|portions|raciones)"
        "(?![a-z])");
    const auto m = re.match(folded);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 n = m.captured(1).toLongLong();
    blank(folded, {m.capturedStart(), m.capturedEnd()});
    return n;
}

// The prize lends its name to a price that has none. For "Rifa de una bicicleta, 100 números a 10"
// this gives "Bicicleta", which itemsIn uses for the second clause.
QString prizeIn(const QString &text, const QString &f) {
    static const QRegularExpression re = draftRx("(?<![a-z])(?:rifa|sorteo|raffle)\\s+(?:de|of|for)\\s+([^,.;]+)");
    const auto m = re.match(f);
    if (!m.hasMatch())
        return {};
    const qsizetype start = m.capturedStart(1);
    // nameEnd sees only the text from the prize on, so its answer is shifted back by start.
    const qsizetype end = nameEnd(f.mid(start), {}) + start;
    return tidyLabel(text.mid(start, end - start));
}

// Splits the text into clauses, and each clause at "con" or "with"; a part becomes an item only if
// it holds a price. "Pollada a 25 con gaseosa a 5 y pachamanca a 30" gives the plate Pollada, its
// extra Gaseosa and the plate Pachamanca. cleaned must be as long as text, since one set of
// positions serves both.
std::vector<DraftItem> itemsIn(const QString &text, const QString &cleaned, const QString &fallbackName) {
    std::vector<DraftItem> items;
    static const QRegularExpression clause = draftRx("[,;.]|\\s(?:y|and|e)\\s");
    static const QRegularExpression with = draftRx("\\s(?:con|with)\\s");
    QString lastPlate;
    auto clauses = [&] {
        std::vector<std::pair<qsizetype, qsizetype>> out;
        qsizetype from = 0;
        for (auto it = clause.globalMatch(cleaned); it.hasNext();) {
            const auto m = it.next();
            out.push_back({from, m.capturedStart()});
            from = m.capturedEnd();
        }
        out.push_back({from, cleaned.size()});
        return out;
    }();
    for (const auto &[cs, ce] : clauses) {
        // Parts of a clause: the first, then each one after "con"/"with".
        std::vector<std::pair<qsizetype, qsizetype>> parts;
        qsizetype from = cs;
        const QString piece = cleaned.mid(cs, ce - cs);
        for (auto it = with.globalMatch(piece); it.hasNext();) {
            const auto m = it.next();
            // Matches are relative to the piece; cs turns them back into positions in the whole
            // text, which text.mid needs below.
            parts.push_back({from, cs + m.capturedStart()});
            from = cs + m.capturedEnd();
        }
        parts.push_back({from, ce});
        QString plateOfClause;
        for (size_t i = 0; i < parts.size(); ++i) {
            const auto [ps, pe] = parts[i];
            QString folded = cleaned.mid(ps, pe - ps);
            const std::optional<qint64> quantity = quantityIn(folded);
            qint64 cents = 0;
            qsizetype at = 0;
            if (!priceIn(folded, cents, at))
                continue;
            DraftItem item;
            item.cents = cents;
            item.quantity = quantity;
            // The name is what comes before the price, read from the original text.
            QString original = text.mid(ps, at);
            // Whatever was blanked in the folded copy is blanked here too, or the count, weekday
            // or hours would come back in the name: "Rifa 100 números a 10" has to give "Rifa".
            for (qsizetype k = 0; k < folded.size() && k < at; ++k)
                if (folded.at(k) == QLatin1Char(' ') && text.at(ps + k) != QLatin1Char(' '))
                    original[k] = QLatin1Char(' ');
            item.name = tidyLabel(original);
            if (item.name.isEmpty())
                item.name = fallbackName;
            // A price with neither a name nor a fallback is dropped.
            if (item.name.isEmpty())
                continue;
            if (i > 0) {
                // lastPlate outlives its clause, so in "pollada a 25, con gaseosa a 5" the second
                // clause still finds Pollada. With no plate before it, a part after "con" stays a
                // plate itself and can take later extras.
                const QString parent = plateOfClause.isEmpty() ? lastPlate : plateOfClause;
                if (!parent.isEmpty()) {
                    item.kind = QStringLiteral("extra");
                    item.parent = parent;
                }
            }
            if (item.kind != QLatin1String("extra")) {
                lastPlate = item.name;
                if (i == 0)
                    plateOfClause = item.name;
            }
            items.push_back(item);
        }
    }
    return items;
}

// Each reader works on the full folded text; blanking is done later, on a copy. So the order of
// the readers matters only for the day, where a weekday rules out a date.
Found readBrief(const QString &text, const ReaderContext &context) {
    Found d;
    QString f = fold(text);
    d.kind = kindIn(f);

    std::vector<DraftSpan> spans;
    const DraftSpan weekday = weekdayIn(f, d.weekday);
    spans.push_back(weekday);
    if (d.weekday.isEmpty()) {
        // The lookbehind for "la " keeps "en la mañana", in the morning, from being read as
        // tomorrow.
        static const QRegularExpression tomorrow = draftRx("(?<![a-z])(?<!la\\s)(manana|tomorrow)(?![a-z])");
        if (const auto m = tomorrow.match(f); m.hasMatch()) {
            d.day = context.today.addDays(1);
            spans.push_back({m.capturedStart(), m.capturedEnd()});
        } else if (const MovementGuess g = readSentence(text, context); g.day) {
            // The ledger reads a day without a year as one that has passed; an event is ahead.
            static const QRegularExpression year = draftRx("(?<![0-9])(19|20)\\d\\d(?![0-9])");
            // With today at 10 December 2024, a guess of 5 January 2024 becomes 5 January 2025. A
            // year written in the brief leaves the guess as it is, and so does a guess of today.
            d.day = *g.day < context.today && !year.match(f).hasMatch() ? g.day->addYears(1) : *g.day;
        }
    }
    d.hours = hoursIn(f);
    spans.push_back(d.hours.span);
    DraftSpan place;
    d.place = placeIn(text, f, place);
    spans.push_back(place);
    d.name = tidyLabel(text.left(nameEnd(f, spans)));

    QString cleaned = f;
    for (const DraftSpan &s : spans)
        blank(cleaned, s);
    // A priced clause without a name gets the prize, or "Entrada" for an admission: "Concierto, 20
    // soles" sells an "Entrada".
    QString fallback = prizeIn(text, f);
    if (fallback.isEmpty() && d.kind == QLatin1String("entrada"))
        fallback = QStringLiteral("Entrada");
    // The first clause names the event; it is something sold only when it has a price.
    d.items = itemsIn(text, cleaned, fallback);
    return d;
}

void draftEvent(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    // Simplified before the test, so a brief of nothing but spaces is refused as missing too.
    const QString brief = rq.body().text(QStringLiteral("brief")).simplified();
    if (brief.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"),
                       rq.tr("Cuéntame qué vas a hacer.", "Tell me what you are putting on."), QStringLiteral("brief"));
    const BookFacts book = bookFacts(ctx.db(), rq.bookId());
    ReaderContext context;
    // Today is taken in the book's zone, or "tomorrow" could be a day off around midnight.
    context.today = ctx.now().toTimeZone(book.zone).date();
    context.bookCurrency = book.currency.toUpper();
    context.monthFirst = book.country == QLatin1String("US");
    // A longer brief is cut, not refused.
    const Found d = readBrief(brief.left(kMaxEventBrief), context);

    QJsonObject out;
    // What was not found is left out of the answer, so the app sees a missing key and not an empty
    // string.
    auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            out.insert(QString::fromLatin1(key), value);
    };
    put("kind", d.kind);
    put("name", d.name);
    put("weekday", d.weekday);
    if (d.day)
        put("heldOn", d.day->toString(Qt::ISODate));
    put("from", d.hours.from);
    put("to", d.hours.to);
    put("location", d.place);
    QJsonArray products;
    for (const DraftItem &item : d.items) {
        QJsonObject p{{QStringLiteral("name"), item.name},
                      {QStringLiteral("kind"), item.kind},
                      {QStringLiteral("price"), centsJson(item.cents)}};
        if (item.quantity)
            p.insert(QStringLiteral("quantity"), *item.quantity);
        // The parent is given by name; its plate stands earlier in the same array.
        if (!item.parent.isEmpty())
            p.insert(QStringLiteral("parent"), item.parent);
        products.append(p);
    }
    // Sent even when empty, unlike the keys above.
    out.insert(QStringLiteral("products"), products);
    rp.json(out);
}

} // namespace

TARVIK_SERVER_AREA(tickets_assistant) { area.routes().post("/api/ai/ticket-event", Access::Member, draftEvent); }

} // namespace standin
