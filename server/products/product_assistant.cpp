// The assistant's product draft, offline and honest: what the user said is
// read by rules in Spanish and English; a photo gives a barcode (zxing, then
// the server's barcode table) and the label's words (the text reader). What
// is not found stays empty or 0.

#include "core/api_router.h"
#include "core/file_store.h"
#include "core/text_reader.h"
#include "products/barcode_table.h"

#include <QImage>
#include <QRegularExpression>

namespace standin::products {

namespace {

// A number as people say it: "15", "12,5", "12.50", "1,200" (thousands).
std::optional<qint64> spokenCents(const QString &text) {
    // Separators followed by groups of exactly three digits are read as thousands, whichever sign
    // is used: "1,200" and "1.200" both mean 1200. "12,5" and "12.50" do not fit that shape, so
    // their separator is the decimal point.
    QString t = text;
    static const QRegularExpression thousands(QStringLiteral("^\\d{1,3}([.,]\\d{3})+$"));
    if (thousands.match(t).hasMatch())
        t.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    else
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Zero counts as not said, so the draft reports the price as missing instead of presenting 0
    // as an answer.
    const auto cents = centsFromText(t);
    return cents && *cents > 0 ? cents : std::nullopt;
}

// Holds the single capturing group that take reads, so words put in front of it must use
// non-capturing groups. The number has to end in a digit, which leaves the full stop of "cuesta
// 15." out of it.
const QString kAmount = QStringLiteral(R"((?:s\/\.?|\$|usd|pen|soles)?\s*(\d+(?:[.,]\d+)*))");

// An empty optional means the phrase was not found or not usable, which is different from a
// number: the notes on missing prices depend on it.
struct Said {
    QString rest; // the words left once every phrase read was taken out
    std::optional<qint64> costCents;
    std::optional<qint64> saleCents;
    std::optional<qint64> stock;
    QStringList colours;
    QString size;
    bool english = false;
};

// Finds the first phrase of the pattern, keeps its number and cuts it out of the text.
std::optional<QString> take(QString &text, const QString &pattern) {
    // Unicode properties make accented letters count as word characters, so that \b does not see a
    // word end inside "costó" or next to its last letter.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString value = m.captured(1);
    // The comma keeps the words on either side apart and gives nameFrom a place to split. "polo
    // rojo me cuesta 15 lo vendo a 25" becomes "polo rojo , lo vendo a 25" after the cost and
    // "polo rojo , ," after the sale price.
    text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(","));
    return value;
}

// Matched against whole lower-case words, so each gender needs its own entry, and new entries must
// be lower case with their accents.
const char *const kColoursEs[] = {"rojo",     "roja",     "azul",     "verde",   "amarillo", "amarilla", "negro",
                                  "negra",    "blanco",   "blanca",   "gris",    "morado",   "morada",   "rosado",
                                  "rosada",   "naranja",  "marrón",   "celeste", "beige",    "dorado",   "dorada",
                                  "plateado", "plateada", "turquesa", "fucsia",  "lila"};
const char *const kColoursEn[] = {"red",  "blue",   "green", "yellow", "black", "white",  "grey", "gray",      "purple",
                                  "pink", "orange", "brown", "beige",  "gold",  "silver", "navy", "turquoise", "lilac"};

// Each phrase is cut out before the next pattern runs, so the order of the steps is part of the
// rules: cost, sale price, stock, size. What nobody claimed is left in rest for nameFrom.
Said readSaid(const QString &prompt, bool callerEnglish) {
    Said s;
    QString text = prompt.simplified();
    static const QRegularExpression englishWords(
        QStringLiteral(R"(\b(costs?|sell|sells|size|i have|units|price|the|and)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spanishWords(
        QStringLiteral(R"(\b(cuesta|costo|costó|vendo|talla|tengo|unidades|precio|de|con|y)\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Only one-sided evidence decides the language. With words from both lists, or from neither,
    // the caller's own language is used.
    const bool en = englishWords.match(text).hasMatch();
    const bool es = spanishWords.match(text).hasMatch();
    s.english = en == es ? callerEnglish : en;

    // Longer phrases first: "me cuesta" before "cost", "precio de venta" before "precio".
    const QString costWords = QStringLiteral(
        "me cuesta|me costó|me costo|costo|lo compro a|lo compro en|compro a|it costs me|"
        "costs me|cost me|my cost is|cost price|cost|i buy it at|i buy it for|"
        "bought it for|bought at");
    const QString saleWords = QStringLiteral(
        "lo vendo a|lo vendo en|vendo a|se vende a|precio de venta|precio|i sell it at|"
        "i sell it for|sell it at|sell it for|sells for|sell for|sale price|price");
    // Must run before the sale price. In "cost price 10, price 15" this takes "cost price 10"; the
    // other way round, "price 10" would be read as the sale price. A phrase whose amount is
    // unusable is cut out all the same.
    if (const auto v = take(text, QStringLiteral("\\b(?:%1)\\s*").arg(costWords) + kAmount))
        s.costCents = spokenCents(*v);
    if (const auto v = take(text, QStringLiteral("\\b(?:%1)\\s*(?:de|es|is|of)?\\s*").arg(saleWords) + kAmount))
        s.saleCents = spokenCents(*v);
    // The prices are already gone, so their digits cannot be mistaken for a count. The number
    // after a word ("tengo 20 unidades") is tried first, and the number before a unit ("20 units")
    // only when that finds nothing.
    if (auto v = take(
            text,
            QStringLiteral(
                R"(\b(?:tengo|hay|stock de|stock|i have|we have)\s*(\d+)\b(?:\s*(?:unidades|units|en stock|in stock))?)")))
        s.stock = v->toLongLong();
    else if ((v = take(text, QStringLiteral(R"(\b(\d+)\s*(?:unidades|units|piezas|pieces|en stock|in stock)\b)"))))
        s.stock = v->toLongLong();
    // Takes one to four letters or digits and writes them in capitals, so "talla m" gives "M" and
    // "size 42" gives "42". A longer word does not match.
    if (const auto v = take(text, QStringLiteral(R"(\b(?:talla|size|medida)\s+([A-Za-z0-9]{1,4})\b)")))
        s.size = v->toUpper();

    // Colours are read but not cut out, so "polo rojo" keeps its colour in the name and has it in
    // the description too. They stay in the order spoken, each once, including "beige", which is
    // in both lists.
    for (const QString &word :
         text.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts)) {
        for (const char *c : kColoursEs)
            if (word == QString::fromUtf8(c) && !s.colours.contains(word))
                s.colours << word;
        for (const char *c : kColoursEn)
            if (word == QString::fromUtf8(c) && !s.colours.contains(word))
                s.colours << word;
    }
    s.rest = text;
    return s;
}

// The first clause left after the prices, stock and size were taken out,
// without the joining words around it.
QString nameFrom(const QString &rest) {
    static const QRegularExpression joins(QStringLiteral(R"(^(?:y|and|e|un|una|a|an|el|la|the|es|is)\s+|\s+(?:y|and|e)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (QString part : rest.split(QRegularExpression(QStringLiteral("[,;.\\n]")), Qt::SkipEmptyParts)) {
        part = part.simplified();
        // One pass removes at most one joining word from each end, so it repeats until nothing
        // changes: "y un polo" becomes "un polo", then "polo". A pass can only shorten the text,
        // so the loop ends.
        for (QString before; before != part;) {
            before = part;
            part.remove(joins);
            part = part.simplified();
        }
        // Passes over clauses that are empty or hold little but digits. The name is cut at 120
        // characters, the first one made a capital. When no clause qualifies the name is empty and
        // the caller can turn to the photo.
        if (part.count(QRegularExpression(QStringLiteral("\\p{L}"))) >= 2)
            return part.left(1).toUpper() + part.mid(1, 119);
    }
    return {};
}

// The label's first line that reads like words, for a picture without a known barcode.
QString labelName(const QString &text) {
    // Three letters rule out lines such as "500 g", and lines over 80 characters are passed over,
    // not shortened.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString l = line.simplified();
        if (l.count(QRegularExpression(QStringLiteral("\\p{L}"))) >= 3 && l.size() <= 80)
            return l;
    }
    return {};
}

// Sources are tried in a fixed order, and a later one fills only what is still empty: the user's
// words, then the article behind a barcode, then the label's text. Prices and stock come from the
// words alone. The result is sent back as a draft; nothing is stored here.
void draftProduct(ApiRequest &rq, ApiReply &rp) {
    ServerContext &ctx = rq.ctx();
    QString prompt;
    std::optional<UploadedFile> photo;
    // A photo can arrive only in a multipart form; a JSON body carries just the prompt. Either one
    // is enough, and the request is refused when both are missing.
    if (rq.isMultipart()) {
        prompt = rq.field("prompt");
        photo = rq.file("photo");
    } else {
        prompt = rq.body().text(QStringLiteral("prompt"));
    }
    prompt = prompt.trimmed();
    if (prompt.size() > 2000)
        JsonBody::invalid(QStringLiteral("prompt"));
    if (prompt.isEmpty() && !photo)
        throw ApiError(400, QStringLiteral("missing_field"),
                       rq.tr("Describe el producto o manda una foto.", "Describe the product or send a photo."),
                       QStringLiteral("prompt"));

    const bool callerEnglish = rq.caller().locale == QLatin1String("en");
    const Said said = readSaid(prompt, callerEnglish);
    const bool en = prompt.isEmpty() ? callerEnglish : said.english;
    // The draft and its notes follow the language of the prompt, while the errors go through
    // rq.tr.
    auto t = [en](const char *es, const char *english) { return QString::fromUtf8(en ? english : es); };

    QString name = nameFrom(said.rest);
    QStringList described;
    if (!said.colours.isEmpty())
        described << t("Color ", "Colour ") + said.colours.join(QStringLiteral(" / "));
    if (!said.size.isEmpty())
        described << t("talla ", "size ") + said.size;
    QString description = described.join(QStringLiteral(", "));
    // The check for empty comes first because there would be no first character to change. "talla
    // M" on its own becomes "Talla M".
    if (!description.isEmpty())
        description[0] = description[0].toUpper();

    QStringList notes;
    if (!described.isEmpty())
        notes << t("El color y la talla van en la descripción.", "The colour and size went into the description.");

    if (photo) {
        // Size and type are checked before the picture is decoded, so an oversized upload or
        // another kind of file costs no decoding. The type is judged from the content, not from
        // what the upload claims.
        if (photo->content.size() > ctx.options().maxUploadBytes)
            throw ApiError(413, QStringLiteral("file_too_large"),
                           rq.tr("La foto es muy grande.", "The photo is too large."));
        const QByteArray type = FileStore::sniff(photo->content, FileKind::Image);
        if (type.isEmpty())
            throw ApiError(415, QStringLiteral("unsupported_file"),
                           rq.tr("Solo se leen fotos.", "Only photos can be read."));
        const QImage image = QImage::fromData(photo->content);
        const QStringList codes = readBarcodes(image);
        std::optional<BarcodeArticle> article;
        for (const QString &code : codes)
            if ((article = barcodeArticle(code)))
                break;
        if (article) {
            notes << t("Leí el código de barras %1 en %2.", "I read the barcode %1 in %2.")
                         .arg(article->code, barcodeSource(en));
            if (name.isEmpty())
                name = (article->name + QLatin1Char(' ') + article->quantity).trimmed();
            if (description.isEmpty())
                description = article->brand;
        } else if (!codes.isEmpty()) {
            notes << t("Leí el código de barras %1, pero no está en %2.", "I read the barcode %1, but it is not in %2.")
                         .arg(codes.first(), barcodeSource(en));
        }
        // The text reader runs only when neither the words nor a barcode gave a name.
        if (name.isEmpty()) {
            if (!textReaderReady()) {
                notes << t(
                    "El lector de texto no está instalado en el servidor: de la foto solo se buscó un código de barras.",
                    "The text reader is not installed on the server: the photo was only searched for a barcode.");
            } else if (const QString label = labelName(readText(photo->content, type)); !label.isEmpty()) {
                name = label;
                notes << t("El nombre se leyó de la etiqueta: revísalo.", "The name was read from the label: check it.");
            }
        }
    }

    if (name.isEmpty())
        notes << t("No encontré el nombre.", "I found no name.");
    if (!said.saleCents)
        notes << t("No encontré el precio de venta.", "I found no sale price.");
    if (!said.costCents)
        notes << t("No encontré el costo.", "I found no cost.");

    // Amounts that were not found go out as 0. For the two prices a note above tells the user so;
    // a missing stock count is sent as 0 without one.
    rp.json(QJsonObject{{QStringLiteral("name"), name},
                        {QStringLiteral("description"), description},
                        {QStringLiteral("sku"), QString()},
                        {QStringLiteral("category"), QString()},
                        {QStringLiteral("salePrice"), centsJson(said.saleCents.value_or(0))},
                        {QStringLiteral("costPrice"), centsJson(said.costCents.value_or(0))},
                        {QStringLiteral("stockQty"), said.stock.value_or(0)},
                        {QStringLiteral("notes"), notes.join(QLatin1Char(' '))}});
}

} // namespace

TARVIK_SERVER_AREA(products_assistant) { area.routes().post("/api/ai/product", Access::Member, draftProduct); }

} // namespace standin::products
