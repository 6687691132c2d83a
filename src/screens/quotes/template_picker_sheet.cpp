/*
 * Lets the user search earlier services or expenses and pick one. Typing restarts a debounce timer
 * whose timeout calls search(); the answer replaces m_results, renderList() rebuilds the rows from
 * it and render() chooses what is visible. A click on a row goes through choose() to the
 * navigator, and the callback set up in present() turns that result into an optional suggestion.
 * m_lastQuery is shared by these steps: it stops repeated requests and marks late answers as
 * stale.
 */
#include "screens/quotes/template_picker_sheet.h"

#include "api/api_service.h"
#include "api/quotes_api.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_figures.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/list_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// heightForWidth() asks for the whole window height, so this cap decides the sheet's height: 560
// pixels in a window of 800.
constexpr double kTemplateHeight = 0.7;
constexpr int kTemplateSpinner = 28;
} // namespace

// Takes ownership of the sheet. Without a navigator nobody else would free it, so it is deleted
// here.
void TemplatePickerSheet::present(TemplatePickerSheet *sheet, QWidget *from, QObject *context,
                                  std::function<void(std::optional<ServiceSuggestion>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        delete sheet;
        return;
    }
    SheetOptions options;
    // The sheet has its own scroll area, so the rows scroll while the search bar stays in place.
    options.scrollable = false;
    options.maxHeightFraction = kTemplateHeight;
    navigator->showSheet(
        sheet, context,
        [done = std::move(done)](const QVariant &result) {
            if (!done)
                return;
            // choose() wraps a ServiceSuggestion, so exactly that type counts as a pick; a result
            // of another type becomes nothing.
            if (result.metaType() == QMetaType::fromType<ServiceSuggestion>())
                return done(result.value<ServiceSuggestion>());
            done(std::nullopt);
        },
        options);
}

TemplatePickerSheet::TemplatePickerSheet(ApiService &api, Kind kind, QWidget *parent)
    : QWidget(parent), m_api(api), m_kind(kind) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, Metrics::kSpace8);
    m_column->setSpacing(Metrics::kSpace8);

    m_search = new SearchSortBar(QString(), this);
    m_search->setObjectName(QStringLiteral("templateSearch"));
    m_search->setAccent(kind == Kind::Service ? QStringLiteral("income") : QStringLiteral("expense"));
    // render() runs at once because the wording of the empty line depends on the live text, while
    // the request waits until typing pauses. The timer is created just below, before the user can
    // type.
    connect(m_search, &SearchSortBar::changed, this, [this] {
        render();
        m_debounce->start();
    });
    m_column->addWidget(m_search);
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_search->text().trimmed()); });
    addRefreshKeys(this, [this] { refresh(); });

    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    auto *spinner = new Spinner(kTemplateSpinner, kind == Kind::Service ? ColorRole::Income : ColorRole::Expense,
                                m_spinnerBox);
    spinner->setObjectName(QStringLiteral("templateSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    m_column->addWidget(m_spinnerBox, 1);

    m_emptyLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_emptyLine->setObjectName(QStringLiteral("templateEmpty"));
    m_emptyLine->setAlignment(Qt::AlignCenter);
    m_emptyLine->setWordWrap(true);
    m_emptyLine->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_column->addWidget(m_emptyLine, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("templateScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignoring the vertical size hint keeps the number of rows from influencing the sheet's
    // layout.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(Metrics::kListSide - Metrics::kSpace4, 0, Metrics::kListSide - Metrics::kSpace4, 0);
    m_rows->setSpacing(0);
    m_rows->setAlignment(Qt::AlignTop);
    // The scroll area becomes the owner of list, which was created without a parent.
    m_scroll->setWidget(list);
    // The scroll area fills its widget with the window colour; the sheet is white.
    list->setAutoFillBackground(false);
    m_column->addWidget(m_scroll, 1);

    // Rows carry translated subtitles and are rebuilt by retranslate(); render() then renews the
    // wording of the empty line.
    onLanguageChange(this, [this] {
        retranslate();
        render();
    });
    search(QString());
    m_search->edit()->setFocus();
}

void TemplatePickerSheet::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

QLineEdit *TemplatePickerSheet::searchEdit() const { return m_search->edit(); }

// A fixed share of the window whatever the rows: the sheet does not jump as results come and go.
int TemplatePickerSheet::heightForWidth(int) const { return window() ? window()->height() : 0; }

void TemplatePickerSheet::retranslate() {
    m_search->setHint(m_kind == Kind::Service
                          ? tr2(QStringLiteral("Buscar servicio…"), QStringLiteral("Search services…"))
                          : tr2(QStringLiteral("Buscar gasto…"), QStringLiteral("Search expenses…")));
    renderList();
}

// Shows exactly one of three areas: the spinner while loading, the empty line when loading is over
// without results, otherwise the rows. It doesn't rebuild the rows; renderList() does that and has
// to run after m_results changes.
void TemplatePickerSheet::render() {
    const bool empty = !m_loading && m_results.isEmpty();
    m_spinnerBox->setVisible(m_loading);
    m_emptyLine->setVisible(empty);
    if (!m_search->text().trimmed().isEmpty())
        m_emptyLine->setText(tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")));
    else if (m_kind == Kind::Service)
        m_emptyLine->setText(
            tr2(QStringLiteral("Aún no has cotizado servicios"), QStringLiteral("No services quoted yet")));
    else
        m_emptyLine->setText(
            tr2(QStringLiteral("Aún no has registrado gastos"), QStringLiteral("No expenses recorded yet")));
    m_scroll->setVisible(!m_loading && !empty);
}

// Expenses show their amount; services show their margin, or no subtitle if none is known. Only %1
// is a placeholder and the other percent sign is literal, so a pct of 25 reads "25% margin" in
// English.
QString TemplatePickerSheet::subtitle(const ServiceSuggestion &s) const {
    if (m_kind == Kind::Expense)
        return money(s.amount);
    if (!s.marginPct)
        return {};
    const QString pct = budget_figures::trimZeros(*s.marginPct);
    return tr2(QStringLiteral("Margen %1%").arg(pct), QStringLiteral("%1% margin").arg(pct));
}

void TemplatePickerSheet::renderList() {
    // takeAt() hands over the layout item but not its widget, so both are released here. The
    // widget's deletion waits for the event loop, and hiding it keeps the old row from showing
    // over the new ones until then.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget *list = m_scroll->widget();
    const bool service = m_kind == Kind::Service;
    for (int i = 0; i < m_results.size() && i < kLimit; ++i) {
        if (i > 0)
            m_rows->addWidget(new DividerLine(Qt::Horizontal, 0, list));
        const ServiceSuggestion &s = m_results.at(i);
        auto *row = new ListRow(s.label, list);
        // Numbered by result and not by layout position, which also counts the dividers:
        // template_2 is the fifth item in the layout.
        row->setObjectName(QStringLiteral("template_%1").arg(i));
        row->setLeading(service ? QStringLiteral("design_services") : QStringLiteral("label"),
                        service ? ColorRole::Income : ColorRole::Expense,
                        service ? ColorRole::IncomeTint : ColorRole::ExpenseTint);
        row->setSubtitle(subtitle(s));
        row->setChevron(true);
        // Captures a copy of the suggestion, since s refers into m_results, which the next answer
        // replaces.
        connect(row, &QAbstractButton::clicked, this, [this, s] { choose(s); });
        m_rows->addWidget(row);
    }
}

void TemplatePickerSheet::refresh() {
    // Trimmed text can never equal a single space, so search() gets past its repeat check and asks
    // again for the same query, including one that failed. Being quiet, it leaves the current rows
    // on screen meanwhile.
    m_lastQuery = QStringLiteral(" ");
    search(m_search->text().trimmed(), true);
}

void TemplatePickerSheet::search(const QString &query, bool quiet) {
    // Typing "pint" after "pin" and removing the t before the timer fires ends on "pin" again, and
    // no request is sent. Added outer spaces are trimmed by the callers and change nothing either.
    if (query == m_lastQuery)
        return;
    m_lastQuery = query;
    if (!quiet) {
        m_loading = true;
        render();
    }
    // The answer comes later, so the callback checks that the sheet still exists before it touches
    // a member. It also keeps its own query: a successful answer for "pin" that arrives after
    // "pintura" was requested is dropped.
    QPointer<TemplatePickerSheet> self(this);
    auto apply = [self, query](Result<QList<ServiceSuggestion>> r) {
        if (!self)
            return;
        if (r.ok()) {
            // A newer query is on its way: the spinner stays for its answer.
            if (query != self->m_lastQuery)
                return;
            self->m_results = r.value();
            self->renderList();
        }
        // A failure only stops the spinner: the rows shown stay.
        self->m_loading = false;
        self->render();
        emit self->searched();
    };
    QuotesApi &quotes = m_api.quotes();
    m_searchCall = m_kind == Kind::Service ? quotes.fetchBudgetServices(kLimit, query, this, apply)
                                           : quotes.fetchBudgetExpenses(kLimit, query, this, apply);
}

// The variant must hold a ServiceSuggestion itself, as present() compares the exact type.
void TemplatePickerSheet::choose(const ServiceSuggestion &suggestion) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(suggestion));
}
