/*
 * Shows what sales tax a book collected between two days, as one total and a card per state, and
 * exports the same span. The constructor builds the widgets once; load then fetches a report,
 * stores it or an error message, and calls render, the one place that decides whether spinner,
 * error text or list is visible. The span in m_from and m_to feeds the report, the CSV and the
 * range row, so setRange changes both ends and loads again. Answers arrive later, so callbacks
 * hold a QPointer and stop when the page is gone.
 */
#include "screens/tax/sales_tax_report_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tax_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/private_files.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/clear_layout.h"
#include "ui/date_range_dialog.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/card.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"
#include "ui/share_sheet.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kReportSpinnerSize = 32;

// A grey caption over an amount, one of a state card's three columns.
QWidget *reportFigure(const QString &caption, Cents amount, const QString &name, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kTextGap);
    column->addWidget(new ElidedText(caption, TextStyle::Caption, ColorRole::Muted, box));
    auto *value = new ElidedText(money(amount), TextStyle::BodyStrong, ColorRole::Text, box);
    value->setObjectName(name);
    column->addWidget(value);
    return box;
}

} // namespace

// Steps back by the number of months the day lies past its quarter's first one. August gives 8 - 7
// % 3 = 7, so July 1; January gives 1 - 0 = 1 and December 12 - 11 % 3 = 10, so the year stays the
// same.
QDate SalesTaxReportScreen::quarterStart(const QDate &day) {
    return QDate(day.year(), day.month() - (day.month() - 1) % 3, 1);
}

// Month and day are padded to two digits, so names sorted as text are also in order of their first
// day.
QString SalesTaxReportScreen::csvName(const QDate &from, const QDate &to) {
    const QString digits = QStringLiteral("yyyyMMdd");
    return QStringLiteral("sales-%1-%2.csv").arg(from.toString(digits), to.toString(digits));
}

SalesTaxReportScreen::SalesTaxReportScreen(ApiService &api, QWidget *parent) : Page(QString(), parent), m_api(api) {
    setObjectName(QStringLiteral("salesTaxReportScreen"));
    // The book's day, as the server counts its sales by the book's days: a
    // computer behind the book's zone would leave the book's today out.
    const QDate today = api.session().today();
    // Midnight is only a filler: the code here reads back just the date of m_from and m_to.
    m_to = QDateTime(today, QTime(0, 0));
    // Opened on August 20, the screen starts with July 1 to August 20.
    m_from = QDateTime(quarterStart(today), QTime(0, 0));
    body()->setSpacing(Metrics::kSectionGap);
    m_export = appBar()->addAction(QStringLiteral("table_chart"), QString(), QStringLiteral("salesTaxExport"));
    // No busy state: each click downloads and shares on its own.
    connect(m_export, &QAbstractButton::clicked, this, &SalesTaxReportScreen::exportCsv);
    // Both setups come before the language callback and the first load, because retranslate and
    // render use the widgets they make without a null check.
    setupStates();
    setupList();
    addRefreshKeys(this, [this] { load(true); });
    // Render follows retranslate because the range title, the totals line and the state cards hold
    // translated or formatted text that only render writes.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    load();
}

// Puts the spinner and the error text into the page body ahead of the list. Render shows at most
// one of the three, so both carry the same top space and appear at the same height.
void SalesTaxReportScreen::setupStates() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    spin->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    spin->addWidget(new Spinner(kReportSpinnerSize, ColorRole::Primary, m_spinnerBox), 0, Qt::AlignCenter);
    body()->addWidget(m_spinnerBox);
    m_errorText = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_errorText->setObjectName(QStringLiteral("salesTaxReportError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setContentsMargins(0, Metrics::kSpace80, 0, 0);
    body()->addWidget(m_errorText);
}

// Adds the parts in reading order: range row, totals, state cards, empty message, note. Their
// labels start empty and get their words from retranslate or render.
void SalesTaxReportScreen::setupList() {
    m_list = new QWidget(this);
    auto *column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, Metrics::kSpace24);
    column->setSpacing(Metrics::kSpace10);

    m_range = new LabelledRow(QString(), m_list);
    m_range->setObjectName(QStringLiteral("salesTaxRange"));
    m_range->setFramed(true);
    m_range->setClickable(true);
    m_range->setIcon(QStringLiteral("calendar_today"), ColorRole::Primary);
    m_range->setTrailing(new IconView(QStringLiteral("expand_more"), Metrics::kIconMedium, ColorRole::Muted));
    connect(m_range, &QAbstractButton::clicked, this, &SalesTaxReportScreen::pickRange);
    column->addWidget(m_range);

    // The tax collected on the palette's gradient.
    auto *totals = new Card(Card::Look::Brand, m_list);
    // Kept as a plain widget because render only shows or hides it; the Card pointer is needed
    // just here, for its body.
    m_totals = totals;
    m_totals->setObjectName(QStringLiteral("salesTaxTotals"));
    QVBoxLayout *inside = totals->body();
    inside->setContentsMargins(Metrics::kSpace20, Metrics::kSpace16, Metrics::kSpace20, Metrics::kSpace16);
    inside->setSpacing(Metrics::kSpace4);
    m_totalsCaption = new TextLabel(QString(), TextStyle::Small, ColorRole::OnPrimary, m_totals);
    m_taxCollected = new TextLabel(QString(), TextStyle::Display, ColorRole::OnPrimary, m_totals);
    m_taxCollected->setObjectName(QStringLiteral("salesTaxCollected"));
    m_totalsLine = new TextLabel(QString(), TextStyle::Small, ColorRole::OnPrimary, m_totals);
    m_totalsLine->setObjectName(QStringLiteral("salesTaxTotalsLine"));
    m_totalsLine->setWordWrap(true);
    for (QWidget *w : {static_cast<QWidget *>(m_totalsCaption), static_cast<QWidget *>(m_taxCollected),
                       static_cast<QWidget *>(m_totalsLine)})
        inside->addWidget(w);
    column->addWidget(m_totals);

    // A layout of its own for the state cards, so renderCards can clear it without touching the
    // totals above or the messages below.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(Metrics::kSpace10);
    column->addLayout(m_cards);
    m_empty = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_list);
    m_empty->setObjectName(QStringLiteral("salesTaxReportEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, Metrics::kSpace24, 0, Metrics::kSpace24);
    column->addWidget(m_empty);
    m_note = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_list);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    body()->addWidget(m_list);
}

void SalesTaxReportScreen::retranslate() {
    appBar()->setTitle(tr2("Reporte de sales tax", "Sales tax report"));
    m_export->setToolTip(tr2("Exportar CSV", "Export CSV"));
    // Read back from the tooltip, so it has to come after it to follow the new language.
    m_export->setAccessibleName(m_export->toolTip());
    m_totalsCaption->setText(tr2("Impuesto cobrado", "Tax collected"));
    m_empty->setText(tr2("No hay ventas en este periodo.", "No sales in this period."));
    m_note->setText(tr2("Las ventas anuladas quedan fuera: no se cobró nada. El CSV trae una fila por venta con su "
                        "número, para que el contador pueda cuadrar el resumen contra la caja.",
                        "Cancelled sales are left out: nothing was collected. The CSV has one row per sale with its "
                        "number, so your bookkeeper can check the summary against the till."));
}

// Requests the report for the current span. m_report is replaced only on success, so after a
// failed reload the older figures stay in memory while render hides them behind the error; the
// next success clears the error and shows the list again.
void SalesTaxReportScreen::load(bool quiet) {
    if (!quiet) {
        m_loading = true;
        render();
    }
    QPointer<SalesTaxReportScreen> self(this);
    m_loadCall = m_api.tax().fetchSalesTaxReport(m_from.date(), m_to.date(), this, [self](Result<SalesTaxReport> r) {
        if (!self)
            return;
        // Cleared on success and failure alike; otherwise a failed first load would leave the
        // spinner on view and the error hidden.
        self->m_loading = false;
        if (r.ok()) {
            self->m_report = r.value();
            self->m_error.reset();
        } else {
            self->m_error = errorText(r.error());
        }
        // Drawn before the signal, so a listener finds the widgets already in their new state.
        self->render();
        emit self->loaded();
    });
}

// Both ends are stored before load reads them, so one request carries the whole new span. The load
// is not quiet: the old span's figures give way to the spinner instead of standing under new
// dates.
void SalesTaxReportScreen::setRange(const QDate &from, const QDate &to) {
    m_from = QDateTime(from, QTime(0, 0));
    m_to = QDateTime(to, QTime(0, 0));
    load();
}

void SalesTaxReportScreen::pickRange() {
    QPointer<SalesTaxReportScreen> self(this);
    // Days can be picked from January 1, 2020 up to the day after the book's today.
    const QDate last = m_api.session().today().addDays(1);
    DateRangeDialog::pick(this, {m_from.date(), m_to.date()}, QDate(2020, 1, 1), last, this,
                          [self](std::optional<DateRangeDialog::Range> range) {
                              // An answer without a range leaves the span and its figures as they
                              // are.
                              if (self && range)
                                  self->setRange(range->first, range->second);
                          });
}

// The server's bytes, unchanged, into the private folder under the span's name; the file alone goes to the share sheet.
void SalesTaxReportScreen::exportCsv() {
    QPointer<SalesTaxReportScreen> self(this);
    // Named at the click, from the same dates the request carries, so a range picked during the
    // download does not end up in the file's name.
    const QString name = csvName(m_from.date(), m_to.date());
    m_csvCall = m_api.tax().downloadSalesCsv(m_from.date(), m_to.date(), this, [self, name](Result<DownloadedFile> r) {
        if (!self)
            return;
        if (!r.ok())
            return SnackBar::show(self, errorText(r.error()));
        // Reached only with a finished download. A write that gives no path ends in a message
        // built from the file's name, and no sheet opens.
        const std::optional<QString> path = PrivateFiles::write(name, r.value().bytes);
        if (!path)
            return SnackBar::show(self, errorText(CallError(CallError::Kind::File, name)));
        ShareContent content;
        content.filePath = *path;
        content.mimeType = QStringLiteral("text/csv");
        ShareSheet::show(self, content, self);
    });
}

// Redraws everything from m_loading, m_error and m_report, so it can run after any change of
// state, also before the first report has come.
void SalesTaxReportScreen::render() {
    m_spinnerBox->setVisible(m_loading);
    m_errorText->setVisible(!m_loading && m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_list->setVisible(!m_loading && !m_error && m_report);
    // Needs only that some report has arrived. The CSV has its own request, so a later failed
    // load, which leaves m_report in place, does not disable the button.
    m_export->setEnabled(m_report.has_value());
    m_range->setTitle(DateText::date(m_from.date()) + QStringLiteral(" — ") + DateText::date(m_to.date()));
    if (!m_report)
        return;
    // A report without states swaps the totals card for the empty message.
    const bool any = !m_report->items.isEmpty();
    m_totals->setVisible(any);
    m_empty->setVisible(!any);
    // The totals are the report's own figures, not sums over the cards below.
    m_taxCollected->setText(money(m_report->taxCollected));
    m_totalsLine->setText(moneyInText(m_report->grossSales) + tr2(" vendido en ", " sold across ") +
                          QString::number(m_report->sales) + tr2(" ventas", " sales"));
    renderCards();
}

void SalesTaxReportScreen::renderCards() {
    // Cards are rebuilt from nothing in the report's order; without the clearing, those of the
    // earlier report would stay above the new ones.
    clearLayout(m_cards);
    for (const SalesTaxLine &line : m_report->items)
        m_cards->addWidget(stateCard(line));
}

QWidget *SalesTaxReportScreen::stateCard(const SalesTaxLine &line) {
    auto *card = new Card(m_list);
    card->setObjectName(QStringLiteral("salesTaxState"));
    auto *top = new QHBoxLayout;
    // A dash in place of a state is put into words; any other value is shown as it comes.
    auto *state = new TextLabel(line.state == u"—" ? tr2("Sin estado", "No state") : line.state, TextStyle::TitleMedium,
                                ColorRole::Text, card);
    state->setObjectName(QStringLiteral("salesTaxStateName"));
    top->addWidget(state, 1);
    top->addWidget(new TextLabel(money(line.taxCollected), TextStyle::TitleMedium, ColorRole::Primary, card));
    card->body()->addLayout(top);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(Metrics::kSpace12);
    // The same stretch on all three figures shares the card's width evenly between them.
    figures->addWidget(reportFigure(tr2("Vendido", "Gross"), line.grossSales, QStringLiteral("salesTaxGross"), card), 1);
    figures->addWidget(reportFigure(tr2("Exento", "Exempt"), line.exemptSales, QStringLiteral("salesTaxExempt"), card),
                       1);
    figures->addWidget(
        reportFigure(tr2("Gravado", "Taxable"), line.taxableSales, QStringLiteral("salesTaxTaxable"), card), 1);
    card->body()->addLayout(figures);
    return card;
}
