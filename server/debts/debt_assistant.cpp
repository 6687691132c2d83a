// The assistant's reading of a debt from a sentence, by plain rules in
// Spanish and English on the ledger's sentence reader: the amount, who owes
// whom from the verb, the other party, what it was for, and when it is due (a
// weekday, or "in N days"). Only what the sentence holds is answered.

#include "core/api_router.h"
#include "core/book_facts.h"
#include "core/movement_reader.h"
#include "core/query_terms.h"

#include <QRegularExpression>

namespace standin {

namespace {

constexpr int kMaxSaid = 1000;
constexpr int kMaxDraftText = 120;

QRegularExpression debtRx(const char *pattern) {
    return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

const char *const kWeekdays[][2] = {{"lunes", "monday"},    {"martes", "tuesday"}, {"miercoles", "wednesday"},
                                    {"jueves", "thursday"}, {"viernes", "friday"}, {"sabado", "saturday"},
                                    {"domingo", "sunday"}};

// Words that follow a verb but name nobody.
bool isNoName(const QString &folded) {
    static const QStringList words =
        QStringLiteral("me te le les lo la los las el un una mi mis su sus tu tus a al de del en con "
                       "para por que y o hoy manana ayer plata dinero soles sol dolares dolar euros "
                       "usd pen to me him her them you us my his its their the an for from and or "
                       "today tomorrow money dollars dollar bucks back some ella ellas ellos he she they it")
            .split(QLatin1Char(' '));
    return folded.isEmpty() || folded.at(0).isDigit() || words.contains(folded);
}

// The name at [start, end) of the sentence, and a second word when it is
// written with a capital, as names are.
QString nameAt(const QString &said, const QString &folded, qsizetype start) {
    static const QRegularExpression word = debtRx(R"(\G[\p{L}][\p{L}'-]*)");
    static const QRegularExpression next = debtRx(R"(\G\s+(\p{Lu}[\p{L}'-]*))");
    const auto first = word.match(folded, start);
    if (!first.hasMatch() || isNoName(first.captured(0)))
        return {};
    QString name = said.mid(first.capturedStart(), first.capturedLength());
    const auto second = next.match(said, first.capturedEnd());
    if (second.hasMatch() && !isNoName(fold(second.captured(1))))
        name += QLatin1Char(' ') + second.captured(1);
    name[0] = name.at(0).toUpper();
    return name.left(kMaxDraftText);
}

// "payable" when the user owes, "receivable" when they are owed; empty when
// no verb says which. The verb that comes first decides.
QString directionIn(const QString &f) {
    static const QRegularExpression payable = debtRx(
        R"((?<![a-z])(le debo|les debo|debo|me presto|me prestaron|me fio|me fiaron|pedi prestado|i owe|we owe|lent me|loaned me|lent us|borrowed)(?![a-z]))");
    static const QRegularExpression receivable = debtRx(
        R"((?<![a-z])(le preste|les preste|preste|me debe|me deben|le fie|fie|owes me|owe me|owes us|i lent|we lent|lent|loaned)(?![a-z]))");
    const auto p = payable.match(f);
    const auto r = receivable.match(f);
    if (p.hasMatch() && (!r.hasMatch() || p.capturedStart() <= r.capturedStart()))
        return QStringLiteral("payable");
    if (r.hasMatch())
        return QStringLiteral("receivable");
    return {};
}

QString partyIn(const QString &said, const QString &f) {
    // Who comes before the verb: "Nilda me debe", "Juan lent me".
    static const QRegularExpression before = debtRx(
        R"(([\p{L}][\p{L}'-]*)\s+(?:me debe|me deben|me presto|me prestaron|me fio|owes me|owes us|lent me|loaned me|lent us)(?![a-z]))");
    // Who comes after it: "le presté 200 a Nilda", "le debo a Juan", "I owe Juan",
    // "I lent 200 to Nilda", "borrowed from Juan".
    static const QRegularExpression after = debtRx(
        R"((?<![a-z])(?:le preste|les preste|preste|le debo|les debo|debo|le fie|fie|pedi prestado|i owe|we owe|i lent|we lent|lent|loaned|borrowed)(?![a-z])[^.,;]*?(?<![a-z])(?:a|al|de|to|from)\s+)");
    static const QRegularExpression direct = debtRx(R"((?<![a-z])(?:i owe|we owe|i lent|we lent|lent|loaned)\s+)");
    if (const auto m = after.match(f); m.hasMatch())
        if (const QString name = nameAt(said, f, m.capturedEnd()); !name.isEmpty())
            return name;
    if (const auto m = direct.match(f); m.hasMatch())
        if (const QString name = nameAt(said, f, m.capturedEnd()); !name.isEmpty())
            return name;
    if (const auto m = before.match(f); m.hasMatch()) {
        // "María Quispe me debe": the capitalised words just before the verb make the name.
        qsizetype start = m.capturedStart(1);
        static const QRegularExpression previous = debtRx(R"((\p{Lu}[\p{L}'-]*)\s+$)");
        for (int words = 1; words < 3; ++words) {
            const auto w = previous.match(said.left(start));
            if (!w.hasMatch() || isNoName(fold(w.captured(1))))
                break;
            start = w.capturedStart(1);
        }
        const QString name = said.mid(start, m.capturedEnd(1) - start).simplified();
        if (!isNoName(fold(m.captured(1))))
            return (name.at(0).toUpper() + name.mid(1)).left(kMaxDraftText);
    }
    return {};
}

QString conceptIn(const QString &said, const QString &f) {
    static const QRegularExpression what = debtRx(
        R"((?<![a-z])(?:para|por|for)\s+(.+?)(?=\s*(?:[,.;]|(?<![a-z])(?:me paga|me pagara|paga|pays|will|y|and|el|on|en|in|by)(?![a-z])|$)))");
    const auto m = what.match(f);
    if (!m.hasMatch())
        return {};
    QString text = said.mid(m.capturedStart(1), m.capturedLength(1)).simplified();
    if (text.isEmpty() || text.at(0).isDigit())
        return {};
    text[0] = text.at(0).toUpper();
    return text.left(kMaxDraftText);
}

void draftDebt(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    const QString said = rq.body().text(QStringLiteral("said")).trimmed().left(kMaxSaid);
    if (said.isEmpty())
        throw ApiError(400, QStringLiteral("missing_field"), rq.tr("Cuéntame la deuda.", "Tell me about the debt."),
                       QStringLiteral("said"));
    const BookFacts book = bookFacts(ctx.db(), rq.bookId());
    const QString f = fold(said);
    QJsonObject out;

    // "en 15 días" names when, not how much: the amount reader does not see it.
    static const QRegularExpression inDays = debtRx(
        R"((?<![a-z])(?:en|dentro de|in|within)\s+(\d{1,3})\s+(?:dias?|days?)(?![a-z]))");
    QString forAmount = said;
    if (const auto m = inDays.match(f); m.hasMatch()) {
        out.insert(QStringLiteral("dueInDays"), m.captured(1).toInt());
        forAmount.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), QLatin1Char(' ')));
    } else {
        static const QRegularExpression weekday = debtRx(
            R"((?<![a-z])(lunes|martes|miercoles|jueves|viernes|sabado|domingo|monday|tuesday|wednesday|thursday|friday|saturday|sunday)(?![a-z]))");
        if (const auto m = weekday.match(f); m.hasMatch()) {
            QString day = m.captured(1);
            for (const auto &pair : kWeekdays)
                if (day == QLatin1String(pair[0]))
                    day = QLatin1String(pair[1]);
            out.insert(QStringLiteral("dueWeekday"), day);
        }
    }

    ReaderContext reader;
    reader.today = ctx.now().toTimeZone(book.zone).date();
    reader.bookCurrency = book.currency.toUpper();
    const auto cents = readSentence(forAmount, reader).cents;
    if (cents && *cents > 0)
        out.insert(QStringLiteral("amount"), centsJson(*cents));
    if (const QString direction = directionIn(f); !direction.isEmpty())
        out.insert(QStringLiteral("direction"), direction);
    if (const QString party = partyIn(said, f); !party.isEmpty())
        out.insert(QStringLiteral("partyName"), party);
    if (const QString what = conceptIn(said, f); !what.isEmpty())
        out.insert(QStringLiteral("description"), what);

    QStringList notes;
    if (!out.contains(QStringLiteral("amount")))
        notes << rq.tr("No encontré un monto.", "I found no amount.");
    if (!out.contains(QStringLiteral("partyName")))
        notes << rq.tr("No encontré con quién es la deuda.", "I found no one the debt is with.");
    out.insert(QStringLiteral("notes"), notes.join(QLatin1Char(' ')));
    rp.json(out);
}

} // namespace

TARVIK_SERVER_AREA(debts_assistant) { area.routes().post("/api/ai/debt", Access::Member, draftDebt); }

} // namespace standin
