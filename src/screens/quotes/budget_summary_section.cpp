// The closing card of the quote builder: what the customer pays and what is left.
#include "screens/quotes/budget_summary_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_page_draft.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace budget_summary_section {

// The labels of the summary, kept by its section.
struct SummaryLabels {
    // These stay null until the section's constructor fills them through caption(), row() and
    // divider(); retranslate() and render() use them without a check, so a label added here must
    // be built there too.
    TextLabel *whatCustomerSees = nullptr;
    QWidget *serviceRow = nullptr;
    TextLabel *serviceWords = nullptr;
    TextLabel *service = nullptr;
    QWidget *extrasRow = nullptr;
    TextLabel *extrasWords = nullptr;
    TextLabel *extras = nullptr;
    // Kept, unlike the card's other dividers, because render() hides it together with the two rows
    // above it.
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
    // The base class is built before the members, so body() can already hand over the column that
    // the builders below append to.
    explicit SummaryCard(QWidget *parent) : Card(Look::Brand, parent), m_column(body()) {
        m_column->setSpacing(Metrics::kSpace8);
    }
    SummaryLabels labels;
    QVBoxLayout *column() const { return m_column; }
    // Adds an empty, faded heading at the end of the column; its words come later from
    // retranslate().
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
        // The column takes rows in the order of the calls. The amount has the style asked for,
        // while the words stay at Body or go no further than BodyStrong: a Headline total is a
        // large figure beside ordinary strong words.
        auto *box = new QWidget(this);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        *words = new TextLabel(QString(), style == TextStyle::Body ? TextStyle::Body : TextStyle::BodyStrong,
                               ColorRole::OnPrimary, box);
        // The stretch gives the words all the spare width, which pushes the amount to the right
        // edge.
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

} // namespace budget_summary_section

using budget_summary_section::SummaryCard;

namespace {
// A negative total in light red: white would read as money in hand.
void showSummaryTotal(TextLabel *label, Cents amount, const QString &text) {
    // The colour is set on each call, not just for a loss, because the same label is reused: a
    // total going from -20 to 20 must turn white again.
    label->setText(text);
    label->setColorRole(amount.isNegative() ? ColorRole::DangerTint : ColorRole::OnPrimary);
}
} // namespace

// The draft is held by reference and read at each render(), so it has to outlive this section. The
// calls below also fix the order of the card from top to bottom.
BudgetSummarySection::BudgetSummarySection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections)
    : QObject(parent), m_draft(draft), m_card(new SummaryCard(parent)) {
    m_card->setObjectName(QStringLiteral("budgetSummary"));
    budget_summary_section::SummaryLabels &s = m_card->labels;
    s.whatCustomerSees = m_card->caption();
    s.serviceRow = m_card->row(&s.serviceWords, &s.service, QStringLiteral("summaryService"), TextStyle::Body);
    s.extrasRow = m_card->row(&s.extrasWords, &s.extras, QStringLiteral("summaryExtras"), TextStyle::Body);
    s.extrasDivider = m_card->divider();
    m_card->row(&s.totalWords, &s.total, QStringLiteral("summaryTotal"), TextStyle::Headline);
    s.inBooks = new TextLabel(QString(), TextStyle::Caption, ColorRole::OnPrimary, m_card);
    s.inBooks->setObjectName(QStringLiteral("summaryInBooks"));
    s.inBooks->setAlignment(Qt::AlignRight);
    m_card->column()->addWidget(s.inBooks);
    m_card->divider();
    s.whatIsLeft = m_card->caption();
    m_card->row(&s.leftTotalWords, &s.leftTotal, QStringLiteral("summaryLeftTotal"), TextStyle::Body);
    m_card->row(&s.costWords, &s.cost, QStringLiteral("summaryCost"), TextStyle::Body);
    m_card->divider();
    m_card->row(&s.earningsWords, &s.earnings, QStringLiteral("summaryEarnings"), TextStyle::TitleMedium);
    sections->addWidget(m_card);
}

// Writes the fixed words only. The line with the amount in the books mixes words and a figure, so
// a change of language needs render() as well.
void BudgetSummarySection::retranslate() {
    budget_summary_section::SummaryLabels &s = m_card->labels;
    s.whatCustomerSees->setText(
        tr2(QStringLiteral("Lo que ve el cliente"), QStringLiteral("What the customer sees")).toUpper());
    s.serviceWords->setText(tr2(QStringLiteral("Servicio"), QStringLiteral("Service")));
    s.extrasWords->setText(QStringLiteral("Extras"));
    s.totalWords->setText(QStringLiteral("Total"));
    s.whatIsLeft->setText(tr2(QStringLiteral("Lo que queda para ti"), QStringLiteral("What is left for you")).toUpper());
    s.leftTotalWords->setText(QStringLiteral("Total"));
    s.costWords->setText(tr2(QStringLiteral("Costo total"), QStringLiteral("Total cost")));
    s.earningsWords->setText(tr2(QStringLiteral("Tu ganancia"), QStringLiteral("Your earnings")));
}

void BudgetSummarySection::render(const budget_figures::Totals &t) {
    auto m = [this](Cents amount) { return money(amount, m_draft.currency); };
    budget_summary_section::SummaryLabels &s = m_card->labels;
    // Without extras the service price alone would repeat the total, so the breakdown goes. With a
    // service of 100 and extras of 20 both rows show; with extras of 0 just the total is left.
    const bool split = t.extrasPrice.isPositive();
    s.serviceRow->setVisible(split);
    s.extrasRow->setVisible(split);
    s.extrasDivider->setVisible(split);
    s.service->setText(m(t.servicePrice));
    s.extras->setText(m(t.extrasPrice));
    showSummaryTotal(s.total, t.quoteTotal, m(t.quoteTotal));
    s.inBooks->setVisible(m_draft.isForeign());
    // The text is written even while the line is hidden, so it is up to date when it shows. The
    // rate is read from the draft's typed text on each call.
    s.inBooks->setText(tr2(QStringLiteral("En tu libro: "), QStringLiteral("In your books: ")) +
                       money(t.quoteTotal.converted(budget_figures::rate(m_draft.rateText)), m_draft.homeCurrency));
    // The same total as above, repeated as the start of the second sum: what is left begins from
    // what the customer pays.
    showSummaryTotal(s.leftTotal, t.quoteTotal, m(t.quoteTotal));
    // Negated so that it reads as a subtraction: expenses of 30 show as -30 under a total of 100.
    // The earnings are taken from the totals as they come, not worked out here.
    s.cost->setText(m(-t.expenseTotal));
    showSummaryTotal(s.earnings, t.earnings, m(t.earnings));
}
