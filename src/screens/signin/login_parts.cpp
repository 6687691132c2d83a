/*
 * Paints and lays out the small widgets that the sign-in form is put together from. BrandLogo and
 * StrengthMeter draw themselves from plain state: a setter stores the value, and the next paint
 * reads it along with the current theme. LanguageSwitch keeps no language of its own; it reports a
 * tap through onChoose and waits for setCurrent() to mark the outcome. WrapRow has no Qt layout:
 * one pass, place(), both measures and positions its children, so the height it reports and the
 * places it gives agree.
 */
#include "screens/signin/login_parts.h"

#include "l10n/locale_controller.h"
#include "screens/signin/login_screen.h"
#include "ui/icon.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace login_detail {

namespace {

constexpr int kChipHeight = 28;

// One language chip: bold in the palette's colour when it is the language in use.
class LanguageChip : public QAbstractButton {
public:
    LanguageChip(const QString &code, QWidget *parent) : QAbstractButton(parent), m_code(code) {
        setText(code.toUpper());
        // Qt flips the checked state of a checkable button on a click before it sends clicked, so
        // LanguageSwitch has to set the marks back in its handler.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }
    QString code() const { return m_code; }
    QSize sizeHint() const override { return {30, kChipHeight}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QFont font = themeFont(TextStyle::Label);
        font.setWeight(isChecked() ? QFont::ExtraBold : QFont::DemiBold);
        p.setFont(font);
        p.setPen(isChecked() ? AppColors::indigo() : themeColor(ColorRole::Muted));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString m_code;
};

} // namespace

LanguageSwitch::LanguageSwitch(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    // The chips sit in the middle of the raised pill, clear of its shadow.
    const QMargins room = Pill::raisedRoom();
    // The free height left by a chip is split evenly above and below it. A pill 40 high, for
    // example, would give (40 - 28) / 2 = 6.
    const int inset = (Metrics::kPillHeight - kChipHeight) / 2;
    row->setContentsMargins(Metrics::kSpace16, room.top() + inset, Metrics::kSpace10, room.bottom() + inset);
    row->setSpacing(Metrics::kSpace2);
    row->addWidget(new IconView(QStringLiteral("language"), Metrics::kIconSmall, ColorRole::Muted, this));
    row->addSpacing(Metrics::kSpace4);
    for (const QString &code : {QStringLiteral("es"), QStringLiteral("en")}) {
        // The first chip finds the list empty, so the one line stands between the two chips.
        if (!m_chips.isEmpty())
            row->addWidget(new DividerLine(Qt::Vertical, 14, this), 0, Qt::AlignVCenter);
        auto *chip = new LanguageChip(code, this);
        chip->setObjectName(code == QLatin1String("es") ? QStringLiteral("languageEs") : QStringLiteral("languageEn"));
        // The tapped chip is already toggled here. Marking the controller's language again keeps a
        // tap on the current chip from leaving both unmarked, and keeps the other chip unmarked
        // until the language has really changed.
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // The language in use takes no taps.
            setCurrent(LocaleController::instance().code());
            if (chip->code() != LocaleController::instance().code() && onChoose)
                onChoose(chip->code());
        });
        row->addWidget(chip);
        m_chips.append(chip);
    }
    setFixedHeight(Metrics::kPillHeight + room.top() + room.bottom());
    Theme::repaintOnChange(this);
}

void LanguageSwitch::setCurrent(const QString &code) {
    // The cast holds because the constructor puts only LanguageChip objects in m_chips. A code
    // other than "en" counts as "es", so exactly one chip is marked whatever comes in: "fr" marks
    // ES.
    for (QAbstractButton *chip : m_chips)
        chip->setChecked(static_cast<LanguageChip *>(chip)->code() ==
                         (code == QLatin1String("en") ? code : QStringLiteral("es")));
}

void LanguageSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The widget is larger than the pill by raisedRoom(), which leaves the shadow space inside the
    // widget's own rectangle.
    Pill::paintRaised(p, QRectF(rect()).marginsRemoved(Pill::raisedRoom()));
}

BrandLogo::BrandLogo(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandLogo"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Theme::repaintOnChange(this);
}

void BrandLogo::setLogoWidth(int width) {
    if (width == m_width)
        return;
    m_width = width;
    // With a fixed size policy the layout goes by sizeHint(); without this call it would keep the
    // size of the old width.
    updateGeometry();
    update();
}

// The height follows from the width: 200 wide gives 54 high.
QSize BrandLogo::sizeHint() const { return {m_width, int(m_width * 0.27)}; }

void BrandLogo::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Letters, gap, corners and icon margin are shares of the height, so the logo keeps its
    // proportions. At 54 high the letters are int(35.64) = 35 pixels and the gap is 15.12.
    const qreal h = height();
    QFont font(Theme::instance().fontFamily());
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(int(h * 0.66));
    font.setLetterSpacing(QFont::PercentageSpacing, 97);
    const QString name = QStringLiteral("Tarvik");
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(name);
    const qreal gap = h * 0.28;
    const qreal left = (width() - (h + gap + textWidth)) / 2;

    const QRectF mark(left, 0, h, h);
    QPainterPath path;
    path.addRoundedRect(mark, h * 0.3, h * 0.3);
    p.fillPath(path, AppColors::brandGradient(mark));
    Icon::paint(&p, mark.adjusted(h * 0.2, h * 0.2, -h * 0.2, -h * 0.2), QStringLiteral("menu_book"),
                themeColor(ColorRole::OnPrimary));
    p.setFont(font);
    p.setPen(AppColors::navy());
    p.drawText(QRectF(left + h + gap, 0, textWidth + 4, h), Qt::AlignVCenter | Qt::AlignLeft, name);
}

StrengthMeter::StrengthMeter(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(10);
    Theme::repaintOnChange(this);
}

void StrengthMeter::setPassword(const QString &password) {
    m_length = int(password.size());
    m_score = LoginScreen::passwordScore(password);
    setFixedHeight(m_length == 0 ? 10 : 18);
    setProperty("score", m_score);
    // The word is stored in the language of this moment, so a language change needs another
    // setPassword() call to renew it.
    setProperty("level", levelText());
    update();
}

QString StrengthMeter::levelText() const {
    if (m_length == 0)
        return {};
    // Scores run from 0 to 3 and levels from 0 to 2: scores 0 and 1 are both weak, 2 is fair, 3 is
    // strong. paintEvent() picks the colour by the same formula, so the two must change together.
    switch (qBound(0, m_score - 1, 2)) {
    case 0: return tr2(QStringLiteral("Débil"), QStringLiteral("Weak"));
    case 1: return tr2(QStringLiteral("Media"), QStringLiteral("Fair"));
    default: return tr2(QStringLiteral("Fuerte"), QStringLiteral("Strong"));
    }
}

QSize StrengthMeter::sizeHint() const { return {200, m_length == 0 ? 10 : 18}; }

void StrengthMeter::paintEvent(QPaintEvent *) {
    if (m_length == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int level = qBound(0, m_score - 1, 2);
    const QColor colour = level == 0   ? themeColor(ColorRole::Danger)
                          : level == 1 ? themeColor(ColorRole::Warning)
                                       : themeColor(ColorRole::Income);
    constexpr int kWord = 52;
    constexpr int kGap = Metrics::kSpace6;
    const qreal barWidth = (width() - kWord - 8 - 2 * kGap) / 3.0;
    const qreal y = height() / 2.0 - 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // Bars count the score, not the level: score 0 fills none of them, though the word beside
        // them still says weak.
        p.setBrush(i < m_score ? colour : themeColor(ColorRole::Divider));
        p.drawRoundedRect(QRectF(i * (barWidth + kGap), y, barWidth, 4), 2, 2);
    }
    QFont font = themeFont(TextStyle::Label);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(width() - kWord, 0, kWord, height()), Qt::AlignVCenter | Qt::AlignRight, levelText());
}

WrapRow::WrapRow(int spacing, int rowSpacing, QWidget *parent)
    : QWidget(parent), m_spacing(spacing), m_rowSpacing(rowSpacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::addWidget(QWidget *widget) {
    // Reparenting hands ownership to the row. Qt hides a widget that comes from another parent, so
    // such a widget must be shown again by the caller.
    widget->setParent(this);
    m_items.append(widget);
    relayout();
}

bool WrapRow::event(QEvent *event) {
    // As this widget has no layout, Qt posts the request here when a visible child's size hint
    // changes, for example after a new caption.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        relayout();
    }
    return QWidget::event(event);
}

void WrapRow::relayout() {
    place(width(), true);
    updateGeometry();
}

// The cast is sound because place() moves no child when apply is false.
int WrapRow::heightForWidth(int width) const { return const_cast<WrapRow *>(this)->place(width, false); }

QSize WrapRow::sizeHint() const {
    int total = 0;
    for (const QWidget *w : m_items)
        total += w->sizeHint().width() + (total ? m_spacing : 0);
    return {total, heightForWidth(qMax(1, total))};
}

// A minimum width of 0 lets the parent squeeze the row, which then wraps more and asks for the
// height that its present width needs.
QSize WrapRow::minimumSizeHint() const { return {0, heightForWidth(qMax(width(), 1))}; }

int WrapRow::place(int width, bool apply) {
    // Rows are filled greedily, then each row is centred.
    QList<QList<QWidget *>> rows(1);
    int x = 0;
    for (QWidget *w : m_items) {
        const int itemWidth = w->sizeHint().width();
        // The test on x lets the first widget of a row in even when it is too wide; it is narrowed
        // to the row below. With spacing 12 and width 200, widgets of 80, 90 and 70 give 80 + 12 +
        // 90 = 182, then 264, so the third wraps. The rows start at 9 and 65.
        if (x > 0 && x + m_spacing + itemWidth > width) {
            rows.append(QList<QWidget *>());
            x = 0;
        }
        x += (x > 0 ? m_spacing : 0) + itemWidth;
        rows.last().append(w);
    }
    int y = 0;
    for (const QList<QWidget *> &row : rows) {
        int rowWidth = 0;
        int rowHeight = 0;
        for (QWidget *w : row) {
            rowWidth += (rowWidth ? m_spacing : 0) + w->sizeHint().width();
            rowHeight = qMax(rowHeight, w->sizeHint().height());
        }
        int left = qMax(0, (width - rowWidth) / 2);
        for (QWidget *w : row) {
            if (apply)
                w->setGeometry(left, y + (rowHeight - w->sizeHint().height()) / 2, qMin(w->sizeHint().width(), width),
                               w->sizeHint().height());
            left += w->sizeHint().width() + m_spacing;
        }
        y += rowHeight + m_rowSpacing;
    }
    // The last row has no gap after it. With no children, y is just that gap and the height comes
    // out as 0.
    return qMax(0, y - m_rowSpacing);
}

} // namespace login_detail
