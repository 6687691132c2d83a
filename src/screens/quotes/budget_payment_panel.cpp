/*
 * Lets the user choose how a quote is paid: no plan, a ready-made split, a saved rule or a custom
 * split edited share by share, with a date for each share. The state is the list of shares, the
 * label and the custom flag; chips and cards are drawn from it. An edit changes that state first,
 * then redraws, then reports label and shares through changed(). Cards run parallel to the shares
 * by position, so both lists must grow and shrink together. Saved rules arrive later from the
 * server, and saving a custom split turns it into a chosen rule.
 */
#include "screens/quotes/budget_payment_panel.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_number.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/payment_plan.h"
#include "ui/date_picker_dialog.h"
#include "ui/flow_layout.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/snack_bar.h"
#include "ui/text_question_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kPanelPercentWidth = 110; // the percent field of a custom share
constexpr int kPanelRemoveDiameter = 32;
constexpr int kPanelDateHeight = 42; // the date button, as tall as the note field above it

// Looked up at each call, so a plan chosen after a language change gets its note in the new
// language.
QString planSigningText() { return tr2(QStringLiteral("A la firma"), QStringLiteral("On signing")); }
QString planDeliveryText() { return tr2(QStringLiteral("Contra entrega"), QStringLiteral("On delivery")); }

// Leaves the due date unset; choose() carries over a date the user had already picked for that
// position.
PaymentInstalment panelShare(double percent, const std::optional<QString> &note) {
    PaymentInstalment p;
    p.percent = percent;
    p.note = note;
    return p;
}

} // namespace

// Serves both as the chip's caption and as the label stored with the plan: renderChips() compares
// the two to decide whether the chip is chosen.
QString BudgetPaymentPanel::paidInFullText() {
    return tr2(QStringLiteral("Al contado"), QStringLiteral("Paid in full"));
}

QList<PaymentInstalment> BudgetPaymentPanel::paidInFull() { return {panelShare(100, planSigningText())}; }

QList<PaymentInstalment> BudgetPaymentPanel::fiftyFifty() {
    return {panelShare(50, planSigningText()), panelShare(50, planDeliveryText())};
}

// The column layout has to exist before the setup calls, as each adds its box to layout(), and
// their order is the order on screen: chips, cards, footer. The first render() comes before
// loadSaved(), so the fixed plans are usable while the saved rules are still on their way. Nothing
// here emits changed(), since the given plan is the starting point and not an edit.
BudgetPaymentPanel::BudgetPaymentPanel(ApiService &api, const std::optional<QString> &label,
                                       const QList<PaymentInstalment> &instalments, QWidget *parent)
    : QWidget(parent), m_api(api), m_label(label), m_rows(instalments), m_currency(api.session().currencyCode()) {
    setObjectName(QStringLiteral("budgetPaymentPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace14);
    setupChips();
    setupCards();
    setupFooter();
    onLanguageChange(
        this, [this] { render(); }, false);
    render();
    loadSaved();
}

// A label means nothing without shares, so an empty plan reports none, whatever m_label holds.
std::optional<QString> BudgetPaymentPanel::reportedLabel() const { return m_rows.isEmpty() ? std::nullopt : m_label; }

// Only the cards show money, so the chips are left alone. The plan itself is made of percentages
// and does not change with the total, hence no changed().
void BudgetPaymentPanel::setTotal(Cents total, const QString &currency) {
    m_total = total;
    m_currency = currency;
    renderCards();
}

// Qt sends this event also when a parent is enabled or disabled. renderCards() folds the panel's
// enabled state into the save button's own, so without a redraw here that button would stay off
// after the panel comes back.
void BudgetPaymentPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        render();
}

// ---- Sections ------------------------------------------------------------------------

void BudgetPaymentPanel::setupChips() {
    m_chipBox = new QWidget(this);
    m_chipFlow = new FlowLayout(m_chipBox, Metrics::kSpace8);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    layout()->addWidget(m_chipBox);
}

void BudgetPaymentPanel::setupCards() {
    m_cardBox = new QWidget(this);
    m_cardColumn = new QVBoxLayout(m_cardBox);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(Metrics::kSpace10);
    layout()->addWidget(m_cardBox);
}

// The footer belongs to the custom split alone. Its captions start empty because renderCards()
// writes them, in the current language, whenever a custom split is drawn.
void BudgetPaymentPanel::setupFooter() {
    m_footer = new QWidget(this);
    auto *column = new QVBoxLayout(m_footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);
    m_add = new Button(QString(), Button::Kind::Text, m_footer);
    m_add->setObjectName(QStringLiteral("planAddShare"));
    m_add->setIconName(QStringLiteral("add"));
    connect(m_add, &QAbstractButton::clicked, this, &BudgetPaymentPanel::addRow);
    column->addWidget(m_add, 0, Qt::AlignRight);
    m_sum = new TextLabel(QString(), TextStyle::Label, ColorRole::Income, m_footer);
    m_sum->setObjectName(QStringLiteral("planSum"));
    m_sum->setWordWrap(true);
    m_sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(m_sum);
    m_saveRule = new Button(QString(), Button::Kind::Tonal, m_footer);
    m_saveRule->setObjectName(QStringLiteral("planSaveRule"));
    m_saveRule->setIconName(QStringLiteral("bookmark_add"));
    m_saveRule->setCompact(true);
    m_saveRule->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_saveRule, &QAbstractButton::clicked, this, &BudgetPaymentPanel::saveRule);
    column->addWidget(m_saveRule, 0, Qt::AlignRight);
    layout()->addWidget(m_footer);
}

// The reply may come after the panel is gone, so the callback goes through a guarded pointer. On
// failure m_savedTerms keeps what it had, and savedTermsLoaded() is emitted either way: it means
// the request ended, not that it worked.
void BudgetPaymentPanel::loadSaved() {
    QPointer<BudgetPaymentPanel> self(this);
    m_loadCall = m_api.quotes().fetchPaymentTerms(this, [self](Result<QList<PaymentTerm>> r) {
        if (!self)
            return;
        // Without them the panel simply offers no saved rules.
        if (r.ok())
            self->m_savedTerms = r.value();
        // With rules added the set of chips no longer matches, so this redraw makes them anew.
        self->render();
        emit self->savedTermsLoaded();
    });
}

// ---- Choosing and editing --------------------------------------------------------------

void BudgetPaymentPanel::emitChanged() { emit changed(reportedLabel(), m_rows); }

// Replaces the whole plan; no label with no shares is the "Not set" choice. For example, with
// shares dated 1 March and 1 April, choosing "Paid in full" gives one share dated 1 March. The
// April date is dropped, and going back to 50-50 does not bring it back.
void BudgetPaymentPanel::choose(const std::optional<QString> &label, const QList<PaymentInstalment> &shares) {
    m_label = label;
    m_custom = false;
    QList<PaymentInstalment> next;
    next.reserve(shares.size());
    // A picked date stays with its position across plans.
    for (int i = 0; i < shares.size(); ++i) {
        // A date already on the row wins over one that comes with the plan.
        PaymentInstalment s = shares[i];
        if (i < m_rows.size() && m_rows[i].dueDate)
            s.dueDate = m_rows[i].dueDate;
        next.append(s);
    }
    // Assigned only after the loop, which still reads the dates of the old rows.
    m_rows = next;
    rebuildCards();
    render();
    emitChanged();
}

// The current shares become the starting point of the custom split, so choosing a rule and then
// "Custom" lets the user adjust that rule. From "Not set" it starts at 50-50, because a custom
// split has at least one share.
void BudgetPaymentPanel::startCustom() {
    // Read-only cards must be swapped for ones with fields. When the split is already custom the
    // cards stay, and a field being typed in is not destroyed.
    const bool rebuild = !m_custom;
    m_custom = true;
    if (m_rows.isEmpty())
        m_rows = fiftyFifty();
    // Once open to editing, the shares are no longer the named plan. The split goes without a
    // label until it is saved as a rule.
    m_label.reset();
    if (rebuild)
        rebuildCards();
    render();
    emitChanged();
}

// Runs on each keystroke. The redraw updates the amounts and the sum but does not write into the
// percent field, so the caret stays where it was. An index of -1, from a card that has left the
// list, is turned away.
void BudgetPaymentPanel::setPercent(int index, const QString &text) {
    if (!m_custom || index < 0 || index >= m_rows.size())
        return;
    m_rows[index].percent = typedNumber(text);
    render();
    emitChanged();
}

void BudgetPaymentPanel::setNote(int index, const QString &text) {
    if (!m_custom || index < 0 || index >= m_rows.size())
        return;
    // The row gets the trimmed note, and none when it is blank, while the field keeps the text as
    // typed: " 30 days " is stored as "30 days". Writing it back would eat the space just typed
    // before the next word.
    const QString note = text.trimmed();
    m_rows[index].note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    render();
    emitChanged();
}

// The row goes in before its card, as makeCard() reads it. Adding both here keeps the counts
// equal; otherwise renderCards() would rebuild all the cards and the user would lose their place.
void BudgetPaymentPanel::addRow() {
    if (!m_custom)
        return;
    m_rows.append(PaymentInstalment{});
    m_cards.append(makeCard(int(m_rows.size()) - 1));
    render();
    emitChanged();
}

void BudgetPaymentPanel::removeRow(int index) {
    // A custom split never drops below one share.
    if (!m_custom || m_rows.size() < 2 || index < 0 || index >= m_rows.size())
        return;
    m_rows.removeAt(index);
    if (index < m_cards.size()) {
        // Takes out just this card, so the others keep their fields and focus. The click that led
        // here comes from a button inside the card, so deletion waits for the event loop instead
        // of destroying the sender during its own signal.
        ShareCard gone = m_cards.takeAt(index);
        gone.card->hide();
        gone.card->deleteLater();
    }
    render();
    emitChanged();
}

// Unlike the other edits of a share, this works on ready-made and saved plans too, and leaves the
// label as it is.
void BudgetPaymentPanel::pickDate(int index) {
    if (index < 0 || index >= m_rows.size() || !isEnabled())
        return;
    // Today comes from the session. If it is 15 June 2025, the picker runs from 1 January 2024 to
    // 1 January 2030.
    const QDate today = m_api.session().today();
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 5, 1, 1);
    const QDate start = m_rows[index].dueDate ? m_rows[index].dueDate->date() : today;
    QPointer<BudgetPaymentPanel> self(this);
    // The share is named by its position when the picker closes, as the list may have changed meanwhile.
    DatePickerDialog::pick(this, start, first, last, this, [self, index](std::optional<QDate> day) {
        if (self && day)
            self->setDueDate(index, *day);
    });
}

// The index is checked again because the list may have become shorter while the picker was open.
void BudgetPaymentPanel::setDueDate(int index, const QDate &day) {
    if (index < 0 || index >= m_rows.size() || !day.isValid())
        return;
    // The date is stored as midnight local time; pickDate() and renderCards() read back only the
    // day.
    m_rows[index] = m_rows[index].copyWith(QDateTime(day, QTime(0, 0)));
    render();
    emitChanged();
}

// Repeats the conditions that enable the button, so a split that does not add up cannot be saved
// by another route. Closing the question without a name, or with an empty one, leaves everything
// as it was.
void BudgetPaymentPanel::saveRule() {
    if (!m_custom || !isEnabled() || !planAddsUp(m_rows))
        return;
    QPointer<BudgetPaymentPanel> self(this);
    TextQuestionDialog::Question question;
    question.name = QStringLiteral("ruleName");
    question.title = tr2(QStringLiteral("Nombre de la regla"), QStringLiteral("Rule name"));
    question.placeholder = tr2(QStringLiteral("ej. 30-40-30"), QStringLiteral("e.g. 30-40-30"));
    question.text = m_label.value_or(QString());
    question.confirm = tr2(QStringLiteral("Guardar"), QStringLiteral("Save"));
    question.trimmed = true;
    TextQuestionDialog::ask(this, question, this, [self](std::optional<QString> name) {
        if (self && name && !name->isEmpty())
            self->saveRuleAs(*name);
    });
}

// On failure the split stays custom and untouched, so the user can try again. Both outcomes emit
// ruleSaveEnded(); only success also reports a change, since the label is then new.
void BudgetPaymentPanel::saveRuleAs(const QString &name) {
    QPointer<BudgetPaymentPanel> self(this);
    m_saveCall = m_api.quotes().savePaymentTerm(m_rows, name, std::nullopt, this, [self](Result<PaymentTerm> r) {
        if (!self)
            return;
        if (!r.ok()) {
            SnackBar::show(self, failureText(r.error()));
            emit self->ruleSaveEnded(false);
            return;
        }
        const PaymentTerm saved = r.value();
        // The server answers with the rule it already had under that name: it shows once, first.
        QList<PaymentTerm> terms{saved};
        // With rules A, B and C held and B in the answer, the list becomes B, A, C.
        for (const PaymentTerm &t : std::as_const(self->m_savedTerms))
            if (t.id != saved.id)
                terms.append(t);
        self->m_savedTerms = terms;
        // The label is taken from the answer and not from the typed name, because renderChips()
        // marks the chip whose text equals m_label.
        self->m_label = saved.label;
        self->m_custom = false;
        // "Save for reuse" goes with the custom split's footer. Were the focus left on it, Qt would hand it
        // to the page's first field and scroll there; the panel holds it instead and gives it to the plan.
        QWidget *focus = QApplication::focusWidget();
        // Must be read before the redraw, which hides the footer and replaces the cards.
        const bool focused = focus && self->isAncestorOf(focus);
        if (focused)
            self->setFocus(Qt::OtherFocusReason);
        self->rebuildCards();
        self->render();
        // Only after render() does the saved rule have its chip, marked as chosen, to take the
        // focus.
        if (focused)
            self->focusChosenPlan();
        self->emitChanged();
        SnackBar::show(self, tr2(QStringLiteral("Regla guardada"), QStringLiteral("Rule saved")));
        emit self->ruleSaveEnded(true);
    });
}

// ---- Drawing ------------------------------------------------------------------------------

void BudgetPaymentPanel::render() {
    renderChips();
    renderCards();
}

// Works out the wanted chips from the state on every call, then reuses the widgets if captions and
// names still match. Reuse keeps the keyboard focus on a chip that was just pressed.
void BudgetPaymentPanel::renderChips() {
    struct ChipPlan {
        QString text;
        QString name;
        bool selected;
        std::function<void()> pick;
    };
    QList<ChipPlan> plans;
    const QString full = paidInFullText();
    // Judged by the shares and not by the label. A custom split cannot match, as it always has at
    // least one share.
    plans.append({tr2(QStringLiteral("Sin definir"), QStringLiteral("Not set")), QStringLiteral("planNotSet"),
                  m_rows.isEmpty(), [this] { choose(std::nullopt, {}); }});
    plans.append({full, QStringLiteral("planPaidInFull"), !m_custom && m_label == full,
                  [this] { choose(paidInFullText(), paidInFull()); }});
    plans.append({QStringLiteral("50-50"), QStringLiteral("planFiftyFifty"),
                  !m_custom && m_label == QStringLiteral("50-50"),
                  [this] { choose(QStringLiteral("50-50"), fiftyFifty()); }});
    for (int i = 0; i < m_savedTerms.size(); ++i) {
        // The action holds its own copy of the rule, because saveRuleAs() replaces the list it
        // came from.
        const PaymentTerm term = m_savedTerms[i];
        plans.append({term.label, QStringLiteral("planSaved_%1").arg(i), !m_custom && m_label == term.label,
                      [this, term] { choose(term.label, term.instalments); }});
    }
    plans.append({tr2(QStringLiteral("Personalizada"), QStringLiteral("Custom")), QStringLiteral("planCustom"),
                  m_custom, [this] { startCustom(); }});

    // The chips are made again only when their set changes (rules arrived, a rule saved, a language).
    bool same = m_chips.size() == plans.size();
    // The counts were compared first, so the index is valid in both lists; the loop stops at the
    // first difference.
    for (int i = 0; same && i < plans.size(); ++i)
        same = m_chips[i]->text() == plans[i].text && m_chips[i]->objectName() == plans[i].name;
    if (!same) {
        for (Pill *p : std::as_const(m_chips)) {
            m_chipFlow->removeWidget(p);
            // Hidden at once, since deletion only happens later and the old chip would otherwise
            // stay on screen beside the new ones.
            p->hide();
            p->deleteLater();
        }
        m_chips.clear();
        for (int i = 0; i < plans.size(); ++i) {
            auto *chip = new Pill(plans[i].text, Pill::Kind::Choice, m_chipBox);
            chip->setCompact(true);
            chip->setSolid(true);
            chip->setObjectName(plans[i].name);
            // The chip finds its action by position at the time of the click, because actions are
            // replaced on every draw while chips may stay. value() returns a copy, and that
            // matters: the action itself redraws, which clears m_chipActions while it is still
            // running.
            connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                const int at = int(m_chips.indexOf(chip));
                if (at >= 0 && isEnabled())
                    m_chipActions.value(at)();
            });
            m_chipFlow->addWidget(chip);
            chip->show();
            m_chips.append(chip);
        }
    }
    // Refilled even when the chips are kept, so that a rule whose shares changed under the same
    // caption is applied with its current shares. It must stay parallel to m_chips.
    m_chipActions.clear();
    for (int i = 0; i < plans.size(); ++i) {
        m_chips[i]->setChosen(plans[i].selected);
        m_chipActions.append(plans[i].pick);
    }
}

// If no chip is chosen, the focus stays where it was.
void BudgetPaymentPanel::focusChosenPlan() {
    for (Pill *chip : std::as_const(m_chips))
        if (chip->isChosen()) {
            chip->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void BudgetPaymentPanel::rebuildCards() {
    for (const ShareCard &c : std::as_const(m_cards)) {
        c.card->hide();
        c.card->deleteLater();
    }
    m_cards.clear();
    // Set before the loop, as makeCard() reads it to choose between fields and plain text.
    // renderCards() later compares it with m_custom to notice cards of the wrong kind.
    m_cardsCustom = m_custom;
    for (int i = 0; i < m_rows.size(); ++i)
        m_cards.append(makeCard(i));
}

// Handlers hold their card and ask for its position when they fire, because removing a share
// shifts those after it: with the first of three gone, the second card answers 0 instead of 1. A
// card no longer listed gives -1, which the callers' range checks reject.
int BudgetPaymentPanel::cardIndex(QWidget *card) const {
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards[i].card == card)
            return i;
    return -1;
}

// Builds the card for an existing row and puts it at the end of the column, so the caller must
// append it to m_cards in the same order. Only the editable fields are filled here; amounts, dates
// and read-only texts wait for renderCards().
BudgetPaymentPanel::ShareCard BudgetPaymentPanel::makeCard(int index) {
    const PaymentInstalment &share = m_rows[index];
    ShareCard c;
    auto *shareCard = new Card(m_cardBox);
    c.card = shareCard;
    c.card->setObjectName(QStringLiteral("planShare"));
    QVBoxLayout *column = shareCard->body();
    column->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace12);
    column->setSpacing(Metrics::kSpace8);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kSpace10);
    QFrame *card = c.card;
    if (m_cardsCustom) {
        c.percentEdit = new QLineEdit(budget_figures::trimZeros(share.percent), card);
        c.percentEdit->setObjectName(QStringLiteral("planPercent"));
        // Lets through digits, dots and commas, so both "33.3" and "33,3" can be typed but a minus
        // sign cannot. An empty field passes too and goes on to typedNumber().
        c.percentEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), c.percentEdit));
        c.percentEdit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        c.percentEdit->setFixedWidth(kPanelPercentWidth);
        auto *percentBox = new QHBoxLayout;
        percentBox->setSpacing(Metrics::kSpace4);
        percentBox->addWidget(c.percentEdit);
        percentBox->addWidget(new TextLabel(QStringLiteral("%"), TextStyle::BodyStrong, ColorRole::Muted, card));
        top->addLayout(percentBox);
        // Connected after the field has its text, so filling it does not count as an edit. The
        // same holds for the note below.
        connect(c.percentEdit, &QLineEdit::textChanged, this,
                [this, card](const QString &text) { setPercent(cardIndex(card), text); });
    } else {
        c.percentText = new TextLabel(QString(), TextStyle::TitleMedium, ColorRole::Text, card);
        c.percentText->setObjectName(QStringLiteral("planPercentText"));
        top->addWidget(c.percentText);
        c.noteText = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, card);
        c.noteText->setObjectName(QStringLiteral("planNoteText"));
        // A long note must not widen the card: its own width is ignored and it takes whatever
        // space the row has left.
        c.noteText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(c.noteText, 1);
    }
    // Pushes the amount to the right edge; on a read-only card the stretching note does that.
    if (m_cardsCustom)
        top->addStretch(1);
    c.amount = new TextLabel(QString(), TextStyle::BodyStrong, ColorRole::Income, card);
    c.amount->setObjectName(QStringLiteral("planAmount"));
    top->addWidget(c.amount);
    if (m_cardsCustom) {
        c.remove = new IconButton(QStringLiteral("close"),
                                  tr2(QStringLiteral("Quitar cuota"), QStringLiteral("Remove instalment")), card);
        c.remove->setObjectName(QStringLiteral("planRemoveShare"));
        c.remove->setDiameter(kPanelRemoveDiameter);
        c.remove->setRole(ColorRole::Muted);
        connect(c.remove, &QAbstractButton::clicked, this, [this, card] { removeRow(cardIndex(card)); });
        top->addWidget(c.remove);
    }
    column->addLayout(top);
    if (m_cardsCustom) {
        c.noteField = new TextField(QString(), card);
        c.noteField->setName(QStringLiteral("planNote"));
        c.noteField->setCompact(true);
        c.noteField->setText(share.note.value_or(QString()));
        connect(c.noteField, &TextField::textChanged, this,
                [this, card](const QString &text) { setNote(cardIndex(card), text); });
        column->addWidget(c.noteField);
    }
    c.date = new FieldButton(card);
    c.date->setObjectName(QStringLiteral("planDate"));
    c.date->setIconName(QStringLiteral("event"));
    c.date->setFixedHeight(kPanelDateHeight);
    connect(c.date, &QAbstractButton::clicked, this, [this, card] { pickDate(cardIndex(card)); });
    column->addWidget(c.date);
    m_cardColumn->addWidget(c.card);
    c.card->show();
    return c;
}

void BudgetPaymentPanel::renderCards() {
    // Guarantees one card of the right kind per share before the loop pairs them by index.
    if (m_cards.size() != m_rows.size() || m_cardsCustom != m_custom)
        rebuildCards();
    const bool on = isEnabled();
    // Computed for the whole plan at once, from the total last given to setTotal().
    const QList<Cents> amounts = planAmounts(m_total, m_rows);
    for (int i = 0; i < m_cards.size(); ++i) {
        const ShareCard &c = m_cards[i];
        const PaymentInstalment &share = m_rows[i];
        // A card has either the read-only texts or the editing fields, and the pointers tell
        // which.
        if (c.percentText)
            c.percentText->setText(budget_figures::trimZeros(share.percent) + QStringLiteral("%"));
        if (c.noteText)
            c.noteText->setText(share.note.value_or(QString()));
        // Only the placeholder is refreshed. The text belongs to the user while typing.
        if (c.noteField)
            c.noteField->setPlaceholder(tr2(QStringLiteral("Cuándo"), QStringLiteral("When")));
        if (c.remove) {
            // The last share cannot be removed, in line with the check in removeRow().
            c.remove->setVisible(m_rows.size() >= 2);
            c.remove->setToolTip(tr2(QStringLiteral("Quitar cuota"), QStringLiteral("Remove instalment")));
        }
        // value() gives a default amount instead of reading past the end if there are fewer
        // amounts than cards.
        c.amount->setText(money(amounts.value(i), m_currency));
        c.date->setValue(share.dueDate ? DateText::date(share.dueDate->date()) : QString(),
                         tr2(QStringLiteral("Elegir fecha"), QStringLiteral("Pick a date")));
    }
    m_cardBox->setVisible(!m_rows.isEmpty());
    m_footer->setVisible(m_custom);
    if (!m_custom)
        return;
    m_add->setCaption(tr2(QStringLiteral("Agregar cuota"), QStringLiteral("Add instalment")));
    // Shares of 30, 40 and 20 show a sum of 90% in the danger colour, followed by the reason, and
    // the save button is off. Raising the last to 30 makes it 100%: the reason goes, the colour
    // changes and the button comes on. An incomplete split is still reported through changed();
    // only saving it as a rule is held back.
    const bool adds = planAddsUp(m_rows);
    const QString sum = budget_figures::trimZeros(planSum(m_rows));
    QString line = tr2(QStringLiteral("Suman %1%"), QStringLiteral("They add up to %1%")).arg(sum);
    if (!adds)
        line += QStringLiteral(" · ") +
                tr2(QStringLiteral("Las cuotas tienen que sumar 100% para poder guardarse."),
                    QStringLiteral("The instalments must add up to 100% before this can be saved."));
    m_sum->setText(line);
    m_sum->setColorRole(adds ? ColorRole::Income : ColorRole::Danger);
    m_saveRule->setCaption(tr2(QStringLiteral("Guardar para reusar"), QStringLiteral("Save for reuse")));
    m_saveRule->setEnabled(on && adds);
}
