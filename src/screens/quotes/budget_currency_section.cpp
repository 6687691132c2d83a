// The quote's currency and its rate into the book's currency.
#include "screens/quotes/budget_currency_section.h"

#include "core/money.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/budget_form_parts.h"
#include "screens/quotes/budget_page_draft.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/options_sheet.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace budget_currency_section {

// A currency chip: the symbol in bold over the code, tinted green while chosen.
class CurrencyChip : public QAbstractButton {
public:
    // The labels let mouse events through, so a press on the text reaches the button beneath and
    // counts as a click on the chip.
    explicit CurrencyChip(QWidget *parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace4, Metrics::kSpace8);
        column->setSpacing(0);
        m_top = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, this);
        m_bottom = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, this);
        for (TextLabel *l : {m_top, m_bottom}) {
            l->setAlignment(Qt::AlignCenter);
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(l);
        }
        // paintEvent() looks its colours up in the theme each time, so a theme change needs only a
        // repaint.
        Theme::repaintOnChange(this);
    }
    // Sets everything the chip displays in one call. The name hides QWidget::show(), so a plain
    // show() on a CurrencyChip pointer doesn't compile.
    void show(const QString &top, const QString &bottom, bool chosen) {
        m_top->setText(top);
        m_bottom->setText(bottom);
        m_chosen = chosen;
        m_top->setColorRole(chosen ? ColorRole::Income : ColorRole::Text);
        m_bottom->setColorRole(chosen ? ColorRole::Income : ColorRole::Muted);
        update();
    }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pen = m_chosen ? 1.4 : 1.0;
        // A stroke is centred on its path, so the box is drawn in by half the pen to keep the
        // border inside the widget. With the chosen pen of 1.4, a chip 100 wide gets a box from
        // 0.7 to 99.3.
        const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        // Set before the drawing below, so border and fill both fade when the chip is disabled.
        // The labels paint themselves and aren't touched by it.
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.setPen(QPen(themeColor(m_chosen ? ColorRole::Income : ColorRole::Divider), pen));
        p.setBrush(themeColor(m_chosen ? ColorRole::IncomeTint : ColorRole::Surface));
        p.drawRoundedRect(box, Metrics::kRadius14, Metrics::kRadius14);
    }

private:
    TextLabel *m_top;
    TextLabel *m_bottom;
    bool m_chosen = false;
};

} // namespace budget_currency_section

using budget_currency_section::CurrencyChip;

// Keeps a reference to the draft, not a copy, so the draft must outlive this object. The
// constructor sets no captions and calls neither retranslate() nor render(), so the owner has to
// call both before the section reads properly.
BudgetCurrencySection::BudgetCurrencySection(const BudgetPageDraft &draft, QWidget *parent, QVBoxLayout *sections)
    : QObject(parent), m_draft(draft), m_parent(parent) {
    QVBoxLayout *column = nullptr;
    budget_form::panel(parent, sections, ColorRole::Primary, &m_title, nullptr, &column);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(Metrics::kSpace8);
    // The first three chips stand for positions in shown() and go into m_chips; the fourth opens
    // the list of other currencies and is kept apart in m_otherChip.
    for (int i = 0; i < 4; ++i) {
        auto *chip = new CurrencyChip(parent);
        chips->addWidget(chip, 1);
        if (i == 3) {
            m_otherChip = chip;
            chip->setObjectName(QStringLiteral("currencyOther"));
            connect(chip, &QAbstractButton::clicked, this, &BudgetCurrencySection::pickOther);
        } else {
            m_chips.append(chip);
            chip->setObjectName(QStringLiteral("currencyChip%1").arg(i));
            connect(chip, &QAbstractButton::clicked, this, [this, i] {
                // The list is worked out again at the click, because the currency at a position
                // can change with the draft. A position past its end reports nothing.
                const QStringList codes = shown();
                if (i < codes.size())
                    emit chosen(codes.at(i));
            });
        }
    }
    column->addLayout(chips);
    setupRate(column);
}

// Puts the rate's explanation, field, lookup button and note in one box, so render() can show or
// hide them together.
void BudgetCurrencySection::setupRate(QVBoxLayout *column) {
    m_rateBox = new QWidget(m_parent);
    auto *rate = new QVBoxLayout(m_rateBox);
    rate->setContentsMargins(0, 0, 0, 0);
    rate->setSpacing(Metrics::kSpace8);
    m_rateLine = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_rateBox);
    m_rateLine->setWordWrap(true);
    rate->addWidget(m_rateLine);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    m_rate = new TextField(QString(), m_rateBox);
    m_rate->setName(QStringLiteral("exchangeRate"));
    m_rate->setCompact(true);
    m_rate->setLeadingIcon(QStringLiteral("swap_horiz"));
    m_rate->setText(m_draft.rateText);
    // Only a hint to on-screen keyboards: it doesn't check or restrict what is typed.
    m_rate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for the user's typing and not for setText(), so render() can write the
    // field without reporting a new rate.
    connect(m_rate->edit(), &QLineEdit::textEdited, this, &BudgetCurrencySection::rateEdited);
    row->addWidget(m_rate, 1, Qt::AlignBottom);
    m_fetch = new Button(QString(), Button::Kind::Outline, m_rateBox);
    m_fetch->setObjectName(QStringLiteral("fetchRate"));
    // Maximum keeps the button no wider than its caption needs, and the field takes the rest of
    // the row.
    m_fetch->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_fetch, &QAbstractButton::clicked, this, &BudgetCurrencySection::fetchAsked);
    row->addWidget(m_fetch, 0, Qt::AlignBottom);
    rate->addLayout(row);
    m_rateNote = new TextLabel(QString(), TextStyle::Caption, ColorRole::Muted, m_rateBox);
    m_rateNote->setObjectName(QStringLiteral("rateNote"));
    rate->addWidget(m_rateNote);
    column->addWidget(m_rateBox);
}

// Derived from the draft on each call, so there is no stored list to keep in step when the home or
// quote currency changes.
QStringList BudgetCurrencySection::shown() const {
    return budget_figures::shownCurrencies(m_draft.homeCurrency, m_draft.currency);
}

// Only reports the choice through chosen(); the draft and the chips stay as they are until the
// owner changes the draft and renders.
void BudgetCurrencySection::pickOther() {
    const QStringList more = budget_figures::moreCurrencies(shown());
    QList<SheetOption> options;
    for (const QString &code : more) {
        const CurrencyInfo &info = currencyInfo(code);
        options.append({QString(), info.symbol + QStringLiteral("  ") + info.name, info.code,
                        QStringLiteral("currency_") + code, false, false});
    }
    QPointer<BudgetCurrencySection> self(this);
    OptionsSheet::pick(m_otherChip, tr2(QStringLiteral("Elige una moneda"), QStringLiteral("Choose a currency")),
                       options, this, [self, more](int index) {
                           if (self && index >= 0 && index < more.size())
                               emit self->chosen(more.at(index));
                       });
}

// Sets only the two fixed captions. The other texts are written by render(), so a change of
// language needs both calls.
void BudgetCurrencySection::retranslate() {
    m_title->setText(tr2(QStringLiteral("Moneda de la cotización"), QStringLiteral("Quote currency")));
    m_rate->setLabel(tr2(QStringLiteral("Tipo de cambio"), QStringLiteral("Exchange rate")));
}

// Brings every widget in line with the draft. It emits none of this class's signals itself, so the
// owner can call it after any change.
void BudgetCurrencySection::render() {
    const QStringList codes = shown();
    const bool locked = m_draft.isLocked();
    for (int i = 0; i < m_chips.size(); ++i) {
        // value() gives an empty code when there are fewer currencies than chips, where at() would
        // be out of range.
        const CurrencyInfo &info = currencyInfo(codes.value(i));
        m_chips.at(i)->show(info.symbol, info.code, info.code == m_draft.currency);
        m_chips.at(i)->setEnabled(!locked);
    }
    // Not drawn as chosen, because the quote's own currency is among the first chips.
    m_otherChip->show(QStringLiteral("…"), tr2(QStringLiteral("Otra…"), QStringLiteral("Other…")), false);
    // Also disabled when no currency is left to offer, so the sheet doesn't open empty.
    m_otherChip->setEnabled(!locked && !budget_figures::moreCurrencies(codes).isEmpty());
    m_rateBox->setVisible(m_draft.isForeign());
    // The rate is home currency per unit of quote currency. For a USD quote in a PEN book, 3.75
    // means that 1 USD is worth 3.75 PEN.
    m_rateLine->setText(tr2(QStringLiteral("Cuántos %1 vale 1 %2. Se usa al registrar en tu libro."),
                            QStringLiteral("How many %1 one %2 is worth. Used when recording it in your books."))
                            .arg(m_draft.homeCurrency, m_draft.currency));
    // Written only when the draft's rate is not what the field shows: typing is never undone under the caret.
    if (m_rate->text() != m_draft.rateText)
        m_rate->setText(m_draft.rateText);
    m_rate->setEnabled(!locked);
    // Disabled during a lookup, so a second one can't be asked for by clicking. The rate field
    // stays open to typing meanwhile.
    m_fetch->setEnabled(!locked && !m_draft.fetchingRate);
    m_fetch->setBusy(m_draft.fetchingRate);
    m_fetch->setCaption(tr2(QStringLiteral("Traer"), QStringLiteral("Fetch")));
    // The note takes up room only when the draft has one.
    m_rateNote->setVisible(m_draft.rateNote.has_value());
    m_rateNote->setText(m_draft.rateNote.value_or(QString()));
}
