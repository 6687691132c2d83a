/*
 * Shows a read-only sheet that explains what an issue to track is, gives examples and lists what
 * the app can do. The texts live in two tables of Line entries, and lineRow turns each entry into
 * an icon beside a title and a body. The constructor passes one column through setupTop,
 * setupExamples and setupFeatures; each appends to its end, so the order of the calls is the order
 * on screen. show puts the sheet on the navigator, and the close button takes it off again without
 * a result.
 */
#include "screens/books/issue_to_track_explain_sheet.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One row's content in both languages. lineRow picks the language when it builds the row, so the
// tables themselves do not depend on the current one.
struct Line {
    QString icon;
    QString titleEs, titleEn, bodyEs, bodyEn;
};

// The entries appear in this order. Their strings fill Line by position: icon, Spanish title,
// English title, Spanish body, English body. All five are strings, so swapping two still compiles
// and shows the wrong language or an unknown icon.
QList<Line> examples() {
    return {
        {QStringLiteral("savings"), QStringLiteral("Las propinas del fin de semana"), QStringLiteral("Weekend tips"),
         QStringLiteral("Un estudiante que reparte pedidos y quiere saber cuánto junta al mes."),
         QStringLiteral("A student doing deliveries who wants to know what a month adds up to.")},
        {QStringLiteral("payments"), QStringLiteral("El sueldo y en qué se fue"),
         QStringLiteral("Wages, and where they went"),
         QStringLiteral("Lo que entra el 30 y lo que queda el 15, sin adivinar."),
         QStringLiteral("What lands on payday and what is left by the middle of the month.")},
        {QStringLiteral("shopping_basket"), QStringLiteral("El mercado y los recibos"),
         QStringLiteral("The shopping and the bills"),
         QStringLiteral("La casa por su lado, para que no se mezcle con lo del negocio."),
         QStringLiteral("The household on its own, so it never mixes with the business.")},
        {QStringLiteral("storefront"), QStringLiteral("La bodega de la esquina"), QStringLiteral("The corner shop"),
         QStringLiteral("Con su stock, su fiado y sus boletas."),
         QStringLiteral("With its stock, its tab and its receipts.")},
        {QStringLiteral("celebration"), QStringLiteral("La pollada del colegio"), QStringLiteral("The school fundraiser"),
         QStringLiteral("Un evento con su propia caja, que se cierra cuando termina."),
         QStringLiteral("One event with its own till, closed when it is over.")},
        {QStringLiteral("apartment"), QStringLiteral("La constructora"), QStringLiteral("The building firm"),
         QStringLiteral("Una empresa con su RUC, sus facturas y su equipo."),
         QStringLiteral("A company with its tax id, its invoices and its team.")},
    };
}

// Filled in the same order as examples, but setupFeatures draws these icons without an outline.
// Adding an entry is enough to add a row; nothing else counts them.
QList<Line> features() {
    return {
        {QStringLiteral("swap_vert"), QStringLiteral("Ingresos y gastos"), QStringLiteral("Income and expenses"),
         QStringLiteral("En segundos, con categoría y foto del comprobante."),
         QStringLiteral("In seconds, with a category and a photo of the receipt.")},
        {QStringLiteral("point_of_sale"), QStringLiteral("Vender con stock"), QStringLiteral("Sell with stock"),
         QStringLiteral("Lee el código de barras, descuenta el inventario y calcula tu ganancia."),
         QStringLiteral("Scan the barcode, take it off the shelf, work out the margin.")},
        {QStringLiteral("handshake"), QStringLiteral("Fiado y préstamos"), QStringLiteral("Tabs and loans"),
         QStringLiteral("Lo que te deben y lo que debes, en cuotas si hace falta."),
         QStringLiteral("What you are owed and what you owe, in instalments if need be.")},
        {QStringLiteral("request_quote"), QStringLiteral("Cotizar y cobrar por partes"),
         QStringLiteral("Quote and collect in parts"),
         QStringLiteral("Divide un trabajo en cuotas y registra cada pago el día que entró."),
         QStringLiteral("Split a job into instalments and record each payment on the day it landed.")},
        {QStringLiteral("receipt_long"), QStringLiteral("Boletas y facturas"), QStringLiteral("Receipts and invoices"),
         QStringLiteral("Electrónicas, contra SUNAT, desde la misma venta."),
         QStringLiteral("Electronic, filed with the tax office, straight from the sale.")},
        {QStringLiteral("qr_code_2"), QStringLiteral("Catálogo y Marketplace"),
         QStringLiteral("Catalogue and Marketplace"),
         QStringLiteral("Tu lista de precios en un QR, y clientes que te encuentran cerca."),
         QStringLiteral("Your price list behind a QR, and customers who find you nearby.")},
        {QStringLiteral("picture_as_pdf"), QStringLiteral("Reportes con tu marca"),
         QStringLiteral("Reports in your colours"), QStringLiteral("PDF con tu logo, tu RUC y tus colores."),
         QStringLiteral("PDFs with your logo, your tax id and your brand.")},
        {QStringLiteral("cloud_off"), QStringLiteral("Sin señal y en equipo"),
         QStringLiteral("Offline and with your team"),
         QStringLiteral("Sigue registrando sin internet, y comparte con quien trabaja contigo."),
         QStringLiteral("Keep recording with no signal, and share with whoever works with you.")},
    };
}

// An example's icon: a small rounded square outlined in grey.
class OutlinedIcon : public QWidget {
public:
    // The fixed size keeps the text of all the example rows starting at the same distance from the
    // edge. paintEvent relies on the 36 as well.
    OutlinedIcon(const QString &icon, QWidget *parent) : QWidget(parent), m_icon(icon) { setFixedSize(36, 36); }

protected:
    // The colours are asked for at each paint instead of being stored, so a repaint is enough to
    // follow a theme change.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(themeColor(ColorRole::Surface));
        // A pen 1 wide is drawn half on each side of its path. Moving the path in by 0.5 turns
        // 0..36 into 0.5..35.5, so the stroke fills the outermost pixel exactly; on the bare edge,
        // half of it would fall outside the widget and be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius10, Metrics::kRadius10);
        // 8 + 20 + 8 = 36 centres the icon in the square, so these numbers change together with
        // the fixed size.
        Icon::paint(&p, QRectF(8, 8, 20, 20), m_icon, themeColor(ColorRole::Text));
    }

private:
    QString m_icon;
};

// Takes over the icon: callers pass it without a parent, and the row becomes its owner here. The
// same row can therefore carry an OutlinedIcon or a plain IconView.
QWidget *lineRow(const Line &line, QWidget *icon, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Metrics::kRowGap);
    icon->setParent(row);
    // Aligned to the top, so the icon stays beside the title when the body wraps onto several
    // lines.
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new TextLabel(tr2(line.titleEs, line.titleEn), TextStyle::BodyStrong, ColorRole::Text, row);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *body = new TextLabel(tr2(line.bodyEs, line.bodyEn), TextStyle::Small, ColorRole::Muted, row);
    body->setWordWrap(true);
    texts->addWidget(body);
    // The stretch gives the texts all the width the icon leaves, and the labels wrap within it.
    // Adding texts to the row's layout also gives that nested layout its owner.
    h->addLayout(texts, 1);
    return row;
}

// Wraps like the other texts, so a long question does not force the sheet wider on a narrow
// window.
TextLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new TextLabel(text, TextStyle::TitleMedium, ColorRole::Text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The words are chosen while the sheet is being built; each opening creates a new sheet and so
// reads the language afresh.
IssueToTrackExplainSheet::IssueToTrackExplainSheet() {
    setObjectName(QStringLiteral("explainSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace24);
    column->setSpacing(Metrics::kSectionGap);
    setupTop(column);
    setupExamples(column);
    setupFeatures(column);
    // Needed for what is painted by hand, such as OutlinedIcon, which picks up new colours only
    // when it is painted again.
    Theme::repaintOnChange(this);
}

// Adds the close button, the app's name and the introduction, ending with a divider that separates
// them from the examples.
void IssueToTrackExplainSheet::setupTop(QVBoxLayout *column) {
    auto *top = new QHBoxLayout;
    // The stretch before the button pushes it to the far end of the row.
    top->addStretch();
    auto *close = new IconButton(QStringLiteral("close"), tr2(QStringLiteral("Cerrar"), QStringLiteral("Close")), this);
    close->setObjectName(QStringLiteral("explainClose"));
    close->setCircle(true);
    close->setDiameter(34);
    // The navigator is looked up at the click, not here: while the constructor runs, the sheet has
    // not been placed on one yet.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    top->addWidget(close);
    column->addLayout(top);

    // The name is the same in both languages, so it does not go through tr2.
    auto *title = new TextLabel(QStringLiteral("Tarvik"), TextStyle::Headline, ColorRole::Text, this);
    column->addWidget(title);
    auto *lead = new TextLabel(tr2(QStringLiteral("Un libro de cuentas para lo que tú decidas controlar. Anotas lo que "
                                                  "entra y lo que sale, y el libro te dice cómo vas."),
                                   QStringLiteral("A set of books for whatever you decide to keep track of. You write "
                                                  "down what comes in and what goes out, and the book tells you how "
                                                  "you are doing.")),
                               TextStyle::Body, ColorRole::Muted, this);
    lead->setWordWrap(true);
    column->addWidget(lead);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
}

// Goes from the question to a short answer, then the examples, then the box on how the books stay
// apart. The box comes last because its "each one" refers to the examples above it.
void IssueToTrackExplainSheet::setupExamples(QVBoxLayout *column) {
    column->addWidget(heading(
        tr2(QStringLiteral("¿Qué es un asunto a controlar?"), QStringLiteral("What is an issue to track?")), this));
    auto *what = new TextLabel(tr2(QStringLiteral("Cualquier cosa cuyo dinero quieras llevar aparte. No tiene que ser "
                                                  "un negocio."),
                                   QStringLiteral("Anything whose money you want to keep separate. It does not have to "
                                                  "be a business.")),
                               TextStyle::Body, ColorRole::Muted, this);
    what->setWordWrap(true);
    column->addWidget(what);
    // The icon starts with a null parent because its row does not exist yet; lineRow adopts it.
    for (const Line &line : examples())
        column->addWidget(lineRow(line, new OutlinedIcon(line.icon, nullptr), this));

    // The tinted box that closes the examples.
    auto *box = new Card(Card::Look::Tinted, ColorRole::Primary, this);
    box->setCornerRadius(Metrics::kRadius14);
    // The text goes into the card's own layout and has the card as its parent, so it sits inside
    // the tint and is destroyed with it.
    QVBoxLayout *boxLayout = box->body();
    boxLayout->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
    auto *own = new TextLabel(tr2(QStringLiteral("Cada uno lleva su propio libro: sus ingresos, sus gastos, su moneda y "
                                                 "sus reportes. Lo que pasa en uno no se mezcla con los demás, y puedes "
                                                 "tener los que necesites."),
                                  QStringLiteral("Each one keeps its own books: its income, its expenses, its currency "
                                                 "and its reports. What happens in one never mixes with the others, and "
                                                 "you can keep as many as you need.")),
                              TextStyle::Small, ColorRole::Text, box);
    own->setWordWrap(true);
    boxLayout->addWidget(own);
    column->addWidget(box);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
}

// The last section, so no divider follows it; the column's bottom margin closes the sheet.
void IssueToTrackExplainSheet::setupFeatures(QVBoxLayout *column) {
    column->addWidget(heading(tr2(QStringLiteral("Lo que puedes hacer"), QStringLiteral("What you can do")), this));
    // Same rows as the examples, with a bare icon in the primary colour to set the two lists
    // apart.
    for (const Line &line : features())
        column->addWidget(lineRow(line, new IconView(line.icon, Metrics::kIconLarge, ColorRole::Primary), this));
}

// Safe to leave unanswered: without a navigator above from, it returns before a sheet is created,
// so no parentless widget is left behind.
void IssueToTrackExplainSheet::show(QWidget *from) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    // Caps the sheet at 0.88 of the height, 704 out of 800, so part of the page behind stays in
    // view.
    options.maxHeightFraction = 0.88;
    // No context and an empty callback, because closing this sheet has nothing to report.
    navigator->showSheet(new IssueToTrackExplainSheet, nullptr, {}, options);
}
