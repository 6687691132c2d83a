/*
 * Shows a camera page on which tickets are redeemed one at a time, and an answer page with the
 * result. A camera capture, a typed number and a code found in a picture all end in check(), which
 * sends the request and stores the reply in m_last. render() derives the visible page and the
 * controls from m_last, m_busy and m_count, so it has to run after these change. While a request
 * runs or an answer is shown, new input is ignored until again() clears m_last.
 */
#include "screens/tickets/ticket_scan_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/tickets_api.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/camera_feed.h"
#include "screens/tickets/ticket_purchase.h"
#include "ui/barcode_scanner_screen.h"
#include "ui/camera_view.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kAimSide = 240;        // the aiming frame in the middle of the camera
// Alpha runs from 0 to 255: 140 / 255 is about 0.55.
constexpr int kPanelAlpha = 140;     // the bottom panel: black at 55 %
constexpr int kAnswerIcon = 96;
constexpr int kMaxTypedNumber = 9;   // digits a ticket number may have

// The aiming frame: a square with a light white border; touches go through.
class AimFrame : public QWidget {
public:
    // The frame is in no layout; it follows its parent's size through the event filter installed
    // here.
    explicit AimFrame(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // It covers the camera whatever size that takes.
        parent->installEventFilter(this);
        Theme::repaintOnChange(this);
    }

protected:
    // Takes the parent's whole area at each resize and goes back on top of its siblings. The event
    // is passed on through the base class, so the parent still handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor white = themeColor(ColorRole::OnPrimary);
        white.setAlpha(180);
        p.setPen(QPen(white, 2));
        // Centred across and raised above the middle by Metrics::kSpace40. In a parent 400 wide
        // the left edge is at 200 - 120 = 80 and the right one at 320.
        const QRectF square(width() / 2.0 - kAimSide / 2.0, height() / 2.0 - kAimSide / 2.0 - Metrics::kSpace40, kAimSide,
                            kAimSide);
        p.drawRoundedRect(square, Metrics::kRadius16, Metrics::kRadius16);
    }
};

// A panel on black at 55 %, along the bottom of the camera.
class ScanPanel : public QWidget {
public:
    explicit ScanPanel(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QColor shade = themeColor(ColorRole::Camera);
        shade.setAlpha(kPanelAlpha);
        p.fillRect(rect(), shade);
    }
};

// The whole answer in one colour.
class AnswerBackdrop : public QWidget {
public:
    explicit AnswerBackdrop(QWidget *parent) : QWidget(parent) {}
    // update() is needed because the colour is read only in paintEvent().
    void setRole(ColorRole role) {
        m_role = role;
        update();
    }
    ColorRole role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), themeColor(m_role)); }

private:
    ColorRole m_role = ColorRole::Income;
};

struct AnswerLook {
    ColorRole role;
    QString icon;
    QString text;
};

// Chooses colour, icon and words for one reply. `entry` changes only the wording of the "already"
// and accepted cases; the other answers read the same for entries and for other events.
AnswerLook scanAnswerLook(const TicketScan &scan, bool entry) {
    // A reason decides whatever "ok" says.
    if (scan.reason) {
        const QString &reason = *scan.reason;
        if (reason == u"already")
            return {ColorRole::Danger, QStringLiteral("error"),
                    entry ? tr2("Esta entrada ya se usó", "This ticket has already been used")
                          : tr2("Ya fue entregado", "Already handed over")};
        if (reason == u"unknown")
            return {ColorRole::Danger, QStringLiteral("help"),
                    tr2("Ese ticket no es de este evento", "That ticket is not from this event")};
        if (reason == u"refunded")
            return {ColorRole::Attention, QStringLiteral("undo"), tr2("Ticket devuelto", "Ticket refunded")};
        // A reason that is none of the three codes is shown word for word. check() relies on this:
        // it puts the error text of a failed call in `reason`, and it appears here as the answer.
        return {ColorRole::Danger, QStringLiteral("cloud_off"), reason};
    }
    if (scan.ok)
        return {ColorRole::Income, QStringLiteral("check_circle"),
                entry ? tr2("Puede entrar", "Let them in") : tr2("Entregado", "Handed over")};
    return {ColorRole::Danger, QStringLiteral("cloud_off"),
            tr2("No se pudo validar este ticket", "This ticket could not be checked")};
}

} // namespace

// Accepts plain digits with blanks around them: " 042 " gives 42, while "", "0", "-5" and "4a"
// give nullopt.
std::optional<qint64> TicketScanScreen::typedNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > kMaxTypedNumber)
        return std::nullopt;
    // Compares with '0' to '9' rather than asking for any Unicode digit, and so also rejects signs
    // and blanks inside the text.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Cannot overflow: at most nine digits are left here, so the largest value is 999,999,999.
    const qint64 n = t.toLongLong();
    return n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

void TicketScanScreen::open(ApiService &api, QWidget *from, const TicketEvent &event, QObject *context,
                            Navigator::ResultFn done) {
    // When no navigator is found for `from`, no screen is created and `done` is not called.
    if (Navigator *navigator = Navigator::of(from))
        navigator->push(new TicketScanScreen(api, event), context, std::move(done));
}

TicketScanScreen::TicketScanScreen(ApiService &api, const TicketEvent &event, QWidget *parent)
    : QWidget(parent), m_api(api), m_event(event) {
    setObjectName(QStringLiteral("ticketScanScreen"));
    // The layout must exist before setupHeader(), which adds the bar through layout().
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setupHeader();
    m_views = new QStackedWidget(this);
    column->addWidget(m_views, 1);
    // The order of these two calls fixes the page indexes: the camera page becomes 0 and the
    // answer page 1, the numbers render() switches between. render() comes last because it touches
    // widgets made by all three setup methods.
    setupCamera();
    setupAnswer();
    render();
}

void TicketScanScreen::setupHeader() {
    m_appBar = new AppBar(tr2("Entregar en la puerta", "Hand over at the door"), this);
    m_appBar->setForeground(ColorRole::OnPrimary);
    // Keeps Qt from filling the bar with its palette colour, as the screen paints its own
    // background in paintEvent().
    m_appBar->setAutoFillBackground(false);
    m_countLabel = new TextLabel(QString(), TextStyle::Title, ColorRole::OnPrimary, m_appBar);
    m_countLabel->setObjectName(QStringLiteral("scanCount"));
    m_appBar->addWidget(m_countLabel);
    layout()->addWidget(m_appBar);
}

// Builds page 0, with the camera above and the panel for the other two ways in below: a typed
// number and a picture file. The camera takes all the spare height.
void TicketScanScreen::setupCamera() {
    auto *page = new QWidget(m_views);
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_camera = new CameraView(page);
    m_camera->setObjectName(QStringLiteral("scanCamera"));
    m_camera->feed()->setDecoding(BarcodeReader::Format::QrCode);
    m_camera->feed()->setReportOnce(true);
    // Captures may arrive at any time, also during a request or behind the answer page; onScan()
    // decides whether one counts.
    connect(m_camera->feed(), &CameraFeed::captured, this, &TicketScanScreen::onScan);
    auto *noCamera = new TextLabel(
        tr2("Esta pantalla necesita una cámara. Si esta computadora no tiene, escribe el número del ticket abajo.",
            "This screen needs a camera. If this computer has none, type the ticket number below."),
        TextStyle::Body, ColorRole::Muted, m_camera);
    noCamera->setObjectName(QStringLiteral("scanNoCamera"));
    noCamera->setWordWrap(true);
    m_camera->fallback()->addWidget(noCamera);
    auto *aim = new AimFrame(m_camera);
    // The frame is shown only while the camera is live, so it does not lie over the fallback text.
    // With `aim` as the context, the connection ends when the frame is destroyed.
    connect(m_camera, &CameraView::liveChanged, aim, [aim](bool live) { aim->setVisible(live); });
    stack->addWidget(m_camera, 1);

    auto *panel = new ScanPanel(page);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace14, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace6);
    column->addWidget(new TextLabel(tr2("Apunta al QR del ticket", "Point at the ticket's QR"), TextStyle::TitleMedium,
                                    ColorRole::OnPrimary, panel));
    auto *hint = new TextLabel(tr2("o, si la cámara no lee, escribe el número del ticket",
                                   "or, if the camera will not read it, type the ticket number"),
                               TextStyle::Small, ColorRole::OnPrimary, panel);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    m_number = new TextField(tr2("Número del ticket", "Ticket number"), panel);
    m_number->setName(QStringLiteral("scanNumber"));
    // Only a hint for on-screen keyboards, and the length limit counts characters of any kind.
    // typedNumber() is what decides whether the text is a number.
    m_number->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_number->edit()->setMaxLength(16);
    // Submitting the field and clicking the button share checkTyped(), so both follow the same
    // guards.
    connect(m_number, &TextField::submitted, this, &TicketScanScreen::checkTyped);
    row->addWidget(m_number, 1);
    m_check = new Button(tr2("Verificar", "Check"), Button::Kind::Primary, panel);
    m_check->setObjectName(QStringLiteral("scanCheck"));
    m_check->setCompact(true);
    connect(m_check, &QPushButton::clicked, this, &TicketScanScreen::checkTyped);
    row->addWidget(m_check, 0, Qt::AlignBottom);
    column->addLayout(row);
    // Without a camera a ticket's picture can still be read.
    m_openPicture = new Button(tr2("Abrir imagen…", "Open picture…"), Button::Kind::Text, panel);
    m_openPicture->setObjectName(QStringLiteral("scanOpenPicture"));
    m_openPicture->setIconName(QStringLiteral("image"));
    connect(m_openPicture, &QPushButton::clicked, this, &TicketScanScreen::openPicture);
    column->addWidget(m_openPicture, 0, Qt::AlignLeft);
    stack->addWidget(panel);
    m_views->addWidget(page);
}

// Builds page 1 once, with fixed icon, headline and button. Only the lines in m_answerLines are
// made anew for each answer, by renderAnswer().
void TicketScanScreen::setupAnswer() {
    auto *backdrop = new AnswerBackdrop(m_views);
    backdrop->setObjectName(QStringLiteral("scanAnswer"));
    m_answer = backdrop;
    auto *column = new QVBoxLayout(backdrop);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24);
    column->setSpacing(Metrics::kSpace12);
    // This stretch and its equal below the lines keep the answer in the middle and push the button
    // to the bottom.
    column->addStretch(1);
    m_answerIcon = new IconView(QStringLiteral("check_circle"), kAnswerIcon, ColorRole::OnPrimary, backdrop);
    column->addWidget(m_answerIcon, 0, Qt::AlignHCenter);
    m_answerText = new TextLabel(QString(), TextStyle::Headline, ColorRole::OnPrimary, backdrop);
    m_answerText->setObjectName(QStringLiteral("scanAnswerText"));
    m_answerText->setAlignment(Qt::AlignCenter);
    m_answerText->setWordWrap(true);
    column->addWidget(m_answerText);
    m_answerLines = new QVBoxLayout;
    m_answerLines->setSpacing(Metrics::kSpace4);
    column->addLayout(m_answerLines);
    column->addStretch(1);
    m_again = new Button(tr2("Escanear otro", "Scan another"), Button::Kind::Outline, backdrop);
    m_again->setObjectName(QStringLiteral("scanAgain"));
    m_again->setDefault(true);
    connect(m_again, &QPushButton::clicked, this, &TicketScanScreen::again);
    column->addWidget(m_again);
    m_views->addWidget(backdrop);
}

void TicketScanScreen::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), themeColor(ColorRole::Camera)); }

// Brings the widgets in line with the state and can be called again at any time. The count stays
// hidden until the first accepted ticket. Only the Check button follows m_busy here; openPicture()
// handles its own button.
void TicketScanScreen::render() {
    m_countLabel->setText(m_count > 0 ? QString::number(m_count) : QString());
    m_countLabel->setVisible(m_count > 0);
    m_check->setEnabled(!m_busy);
    m_check->setBusy(m_busy);
    m_views->setCurrentIndex(m_last ? 1 : 0);
    if (m_last)
        renderAnswer();
}

// Needs m_last to be set, as it is read without a test; render() calls it only then.
void TicketScanScreen::renderAnswer() {
    const AnswerLook look = scanAnswerLook(*m_last, m_event.isEntry());
    // The cast holds because setupAnswer() stores an AnswerBackdrop in m_answer. Putting another
    // widget there would break this line.
    static_cast<AnswerBackdrop *>(m_answer)->setRole(look.role);
    m_answerIcon->setName(look.icon);
    m_answerText->setText(look.text);
    // takeAt() hands the layout item over to the caller, but deleting the item does not delete its
    // label. Both have to go, or the lines of the last ticket would stay on the page.
    while (QLayoutItem *item = m_answerLines->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // An answer can come without a ticket, as a failed call does; the page then has just the icon
    // and headline.
    if (const std::optional<Ticket> &t = m_last->ticket) {
        QStringList lines{QStringLiteral("Ticket #%1").arg(t->number), TicketPurchase::what(*t)};
        if (const QString holder = t->holderName.value_or(QString()).trimmed(); !holder.isEmpty())
            lines << holder;
        // The time is added only for a ticket already handed over earlier, and only if the reply
        // carries it.
        if (m_last->reason == u"already" && t->redeemedAt)
            lines << tr2("Entregado %1", "Handed over %1").arg(DateText::time(*t->redeemedAt));
        for (const QString &line : lines) {
            auto *label = new TextLabel(line, TextStyle::TitleMedium, ColorRole::OnPrimary, m_answer);
            label->setObjectName(QStringLiteral("scanAnswerLine"));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            m_answerLines->addWidget(label);
        }
    }
}

// Takes captures from the camera and from openPicture(). Only the first text is used, and the list
// is tested for being empty before first() is read.
void TicketScanScreen::onScan(const BarcodeReader::Capture &capture) {
    if (m_busy || m_last || capture.isEmpty() || capture.first().isEmpty())
        return;
    check(capture.first(), std::nullopt);
}

void TicketScanScreen::checkTyped() {
    if (m_busy || m_last)
        return;
    // Text that is not a valid number sends nothing and leaves the screen as it is.
    if (const std::optional<qint64> number = typedNumber(m_number->text()))
        check(std::nullopt, number);
}

// Callers pass either a code or a number and leave the other empty. They also test m_busy and
// m_last first; check() itself does not.
void TicketScanScreen::check(const std::optional<QString> &code, std::optional<qint64> number) {
    // Set before the request starts, so that render() disables the button and a second ticket
    // cannot be sent while this one waits.
    m_busy = true;
    render();
    // Turns null when the screen is destroyed, so a reply that arrives later returns before
    // touching it.
    QPointer<TicketScanScreen> self(this);
    m_call = m_api.tickets().redeemTicket(m_event.id, code, number, this, [self](Result<TicketScan> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_last = r.value();
            // Two different results: r.ok() says the call was answered, r.value().ok that the
            // ticket was accepted. Only the second raises the count and marks the screen as
            // changed.
            if (r.value().ok) {
                ++self->m_count;
                Navigator::markChanged(self);
            }
        } else {
            // A failed call becomes an answer that was not accepted, with the error as its reason
            // and no ticket, so it is shown on the same page and left through again().
            self->m_last = TicketScan{false, errorText(r.error()), std::nullopt};
        }
        self->m_busy = false;
        self->render();
        // Sent for success and failure alike, after m_last, m_busy and the page are up to date, so
        // a listener sees the finished state.
        emit self->checked();
    });
}

void TicketScanScreen::openPicture() {
    if (m_busy || m_last)
        return;
    const QString path = BarcodeScannerScreen::choosePicture(this);
    if (path.isEmpty())
        return;
    m_openPicture->setBusy(true);
    // Belongs to the screen, so if that closes first the watcher and its handler go too. The
    // background work holds only its own copy of the path and can finish without the screen.
    auto *watcher = new QFutureWatcher<std::optional<BarcodeReader::Capture>>(this);
    // Connected before setFuture(), so that a search which ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_openPicture->setBusy(false);
        // No code in the picture leaves the screen unchanged. m_busy is not set during the search,
        // so another ticket may have been sent meanwhile; onScan() tests again and then drops this
        // one.
        if (const auto capture = watcher->result())
            onScan(*capture);
    });
    // A large photo takes a moment to search: off the window's thread.
    watcher->setFuture(QtConcurrent::run([path] { return BarcodeReader::decodeFile(path, BarcodeReader::Format::QrCode); }));
}

// Clearing m_last both returns to the camera page and lets onScan(), checkTyped() and
// openPicture() take input again. m_count is kept, so it runs on over all tickets accepted while
// the screen is open.
void TicketScanScreen::again() {
    m_number->setText(QString());
    m_last.reset();
    render();
}
