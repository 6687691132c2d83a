/*
 * Takes the six-digit e-mailed code and has the backend check it. Edits go from a DigitBox through
 * onDigitChanged, which cleans and spreads the digits, moves the focus and calls submit once the
 * code is full. Success replaces the whole route stack; failure empties the boxes, shakes the card
 * and starts again at the first box. Beside that runs a countdown that holds back the resend
 * button until it reaches zero. State lives in the screen's members, and render copies it into the
 * widgets, so code that changes a flag, the cooldown or a box by hand must call render afterwards.
 */
#include "screens/signin/otp_verification_screen.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/error_text.h"
#include "l10n/locale_controller.h"
#include "screens/signin/soft_card.h"
#include "shell/root_screens.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/pill.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <functional>

namespace {

// Length of one countdown step, shared by every screen in the process. A countdown reads it when
// it starts, so a change does not reach one already running.
int g_secondMs = 1000;

constexpr int kOtpMaxWidth = 460;
constexpr int kOtpEmblemSide = 80; // the opened letter on the palette's gradient
constexpr int kBoxRoom = 3; // around each box, for its lift and shadow
// ShakeBox keeps this much free on both sides of the card, so the card is 20 pixels narrower than
// its holder even at rest.
constexpr int kShakeReach = 10;
constexpr int kRise = 14;
constexpr int kEntryMs = 520;
constexpr int kShakeMs = 380;

// Keeps ASCII 0 to 9 only. Digits of other scripts, which QChar::isDigit would accept, are dropped
// along with spaces and dashes: "12-3 4" becomes "1234".
QString digitsOf(const QString &value) {
    QString out;
    for (const QChar c : value)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

} // namespace

namespace otp_detail {

// One box of the code. It draws its own state; the line edit underneath only
// carries the text, the focus and the keys. Beside CodeInput, not in the
// anonymous namespace, because CodeInput (named in the header) holds a list of them.
class DigitBox : public QLineEdit {
public:
    // No maximum length is set, on purpose for the callers: a paste or a second digit has to
    // arrive whole in textEdited so that onDigitChanged can spread it over the following boxes.
    explicit DigitBox(QWidget *parent) : QLineEdit(parent) {
        setInputMethodHints(Qt::ImhDigitsOnly);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setCursor(Qt::IBeamCursor);
    }

    // Both hooks are optional and are set by the screen. They are plain functions rather than
    // signals because the class has no Q_OBJECT.
    std::function<void()> onBackspaceInEmpty;
    std::function<void()> onFocusChanged;
    bool errorLook = false;

protected:
    // Handles backspace and refuses non-digits before the line edit sees them. Text that comes by
    // paste or from an input method does not pass through here, so onDigitChanged filters again.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Backspace) {
            // Holding backspace must not sweep through the boxes.
            if (event->isAutoRepeat()) {
                event->accept();
                return;
            }
            // A full box falls through and the line edit deletes its digit. Only an already empty
            // box hands the key on, so two presses are needed to clear this box and then the one
            // before it.
            if (text().isEmpty()) {
                event->accept();
                if (onBackspaceInEmpty)
                    onBackspaceInEmpty();
                return;
            }
        }
        const QString typed = event->text();
        // Shortcuts such as paste carry a modifier and must reach QLineEdit. Arrows have no text
        // and Return is not printable, so they pass the test below as well and returnPressed still
        // fires.
        const bool command = event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
        if (!command && !typed.isEmpty() && typed.at(0).isPrint() && digitsOf(typed).isEmpty()) {
            event->accept(); // a letter or sign is refused; the box stays as it was
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override {
        QLineEdit::focusInEvent(event);
        if (onFocusChanged)
            onFocusChanged();
    }
    void focusOutEvent(QFocusEvent *event) override {
        QLineEdit::focusOutEvent(event);
        if (onFocusChanged)
            onFocusChanged();
    }
    // Replaces the line edit's own painting entirely, so its frame, cursor and selection are not
    // drawn; the caret is the thin bar painted at the end for an empty focused box.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool filled = !text().isEmpty();
        const bool focused = hasFocus();
        const qreal w = width() - 2.0 * kBoxRoom;
        // The lift of 2 must stay within kBoxRoom, or the top edge of the box would be cut off by
        // the widget's bounds.
        const qreal lift = (!filled && focused) ? 2 : 0;
        QRectF box(kBoxRoom, kBoxRoom - lift, w, height() - 2.0 * kBoxRoom);
        // Follows the box size between limits: a 48 pixel box gets 13.44, a 28 pixel one would get
        // 7.84 and is held at 8.
        const qreal radius = qBound(8.0, w * 0.28, 14.0);
        const QColor primary = AppColors::indigo();

        QColor border, fill;
        qreal borderWidth = 1.2;
        if (filled) {
            border = primary;
            fill = AppColors::brandTint();
            borderWidth = 1.6;
            QColor glow = primary;
            glow.setAlphaF(0.10f);
            p.setPen(Qt::NoPen);
            // The glow reaches 1 pixel out at the sides and 3 below, which uses up the whole of
            // kBoxRoom at the bottom.
            p.setBrush(glow);
            p.drawRoundedRect(box.adjusted(-1, 1, 1, 3), radius + 1, radius + 1);
        } else if (focused) {
            border = primary;
            fill = themeColor(ColorRole::Surface);
        } else {
            border = themeColor(ColorRole::Divider);
            fill = themeColor(ColorRole::FieldFill);
        }
        // Comes after the three cases so that the error colours win over filled, focused and idle
        // alike. The border width chosen above is kept.
        if (errorLook) {
            border = themeColor(ColorRole::Danger);
            fill = themeColor(ColorRole::DangerTint);
        }
        p.setPen(QPen(border, borderWidth));
        p.setBrush(fill);
        // A pen is centred on its path, so the outline moves in by half its width to keep the
        // stroke inside the box.
        const qreal inset = borderWidth / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);

        if (filled) {
            QFont font = themeFont(TextStyle::Headline);
            font.setPixelSize(int(qBound(15.0, w / 2, 24.0)));
            font.setWeight(QFont::ExtraBold);
            p.setFont(font);
            p.setPen(errorLook ? themeColor(ColorRole::Danger) : themeColor(ColorRole::Text));
            p.drawText(box, Qt::AlignCenter, text());
        } else if (focused) {
            const qreal caret = qBound(16.0, w * 0.54, 26.0);
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
            p.drawRoundedRect(QRectF(box.center().x() - 1, box.center().y() - caret / 2, 2, caret), 1, 1);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Hint));
            p.drawEllipse(box.center(), 3, 3);
        }
    }
};

} // namespace otp_detail

namespace {

// A plain grey text button with a small leading icon.
class QuietButton : public QAbstractButton {
public:
    QuietButton(const QString &icon, QWidget *parent) : QAbstractButton(parent), m_icon(icon) {
        setCursor(Qt::PointingHandCursor);
        setFont(themeFont(TextStyle::BodyStrong));
    }
    // Icon 16, gap 6, the text, and 12 of padding on either side. paintEvent centres the same 16 +
    // 6 + text, so the two must change together.
    QSize sizeHint() const override { return {16 + 6 + QFontMetrics(font()).horizontalAdvance(text()) + 24, 40}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::FieldFill));
            p.drawRoundedRect(QRectF(rect()), Metrics::kRadius10, Metrics::kRadius10);
        }
        const QColor muted = themeColor(ColorRole::Muted);
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const qreal left = (width() - (16 + 6 + textWidth)) / 2.0;
        Icon::paint(&p, QRectF(left, (height() - 16) / 2.0, 16, 16), m_icon, muted);
        p.setPen(muted);
        p.drawText(QRectF(left + 22, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // The hover fill depends on underMouse, so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
};

// A piece that rises into its place while it fades in.
class RiseBox : public QWidget {
public:
    explicit RiseBox(QWidget *child, QWidget *parent) : QWidget(parent) {
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(0);
        m_layout->addWidget(child);
        setProgress(1);
    }
    // Takes eased progress from 0 to 1. The top and bottom margins always add up to kRise, so the
    // size hint stays constant and the neighbours do not move while this piece rises: at 0 they
    // are 14 and 0, at 1 they are 0 and 14.
    void setProgress(double e) {
        const int offset = int(std::lround((1 - e) * kRise));
        m_layout->setContentsMargins(0, offset, 0, kRise - offset);
        if (e >= 1) {
            // Removing the effect also deletes it, and the child paints directly again. A later
            // call with a smaller value builds a new one, which is why the effect is looked up
            // each time instead of being kept in a member.
            setGraphicsEffect(nullptr);
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(e);
    }

private:
    QVBoxLayout *m_layout;
};

} // namespace

namespace otp_detail {

// The six boxes in a row over their progress underline.
class CodeInput : public QWidget {
public:
    // The height depends on the width because the boxes keep their proportions as they shrink,
    // hence the height-for-width policy next to the fixed vertical one.
    explicit CodeInput(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("otpCode"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        Theme::repaintOnChange(this);
        for (int i = 0; i < OtpVerificationScreen::kDigits; ++i) {
            auto *box = new DigitBox(this);
            box->setObjectName(QStringLiteral("otpBox%1").arg(i));
            boxes.append(box);
        }
    }

    // Inside this class the name Metrics means this struct and hides the application-wide Metrics
    // used elsewhere in the file.
    struct Metrics {
        qreal box = 48;
        qreal gap = 8;
        qreal height = 58;
        qreal left = 0;
    };
    // Single source of the geometry for layout, box placement and underline. The 40 and 25 are
    // five gaps of 8 and of 5, so the sums hold for six boxes only and must change if kDigits
    // does. Width 360 gives 53.3, capped to 48, with 16 left over on each side. Width 260 gives
    // 36.7, below 40, so the gap drops to 5 and the boxes become 39.2 wide.
    static Metrics metricsFor(int width) {
        Metrics m;
        m.box = (width - 40) / 6.0;
        m.gap = 8;
        if (m.box < 40) {
            m.box = (width - 25) / 6.0;
            m.gap = 5;
        }
        // Below a width of 193 the boxes stop at 28 and left turns negative, so the row would
        // overhang equally at both ends; minimumSizeHint asks for exactly that 193.
        m.box = qBound(28.0, m.box, 48.0);
        m.height = m.box * 58 / 48;
        m.left = (width - (6 * m.box + 5 * m.gap)) / 2;
        return m;
    }
    static constexpr int kUnderlineGap = 10;
    static constexpr int kUnderline = 3;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // For full-size boxes this is 58 + 3 + 10 + 3 + 3 = 77. The first kBoxRoom is the space
        // above the boxes, which paintEvent adds to find the underline.
        return int(std::ceil(metricsFor(width).height)) + kBoxRoom + kUnderlineGap + kUnderline + kBoxRoom;
    }
    QSize sizeHint() const override { return {6 * 48 + 5 * 8, heightForWidth(6 * 48 + 5 * 8 + 40)}; }
    QSize minimumSizeHint() const override { return {6 * 28 + 25, heightForWidth(6 * 28 + 25)}; }

    QList<DigitBox *> boxes;
    int filled = 0;
    bool error = false;

protected:
    void resizeEvent(QResizeEvent *) override {
        const Metrics m = metricsFor(width());
        for (int i = 0; i < boxes.size(); ++i) {
            const qreal x = m.left + i * (m.box + m.gap);
            // The widget is larger than the visible box by kBoxRoom on every side, and
            // DigitBox::paintEvent takes the same amount off again.
            boxes[i]->setGeometry(QRectF(x - kBoxRoom, 0, m.box + 2 * kBoxRoom, m.height + 2 * kBoxRoom).toRect());
        }
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const Metrics m = metricsFor(width());
        const qreal y = kBoxRoom + m.height + kUnderlineGap;
        for (int i = 0; i < boxes.size(); ++i) {
            const QColor lit = error ? themeColor(ColorRole::Danger) : AppColors::indigo();
            // Lights as many segments as there are filled boxes, counted from the left. With only
            // the third box filled, the first segment is the one lit.
            p.setBrush(i < filled ? lit : themeColor(ColorRole::Divider));
            p.drawRoundedRect(QRectF(m.left + i * (m.box + m.gap), y, m.box, kUnderline), 1.5, 1.5);
        }
    }
};

// Holds the card and moves it sideways while it shakes.
class ShakeBox : public QWidget {
public:
    // The card moves by shifting space between the two side margins. They always add up to twice
    // kShakeReach, so neither its width nor the surrounding layout changes during a shake.
    explicit ShakeBox(QWidget *card, QWidget *parent) : QWidget(parent) {
        m_layout = new QHBoxLayout(this);
        m_layout->setSpacing(0);
        m_layout->addWidget(card);
        setOffset(0);
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        QObject::connect(m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant &v) { setOffset(offsetAt(v.toDouble())); });
        QObject::connect(m_animation, &QVariantAnimation::finished, this, [this] { setOffset(0); });
    }
    // Three full swings whose reach falls from 10 to 0.
    static double offsetAt(double v) { return std::sin(6 * M_PI * v) * kShakeReach * (1 - v); }
    void shake() {
        // Stopping first makes a second failure restart the swing from the beginning. With a
        // duration of 0 nothing moves.
        m_animation->stop();
        if (const int duration = Motion::ms(kShakeMs); duration > 0) {
            m_animation->setDuration(duration);
            m_animation->start();
        }
    }
    bool isShaking() const { return m_animation->state() == QAbstractAnimation::Running; }

private:
    void setOffset(double dx) {
        const int d = int(std::lround(dx));
        m_layout->setContentsMargins(kShakeReach + d, 0, kShakeReach - d, 0);
    }
    QHBoxLayout *m_layout;
    QVariantAnimation *m_animation;
};

} // namespace otp_detail

using otp_detail::CodeInput;
using otp_detail::ShakeBox;

OtpVerificationScreen::OtpVerificationScreen(ApiService &api, const OtpChallenge &challenge, QWidget *parent)
    : QWidget(parent), m_api(api), m_challenge(challenge), m_timer(new QTimer(this)),
      m_entry(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("otpScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(Metrics::kSpace16, Metrics::kSpace12, Metrics::kSpace16, Metrics::kSpace16);
    auto *column = new QWidget(holder);
    column->setMaximumWidth(kOtpMaxWidth);
    auto *body = new QVBoxLayout(column);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    centre->addWidget(column);
    scroll->setWidget(holder);

    // The bar stays at the top while the two equal stretches centre the rest. The setup calls must
    // come before the addWidget lines below, since they create the three rise boxes.
    body->addWidget(setupTopBar());
    setupBadge();
    setupCard();
    setupFooter();
    body->addStretch(1);
    body->addWidget(m_badgeRise);
    body->addSpacing(Metrics::kSpace4);
    body->addWidget(m_cardRise);
    body->addWidget(m_footerRise);
    body->addStretch(1);

    m_timer->setInterval(g_secondMs);
    connect(m_timer, &QTimer::timeout, this, &OtpVerificationScreen::tick);
    m_entry->setStartValue(0.0);
    m_entry->setEndValue(1.0);
    connect(m_entry, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double progress = v.toDouble();
        // The badge, the card and the footer start 0, 60 and 120 ms late.
        const std::pair<QWidget *, int> pieces[] = {{m_badgeRise, 0}, {m_cardRise, 60}, {m_footerRise, 120}};
        for (const auto &[piece, delay] : pieces) {
            // The delay is a share of the whole run, and the rest of the run is stretched back to
            // 0 to 1, so the pieces start apart but finish together. The card after 290 of 520 ms
            // has t = (290 - 60) / 460 = 0.5, eased to 1 - 0.5^3 = 0.875.
            const double d = double(delay) / kEntryMs;
            const double t = qBound(0.0, (progress - d) / (1 - d), 1.0);
            // The cast holds because the setup functions put nothing but a RiseBox in these three
            // members.
            static_cast<RiseBox *>(piece)->setProgress(1 - std::pow(1 - t, 3));
        }
    });
    onLanguageChange(this, [this] { retranslate(); });
    // Must follow setupCard: it calls render, which writes to the code boxes, the countdown and
    // the resend button.
    startResendTimer();
    playEntry();
}

OtpVerificationScreen::~OtpVerificationScreen() { m_timer->stop(); }

QWidget *OtpVerificationScreen::setupTopBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("otpTopBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, Metrics::kSpace8);
    auto *back = new IconButton(QStringLiteral("arrow_back"), {}, bar);
    back->setObjectName(QStringLiteral("otpBack"));
    Navigator::markBack(back);
    back->setCircle(true);
    row->addWidget(back);
    row->addStretch();
    connect(back, &QAbstractButton::clicked, this, &OtpVerificationScreen::goBack);
    return bar;
}

void OtpVerificationScreen::setupBadge() {
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The step: small spaced bold text in the palette's colour on its tint.
    auto *badge = new StatusPill(QString(), ColorRole::Primary, holder);
    badge->setObjectName(QStringLiteral("otpStep"));
    badge->setTextStyle(TextStyle::Overline);
    m_badge = badge;
    row->addStretch();
    row->addWidget(m_badge);
    row->addStretch();
    m_badgeRise = new RiseBox(holder, this);
}

void OtpVerificationScreen::setupCard() {
    auto *card = new SoftCard(Metrics::kRadius24);
    card->setObjectName(QStringLiteral("otpCard"));
    card->setPadding(Metrics::kSpace20);
    QVBoxLayout *body = card->body();
    body->setSpacing(0);
    auto *emblem = new InitialsTile(QString(), kOtpEmblemSide, card);
    emblem->setBrand();
    emblem->setIconName(QStringLiteral("drafts"));
    emblem->setCornerRadius(Metrics::kRadius24);
    body->addWidget(emblem, 0, Qt::AlignHCenter);
    body->addSpacing(Metrics::kSpace16);
    m_title = new TextLabel({}, TextStyle::Headline, ColorRole::Text, card);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    body->addWidget(m_title);
    body->addSpacing(Metrics::kSpace6);
    m_sent = new TextLabel({}, TextStyle::Body, ColorRole::Muted, card);
    m_sent->setAlignment(Qt::AlignCenter);
    m_sent->setWordWrap(true);
    body->addWidget(m_sent);
    body->addSpacing(Metrics::kSpace10);
    auto *chip = new Pill(maskedEmail(m_challenge.email), Pill::Kind::Info, card);
    chip->setObjectName(QStringLiteral("otpEmail"));
    chip->setIconName(QStringLiteral("mail_outline"));
    chip->setCompact(true);
    body->addWidget(chip, 0, Qt::AlignHCenter);
    body->addSpacing(Metrics::kSpace24);

    m_codeInput = new CodeInput(card);
    body->addWidget(m_codeInput);
    for (int i = 0; i < m_codeInput->boxes.size(); ++i) {
        otp_detail::DigitBox *box = m_codeInput->boxes[i];
        m_boxes.append(box);
        // m_settled runs parallel to m_boxes and holds the last accepted text of each box, which
        // onDigitChanged compares with new input.
        m_settled.append(QString());
        // textEdited, not textChanged: it fires for user edits only, so the setText and clear
        // calls in this file do not come back into onDigitChanged.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &value) { onDigitChanged(i, value); });
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (code().size() == kDigits)
                submit();
        });
        box->onBackspaceInEmpty = [this, i] { onBackspaceInEmpty(i); };
        box->onFocusChanged = [this] { render(); };
    }
    body->addSpacing(Metrics::kSpace12);

    m_status = new QStackedWidget(card);
    // A fixed height keeps the card from changing size as the pages swap. The pages are added as
    // spinner, countdown, resend, and render picks them by the indexes 0, 1 and 2.
    m_status->setFixedHeight(32);
    auto *spinnerPage = new QWidget;
    auto *spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(22, ColorRole::Primary, spinnerPage);
    m_spinner->setObjectName(QStringLiteral("otpVerifying"));
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_status->addWidget(spinnerPage);

    m_countdownRow = new QWidget;
    auto *countdown = new QHBoxLayout(m_countdownRow);
    countdown->setContentsMargins(0, 0, 0, 0);
    countdown->setSpacing(Metrics::kSpace6);
    countdown->addStretch();
    countdown->addWidget(new IconView(QStringLiteral("schedule"), Metrics::kIconSmall, ColorRole::Muted, m_countdownRow));
    m_countdown = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_countdownRow);
    m_countdown->setObjectName(QStringLiteral("otpCountdown"));
    countdown->addWidget(m_countdown);
    countdown->addStretch();
    m_status->addWidget(m_countdownRow);

    auto *resendPage = new QWidget;
    auto *resendRow = new QHBoxLayout(resendPage);
    resendRow->setContentsMargins(0, 0, 0, 0);
    m_resendButton = new Button({}, Button::Kind::Text, resendPage);
    m_resendButton->setObjectName(QStringLiteral("otpResend"));
    m_resendButton->setIconName(QStringLiteral("refresh"));
    resendRow->addWidget(m_resendButton, 0, Qt::AlignCenter);
    m_status->addWidget(resendPage);
    body->addWidget(m_status);
    connect(m_resendButton, &QPushButton::clicked, this, &OtpVerificationScreen::resend);

    m_shake = new ShakeBox(card, this);
    m_cardRise = new RiseBox(m_shake, this);
}

void OtpVerificationScreen::setupFooter() {
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *change = new QuietButton(QStringLiteral("arrow_back"), holder);
    change->setObjectName(QStringLiteral("otpChangeEmail"));
    row->addWidget(change, 0, Qt::AlignCenter);
    connect(change, &QAbstractButton::clicked, this, &OtpVerificationScreen::goBack);
    m_footerRise = new RiseBox(holder, this);
    onLanguageChange(change, [change] {
        change->setText(tr2(QStringLiteral("Cambiar de correo"), QStringLiteral("Change email")));
        change->updateGeometry();
    });
}

void OtpVerificationScreen::retranslate() {
    m_badge->setText(tr2(QStringLiteral("Paso 2 de 2 · Verificación"), QStringLiteral("Step 2 of 2 · Verification")));
    m_title->setText(tr2(QStringLiteral("Ingresa el código"), QStringLiteral("Enter the code")));
    m_sent->setText(
        tr2(QStringLiteral("Enviamos 6 dígitos a este correo:"), QStringLiteral("We sent 6 digits to this email:")));
    m_resendButton->setCaption(tr2(QStringLiteral("Reenviar código"), QStringLiteral("Resend code")));
    render();
}

// Pushes the current state into the widgets and decides nothing itself, so it can be called at any
// time after setup, including from the focus callbacks of the boxes.
void OtpVerificationScreen::render() {
    for (int i = 0; i < m_codeInput->boxes.size(); ++i) {
        otp_detail::DigitBox *box = m_codeInput->boxes[i];
        box->errorLook = m_hasError;
        box->setEnabled(!m_verifying);
        box->update();
    }
    m_codeInput->filled = filledCount();
    m_codeInput->error = m_hasError;
    m_codeInput->update();
    m_countdown->setText(tr2(QStringLiteral("Reenviar en "), QStringLiteral("Resend in ")) +
                         QString::number(m_cooldown) + QStringLiteral("s"));
    m_resendButton->setBusy(m_resending);
    // Verifying hides the countdown, though the timer keeps running beneath it; afterwards the row
    // shows whatever time is then left.
    m_status->setCurrentIndex(m_verifying ? 0 : (m_cooldown > 0 ? 1 : 2));
}

// Keeps up to three characters before the at sign: "abcdef" shows as "abc***" and "ab" as "ab***",
// with the domain in full. Text without an at sign, or starting with one, is returned unchanged.
QString OtpVerificationScreen::maskedEmail(const QString &email) {
    const qsizetype at = email.indexOf(u'@');
    if (at <= 0)
        return email;
    const QString local = email.left(at);
    return (local.size() > 3 ? local.left(3) : local) + QStringLiteral("***") + email.mid(at);
}

void OtpVerificationScreen::setSecondForTests(int ms) { g_secondMs = ms > 0 ? ms : 1000; }

// Empty boxes leave no gap, so digits in the first and third box alone read as two characters. As
// a settled box holds at most one digit, a size of kDigits means that all boxes are filled.
QString OtpVerificationScreen::code() const {
    QString out;
    for (const QLineEdit *box : m_boxes)
        out += box->text();
    return out;
}

int OtpVerificationScreen::filledCount() const {
    int n = 0;
    for (const QLineEdit *box : m_boxes)
        n += box->text().isEmpty() ? 0 : 1;
    return n;
}

// An index out of range gives null, which focusBox relies on to ignore it.
QLineEdit *OtpVerificationScreen::box(int index) const { return m_boxes.value(index); }

void OtpVerificationScreen::focusBox(int index) {
    if (QLineEdit *box = m_boxes.value(index)) {
        box->setFocus(Qt::OtherFocusReason);
        // The cursor goes behind an existing digit, so typing 7 into a box with 5 yields "57": the
        // 5 stays and the 7 moves on to the next box.
        box->end(false);
    }
}

void OtpVerificationScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    // Deferred to the next pass of the event loop, when the show has been handled. Later shows
    // leave the focus alone.
    QTimer::singleShot(0, this, [this] { focusBox(0); });
}

// Turns whatever the edit left in one box into at most one digit per box. Pasting "1234" into the
// second box fills boxes two to five, empties the sixth and puts the focus on the fifth.
void OtpVerificationScreen::onDigitChanged(int index, const QString &value) {
    const QString digits = digitsOf(value);
    if (digits == m_settled[index]) {
        // Nothing but signs arrived (a pasted word): the box keeps what it had.
        if (m_boxes[index]->text() != digits)
            m_boxes[index]->setText(digits);
        return;
    }
    m_hasError = false;
    if (digits.size() > 1) {
        // A paste, or a second digit typed into a full box: spread from here on.
        for (int j = index; j < kDigits; ++j) {
            const qsizetype at = j - index;
            // Boxes past the end of the pasted digits are cleared, so old digits do not remain
            // behind the new ones.
            m_boxes[j]->setText(at < digits.size() ? QString(digits.at(at)) : QString());
        }
        focusBox(qBound(0, int(qMin<qsizetype>(index + digits.size(), kDigits)) - 1, kDigits - 1));
    } else {
        if (m_boxes[index]->text() != digits)
            m_boxes[index]->setText(digits);
        // An emptied box keeps the focus, so the next backspace there reaches onBackspaceInEmpty.
        if (digits.size() == 1 && index < kDigits - 1)
            focusBox(index + 1);
    }
    // All boxes are recorded again, since a spread may have changed any of those to the right.
    for (int j = 0; j < kDigits; ++j)
        m_settled[j] = m_boxes[j]->text();
    render();
    if (code().size() == kDigits)
        submit();
}

void OtpVerificationScreen::onBackspaceInEmpty(int index) {
    if (index <= 0)
        return;
    m_boxes[index - 1]->clear();
    // clear() does not emit textEdited, so the settled copy has to be emptied by hand. Otherwise
    // typing the same digit again would look like no change and the focus would not move on.
    m_settled[index - 1].clear();
    focusBox(index - 1);
    render();
}

// Sends whatever code() returns; both callers check the length first. The m_verifying guard keeps
// a second request from starting while one is pending.
void OtpVerificationScreen::submit() {
    if (m_verifying)
        return;
    // Done before render disables the boxes, because Qt passes the focus of a disabled widget on
    // to the next one, which would walk it along the row.
    Navigator::takeFocusFromField(this);
    m_verifying = true;
    render();
    m_verify = m_api.verifyOtp(m_challenge, code(), this, [this](Result<void> result) {
        if (result.ok()) {
            // The verifying look stays: this screen is leaving with every route beneath it.
            if (Navigator *navigator = Navigator::of(this))
                navigator->replaceAll(RootScreens::signedIn());
            return;
        }
        m_shake->shake();
        m_verifying = false;
        m_hasError = true;
        for (int i = 0; i < kDigits; ++i) {
            m_boxes[i]->clear();
            m_settled[i].clear();
        }
        // Enables the boxes again, and so must precede focusBox: a disabled widget cannot take the
        // focus. The error look remains until the next accepted edit.
        render();
        focusBox(0);
        SnackBar::show(this, errorText(result.error()));
    });
}

// Digits already typed stay in place. If the request fails the cooldown is still 0, so the button
// can be pressed again at once.
void OtpVerificationScreen::resend() {
    if (m_cooldown > 0 || m_resending)
        return;
    m_resending = true;
    render();
    m_resend = m_api.account().resendOtp(m_challenge, this, [this](Result<void> result) {
        m_resending = false;
        if (result.ok()) {
            startResendTimer();
            SnackBar::show(this, tr2(QStringLiteral("Enviamos un nuevo código."), QStringLiteral("We sent a new code.")));
        } else {
            SnackBar::show(this, errorText(result.error()));
        }
        render();
    });
}

void OtpVerificationScreen::startResendTimer() {
    m_cooldown = kResendSeconds;
    // Stopping and starting again makes the first step a full one, even if an earlier countdown
    // was still running.
    m_timer->stop();
    m_timer->setInterval(g_secondMs);
    m_timer->start();
    render();
}

// The step from 1 goes straight to 0 and stops the timer, so 0 is never counted down further; it
// is also the value that makes render show the resend page.
void OtpVerificationScreen::tick() {
    if (m_cooldown > 1) {
        --m_cooldown;
    } else {
        m_timer->stop();
        m_cooldown = 0;
    }
    render();
}

void OtpVerificationScreen::goBack() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this);
}

void OtpVerificationScreen::playEntry() {
    const int duration = Motion::ms(kEntryMs);
    // Without motion nothing needs setting, as each RiseBox is built at progress 1, in place and
    // opaque.
    if (duration == 0)
        return;
    m_entry->setDuration(duration);
    m_entry->start();
}
