// The money half of the quote builder: the service (or products) with its
// margin, the extras, and the costs with the switch that bills them.
#include "screens/quotes/budget_lines_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "models/quotes.h"
#include "screens/quotes/budget_form_parts.h"
#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_page_draft.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace budget_lines_section {

// Under a list: what its lines charge in large type, and, when they cost
// anything, the cost and the margin; green, or red when the margin is negative.
class TotalBand : public Card {
public:
    explicit TotalBand(QWidget *parent) : Card(Look::Tinted, parent) {
        setLook(Look::Tinted, ColorRole::Income);
        setCornerRadius(Metrics::kControlRadius);
        QVBoxLayout *column = body();
        column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
        column->setSpacing(Metrics::kSpace4);
        auto *row = new QHBoxLayout;
        m_label = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, this);
        m_label->setWordWrap(true);
        row->addWidget(m_label, 1);
        m_amount = new TextLabel(QString(), TextStyle::Headline, ColorRole::Income, this);
        m_amount->setObjectName(QStringLiteral("bandAmount"));
        row->addWidget(m_amount);
        column->addLayout(row);
        m_detail = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
        m_detail->setObjectName(QStringLiteral("bandDetail"));
        m_detail->setAlignment(Qt::AlignRight);
        column->addWidget(m_detail);
    }
    // Fills the band; it does not make it visible. The name hides QWidget::show for this type, so
    // a call without arguments on a TotalBand pointer does not compile.
    void show(const QString &label, const QString &amount, const QString &detail, bool losing) {
        setLook(Look::Tinted, losing ? ColorRole::Danger : ColorRole::Income);
        m_label->setText(label);
        m_amount->setText(amount);
        m_amount->setColorRole(losing ? ColorRole::Danger : ColorRole::Income);
        m_detail->setText(detail);
        m_detail->setColorRole(losing ? ColorRole::Danger : ColorRole::Muted);
        // Hiding the empty label lets the band shrink to its single row when the lines cost
        // nothing.
        m_detail->setVisible(!detail.isEmpty());
    }

private:
    TextLabel *m_label;
    TextLabel *m_amount;
    TextLabel *m_detail;
};

} // namespace budget_lines_section

using budget_lines_section::TotalBand;

namespace {
// validate shows these words and retranslate reserves room for them, so both take them from here
// in the language of the moment.
QString serviceMissing() { return tr2(QStringLiteral("Describe el servicio"), QStringLiteral("Describe the service")); }

// Width of the margin field on a service quote; on a product quote the field may stretch.
constexpr int kMarginWidth = 116;

// The rows get a layout of their own inside the card, so add can append to it and a new row still
// lands above the button and the total that follow in column.
QVBoxLayout *linesListBox(QVBoxLayout *column) {
    auto *box = new QVBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(Metrics::kSpace16);
    column->addLayout(box);
    return box;
}

Button *linesAddButton(QWidget *parent, QVBoxLayout *column, const QString &name) {
    auto *button = new Button(QString(), Button::Kind::Text, parent);
    button->setObjectName(name);
    button->setIconName(QStringLiteral("add"));
    button->setCompact(true);
    column->addWidget(button, 0, Qt::AlignRight);
    return button;
}

// Lets go of a line without a word: a line on its way out changes nothing.
void releaseLine(BudgetLineRow *row, QObject *listener) {
    // Cut first, so nothing the row still emits while it is hidden and waits for deletion reaches
    // the listener.
    row->disconnect(listener);
    row->hide();
    // Without a parent the row leaves the layout and the widget tree at once, ahead of its
    // deletion. A search by object name under the old parent then finds the row that took over its
    // name, not this one.
    row->setParent(nullptr);
    // Deletion waits for the event loop, because a removal can start from a click signal of this
    // same row, whose code is then still running.
    row->deleteLater();
}
} // namespace

// The order of the three calls is the order of the cards on the page, as each panel is appended to
// m_sections. The widgets are made without wording or rows: retranslate brings the fixed texts,
// render the state of the draft, and fill, takeDraft or add the rows.
BudgetLinesSection::BudgetLinesSection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections)
    : QObject(parent), m_draft(draft), m_parent(parent), m_sections(sections) {
    setupService();
    setupExtras();
    setupExpenses();
}

// Hands out the live list, so a change through the reference changes the section. A value other
// than Items or Extras means the costs.
QList<BudgetLineRow *> &BudgetLinesSection::rowsOf(List list) {
    return list == List::Items ? m_items : list == List::Extras ? m_extras : m_expenses;
}

const QList<BudgetLineRow *> &BudgetLinesSection::rowsOf(List list) const {
    return list == List::Items ? m_items : list == List::Extras ? m_extras : m_expenses;
}

// Has to pair lists as rowsOf does, or a row would be kept in one list and shown in another.
QVBoxLayout *BudgetLinesSection::boxOf(List list) const {
    return list == List::Items ? m_itemsBox : list == List::Extras ? m_extrasBox : m_expensesBox;
}

// Read from the fields at each call and in the order of the rows, so there is no second copy of
// the texts that could fall behind what is typed.
QList<budget_figures::Line> BudgetLinesSection::lines(List list) const {
    QList<budget_figures::Line> out;
    for (const BudgetLineRow *row : rowsOf(list))
        out.append(row->texts());
    return out;
}

// A line counts here once it has a concept and an amount above 0. A service name, a margin or a
// concept on its own still leaves the section empty.
bool BudgetLinesSection::isEmpty() const {
    for (List list : {List::Items, List::Extras, List::Expenses})
        if (!budget_figures::filled(lines(list)).isEmpty())
            return false;
    return true;
}

QString BudgetLinesSection::serviceLabel() const { return m_serviceLabel->trimmedText(); }

QString BudgetLinesSection::marginText() const { return m_margin->text(); }

QString BudgetLinesSection::m(Cents amount) const { return money(amount, m_draft.currency); }

void BudgetLinesSection::setupService() {
    QVBoxLayout *column = nullptr;
    budget_form::panel(m_parent, m_sections, ColorRole::Income, &m_serviceTitle, &m_serviceCaption, &column);
    m_serviceLabel = budget_form::field(m_parent, QStringLiteral("serviceLabel"), QStringLiteral("design_services"));
    // Typing comes through here; a name written by fill, takeDraft or useService does not, since
    // setting a text does not raise textEdited.
    connect(m_serviceLabel->edit(), &QLineEdit::textEdited, this, [this] {
        m_serviceLabel->setError({});
        emit edited();
    });
    m_serviceNameBox = budget_form::labelled(m_parent, &m_serviceLabelLabel, m_serviceLabel);
    column->addWidget(m_serviceNameBox);

    m_margin = budget_form::field(m_parent, QStringLiteral("budgetMargin"), QStringLiteral("percent"));
    // Typing a margin changes no price by itself: the signal goes out, and the prices move when
    // applyMargin is called.
    connect(m_margin->edit(), &QLineEdit::textEdited, this, &BudgetLinesSection::marginEdited);
    m_marginBox = budget_form::labelled(m_parent, &m_marginLabel, m_margin);
    auto *marginRow = new QHBoxLayout;
    // Kept so that renderRows can turn the row into a column when the draft asks for a stacked
    // margin.
    m_marginRow = marginRow;
    marginRow->setSpacing(Metrics::kSpace12);
    marginRow->addWidget(m_marginBox, 0, Qt::AlignBottom | Qt::AlignLeft);
    m_reuseService = new Button(QString(), Button::Kind::Text, m_parent);
    m_reuseService->setObjectName(QStringLiteral("reuseService"));
    m_reuseService->setIconName(QStringLiteral("history"));
    m_reuseService->setCompact(true);
    connect(m_reuseService, &QAbstractButton::clicked, this, &BudgetLinesSection::serviceAsked);
    marginRow->addWidget(m_reuseService, 0, Qt::AlignBottom | Qt::AlignLeft);
    // Takes up the spare width, so the button stays next to the margin field instead of drifting
    // to the right.
    marginRow->addStretch(1);
    column->addLayout(marginRow);
    m_marginNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_parent);
    m_marginNote->setWordWrap(true);
    column->addWidget(m_marginNote);

    m_itemsHeader = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, m_parent);
    column->addWidget(m_itemsHeader);
    m_itemsCaption = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_parent);
    m_itemsCaption->setWordWrap(true);
    column->addWidget(m_itemsCaption);
    m_itemsBox = linesListBox(column);
    m_addItem = linesAddButton(m_parent, column, QStringLiteral("addItem"));
    // The click asks for a line and makes none; the row appears when add is called.
    connect(m_addItem, &QAbstractButton::clicked, this, [this] { emit addAsked(List::Items); });
    m_itemsBand = new TotalBand(m_parent);
    m_itemsBand->setObjectName(QStringLiteral("itemsBand"));
    column->addWidget(m_itemsBand);
}

void BudgetLinesSection::setupExtras() {
    QVBoxLayout *column = nullptr;
    // The one panel whose pointer is kept, because renderRows hides it on a product quote.
    m_extrasPanel = budget_form::panel(m_parent, m_sections, ColorRole::Income, &m_extrasTitle, &m_extrasCaption,
                                       &column);
    m_extrasBox = linesListBox(column);
    m_addExtra = linesAddButton(m_parent, column, QStringLiteral("addExtra"));
    connect(m_addExtra, &QAbstractButton::clicked, this, [this] { emit addAsked(List::Extras); });
    m_extrasBand = new TotalBand(m_parent);
    m_extrasBand->setObjectName(QStringLiteral("extrasBand"));
    column->addWidget(m_extrasBand);
}

void BudgetLinesSection::setupExpenses() {
    QVBoxLayout *column = nullptr;
    budget_form::panel(m_parent, m_sections, ColorRole::Expense, &m_expensesTitle, &m_expensesCaption, &column);
    m_chargeRow = new LabelledRow(QString(), m_parent);
    m_chargeRow->setObjectName(QStringLiteral("chargeExpensesRow"));
    Switch *toggle = m_chargeRow->addSwitch();
    toggle->setObjectName(QStringLiteral("chargeExpenses"));
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        // Reports a real change and nothing else: when the switch merely catches up with the
        // draft, the two already agree and no signal goes out.
        if (on != m_draft.chargeExpenses)
            emit chargeToggled(on);
    });
    column->addWidget(m_chargeRow);
    m_expensesBox = linesListBox(column);
    m_addExpense = linesAddButton(m_parent, column, QStringLiteral("addExpense"));
    connect(m_addExpense, &QAbstractButton::clicked, this, [this] { emit addAsked(List::Expenses); });
}

// The titles and captions depend on the kind of quote as well as on the language, and render does
// not rewrite them. A switch between service and products therefore needs this call too.
void BudgetLinesSection::retranslate() {
    const bool product = m_draft.isProduct();
    m_serviceLabel->keepRoomFor({serviceMissing()});
    m_serviceTitle->setText(product ? tr2(QStringLiteral("Productos"), QStringLiteral("Products"))
                                    : tr2(QStringLiteral("Servicio"), QStringLiteral("Service")));
    m_serviceCaption->setText(
        product ? tr2(QStringLiteral("Lo que vendes y a qué precio. El costo es lo que te cuesta a ti."),
                      QStringLiteral("What you sell and at what price. The cost is what it costs you."))
                : tr2(QStringLiteral("Lo que le cobras al cliente. Se registra como ingreso."),
                      QStringLiteral("What you charge the client. Recorded as income.")));
    m_serviceLabelLabel->setText(tr2(QStringLiteral("Nombre del servicio"), QStringLiteral("Service name")));
    m_serviceLabel->setPlaceholder(tr2(QStringLiteral("ej. Decoración de cumpleaños con globos"),
                                       QStringLiteral("e.g. Birthday balloon decoration")));
    m_marginLabel->setText(tr2(QStringLiteral("Margen %"), QStringLiteral("Margin %")));
    m_reuseService->setCaption(
        tr2(QStringLiteral("Reusar servicio anterior"), QStringLiteral("Reuse a previous service")));
    m_marginNote->setText(
        product ? tr2(QStringLiteral("Calcula el precio de cada producto sumándole ese margen a su costo. Después "
                                     "puedes editar cualquiera a mano."),
                      QStringLiteral("Prices each product by adding this margin to its cost. You can edit any of them "
                                     "by hand afterwards."))
                : tr2(QStringLiteral("Calcula el precio de cada item y extra sumándole ese margen a su costo. Después "
                                     "puedes editar cualquiera a mano."),
                      QStringLiteral("Prices each item and extra by adding that margin to its cost. You can still edit "
                                     "any of them by hand.")));
    m_itemsHeader->setText(tr2(QStringLiteral("Items del servicio"), QStringLiteral("Service items")));
    m_itemsCaption->setText(
        tr2(QStringLiteral("Lo que compone el servicio. El cliente ve el concepto, no el precio."),
            QStringLiteral("What makes up the service. The customer sees the concept, not the price.")));
    m_addItem->setCaption(product ? tr2(QStringLiteral("Agregar producto"), QStringLiteral("Add product"))
                                  : tr2(QStringLiteral("Agregar item"), QStringLiteral("Add item")));
    m_extrasTitle->setText(QStringLiteral("Extras"));
    m_extrasCaption->setText(tr2(QStringLiteral("Se cobran aparte y el cliente sí ve su precio."),
                                 QStringLiteral("Charged separately, and the customer does see the price.")));
    m_addExtra->setCaption(tr2(QStringLiteral("Agregar extra"), QStringLiteral("Add extra")));
    m_expensesTitle->setText(tr2(QStringLiteral("Gastos"), QStringLiteral("Costs")));
    m_chargeRow->setTitle(
        tr2(QStringLiteral("Cobrar los gastos al cliente"), QStringLiteral("Bill the costs to the customer")));
    m_chargeRow->setCaption(tr2(
        QStringLiteral("Se suman al total y aparecen detallados. Recuperas ese gasto en vez de asumirlo, así que tu "
                       "ganancia sube."),
        QStringLiteral("Added to the total and itemised. You recover the cost instead of absorbing it, so your margin "
                       "goes up.")));
    m_addExpense->setCaption(tr2(QStringLiteral("Agregar gasto"), QStringLiteral("Add cost")));
    // The rows renew their own field labels here, but their concept label, hint and footer come
    // from renderRows, and the bands from renderBands. After a change of language render has to
    // follow.
    for (List list : {List::Items, List::Extras, List::Expenses})
        for (BudgetLineRow *row : rowsOf(list))
            row->retranslate();
}

// Brings the widgets in line with the draft and with the rows as they now read. It writes none of
// the typed texts, so it can follow an edit without replacing what the user is typing.
void BudgetLinesSection::render() {
    renderRows();
    renderBands();
}

void BudgetLinesSection::renderRows() {
    const bool product = m_draft.isProduct();
    const bool posted = m_draft.isPosted();
    m_serviceNameBox->setVisible(!product);
    // A fixed width of QWIDGETSIZE_MAX is how Qt lifts the limit again, so a quote that turns from
    // service to products loses the 116 set earlier. The size policy has to change with it, or the
    // field would not grow.
    m_marginBox->setFixedWidth(product ? QWIDGETSIZE_MAX : kMarginWidth);
    m_marginBox->setSizePolicy(product ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_marginRow->setDirection(m_draft.stackMargin ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_reuseService->setVisible(!product && !posted);
    m_reuseService->setEnabled(!m_draft.busy);
    m_itemsHeader->setVisible(!product);
    m_itemsCaption->setVisible(!product);
    m_extrasPanel->setVisible(!product);
    m_expensesCaption->setText(
        m_draft.chargeExpenses
            ? tr2(QStringLiteral("Se suman al total y el cliente los ve detallados."),
                  QStringLiteral("Added to the total, and itemised for the customer."))
            : tr2(QStringLiteral("Costos sin ganancia: movilidad, otros. No se le cobran al cliente aparte."),
                  QStringLiteral("Costs with no margin: transport, sundries. Not billed on separately.")));
    {
        // The switch follows the draft here, and that must not be heard as the user's choice. The
        // braces end the silence right after the write.
        const QSignalBlocker block(m_chargeRow->switchButton());
        m_chargeRow->switchButton()->setChecked(m_draft.chargeExpenses);
    }
    m_chargeRow->setEnabled(!m_draft.isLocked());
    for (Button *add : {m_addItem, m_addExtra, m_addExpense}) {
        add->setVisible(!posted);
        add->setEnabled(!m_draft.busy);
    }

    const QString defaultConcept = tr2(QStringLiteral("Concepto"), QStringLiteral("Concept"));
    const QString defaultHint = tr2(QStringLiteral("ej. Saxofonista, Botella de vino"),
                                    QStringLiteral("e.g. Saxophonist, Bottle of wine"));
    // Holds what differs between the three lists. The prefix ends up in object names, so it is not
    // translated. prices says whether the unit price is shown: items and extras show it, costs
    // lines do so while they are billed to the customer.
    struct Look {
        List list;
        QString prefix;
        QString conceptLabel;
        QString hint;
        bool prices;
    };
    const Look looks[] = {
        {List::Items, QStringLiteral("item"),
         product ? tr2(QStringLiteral("Producto"), QStringLiteral("Product")) : defaultConcept,
         product ? tr2(QStringLiteral("ej. Camisa de vestir talla L"), QStringLiteral("e.g. Dress shirt, size L"))
                 : defaultHint,
         true},
        {List::Extras, QStringLiteral("extra"), defaultConcept, defaultHint, true},
        {List::Expenses, QStringLiteral("expense"), defaultConcept,
         tr2(QStringLiteral("ej. Pasajes de taxi"), QStringLiteral("e.g. Taxi fares")), m_draft.chargeExpenses},
    };
    for (const Look &look : looks) {
        const QList<BudgetLineRow *> &rows = rowsOf(look.list);
        for (int i = 0; i < rows.size(); ++i) {
            BudgetLineRow *row = rows.at(i);
            // The texts are read once per row and all figures of its footer come from that
            // reading, so cost, charge and margin agree with each other.
            const budget_figures::Line line = row->texts();
            const Cents cost = budget_figures::lineTotal(line);
            const Cents sale = budget_figures::lineSale(line);
            QString footer;
            // The margin is written when both sides are above 0: a cost of 10.00, a price of 15.00
            // and a quantity of 2 read as costs 20.00, charged 30.00, margin 10.00. With one side
            // missing the footer names the other alone, and with neither it stays empty, which on
            // a posted quote hides it.
            if (cost.isPositive() || sale.isPositive()) {
                if (!sale.isPositive())
                    footer = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QStringLiteral("  ") + m(cost);
                else if (!cost.isPositive())
                    footer = tr2(QStringLiteral("Cobras"), QStringLiteral("Charged")) + QStringLiteral("  ") + m(sale);
                else
                    footer = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QLatin1Char(' ') + m(cost) +
                             QStringLiteral("  ·  ") + tr2(QStringLiteral("Cobras"), QStringLiteral("Charged")) +
                             QLatin1Char(' ') + m(sale) + QStringLiteral("  ·  ") +
                             tr2(QStringLiteral("Margen"), QStringLiteral("Margin")) + QLatin1Char(' ') +
                             m(budget_figures::lineMargin(line));
            }
            // Set again on each pass, since a removal moves the later rows up and their names have
            // to follow their places.
            row->setNames(look.prefix, i);
            row->setConcept(look.conceptLabel, look.hint);
            row->setCurrency(m_draft.currency);
            row->setPriceShown(look.prices);
            // A line with a cost and no price counts as losing, as its margin is 0 minus the cost.
            // That holds in the costs list as well.
            row->setFooter(footer, budget_figures::lineMargin(line).isNegative(), posted, m_draft.busy);
        }
    }
}

void BudgetLinesSection::renderBands() {
    const bool product = m_draft.isProduct();
    auto band = [this](TotalBand *target, const QString &label, Cents cost, Cents sale) {
        const Cents margin = sale - cost;
        QString detail;
        // The test also keeps the division below away from zero. The percentage is measured
        // against the cost, as repriced does it: a cost of 80.00 and a sale of 100.00 give 2000 /
        // 8000 * 100, shown as 25%. A cost of 30.00 and a sale of 40.00 show 33.33%.
        if (cost.isPositive())
            detail = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QLatin1Char(' ') + m(cost) +
                     QStringLiteral("  ·  ") + tr2(QStringLiteral("Margen"), QStringLiteral("Margin")) +
                     QLatin1Char(' ') + m(margin) + QStringLiteral(" (") +
                     budget_figures::trimZeros(double(margin.hundredths()) / double(cost.hundredths()) * 100) +
                     QStringLiteral("%)");
        target->show(label, m(sale), detail, margin.isNegative());
    };
    // Both bands sum all lines of their list, also those without a concept, so they match the
    // figures of totals while a line is still unfinished.
    const QList<budget_figures::Line> items = lines(List::Items);
    const QList<budget_figures::Line> extras = lines(List::Extras);
    band(m_itemsBand,
         product ? tr2(QStringLiteral("Total de productos (suma de la lista)"),
                       QStringLiteral("Products total (sum of the list)"))
                 : tr2(QStringLiteral("Precio del servicio (suma de sus items)"),
                       QStringLiteral("Service price (sum of its items)")),
         budget_figures::costOf(items), budget_figures::saleOf(items));
    band(m_extrasBand, tr2(QStringLiteral("Total de extras"), QStringLiteral("Extras total")),
         budget_figures::costOf(extras), budget_figures::saleOf(extras));
}

// ---- Lines --------------------------------------------------------------------------------------

BudgetLineRow *BudgetLinesSection::add(List list) {
    // The new row comes back without names, currency or footer; the next render gives it those.
    // Adding it emits nothing, so the caller has to see to that render.
    auto *row = new BudgetLineRow(list == List::Expenses ? ColorRole::Expense : ColorRole::Income, m_parent);
    // A row starts in its wide form, and relayout reaches the rows that exist when it runs, so a
    // new one is told the present width here.
    row->setNarrow(m_draft.narrow);
    // Appended to the list and to the layout alike: the place in the list has to be the place on
    // screen, because names and signals go by index.
    rowsOf(list).append(row);
    boxOf(list)->addWidget(row);
    // Connected before the caller writes any text, so the writes of fill and takeDraft also come
    // out as edited.
    connect(row, &BudgetLineRow::changed, this, &BudgetLinesSection::edited);
    connect(row, &BudgetLineRow::submitted, this, &BudgetLinesSection::submitted);
    // The lambdas hold the bare row pointer. That works because releaseLine cuts them from the row
    // before the row goes.
    connect(row, &BudgetLineRow::costEdited, this, [this, list, row] { reprice(list, row); });
    connect(row, &BudgetLineRow::reuseClicked, this, [this, list, row] {
        // The place is looked up at the click and not stored when the row is made: once the first
        // row is removed, the row made at index 2 must answer 1. A row no longer in the list gives
        // -1 and asks for nothing.
        const int index = int(rowsOf(list).indexOf(row));
        if (index >= 0)
            emit expenseAsked(list, index);
    });
    connect(row, &BudgetLineRow::removeClicked, this, [this, list, row] {
        const int index = int(rowsOf(list).indexOf(row));
        if (index >= 0)
            emit removeAsked(list, index);
    });
    return row;
}

// Leaves the list with no row at all, unlike remove. A caller that wants a line to write in has to
// add it afterwards.
void BudgetLinesSection::clear(List list) {
    for (BudgetLineRow *row : rowsOf(list))
        releaseLine(row, this);
    rowsOf(list).clear();
}

bool BudgetLinesSection::remove(List list, int index) {
    QList<BudgetLineRow *> &rows = rowsOf(list);
    if (index < 0 || index >= rows.size())
        return false;
    // Out of the list before it is released, so a later reading of the lines no longer includes
    // it.
    releaseLine(rows.takeAt(index), this);
    // Removing the last row puts a blank one in its place, so the list keeps a line to write in.
    // An index out of range returned above with nothing changed.
    if (rows.isEmpty())
        add(list);
    return true;
}

void BudgetLinesSection::relayout() {
    for (List list : {List::Items, List::Extras, List::Expenses})
        for (BudgetLineRow *row : rowsOf(list))
            row->setNarrow(m_draft.narrow);
}

void BudgetLinesSection::fill(const Budget &b) {
    m_serviceLabel->setText(b.serviceLabel);
    // A quote without a margin empties the field instead of showing zero: blank means that prices
    // are left alone, while a zero would set each price to its cost on the next repricing.
    m_margin->setText(b.serviceMarginPct ? budget_figures::trimZeros(*b.serviceMarginPct) : QString());
    // The rows of the quote shown before have to go first, or the new lines would be added below
    // them.
    for (List list : {List::Items, List::Extras, List::Expenses})
        clear(list);
    for (const BudgetItem &item : b.items) {
        // What is neither an item nor an extra goes to the costs, so no stored line is dropped.
        const List list = item.isItem() ? List::Items : item.isExtra() ? List::Extras : List::Expenses;
        // Amounts not above 0 are written as blank, which lets the field show its placeholder. The
        // texts are set and not typed, so a stored price stays as it was even if it does not match
        // the margin.
        add(list)->setTexts({item.label, item.amount.isPositive() ? budget_figures::moneyText(item.amount) : QString(),
                             item.price.isPositive() ? budget_figures::moneyText(item.price) : QString(),
                             QString::number(item.quantity)});
    }
    // A quote still open always offers a line to write in.
    if (m_items.isEmpty() && !m_draft.isPosted())
        add(List::Items);
}

void BudgetLinesSection::takeDraft(const BudgetDraft &d) {
    // A draft without a service name leaves the present one in the field, and the margin is not
    // touched either. The lines, by contrast, are replaced as a whole.
    if (!d.serviceLabel.trimmed().isEmpty())
        m_serviceLabel->setText(d.serviceLabel.trimmed());
    for (List list : {List::Items, List::Extras, List::Expenses})
        clear(list);
    auto amount = [](Cents value) { return value.isPositive() ? budget_figures::moneyText(value) : QString(); };
    for (const BudgetDraftLine &line : d.items) {
        const List list = line.kind == u"item" ? List::Items : line.kind == u"extra" ? List::Extras : List::Expenses;
        // A quantity of 0 or less becomes 1, the same reading parseQty gives such a text, so the
        // field shows what the sums use.
        add(list)->setTexts({line.label, amount(line.amount), amount(line.price),
                             QString::number(line.quantity > 0 ? line.quantity : 1)});
    }
    // A draft can give the service one amount and no item lines. That amount then becomes a single
    // item with a price and no cost, named after the service or, failing that, after the draft:
    // 150.00 on an unnamed service in a draft called "Party" gives the line "Party" at 150.00,
    // quantity 1.
    if (m_items.isEmpty() && d.serviceAmount.isPositive()) {
        const QString label = d.serviceLabel.trimmed().isEmpty() ? d.name.trimmed() : d.serviceLabel.trimmed();
        add(List::Items)->setTexts({label, QString(), budget_figures::moneyText(d.serviceAmount), QStringLiteral("1")});
    }
    // Each list ends with at least one row here, blank if need be, whereas fill sees to the items
    // alone.
    for (List list : {List::Items, List::Extras, List::Expenses})
        if (rowsOf(list).isEmpty())
            add(list);
}

bool BudgetLinesSection::validate() {
    bool ok = true;
    // Asked of service quotes alone: on a product quote the name field is hidden, and an error
    // there would stop the save with nothing on screen to explain it.
    if (!m_draft.isProduct() && m_serviceLabel->trimmedText().isEmpty()) {
        m_serviceLabel->setError(serviceMissing());
        ok = false;
    }
    for (List list : {List::Items, List::Extras, List::Expenses})
        for (BudgetLineRow *row : rowsOf(list)) {
            // An unreadable amount counts as zero and so escapes this test; checkAmounts below is
            // what catches it.
            if (budget_figures::isUnnamed(row->texts())) {
                row->markUnnamed();
                ok = false;
            }
            // checkAmounts stands before the && so that it runs for each row. The other way round
            // it would be skipped after the first fault, and later fields would stay unmarked.
            ok = row->checkAmounts() && ok;
        }
    return ok;
}

bool BudgetLinesSection::markIncompleteExpense() {
    bool found = false;
    for (BudgetLineRow *row : rowsOf(List::Expenses)) {
        // Marks the first incomplete row and passes false to the others, which also clears marks
        // from an earlier check: with the first and third rows incomplete, the first alone is
        // marked. Handing over a list of one row applies the same rule that judges the whole list.
        const bool incomplete = !found && budget_figures::hasIncompleteExpense({row->texts()});
        row->markIncomplete(incomplete);
        found = found || incomplete;
    }
    return found;
}

void BudgetLinesSection::reprice(List list, BudgetLineRow *row) {
    // While costs are not billed their price field is hidden, so typing a cost must not fill in a
    // price nobody sees.
    if (list == List::Expenses && !m_draft.chargeExpenses)
        return;
    // With a blank margin or no cost above 0 there is no new price and the one in the field stays.
    // Otherwise a price typed by hand is replaced as soon as the cost is edited. Writing the price
    // does not raise costEdited, so this does not call itself again.
    if (const std::optional<QString> price = budget_figures::repriced(row->texts().cost, m_margin->text()))
        row->setPriceText(*price);
}

void BudgetLinesSection::applyMargin() {
    // Emptying the margin leaves the prices as they are; it does not take the old margin off them.
    if (m_margin->trimmedText().isEmpty())
        return;
    // The costs are left out even when they are billed. A billed costs line takes the margin when
    // its own cost is typed, through reprice.
    for (List list : {List::Items, List::Extras})
        for (BudgetLineRow *row : rowsOf(list))
            if (const std::optional<QString> price = budget_figures::repriced(row->texts().cost, m_margin->text()))
                row->setPriceText(*price);
}

// Picks write without repricing; only a margin that comes with the service reprices.
void BudgetLinesSection::useService(const ServiceSuggestion &service) {
    m_serviceLabel->setText(service.label);
    // A service without a margin leaves the field as it was. Setting the text does not raise
    // marginEdited, so the prices wait until applyMargin is called.
    if (service.marginPct)
        m_margin->setText(budget_figures::trimZeros(*service.marginPct));
}

bool BudgetLinesSection::useExpense(List list, int index, const ServiceSuggestion &expense) {
    const QList<BudgetLineRow *> &rows = rowsOf(list);
    // The index may have been taken before the list last changed, so it is tested again, and false
    // tells the caller that nothing was written.
    if (index < 0 || index >= rows.size())
        return false;
    rows.at(index)->setLabelText(expense.label);
    // The cost is written and not typed, so reprice does not run; price and quantity keep what
    // they held.
    rows.at(index)->setCostText(budget_figures::moneyText(expense.amount));
    return true;
}
