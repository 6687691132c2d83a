/*
 * Asks the user one question about a debt, in two sheets and a dialog, and hands back a typed
 * answer. A static ask looks up the Navigator from the calling widget and shows a new content
 * widget through it. A button there closes the widget through closeDebtAction with a QVariant, and
 * the callback turns that into an optional, where an invalid QVariant means no choice. No debt is
 * changed here: the answer only goes to done. Without a Navigator, ask returns and done is not
 * called.
 */
#include "screens/debts/give_time_sheet.h"
#include "screens/debts/instalment_choice_sheet.h"
#include "screens/debts/write_off_dialog.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/debts/debt_look.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/day_tile.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/kit/tick_box.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int kChoiceDaysButton = 64; // the height of a day button
// Each number becomes a tile and is that tile's answer, without passing through readDays, so a
// number added here should itself keep to the 1 to 365 that the typed field takes.
const int kGiveTimeDays[] = {1, 2, 3, 7, 15};

// What the field of other days says under a count it does not take.
QString giveTimeOutOfRange() { return tr2("Entre 1 y 365 días.", "Between 1 and 365 days."); }

QColor choiceWash(ColorRole role, double alpha) {
    QColor c = themeColor(role);
    c.setAlphaF(alpha);
    return c;
}

// One choice of the instalment sheet: its icon, its title over an optional
// note, and an optional amount at the end; tinted with the debt's colour
// when it is the main choice.
class InstalmentChoice : public QAbstractButton {
public:
    // The texts take the spare width, which pushes the amount to the end of the row. title, note
    // and amount are all QStrings and come in another order than in addChoice, so swapped
    // arguments would still compile.
    InstalmentChoice(const QString &icon, const QString &title, const QString &note, const QString &amount,
                     bool primary, ColorRole role, QWidget *parent)
        : QAbstractButton(parent), m_primary(primary), m_role(role) {
        setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
        line->setSpacing(Metrics::kRowGap);
        line->addWidget(new IconView(icon, Metrics::kIconLarge, primary ? role : ColorRole::Muted, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *titleLabel = new TextLabel(title, TextStyle::BodyStrong, ColorRole::Text, this);
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        if (!note.isEmpty()) {
            auto *noteLabel = new TextLabel(note, TextStyle::Caption, ColorRole::Hint, this);
            noteLabel->setWordWrap(true);
            texts->addWidget(noteLabel);
        }
        line->addLayout(texts, 1);
        if (!amount.isEmpty()) {
            auto *amountLabel = new TextLabel(amount, TextStyle::BodyStrong, primary ? role : ColorRole::Text, this);
            amountLabel->setObjectName(QStringLiteral("choiceAmount"));
            line->addWidget(amountLabel);
        }
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Hover and keyboard focus count alike. For a main choice they raise the border from 0.35
        // to 0.6 alpha and the fill from 0.10 to 0.16; the other choices keep the same colours.
        const bool hot = underMouse() || hasFocus();
        p.setPen(QPen(m_primary ? choiceWash(m_role, hot ? 0.6 : 0.35) : themeColor(ColorRole::Divider), 1));
        p.setBrush(m_primary ? choiceWash(m_role, hot ? 0.16 : 0.10) : themeColor(ColorRole::FieldFill));
        // Half a pixel in on each side puts the 1-pixel pen on pixel centres: a button 200 wide is
        // outlined from 0.5 to 199.5, so the line stays crisp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kControlRadius,
                          Metrics::kControlRadius);
    }
    // underMouse() is read only while painting, so crossing the edge has to ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_primary;
    ColorRole m_role;
};

// The buttons of all three widgets close through here. Called without a result, it passes an
// invalid QVariant, which the ask callbacks read as no answer. If content has no Navigator,
// nothing happens.
void closeDebtAction(QWidget *content, const QVariant &result = {}) {
    if (Navigator *navigator = Navigator::of(content))
        navigator->finish(content, result);
}

} // namespace

// ---- InstalmentChoiceSheet ----

bool InstalmentChoiceSheet::isFirst(const Debt &debt, const DebtInstalment &instalment) {
    // Compares by position. With instalment 3 next, a tap on 3 gives 3 >= 3, true, and a tap on 5
    // gives 3 >= 5, false. A tap on 2 is also true, as 3 >= 2. A debt with no next instalment
    // gives false.
    const std::optional<DebtInstalment> next = debt.nextInstalment();
    return next && next->position >= instalment.position;
}

void InstalmentChoiceSheet::ask(QWidget *from, const Debt &debt, const DebtInstalment &instalment,
                                const QString &bookCurrency, const QDateTime &bookNow, QObject *context,
                                std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showSheet(new InstalmentChoiceSheet(debt, instalment, bookCurrency, bookNow), context,
                         [done = std::move(done)](const QVariant &result) {
                             // The sheet closes with "one", "ahead" or "time"; a close without a
                             // result becomes nullopt, so done can tell a dismissal from a choice.
                             // An empty done is allowed.
                             if (done)
                                 done(result.isValid() ? std::optional(result.toString()) : std::nullopt);
                         });
}

// isFirst decides which main choice appears, so the sheet offers either "one" or "ahead", not
// both. The debt and the instalment are read only while building and no copy is kept, so the sheet
// shows their state at that moment.
InstalmentChoiceSheet::InstalmentChoiceSheet(const Debt &debt, const DebtInstalment &instalment,
                                             const QString &bookCurrency, const QDateTime &bookNow, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("instalmentSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    column->addWidget(new TextLabel(DebtLook::instalmentTitle(instalment), TextStyle::TitleMedium, ColorRole::Text, this));
    if (instalment.overdue()) {
        auto *late = new TextLabel(DebtLook::lateness(instalment, DebtLook::money(debt, instalment.lateFee, bookCurrency)),
                                   TextStyle::Small, ColorRole::Danger, this);
        late->setObjectName(QStringLiteral("instalmentLate"));
        column->addWidget(late);
    }
    const bool first = isFirst(debt, instalment);
    const std::optional<DebtInstalment> next = debt.nextInstalment();
    if (!first) {
        auto *order = new TextLabel(tr2(QStringLiteral("Las cuotas se pagan en orden: primero falta la cuota %1."),
                                        QStringLiteral("Instalments are paid in order: instalment %1 comes first."))
                                        .arg(next ? next->position : 1),
                                    TextStyle::Small, ColorRole::Muted, this);
        order->setObjectName(QStringLiteral("instalmentOrder"));
        order->setWordWrap(true);
        column->addWidget(order);
    }
    const ColorRole role = DebtLook::directionRole(debt);
    const QString n = QString::number(instalment.position);
    if (first) {
        addChoice(QStringLiteral("check_circle"),
                  debt.owedByUs() ? tr2("Pagar la cuota %1", "Pay instalment %1").arg(n)
                                  : tr2("Cobrar la cuota %1", "Collect instalment %1").arg(n),
                  QStringLiteral("one"), DebtLook::money(debt, instalment.outstanding, bookCurrency), QString(), true,
                  role);
    } else {
        // With instalment 2 next and 4 tapped, the title says through instalment 4 and the note
        // says it clears from 2, which tells the user why the amount is not that of instalment 4
        // alone.
        addChoice(
            QStringLiteral("fast_forward"), tr2("Pagar hasta la cuota %1", "Pay through instalment %1").arg(n),
            QStringLiteral("ahead"), DebtLook::money(debt, debt.outstandingThrough(instalment.position), bookCurrency),
            tr2("Salda desde la cuota %1 hasta esta", "Clears instalment %1 through this one").arg(next ? next->position : 1),
            true, role);
    }
    // More time needs both conditions: an instalment that has an earlier one unpaid, or that is
    // not yet due by the book's clock, does not get this choice.
    if (first && instalment.dueNow(bookNow))
        addChoice(QStringLiteral("more_time"), tr2("Dar plazo", "Give more time"), QStringLiteral("time"), QString(),
                  QString(), false, role);
}

// value serves twice: it is the sheet's result and the tail of the object name, as in
// "choice_ahead", so renaming it changes both. Choices appear in the order of the calls, and the
// column layout must already be installed.
void InstalmentChoiceSheet::addChoice(const QString &icon, const QString &title, const QString &value,
                                      const QString &amount, const QString &note, bool primary, ColorRole role) {
    auto *choice = new InstalmentChoice(icon, title, note, amount, primary, role, this);
    choice->setObjectName(QStringLiteral("choice_") + value);
    connect(choice, &QAbstractButton::clicked, this, [this, value] { closeDebtAction(this, value); });
    layout()->addWidget(choice);
}

// ---- GiveTimeSheet ----

std::optional<int> GiveTimeSheet::readDays(const QString &text) {
    // At most three digits keeps toInt clear of overflow, and a sign, a decimal point or an inner
    // space fails the match. So a typed "-1" cannot be mistaken for kPickDate.
    static const QRegularExpression whole(QStringLiteral("^\\d{1,3}$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    const int days = t.toInt();
    // The pattern still lets 0 and 366 to 999 through, and this refuses them. " 045 " is trimmed,
    // matches, and reads as 45.
    if (days < 1 || days > 365)
        return std::nullopt;
    return days;
}

// The answer is a number of days or kPickDate, so done has to check for -1 before it counts with
// the value.
void GiveTimeSheet::ask(QWidget *from, const std::optional<DebtInstalment> &instalment, QObject *context,
                        std::function<void(std::optional<int>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showSheet(new GiveTimeSheet(instalment), context, [done = std::move(done)](const QVariant &result) {
        if (done)
            done(result.isValid() ? std::optional(result.toInt()) : std::nullopt);
    });
}

GiveTimeSheet::GiveTimeSheet(const std::optional<DebtInstalment> &instalment, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("giveTimeSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    // The instalment is used for the title alone. The answer does not say which one it was for, so
    // the caller has to remember it.
    const QString title = instalment ? tr2(QStringLiteral("Dar plazo · Cuota %1"),
                                           QStringLiteral("Give more time · Instalment %1"))
                                           .arg(instalment->position)
                                     : tr2("Dar plazo", "Give more time");
    column->addWidget(new TextLabel(title, TextStyle::TitleMedium, ColorRole::Text, this));

    auto *days = new QHBoxLayout;
    days->setSpacing(Metrics::kSpace8);
    const AppLocalizations &l = AppLocalizations::current();
    for (const int n : kGiveTimeDays) {
        // A click on a tile closes the sheet at once, with no confirming step. The unit is chosen
        // for each number, so 1 reads "day" and 7 reads "days". n is captured by value because the
        // loop is over by the time of the click.
        auto *button = new DayTile(QString::number(n),
                                   tr2(l.plural(n, QStringLiteral("día"), QStringLiteral("días")),
                                       l.plural(n, QStringLiteral("day"), QStringLiteral("days"))),
                                   TextStyle::Headline, this);
        button->setOutlined(true);
        button->setMinimumHeight(kChoiceDaysButton);
        button->setObjectName(QStringLiteral("days_%1").arg(n));
        connect(button, &QAbstractButton::clicked, this, [this, n] { closeDebtAction(this, n); });
        days->addWidget(button, 1);
    }
    column->addLayout(days);

    auto *typed = new QHBoxLayout;
    typed->setSpacing(Metrics::kSpace8);
    m_days = new TextField(tr2("Otros días", "Other number of days"), this);
    m_days->setName(QStringLiteral("giveTimeDays"));
    // This is a hint for on-screen keyboards and does not stop other characters from a physical
    // one, so readDays still has to check the text.
    m_days->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The refusal comes in room kept for it: the date button below stays
    // under the pointer.
    m_days->keepRoomFor({giveTimeOutOfRange()});
    connect(m_days, &TextField::submitted, this, &GiveTimeSheet::submitTyped);
    connect(m_days, &TextField::textChanged, this, [this] { m_days->setError({}); });
    typed->addWidget(m_days, 1);
    auto *go = new Button(QString(), Button::Kind::Primary, this);
    go->setObjectName(QStringLiteral("giveTimeGo"));
    go->setIconName(QStringLiteral("arrow_forward"));
    go->setCompact(true);
    go->setDefault(true);
    go->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(go, &QPushButton::clicked, this, &GiveTimeSheet::submitTyped);
    typed->addLayout(TextField::besideBox(go));
    column->addLayout(typed);

    auto *date = new Button(tr2("Elegir otra fecha", "Pick another date"), Button::Kind::Text, this);
    date->setObjectName(QStringLiteral("giveTimeDate"));
    date->setIconName(QStringLiteral("calendar_month"));
    // The day is not picked here: the sheet closes with kPickDate and leaves that step to the
    // caller.
    connect(date, &QPushButton::clicked, this, [this] { closeDebtAction(this, kPickDate); });
    column->addWidget(date, 0, Qt::AlignLeft);
    m_days->edit()->setFocus();
}

// Both the field's submit and the arrow button end here, so typed input meets the same check
// either way. After a refusal the focus returns to the field, which a click on the button may have
// taken away.
void GiveTimeSheet::submitTyped() {
    // Anything but 1 to 365 is refused at the field, the typing kept to mend.
    if (const std::optional<int> days = readDays(m_days->text()))
        return closeDebtAction(this, *days);
    m_days->setError(giveTimeOutOfRange());
    m_days->edit()->setFocus();
}

// ---- WriteOffDialog ----

void WriteOffDialog::ask(QWidget *from, const QString &partyName, bool withContact, QObject *context,
                         std::function<void(std::optional<WriteOffAnswer>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(new WriteOffDialog(partyName, withContact), context,
                          [done = std::move(done)](const QVariant &result) {
                              if (!done)
                                  return;
                              // An unticked box gives a valid QVariant holding false, while Cancel
                              // gives an invalid one. Testing isValid() first keeps "write off,
                              // but allow credit" apart from "do nothing"; toBool() alone would
                              // give false for both.
                              if (!result.isValid())
                                  return done(std::nullopt);
                              done(WriteOffAnswer{result.toBool()});
                          });
}

WriteOffDialog::WriteOffDialog(const QString &partyName, bool withContact, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("writeOffDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace12);
    column->addWidget(
        new TextLabel(tr2("Dar por perdida", "Write it off"), TextStyle::TitleMedium, ColorRole::Text, this));
    auto *text = new TextLabel(tr2(QStringLiteral("¿Dar por perdida esta deuda? Se cierra sin cobrar y queda en el "
                                                  "historial de %1 como no pagada."),
                                   QStringLiteral("Write this debt off? It closes uncollected and stays on %1's record "
                                                  "as unpaid."))
                                   .arg(partyName),
                               TextStyle::Body, ColorRole::Muted, this);
    text->setWordWrap(true);
    column->addWidget(text);
    // Without a contact there is no box and m_block stays null, which the confirm button checks
    // before reading it.
    if (withContact) {
        m_block = new TickBox(tr2("No permitir más préstamos a este contacto", "No more credit for this contact"), this);
        m_block->setObjectName(QStringLiteral("writeOffBlock"));
        m_block->setChecked(true);
        column->addWidget(m_block);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Metrics::kSpace10);
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Outline, this);
    cancel->setObjectName(QStringLiteral("writeOffCancel"));
    cancel->setCompact(true);
    connect(cancel, &QPushButton::clicked, this, [this] { closeDebtAction(this); });
    auto *confirm = new Button(tr2("Dar por perdida", "Write it off"), Button::Kind::Danger, this);
    confirm->setObjectName(QStringLiteral("writeOffConfirm"));
    confirm->setCompact(true);
    confirm->setDefault(true);
    // Confirming sends a bool in both cases: the box's state, or false when there is no box. An
    // empty QVariant here would be taken for a cancel.
    connect(confirm, &QPushButton::clicked, this,
            [this] { closeDebtAction(this, QVariant(m_block != nullptr && m_block->isChecked())); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
}
