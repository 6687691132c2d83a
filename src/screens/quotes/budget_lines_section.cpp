// The money half of the quote builder: the service (or products) with its
// margin, the extras, the costs with the switch that bills them, the place of
// the payment plan, and the summary of what the customer pays and what is left.
#include "screens/quotes/budget_builder_screen.h"

#include "api/api_service.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_line_row.h"
#include "screens/quotes/budget_payment_panel.h"
#include "screens/quotes/expense_picker_sheet.h"
#include "screens/quotes/service_picker_sheet.h"
#include "ui/elided_text.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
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
    void show(const QString &label, const QString &amount, const QString &detail, bool losing) {
        setLook(Look::Tinted, losing ? ColorRole::Danger : ColorRole::Income);
        m_label->setText(label);
        m_amount->setText(amount);
        m_amount->setColorRole(losing ? ColorRole::Danger : ColorRole::Income);
        m_detail->setText(detail);
        m_detail->setColorRole(losing ? ColorRole::Danger : ColorRole::Muted);
        m_detail->setVisible(!detail.isEmpty());
    }

private:
    TextLabel *m_label;
    TextLabel *m_amount;
    TextLabel *m_detail;
};

// The labels of the summary, kept by the builder's summary code.
struct SummaryLabels {
    TextLabel *whatCustomerSees = nullptr;
    QWidget *serviceRow = nullptr;
    TextLabel *serviceWords = nullptr;
    TextLabel *service = nullptr;
    QWidget *extrasRow = nullptr;
    TextLabel *extrasWords = nullptr;
    TextLabel *extras = nullptr;
    QWidget *extrasDivider = nullptr;
    TextLabel *totalWords = nullptr;
    TextLabel *total = nullptr;
    TextLabel *inBooks = nullptr;
    TextLabel *whatIsLeft = nullptr;
    TextLabel *leftTotalWords = nullptr;
    TextLabel *leftTotal = nullptr;
    TextLabel *costWords = nullptr;
    TextLabel *cost = nullptr;
    TextLabel *earningsWords = nullptr;
    TextLabel *earnings = nullptr;
};

// The closing card on the palette's gradient, in white.
class SummaryCard : public Card {
public:
    explicit SummaryCard(QWidget *parent) : Card(Look::Brand, parent), m_column(body()) {
        m_column->setSpacing(Metrics::kSpace8);
    }
    SummaryLabels labels;
    QVBoxLayout *column() const { return m_column; }
    TextLabel *caption() {
        auto *label = new TextLabel(QString(), TextStyle::Overline, ColorRole::OnPrimary, this);
        label->setFaded(true);
        m_column->addWidget(label);
        return label;
    }
    QWidget *divider() {
        auto *line = new DividerLine(Qt::Horizontal, 0, this);
        m_column->addWidget(line);
        return line;
    }
    // A row: its words at the left, its amount (named name) at the right.
    QWidget *row(TextLabel **words, TextLabel **amount, const QString &name, TextStyle style) {
        auto *box = new QWidget(this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        *words = new TextLabel(QString(), style == TextStyle::Body ? TextStyle::Body : TextStyle::BodyStrong,
                               ColorRole::OnPrimary, box);
        line->addWidget(*words, 1);
        *amount = new TextLabel(QString(), style, ColorRole::OnPrimary, box);
        (*amount)->setObjectName(name);
        line->addWidget(*amount);
        m_column->addWidget(box);
        return box;
    }

private:
    QVBoxLayout *m_column;
};

} // namespace budget_lines_section

using budget_lines_section::SummaryCard;
using budget_lines_section::TotalBand;

namespace {
constexpr int kMarginWidth = 116;
// A negative total in light red: white would read as money in hand.
void showTotal(TextLabel *label, double amount, const QString &text) {
    label->setText(text);
    label->setColorRole(amount < 0 ? ColorRole::DangerTint : ColorRole::OnPrimary);
}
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
} // namespace

QList<BudgetLineRow *> &BudgetBuilderScreen::rowsOf(ListKind list) {
    return list == ListKind::Items ? m_items : list == ListKind::Extras ? m_extras : m_expenses;
}

const QList<BudgetLineRow *> &BudgetBuilderScreen::rowsOf(ListKind list) const {
    return list == ListKind::Items ? m_items : list == ListKind::Extras ? m_extras : m_expenses;
}

QVBoxLayout *BudgetBuilderScreen::boxOf(ListKind list) const {
    return list == ListKind::Items ? m_itemsBox : list == ListKind::Extras ? m_extrasBox : m_expensesBox;
}

QList<budget_figures::Line> BudgetBuilderScreen::lines(ListKind list) const {
    QList<budget_figures::Line> out;
    for (const BudgetLineRow *row : rowsOf(list))
        out.append(row->texts());
    return out;
}

budget_figures::Totals BudgetBuilderScreen::totals() const {
    return budget_figures::totals(lines(ListKind::Items), lines(ListKind::Extras), lines(ListKind::Expenses),
                                  m_chargeExpenses);
}

QString BudgetBuilderScreen::m(double amount) const { return money(amount, m_currency); }

void BudgetBuilderScreen::setupService() {
    QVBoxLayout *column = nullptr;
    panel(ColorRole::Income, &m_serviceTitle, &m_serviceCaption, &column);
    m_serviceLabel = field(QStringLiteral("serviceLabel"), QStringLiteral("design_services"));
    connect(m_serviceLabel->edit(), &QLineEdit::textEdited, this, [this] {
        m_serviceLabel->setError({});
        markDirty();
    });
    m_serviceNameBox = labelled(&m_serviceLabelLabel, m_serviceLabel);
    column->addWidget(m_serviceNameBox);

    m_margin = field(QStringLiteral("budgetMargin"), QStringLiteral("percent"));
    connect(m_margin->edit(), &QLineEdit::textEdited, this, &BudgetBuilderScreen::applyMargin);
    m_marginBox = labelled(&m_marginLabel, m_margin);
    auto *marginRow = new QHBoxLayout;
    m_marginRow = marginRow;
    marginRow->setSpacing(Metrics::kSpace12);
    marginRow->addWidget(m_marginBox, 0, Qt::AlignBottom | Qt::AlignLeft);
    m_reuseService = new Button(QString(), Button::Kind::Text, m_sections);
    m_reuseService->setObjectName(QStringLiteral("reuseService"));
    m_reuseService->setIconName(QStringLiteral("history"));
    m_reuseService->setCompact(true);
    connect(m_reuseService, &QAbstractButton::clicked, this, &BudgetBuilderScreen::pickService);
    marginRow->addWidget(m_reuseService, 0, Qt::AlignBottom | Qt::AlignLeft);
    marginRow->addStretch(1);
    column->addLayout(marginRow);
    m_marginNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_sections);
    m_marginNote->setWordWrap(true);
    column->addWidget(m_marginNote);

    m_itemsHeader = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Text, m_sections);
    column->addWidget(m_itemsHeader);
    m_itemsCaption = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_sections);
    m_itemsCaption->setWordWrap(true);
    column->addWidget(m_itemsCaption);
    m_itemsBox = linesListBox(column);
    m_addItem = linesAddButton(m_sections, column, QStringLiteral("addItem"));
    connect(m_addItem, &QAbstractButton::clicked, this, [this] { addLine(ListKind::Items); });
    m_itemsBand = new TotalBand(m_sections);
    m_itemsBand->setObjectName(QStringLiteral("itemsBand"));
    column->addWidget(m_itemsBand);
}

void BudgetBuilderScreen::setupExtras() {
    QVBoxLayout *column = nullptr;
    m_extrasPanel = panel(ColorRole::Income, &m_extrasTitle, &m_extrasCaption, &column);
    m_extrasBox = linesListBox(column);
    m_addExtra = linesAddButton(m_sections, column, QStringLiteral("addExtra"));
    connect(m_addExtra, &QAbstractButton::clicked, this, [this] { addLine(ListKind::Extras); });
    m_extrasBand = new TotalBand(m_sections);
    m_extrasBand->setObjectName(QStringLiteral("extrasBand"));
    column->addWidget(m_extrasBand);
}

void BudgetBuilderScreen::setupExpenses() {
    QVBoxLayout *column = nullptr;
    panel(ColorRole::Expense, &m_expensesTitle, &m_expensesCaption, &column);
    m_chargeRow = new LabelledRow(QString(), m_sections);
    m_chargeRow->setObjectName(QStringLiteral("chargeExpensesRow"));
    Switch *toggle = m_chargeRow->addSwitch();
    toggle->setObjectName(QStringLiteral("chargeExpenses"));
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_chargeExpenses)
            setChargeExpenses(on);
    });
    column->addWidget(m_chargeRow);
    m_expensesBox = linesListBox(column);
    m_addExpense = linesAddButton(m_sections, column, QStringLiteral("addExpense"));
    connect(m_addExpense, &QAbstractButton::clicked, this, [this] { addLine(ListKind::Expenses); });
}

// The payment plan's section sits here, between the costs and the summary:
// it shows the plan editor with the quote's total and currency and hands
// every change to setPaymentPlan().
void BudgetBuilderScreen::setupPayment() {
    panel(ColorRole::Primary, &m_paymentTitle, &m_paymentCaption, &m_paymentSlot);
}

// The editor reads the quote's plan once, so it comes only when the quote is there.
void BudgetBuilderScreen::showPaymentPanel() {
    if (m_paymentPanel)
        return;
    m_paymentPanel = new BudgetPaymentPanel(m_api, m_paymentTermsLabel, m_paymentInstalments, m_sections);
    connect(m_paymentPanel, &BudgetPaymentPanel::changed, this,
            [this](const std::optional<QString> &label, const QList<PaymentInstalment> &instalments) {
                setPaymentPlan(label, instalments);
            });
    m_paymentSlot->addWidget(m_paymentPanel);
    m_paymentPanel->show();
    m_paymentPanel->setTotal(totals().quoteTotal, m_currency);
}

void BudgetBuilderScreen::setupSummary() {
    m_summary = new SummaryCard(m_sections);
    m_summary->setObjectName(QStringLiteral("budgetSummary"));
    budget_lines_section::SummaryLabels &s = m_summary->labels;
    s.whatCustomerSees = m_summary->caption();
    s.serviceRow = m_summary->row(&s.serviceWords, &s.service, QStringLiteral("summaryService"), TextStyle::Body);
    s.extrasRow = m_summary->row(&s.extrasWords, &s.extras, QStringLiteral("summaryExtras"), TextStyle::Body);
    s.extrasDivider = m_summary->divider();
    m_summary->row(&s.totalWords, &s.total, QStringLiteral("summaryTotal"), TextStyle::Headline);
    s.inBooks = new TextLabel(QString(), TextStyle::Caption, ColorRole::OnPrimary, m_summary);
    s.inBooks->setObjectName(QStringLiteral("summaryInBooks"));
    s.inBooks->setAlignment(Qt::AlignRight);
    m_summary->column()->addWidget(s.inBooks);
    m_summary->divider();
    s.whatIsLeft = m_summary->caption();
    m_summary->row(&s.leftTotalWords, &s.leftTotal, QStringLiteral("summaryLeftTotal"), TextStyle::Body);
    m_summary->row(&s.costWords, &s.cost, QStringLiteral("summaryCost"), TextStyle::Body);
    m_summary->divider();
    m_summary->row(&s.earningsWords, &s.earnings, QStringLiteral("summaryEarnings"), TextStyle::TitleMedium);
    m_sectionsLayout->addWidget(m_summary);
}

void BudgetBuilderScreen::retranslateLines() {
    const bool product = isProduct();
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
    m_paymentTitle->setText(tr2(QStringLiteral("Forma de pago"), QStringLiteral("Payment")));
    m_paymentCaption->setText(
        tr2(QStringLiteral("Cómo se paga lo cotizado. Aparece en el contrato que firma el cliente."),
            QStringLiteral("How the quote gets paid. It appears on the contract the customer signs.")));
    m_chargeRow->setTitle(
        tr2(QStringLiteral("Cobrar los gastos al cliente"), QStringLiteral("Bill the costs to the customer")));
    m_chargeRow->setCaption(tr2(
        QStringLiteral("Se suman al total y aparecen detallados. Recuperas ese gasto en vez de asumirlo, así que tu "
                       "ganancia sube."),
        QStringLiteral("Added to the total and itemised. You recover the cost instead of absorbing it, so your margin "
                       "goes up.")));
    m_addExpense->setCaption(tr2(QStringLiteral("Agregar gasto"), QStringLiteral("Add cost")));
    budget_lines_section::SummaryLabels &s = m_summary->labels;
    s.whatCustomerSees->setText(
        tr2(QStringLiteral("Lo que ve el cliente"), QStringLiteral("What the customer sees")).toUpper());
    s.serviceWords->setText(tr2(QStringLiteral("Servicio"), QStringLiteral("Service")));
    s.extrasWords->setText(QStringLiteral("Extras"));
    s.totalWords->setText(QStringLiteral("Total"));
    s.whatIsLeft->setText(tr2(QStringLiteral("Lo que queda para ti"), QStringLiteral("What is left for you")).toUpper());
    s.leftTotalWords->setText(QStringLiteral("Total"));
    s.costWords->setText(tr2(QStringLiteral("Costo total"), QStringLiteral("Total cost")));
    s.earningsWords->setText(tr2(QStringLiteral("Tu ganancia"), QStringLiteral("Your earnings")));
    for (ListKind list : {ListKind::Items, ListKind::Extras, ListKind::Expenses})
        for (BudgetLineRow *row : rowsOf(list))
            row->retranslate();
}

void BudgetBuilderScreen::renderLines() {
    const bool product = isProduct();
    const bool posted = isPosted();
    m_serviceNameBox->setVisible(!product);
    m_marginBox->setFixedWidth(product ? QWIDGETSIZE_MAX : kMarginWidth);
    m_marginBox->setSizePolicy(product ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_marginRow->setDirection(m_stackMargin ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_reuseService->setVisible(!product && !posted);
    m_reuseService->setEnabled(!m_busy);
    m_itemsHeader->setVisible(!product);
    m_itemsCaption->setVisible(!product);
    m_extrasPanel->setVisible(!product);
    m_expensesCaption->setText(
        m_chargeExpenses
            ? tr2(QStringLiteral("Se suman al total y el cliente los ve detallados."),
                  QStringLiteral("Added to the total, and itemised for the customer."))
            : tr2(QStringLiteral("Costos sin ganancia: movilidad, otros. No se le cobran al cliente aparte."),
                  QStringLiteral("Costs with no margin: transport, sundries. Not billed on separately.")));
    {
        const QSignalBlocker block(m_chargeRow->switchButton());
        m_chargeRow->switchButton()->setChecked(m_chargeExpenses);
    }
    m_chargeRow->setEnabled(!isLocked());
    for (Button *add : {m_addItem, m_addExtra, m_addExpense}) {
        add->setVisible(!posted);
        add->setEnabled(!m_busy);
    }

    const QString defaultConcept = tr2(QStringLiteral("Concepto"), QStringLiteral("Concept"));
    const QString defaultHint = tr2(QStringLiteral("ej. Saxofonista, Botella de vino"),
                                    QStringLiteral("e.g. Saxophonist, Bottle of wine"));
    struct Look {
        ListKind list;
        QString prefix;
        QString conceptLabel;
        QString hint;
        bool prices;
    };
    const Look looks[] = {
        {ListKind::Items, QStringLiteral("item"),
         product ? tr2(QStringLiteral("Producto"), QStringLiteral("Product")) : defaultConcept,
         product ? tr2(QStringLiteral("ej. Camisa de vestir talla L"), QStringLiteral("e.g. Dress shirt, size L"))
                 : defaultHint,
         true},
        {ListKind::Extras, QStringLiteral("extra"), defaultConcept, defaultHint, true},
        {ListKind::Expenses, QStringLiteral("expense"), defaultConcept,
         tr2(QStringLiteral("ej. Pasajes de taxi"), QStringLiteral("e.g. Taxi fares")), m_chargeExpenses},
    };
    for (const Look &look : looks) {
        const QList<BudgetLineRow *> &rows = rowsOf(look.list);
        for (int i = 0; i < rows.size(); ++i) {
            BudgetLineRow *row = rows.at(i);
            const budget_figures::Line line = row->texts();
            const double cost = budget_figures::lineTotal(line);
            const double sale = budget_figures::lineSale(line);
            QString footer;
            if (cost > 0 || sale > 0) {
                if (!(sale > 0))
                    footer = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QStringLiteral("  ") + m(cost);
                else if (!(cost > 0))
                    footer = tr2(QStringLiteral("Cobras"), QStringLiteral("Charged")) + QStringLiteral("  ") + m(sale);
                else
                    footer = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QLatin1Char(' ') + m(cost) +
                             QStringLiteral("  ·  ") + tr2(QStringLiteral("Cobras"), QStringLiteral("Charged")) +
                             QLatin1Char(' ') + m(sale) + QStringLiteral("  ·  ") +
                             tr2(QStringLiteral("Margen"), QStringLiteral("Margin")) + QLatin1Char(' ') +
                             m(budget_figures::lineMargin(line));
            }
            row->setNames(look.prefix, i);
            row->setConcept(look.conceptLabel, look.hint);
            row->setCurrency(m_currency);
            row->setPriceShown(look.prices);
            row->setFooter(footer, budget_figures::lineMargin(line) < 0, posted, m_busy);
        }
    }

    auto band = [this](TotalBand *target, const QString &label, double cost, double sale) {
        const double margin = sale - cost;
        QString detail;
        if (cost > 0)
            detail = tr2(QStringLiteral("Cuesta"), QStringLiteral("Costs")) + QLatin1Char(' ') + m(cost) +
                     QStringLiteral("  ·  ") + tr2(QStringLiteral("Margen"), QStringLiteral("Margin")) +
                     QLatin1Char(' ') + m(margin) + QStringLiteral(" (") +
                     budget_figures::trimZeros(margin / cost * 100) + QStringLiteral("%)");
        target->show(label, m(sale), detail, margin < 0);
    };
    const QList<budget_figures::Line> items = lines(ListKind::Items);
    const QList<budget_figures::Line> extras = lines(ListKind::Extras);
    band(m_itemsBand,
         product ? tr2(QStringLiteral("Total de productos (suma de la lista)"),
                       QStringLiteral("Products total (sum of the list)"))
                 : tr2(QStringLiteral("Precio del servicio (suma de sus items)"),
                       QStringLiteral("Service price (sum of its items)")),
         budget_figures::costOf(items), budget_figures::saleOf(items));
    band(m_extrasBand, tr2(QStringLiteral("Total de extras"), QStringLiteral("Extras total")),
         budget_figures::costOf(extras), budget_figures::saleOf(extras));
}

void BudgetBuilderScreen::renderSummary() {
    const budget_figures::Totals t = totals();
    // The shares' amounts follow the total and the currency as they change.
    if (m_paymentPanel)
        m_paymentPanel->setTotal(t.quoteTotal, m_currency);
    budget_lines_section::SummaryLabels &s = m_summary->labels;
    const bool split = t.extrasPrice > 0;
    s.serviceRow->setVisible(split);
    s.extrasRow->setVisible(split);
    s.extrasDivider->setVisible(split);
    s.service->setText(m(t.servicePrice));
    s.extras->setText(m(t.extrasPrice));
    showTotal(s.total, t.quoteTotal, m(t.quoteTotal));
    s.inBooks->setVisible(isForeign());
    s.inBooks->setText(tr2(QStringLiteral("En tu libro: "), QStringLiteral("In your books: ")) +
                       money(t.quoteTotal * budget_figures::rate(m_rate->text()), homeCurrency()));
    showTotal(s.leftTotal, t.quoteTotal, m(t.quoteTotal));
    s.cost->setText(m(-t.expenseTotal));
    showTotal(s.earnings, t.earnings, m(t.earnings));
}

// ---- Lines --------------------------------------------------------------------------------------

BudgetLineRow *BudgetBuilderScreen::newLine(ListKind list) {
    auto *row = new BudgetLineRow(list == ListKind::Expenses ? ColorRole::Expense : ColorRole::Income, m_sections);
    row->setNarrow(m_narrow);
    rowsOf(list).append(row);
    boxOf(list)->addWidget(row);
    connect(row, &BudgetLineRow::changed, this, &BudgetBuilderScreen::markDirty);
    connect(row, &BudgetLineRow::submitted, this, [this] { save(); });
    connect(row, &BudgetLineRow::costEdited, this, [this, list, row] { repriceLine(list, row); });
    connect(row, &BudgetLineRow::reuseClicked, this, [this, list, row] {
        const int index = int(rowsOf(list).indexOf(row));
        if (index >= 0)
            pickExpenseFor(list, index);
    });
    connect(row, &BudgetLineRow::removeClicked, this, [this, list, row] {
        const int index = int(rowsOf(list).indexOf(row));
        if (index >= 0)
            removeLine(list, index);
    });
    return row;
}

void BudgetBuilderScreen::clearLines(ListKind list) {
    for (BudgetLineRow *row : rowsOf(list)) {
        // Released quietly: a line on its way out changes nothing.
        row->disconnect(this);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    rowsOf(list).clear();
}

void BudgetBuilderScreen::addLine(ListKind list) {
    if (m_busy)
        return;
    m_dirty = true;
    BudgetLineRow *row = newLine(list);
    render();
    // The user added the line to write in it: its concept takes the keyboard, and the line comes into view once
    // shown and laid out (its fields and footer settle only as the layouts' pending requests run).
    row->focusConcept();
    QTimer::singleShot(0, row, [this, row] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        scrollArea()->ensureWidgetVisible(row);
    });
}

void BudgetBuilderScreen::removeLine(ListKind list, int index) {
    QList<BudgetLineRow *> &rows = rowsOf(list);
    if (m_busy || index < 0 || index >= rows.size())
        return;
    m_dirty = true;
    BudgetLineRow *row = rows.takeAt(index);
    row->disconnect(this);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    // A list that had lines never shows none.
    if (rows.isEmpty())
        newLine(list);
    render();
}

void BudgetBuilderScreen::repriceLine(ListKind list, BudgetLineRow *row) {
    if (list == ListKind::Expenses && !m_chargeExpenses)
        return;
    if (const std::optional<QString> price = budget_figures::repriced(row->texts().cost, m_margin->text()))
        row->setPriceText(*price);
}

void BudgetBuilderScreen::applyMargin() {
    if (!m_margin->trimmedText().isEmpty())
        for (ListKind list : {ListKind::Items, ListKind::Extras})
            for (BudgetLineRow *row : rowsOf(list))
                if (const std::optional<QString> price = budget_figures::repriced(row->texts().cost, m_margin->text()))
                    row->setPriceText(*price);
    markDirty();
}

void BudgetBuilderScreen::setChargeExpenses(bool on) {
    if (isLocked())
        return;
    m_chargeExpenses = on;
    markDirty();
}

void BudgetBuilderScreen::pickService() {
    QPointer<BudgetBuilderScreen> self(this);
    ServicePickerSheet::pick(m_api, this, this, [self](std::optional<ServiceSuggestion> service) {
        if (self && service)
            self->useService(*service);
    });
}

// Picks write without repricing; only a margin that comes with the service reprices.
void BudgetBuilderScreen::useService(const ServiceSuggestion &service) {
    m_serviceLabel->setText(service.label);
    if (service.marginPct)
        m_margin->setText(budget_figures::trimZeros(*service.marginPct));
    markDirty();
    if (service.marginPct)
        applyMargin();
}

void BudgetBuilderScreen::pickExpenseFor(ListKind list, int index) {
    QPointer<BudgetBuilderScreen> self(this);
    ExpensePickerSheet::pick(m_api, this, this, [self, list, index](std::optional<ServiceSuggestion> expense) {
        if (self && expense)
            self->useExpense(list, index, *expense);
    });
}

void BudgetBuilderScreen::useExpense(ListKind list, int index, const ServiceSuggestion &expense) {
    const QList<BudgetLineRow *> &rows = rowsOf(list);
    if (index < 0 || index >= rows.size())
        return;
    rows.at(index)->setLabelText(expense.label);
    rows.at(index)->setCostText(budget_figures::moneyText(expense.amount));
    markDirty();
}
