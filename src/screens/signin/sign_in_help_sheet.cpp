/*
 * Builds the help sheet opened over the sign-in screen: a fixed header, a scrolling list of
 * sections and a footer with up to two buttons. show() finds the navigator and hands it a new
 * sheet, whose constructor stacks the three parts in one column, top to bottom. heightForWidth()
 * then adds up the natural heights of those same parts, so it has to change whenever the column
 * does. The tour factory is the one piece of state that sheets share: it is read when the footer
 * is built and again when the tour button is pressed, so it should be registered before a sheet
 * opens.
 */
#include "screens/signin/sign_in_help_sheet.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"

#include "l10n/locale_controller.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One factory for the whole program, not one per sheet. It starts out empty, which an
// std::function reports as false, and that is what hasVisualTour() and openTour() test.
SignInHelpSheet::TourFactory g_tour;

// The bottom margin of the whole sheet. heightForWidth() reads it back from the layout's margins,
// so a change here needs no second edit there.
constexpr int kHelpBottom = Metrics::kSpace14;

// One row of the tour before it becomes widgets. It carries both languages; setupSections() picks
// one with tr2() as it makes the labels, and the accent and tint go to the row's icon tile.
struct HelpSection {
    QString icon;
    ColorRole accent;
    ColorRole tint;
    QString titleEs, titleEn, bodyEs, bodyEn;
};

// Built anew for every showing, so the language in use when it opens is the one it speaks.
QList<HelpSection> helpSections() {
    // The order here is the order on screen, and the position also becomes the row's object name:
    // the eleven entries give helpSection_0 to helpSection_10. An entry put in the middle shifts
    // the names of those after it.
    return {
        {QStringLiteral("dashboard"), ColorRole::Primary, ColorRole::Tint,
         QStringLiteral("Asuntos a controlar: empresa o personal"), QStringLiteral("Issues to track: company or personal"),
         QStringLiteral("Cada negocio, proyecto o casa vive en su propio asunto a controlar. Márcalo como empresa o "
                        "personal y agrega tu RUC/DNI, ubicación y logo."),
         QStringLiteral("Every business, project or home lives in its own issue to track. Mark it company or "
                        "personal and add your tax ID/ID, location and logo.")},
        {QStringLiteral("trending_up"), ColorRole::Income, ColorRole::IncomeTint,
         QStringLiteral("Registra ingresos y gastos"), QStringLiteral("Log income and expenses"),
         QStringLiteral("Añade cada movimiento con monto, fecha y una nota corta. Verás el saldo del día y del mes de "
                        "un vistazo."),
         QStringLiteral("Add each entry with amount, date and a short note. See today's and the month's balance at a "
                        "glance.")},
        {QStringLiteral("request_quote"), ColorRole::AccentPurple, ColorRole::AccentPurpleTint,
         QStringLiteral("Cotizaciones profesionales"), QStringLiteral("Professional quotes"),
         QStringLiteral("Arma el presupuesto con el servicio y sus costos, y envía un PDF elegante o un enlace para que "
                        "tu cliente firme desde el celular."),
         QStringLiteral("Build the quote with the service and its costs, then send an elegant PDF or a link for your "
                        "client to sign from their phone.")},
        {QStringLiteral("point_of_sale"), ColorRole::AccentOrange, ColorRole::AccentOrangeTint,
         QStringLiteral("Ventas y productos"), QStringLiteral("Sales and products"),
         QStringLiteral("Vende desde tu catálogo de productos: el stock se descuenta y la ganancia se calcula sola."),
         QStringLiteral("Sell from your product catalog: stock is drawn down and profit is calculated automatically.")},
        {QStringLiteral("groups"), ColorRole::AccentBlue, ColorRole::AccentBlueTint,
         QStringLiteral("Clientes reutilizables"), QStringLiteral("Reusable customers"),
         QStringLiteral("Guarda a tus clientes una vez y reúsalos en ventas y cotizaciones sin volver a escribirlos."),
         QStringLiteral("Save your customers once and reuse them across sales and quotes without retyping.")},
        {QStringLiteral("category"), ColorRole::AccentTeal, ColorRole::AccentTealTint,
         QStringLiteral("Ordena por categorías"), QStringLiteral("Organize with categories"),
         QStringLiteral("Etiqueta tus movimientos por categoría (sueldos, ventas, alquiler…) para saber en qué se va el "
                        "dinero."),
         QStringLiteral("Tag entries by category (payroll, sales, rent…) to understand where your money goes.")},
        {QStringLiteral("badge"), ColorRole::AccentPurple, ColorRole::AccentPurpleTint,
         QStringLiteral("Miembros y roles"), QStringLiteral("Members and roles"),
         QStringLiteral("Como admin, invita a más personas: contadores, socios o familiares. Cada uno con su rol y sus "
                        "propios permisos."),
         QStringLiteral("As admin, invite others — accountants, partners, family. Each one has their own role and "
                        "permissions.")},
        {QStringLiteral("picture_as_pdf"), ColorRole::Danger, ColorRole::DangerTint, QStringLiteral("Reportes en PDF"),
         QStringLiteral("PDF reports"),
         QStringLiteral("Descarga tu historial en PDF por rango de fechas, con totales por categoría y, si quieres, los "
                        "comprobantes adjuntos incluidos."),
         QStringLiteral("Download your history as a PDF for any date range, with category totals and — if you want — "
                        "the attached receipts embedded.")},
        {QStringLiteral("currency_exchange"), ColorRole::AccentBlue, ColorRole::AccentBlueTint,
         QStringLiteral("Trabaja en tu moneda"), QStringLiteral("Work in your currency"),
         QStringLiteral("Elige la moneda al crear el asunto a controlar (PEN, USD, EUR). Todos los totales se muestran "
                        "en ella."),
         QStringLiteral("Pick the currency when you create the issue to track (PEN, USD, EUR). Every total is shown in "
                        "it.")},
        {QStringLiteral("attach_file"), ColorRole::AccentOrange, ColorRole::AccentOrangeTint,
         QStringLiteral("Adjunta comprobantes"), QStringLiteral("Attach receipts"),
         QStringLiteral("Sube el recibo, la boleta o el PDF a cada movimiento. Se quedan guardados para cuando los "
                        "necesites."),
         QStringLiteral("Upload the receipt, invoice or PDF to any entry. It stays with the record whenever you need "
                        "it.")},
        {QStringLiteral("gavel"), ColorRole::AccentPink, ColorRole::AccentPinkTint,
         QStringLiteral("Términos, privacidad y datos"), QStringLiteral("Terms, privacy and data"),
         QStringLiteral("Consulta cómo cuidamos tus datos y las reglas de uso de la app."),
         QStringLiteral("See how we care for your data and the rules for using the app.")},
    };
}

// The section list reports its wrapped height, so the sheet can be as tall as
// its content and the scroll area only takes over when the window is low.
class SectionList : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    // Needs a layout to be installed already, which setupSections() does right after creating the
    // widget. The total form of the call counts the layout's own margins as well as the wrapped
    // rows.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

} // namespace

// Private, so show() is the way in. Each setup call appends to the same column, which makes their
// order the order on screen; they also fill the members that heightForWidth() measures, so none
// may be left out.
SignInHelpSheet::SignInHelpSheet() {
    setObjectName(QStringLiteral("signInHelpSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kHelpBottom);
    column->setSpacing(0);
    setupHeader(column);
    setupSections(column);
    setupFooter(column);
    Theme::repaintOnChange(this);
}

// Lays an icon tile beside a title and a subtitle. The header and the divider sit outside the
// scroll area, so they stay in place while the sections move under them.
void SignInHelpSheet::setupHeader(QVBoxLayout *column) {
    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace14);
    row->setSpacing(Metrics::kRowGap);
    row->addWidget(new IconTile(QStringLiteral("menu_book"), ColorRole::Primary, ColorRole::Tint, Metrics::kLeadLarge, m_header), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new TextLabel(tr2(QStringLiteral("Cómo funciona Tarvik"), QStringLiteral("How Tarvik works")),
                                TextStyle::TitleMedium, ColorRole::Text, m_header);
    // Works on a copy of the style's font and replaces only the pixel size, so the family and
    // weight of TitleMedium are kept.
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    title->setFont(titleFont);
    title->setObjectName(QStringLiteral("helpTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *subtitle = new TextLabel(tr2(QStringLiteral("Un tour rápido para empezar con confianza."),
                                       QStringLiteral("A quick tour so you feel at home from day one.")),
                                   TextStyle::Small, ColorRole::Muted, m_header);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    // The stretch gives the texts all the width the tile leaves, and both labels wrap within it. A
    // narrower sheet therefore has a taller header, which is why its height is asked for by width.
    row->addLayout(texts, 1);
    column->addWidget(m_header);
    m_divider = new DividerLine(Qt::Horizontal, 0, this);
    column->addWidget(m_divider);
}

void SignInHelpSheet::setupSections(QVBoxLayout *column) {
    // Created without a parent because the scroll area takes ownership of it in setWidget() below.
    // m_sections is still kept, since the sheet measures the list itself and not the scroll area
    // around it.
    m_sections = new SectionList;
    m_sections->setObjectName(QStringLiteral("helpSections"));
    auto *list = new QVBoxLayout(m_sections);
    list->setContentsMargins(Metrics::kPageSide, Metrics::kSpace16, Metrics::kPageSide, Metrics::kSpace16);
    list->setSpacing(Metrics::kSpace16);
    const QList<HelpSection> sections = helpSections();
    for (int i = 0; i < sections.size(); ++i) {
        const HelpSection &s = sections[i];
        auto *row = new QWidget(m_sections);
        row->setObjectName(QStringLiteral("helpSection_%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Metrics::kRowGap);
        line->addWidget(new IconTile(s.icon, s.accent, s.tint, Metrics::kLeadTile, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        // The language is settled here, once: the label keeps the string that tr2() returns, and a
        // sheet opened later makes its own choice.
        auto *title = new TextLabel(tr2(s.titleEs, s.titleEn), TextStyle::BodyStrong, ColorRole::Text, row);
        title->setWordWrap(true);
        texts->addWidget(title);
        auto *body = new TextLabel(tr2(s.bodyEs, s.bodyEn), TextStyle::Small, ColorRole::Muted, row);
        body->setWordWrap(true);
        texts->addWidget(body);
        line->addLayout(texts, 1);
        list->addWidget(row);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("helpScroll"));
    // Lets the list follow the width of the viewport, so its texts wrap to the sheet. Without it
    // the list would keep its own preferred width, and with the horizontal bar switched off the
    // overflow could not be reached by a bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumHeight(0);
    // Together with the minimum of 0 this makes the column disregard the scroll area's own size
    // hints. When the window is low the list gives up its height, while the header and the buttons
    // keep theirs.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Comes after the layout and the rows are in place, as QScrollArea expects of the widget it is
    // given.
    m_scroll->setWidget(m_sections);
    // The only stretch in the column, so height left over or missing goes to the list.
    column->addWidget(m_scroll, 1);
}

// The bottom margin is 0 here because the sheet's column already adds kHelpBottom below the
// footer.
void SignInHelpSheet::setupFooter(QVBoxLayout *column) {
    m_footer = new QWidget(this);
    auto *buttons = new QVBoxLayout(m_footer);
    buttons->setContentsMargins(Metrics::kPageSide, Metrics::kSpace10, Metrics::kPageSide, 0);
    buttons->setSpacing(Metrics::kSpace10);
    auto *tour = new Button(tr2(QStringLiteral("Ver tour visual"), QStringLiteral("See visual tour")),
                            Button::Kind::Outline, m_footer);
    tour->setObjectName(QStringLiteral("helpTour"));
    tour->setIconName(QStringLiteral("play_circle_outline"));
    // Offered once a tour is registered, as every way to another area's screen.
    tour->setVisible(hasVisualTour());
    // Added even when it is hidden: a box layout gives a hidden widget neither room nor spacing,
    // so the footer closes up around the one button left. The choice is made once per sheet; a
    // tour registered while it is open does not bring the button in.
    buttons->addWidget(tour);
    auto *gotIt = new Button(tr2(QStringLiteral("Entendido"), QStringLiteral("Got it")), Button::Kind::Primary, m_footer);
    gotIt->setObjectName(QStringLiteral("helpGotIt"));
    buttons->addWidget(gotIt);
    column->addWidget(m_footer);

    connect(tour, &QPushButton::clicked, this, &SignInHelpSheet::openTour);
    // The sheet is the context object, so the connection ends with it. Outside a navigator the
    // button does nothing.
    connect(gotIt, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
}

// Takes the navigator before closing, since the sheet is on its way out after finish(). What
// follows uses only that local pointer and the file's factory, no member of the sheet. The factory
// is tested again because calling an empty std::function throws.
void SignInHelpSheet::openTour() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    navigator->finish(this);
    // The sheet is closing; the tour goes on the same navigator, over the sign-in screen.
    if (g_tour)
        navigator->push(g_tour());
}

// Adds the parts as the column stacks them, with the list at its full height and not the scroll
// area's. Spacing and side margins are 0, so there are no gaps to add and each part gets the whole
// width. A header of 70, a divider of 1, sections of 900 and a footer of 120 give 1091 plus
// kHelpBottom.
int SignInHelpSheet::heightForWidth(int width) const {
    const QMargins m = layout()->contentsMargins();
    return m.top() + m.bottom() + naturalHeight(m_header, width) + m_divider->sizeHint().height() +
           naturalHeight(m_sections, width) + naturalHeight(m_footer, width);
}

// Creates the sheet only once a navigator is found, so a widget outside one opens nothing and
// leaves no stray object. The sheet brings its own scroll area, so the navigator is told not to
// add scrolling; under the height limit the inner list takes the shortage.
void SignInHelpSheet::show(QWidget *from) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.scrollable = false;
    options.maxHeightFraction = 0.88;
    navigator->showSheet(new SignInHelpSheet, nullptr, {}, options);
}

// Replaces whatever tour was registered before. Passing an empty function takes the tour away
// again, and the next sheet opens without its button.
void SignInHelpSheet::setVisualTour(TourFactory factory) { g_tour = std::move(factory); }

bool SignInHelpSheet::hasVisualTour() { return bool(g_tour); }
