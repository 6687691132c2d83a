/*
 * Shows a searchable list of customers in a sheet and hands one back to the code that opened it.
 * Typing restarts a timer, and its timeout leads to a server fetch whose answer replaces the rows.
 * The loading flag and the current results together decide whether the spinner, the empty line or
 * the list is on view. The last query started is shared state: it stops repeat fetches and tells a
 * late answer from the current one. A clicked row and a customer newly saved in the editor both
 * end in the same step, which finishes the sheet with that customer.
 */
#include "shell/customer_picker_sheet.h"

#include "api/api_service.h"
#include "api/sales_api.h"
#include "l10n/locale_controller.h"
#include "shell/customer_editor.h"
#include "ui/customer_row.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/search_sort_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr double kCustomerPickerHeight = 0.7;
constexpr int kSpinner = 28;
} // namespace

// Blank fields are skipped, so no stray separator appears: phone "555 0100" with dni "1234" gives
// "555 0100 · DNI 1234", dni alone gives "DNI 1234", and neither gives an empty string. Trimming
// serves only the blank test; the text is shown as stored.
QString CustomerPickerSheet::detailLine(const Customer &customer) {
    QStringList parts;
    if (customer.phone && !customer.phone->trimmed().isEmpty())
        parts << *customer.phone;
    if (customer.dni && !customer.dni->trimmed().isEmpty())
        parts << QStringLiteral("DNI ") + *customer.dni;
    return parts.join(QStringLiteral(" · "));
}

void CustomerPickerSheet::pick(ApiService &api, Session &session, QWidget *from, QObject *context,
                               std::function<void(std::optional<Customer>)> done, bool everybody) {
    // Without a navigator nothing is shown and done is not called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    // The rows have their own scroll area inside the sheet.
    options.scrollable = false;
    // heightForWidth asks for the whole window height, so this fraction decides the size: 700
    // pixels in a window 1000 high.
    options.maxHeightFraction = kCustomerPickerHeight;
    navigator->showSheet(
        new CustomerPickerSheet(api, session, everybody), context,
        [done = std::move(done)](const QVariant &result) {
            if (!done)
                return;
            // The type is checked first because value() on a variant of another type would give a
            // default-built Customer, which the caller could not tell from a real choice.
            if (result.metaType() == QMetaType::fromType<Customer>())
                return done(result.value<Customer>());
            done(std::nullopt);
        },
        options);
}

CustomerPickerSheet::CustomerPickerSheet(ApiService &api, Session &session, bool everybody, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_everybody(everybody) {
    setObjectName(QStringLiteral("customerPickerSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, Metrics::kSpace8);
    m_column->setSpacing(Metrics::kSpace8);
    setupTop();
    setupList();
    onLanguageChange(this, [this] {
        retranslate();
        renderState();
    });
    // An empty query differs from the initial one-blank m_lastQuery, so this first fetch goes
    // through and lists customers before anything is typed.
    search(QString());
    m_search->edit()->setFocus();
}

void CustomerPickerSheet::setDebounceMs(int ms) { m_debounce->setInterval(ms); }

void CustomerPickerSheet::setupTop() {
    auto *createRow = new QHBoxLayout;
    createRow->setContentsMargins(Metrics::kListSide - Metrics::kSpace8, 0, Metrics::kListSide, 0);
    m_create = new Button(QString(), Button::Kind::Text, this);
    m_create->setObjectName(QStringLiteral("pickerNewCustomer"));
    m_create->setIconName(QStringLiteral("person_add"));
    connect(m_create, &QPushButton::clicked, this, &CustomerPickerSheet::createContact);
    createRow->addWidget(m_create, 0, Qt::AlignLeft);
    createRow->addStretch(1);
    m_column->addLayout(createRow);

    m_search = new SearchSortBar(QString(), this);
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    connect(m_search, &SearchSortBar::changed, this, &CustomerPickerSheet::onSearch);
    m_column->addWidget(m_search);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    // The text is read when the timer fires, not when a key is pressed, so the search uses what
    // the field holds by then.
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_search->text().trimmed()); });
    addRefreshKeys(this, [this] { refresh(); });
}

void CustomerPickerSheet::setupList() {
    m_spinnerBox = new QWidget(this);
    auto *spin = new QVBoxLayout(m_spinnerBox);
    auto *spinner = new Spinner(kSpinner, ColorRole::Primary, m_spinnerBox);
    spinner->setObjectName(QStringLiteral("pickerSpinner"));
    spin->addWidget(spinner, 0, Qt::AlignCenter);
    // The spinner, the empty line and the scroll area have the same stretch and take turns in this
    // space; renderState shows exactly one of them.
    m_column->addWidget(m_spinnerBox, 1);

    m_emptyLine = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, this);
    m_emptyLine->setObjectName(QStringLiteral("pickerEmpty"));
    m_emptyLine->setAlignment(Qt::AlignCenter);
    m_emptyLine->setWordWrap(true);
    m_emptyLine->setContentsMargins(Metrics::kListSide, 0, Metrics::kListSide, 0);
    m_column->addWidget(m_emptyLine, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pickerScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignored vertically, so the height of the rows does not count in the sheet's layout.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("pickerList"));
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(Metrics::kListSide - Metrics::kSpace4, 0, Metrics::kListSide - Metrics::kSpace4, 0);
    m_rows->setSpacing(0);
    m_rows->setAlignment(Qt::AlignTop);
    // The layout has to be on the widget before this call, and the background setting has to
    // follow it, since setWidget turns autoFillBackground on.
    m_scroll->setWidget(list);
    // The scroll area fills its widget with the window colour; the sheet is white.
    list->setAutoFillBackground(false);
    m_column->addWidget(m_scroll, 1);
}

void CustomerPickerSheet::retranslate() {
    m_create->setCaption(tr2(QStringLiteral("Nuevo cliente"), QStringLiteral("New customer")));
    m_search->setHint(tr2(QStringLiteral("Buscar clientes…"), QStringLiteral("Search customers…")));
}

// A fixed share of the window whatever the rows: the sheet does not jump as results come and go.
int CustomerPickerSheet::heightForWidth(int) const { return window() ? window()->height() : 0; }

void CustomerPickerSheet::render() {
    renderState();
    renderList();
}

void CustomerPickerSheet::renderState() {
    const bool empty = !m_loading && m_results.isEmpty();
    m_spinnerBox->setVisible(m_loading);
    m_emptyLine->setVisible(empty);
    m_emptyLine->setText(!m_search->text().trimmed().isEmpty()
                             ? tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match"))
                             : tr2(QStringLiteral("Aún no hay clientes"), QStringLiteral("No customers yet")));
    m_scroll->setVisible(!m_loading && !empty);
}

void CustomerPickerSheet::renderList() {
    // Deleting a layout item does not delete its widget. The widget is hidden at once because
    // deleteLater waits for the event loop, and the old rows would otherwise stay visible among
    // the new ones.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget *list = m_scroll->widget();
    for (int i = 0; i < m_results.size(); ++i) {
        // A divider goes before each row but the first, so three rows get two.
        if (i > 0)
            m_rows->addWidget(new DividerLine(Qt::Horizontal, 0, list));
        const Customer &c = m_results.at(i);
        auto *row = new CustomerRow(c, detailLine(c), QStringLiteral("north_east"), CustomerRow::Look::Flat, list);
        row->setObjectName(QStringLiteral("pick_%1").arg(c.id));
        // The customer is captured by value, since the next answer replaces m_results while c only
        // refers into it.
        connect(row, &QAbstractButton::clicked, this, [this, c] { choose(c); });
        m_rows->addWidget(row);
    }
}

// The state is rendered at once because the empty line's wording depends on the typed text.
// Starting a running timer restarts it: with the default 300 ms, keys at 0 and 200 ms lead to one
// search at 500 ms.
void CustomerPickerSheet::onSearch() {
    renderState();
    m_debounce->start();
}

void CustomerPickerSheet::refresh() {
    // Puts back the value no trimmed query can equal, so search does not return early for an
    // unchanged text.
    m_lastQuery = QStringLiteral(" ");
    search(m_search->text().trimmed(), true);
}

void CustomerPickerSheet::search(const QString &query, bool quiet) {
    if (query == m_lastQuery)
        return;
    // Set before the fetch starts, because the answer is compared with it.
    m_lastQuery = query;
    if (!quiet) {
        m_loading = true;
        renderState();
    }
    QPointer<CustomerPickerSheet> self(this);
    m_searchCall = m_api.sales().fetchCustomers(CustomerFilter{m_everybody, kLimit, query}, this,
                                                [self, query](Result<QList<Customer>> r) {
                                                    if (!self)
                                                        return;
                                                    if (r.ok()) {
                                                        // An answer for "an" that arrives after "ana" was
                                                        // started is dropped whole: the spinner keeps
                                                        // running for the newer query and searched is not
                                                        // emitted.
                                                        if (query != self->m_lastQuery)
                                                            return;
                                                        self->m_results = r.value();
                                                    }
                                                    // A failure only stops the spinner: what was shown stays.
                                                    self->m_loading = false;
                                                    self->render();
                                                    // Emitted after rendering, so listeners find the
                                                    // rows and the loading flag up to date.
                                                    emit self->searched();
                                                });
}

void CustomerPickerSheet::choose(const Customer &customer) {
    // The variant holds a Customer, the exact type that pick tests for.
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(customer));
}

// If the editor is dismissed, saved is empty and the picker stays open.
void CustomerPickerSheet::createContact() {
    QPointer<CustomerPickerSheet> self(this);
    CustomerEditor::edit(m_api, m_session, this, std::nullopt, this, [self](std::optional<Customer> saved) {
        if (self && saved)
            self->choose(*saved);
    });
}
