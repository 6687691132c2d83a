/*
 * Shows a book's totals on a brand card and turns a click on its owed row into debtsClicked. The
 * constructor builds the text labels empty and then calls setTotals, which writes all the texts
 * and shows or hides the rate pill and the owed row; later figures take the same path. The owed
 * text depends on the width as well as on the figures, so setTotals keeps its parts in m_owedParts
 * and the event filter fits them again whenever the label is resized.
 */
#include "screens/ledger/balance_card.h"

#include "core/money.h"
#include "l10n/app_localizations.h"
#include "ui/icon.h"
#include "ui/kit/card.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The clickable strip that holds the owed text. It makes no layout itself: the card installs one
// right after creating it, and sizeHint relies on that.
class OwedRow : public QAbstractButton {
public:
    explicit OwedRow(QWidget *parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The tint's own alpha is scaled, not replaced: 0.2 would become 0.28 under the mouse and
        // 0.15 otherwise. It has to stay below about 0.71, or the factor 1.4 takes the result past
        // 1.
        QColor veil = themeColor(ColorRole::OnPrimaryTint);
        // Lighter than the totals above it, brighter under the mouse.
        veil.setAlphaF(veil.alphaF() * (underMouse() ? 1.4 : 0.75));
        p.setBrush(veil);
        p.drawRoundedRect(QRectF(rect()), Metrics::kRadius12, Metrics::kRadius12);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

BalanceCard::BalanceCard(QWidget *parent) : Card(Card::Look::Brand, parent) {
    setObjectName(QStringLiteral("balanceCard"));
    QVBoxLayout *column = body();
    column->setContentsMargins(Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);

    auto *top = new QHBoxLayout;
    m_title = new TextLabel({}, TextStyle::BodyStrong, ColorRole::OnPrimary, this);
    m_title->setFaded(true);
    top->addWidget(m_title, 1);
    m_rate = new StatusPill({}, ColorRole::OnPrimary, this);
    m_rate->setObjectName(QStringLiteral("ratePill"));
    top->addWidget(m_rate);
    column->addLayout(top);

    m_balance = new TextLabel({}, TextStyle::Display, ColorRole::OnPrimary, this);
    m_balance->setObjectName(QStringLiteral("balanceAmount"));
    column->addWidget(m_balance);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(Metrics::kSpace10);
    // title and amount are references to the member pointers, so each call builds a box and also
    // sets the two members that setTotals writes to later.
    auto pill = [&](const QString &icon, TextLabel *&title, TextLabel *&amount, const QString &name) {
        // A translucent rounded box on the gradient.
        auto *box = new Card(Card::Look::Tinted, ColorRole::OnPrimary, this);
        box->setCornerRadius(Metrics::kRadius12);
        box->body()->setContentsMargins(Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace8);
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace8);
        box->body()->addLayout(row);
        auto *glyph = new QLabel(box);
        glyph->setPixmap(Icon::pixmap(icon, themeColor(ColorRole::OnPrimary), 18, devicePixelRatioF()));
        row->addWidget(glyph);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        title = new TextLabel({}, TextStyle::Caption, ColorRole::OnPrimary, box);
        title->setFaded(true);
        amount = new TextLabel({}, TextStyle::BodyStrong, ColorRole::OnPrimary, box);
        amount->setObjectName(name);
        texts->addWidget(title);
        texts->addWidget(amount);
        row->addLayout(texts, 1);
        pills->addWidget(box, 1);
    };
    pill(QStringLiteral("south_west"), m_incomeTitle, m_income, QStringLiteral("incomeTotal"));
    pill(QStringLiteral("north_east"), m_expenseTitle, m_expense, QStringLiteral("expenseTotal"));
    column->addLayout(pills);

    m_owed = new OwedRow(this);
    m_owed->setObjectName(QStringLiteral("owedRow"));
    auto *owed = new QHBoxLayout(m_owed);
    owed->setContentsMargins(Metrics::kSpace10, Metrics::kSpace8, Metrics::kSpace10, Metrics::kSpace8);
    owed->setSpacing(Metrics::kSpace8);
    auto *hand = new QLabel(m_owed);
    hand->setPixmap(Icon::pixmap(QStringLiteral("handshake"), themeColor(ColorRole::OnPrimary), 18, devicePixelRatioF()));
    owed->addWidget(hand);
    m_owedText = new TextLabel({}, TextStyle::Small, ColorRole::OnPrimary, m_owed);
    m_owedText->setObjectName(QStringLiteral("owedText"));
    // Both amounts of a shop that lends and borrows run past the narrow left
    // pane of a wide window on one line: the second goes below (fitOwed).
    m_owedText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's width is known only once the card is laid out and changes with the window, so
    // the fit is worked out again at each resize.
    m_owedText->installEventFilter(this);
    owed->addWidget(m_owedText, 1);
    auto *chevron = new QLabel(m_owed);
    chevron->setPixmap(
        Icon::pixmap(QStringLiteral("chevron_right"), themeColor(ColorRole::OnPrimary), 18, devicePixelRatioF()));
    owed->addWidget(chevron);
    // Presses land on the row and not on the labels that cover it, so the whole strip acts as one
    // button. This has to come after the last child is made.
    for (QWidget *w : m_owed->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_owed, &QAbstractButton::clicked, this, &BalanceCard::debtsClicked);
    column->addWidget(m_owed);
    // Gives the captions and amounts their first texts and hides the rate pill until real totals
    // arrive. It comes last because it writes to nearly every label built above.
    setTotals({}, std::nullopt);
}

// The captions are read from the current language at each call, not once in the constructor, so
// calling this again after a language change updates them too.
void BalanceCard::setTotals(const Summary &totals, std::optional<double> usdRate) {
    const AppLocalizations &l = AppLocalizations::current();
    m_title->setText(l.text(QStringLiteral("Saldo total"), QStringLiteral("Total Balance")));
    m_incomeTitle->setText(l.text(QStringLiteral("Ingresos"), QStringLiteral("Income")));
    m_expenseTitle->setText(l.text(QStringLiteral("Gastos"), QStringLiteral("Expense")));
    m_balance->setText(money(totals.balance));
    m_income->setText(money(totals.income));
    m_expense->setText(money(totals.expense));
    m_rate->setVisible(usdRate.has_value());
    if (usdRate)
        m_rate->setText(l.text(QStringLiteral("Dólar SUNAT"), QStringLiteral("SUNAT dollar")) + QLatin1Char(' ') +
                        money(*usdRate));
    // Only an amount above zero gets a part, so there are none, one or two. With none the whole
    // row is hidden.
    QStringList owed;
    if (totals.owedToUs > 0)
        owed << l.text(QStringLiteral("Me deben"), QStringLiteral("Owed to me")) + QLatin1Char(' ') +
                    money(totals.owedToUs);
    if (totals.owedByUs > 0)
        owed << l.text(QStringLiteral("Debo"), QStringLiteral("I owe")) + QLatin1Char(' ') + money(totals.owedByUs);
    m_owedParts = owed;
    // fitOwed reads m_owedParts, so the parts have to be stored first; later resizes use the same
    // stored parts.
    fitOwed();
    m_owed->setVisible(!owed.isEmpty());
}

// What is owed to and by the book on one line where it fits, else one amount
// a line: never broken inside an amount.
void BalanceCard::fitOwed() {
    const QString line = m_owedParts.join(QStringLiteral("  ·  "));
    const bool fits = QFontMetrics(m_owedText->font()).horizontalAdvance(line) <= m_owedText->width();
    m_owedText->setText(fits ? line : m_owedParts.join(QLatin1Char('\n')));
}

bool BalanceCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_owedText && event->type() == QEvent::Resize)
        fitOwed();
    // The resize is only observed here; whether an event stops is left to the base class.
    return Card::eventFilter(watched, event);
}

// Changes only the size of the balance and the spacing between the card's parts. A card that was
// never compact keeps the font of its Display style, because the first call with false returns
// early; 36 pixels are set only on the way back from compact.
void BalanceCard::setCompact(bool compact) {
    if (compact == m_compact)
        return;
    m_compact = compact;
    QFont f = m_balance->font();
    f.setPixelSize(compact ? 30 : 36);
    f.setWeight(QFont::ExtraBold);
    m_balance->setFont(f);
    layout()->setSpacing(compact ? Metrics::kSpace6 : Metrics::kSpace10);
}

QString BalanceCard::balanceText() const { return m_balance->text(); }
QString BalanceCard::incomeText() const { return m_income->text(); }
QString BalanceCard::expenseText() const { return m_expense->text(); }
// isHidden tells what setTotals chose even while the card itself is not on screen, when isVisible
// would be false for every child.
bool BalanceCard::hasRate() const { return !m_rate->isHidden(); }
bool BalanceCard::hasOwed() const { return !m_owed->isHidden(); }

