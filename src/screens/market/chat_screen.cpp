/*
 * Shows one message thread between a shop and a customer, for a quote, an order or a purchase, and
 * sends text and a photo into it. The openers build a ChatThread whose path is the base of the
 * thread's requests, then push the screen on the Navigator. A first full read fills m_messages and
 * m_lastId, and only then does a stream open from that id; a timer repeats the full read quietly.
 * Stream deliveries and sent replies go through append, which drops known ids. State changes end
 * in render or renderComposer. m_closed stops late callbacks, and close hands m_sent back to the
 * opener.
 */
#include "screens/market/chat_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "core/clock.h"
#include "core/local_zone.h"
#include "core/money.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/image_picker.h"
#include "platform/url_opener.h"
#include "screens/market/conversation_status.h"
#include "ui/camera_capture_screen.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kChatHeaderHeight = 60; // as tall as the other pages' top bars
// Besides fixing the picture's size, this is the window width at or below which fitChatBubble
// leaves a bubble alone.
constexpr int kChatPhotoWidth = 220;
constexpr int kChatPhotoHeight = 165;
constexpr int kChatSendRing = 18;
constexpr int kChatBubbleCorner = 14;
constexpr int kChatBubbleTail = 4; // the corner on the writer's side, near the bottom
constexpr int kChatPhotoCorner = 10;
constexpr int kChatFieldLines = 4;
constexpr int kChatScrollMs = 220;
constexpr double kChatBubbleShare = 0.78; // of the window's width

// A bubble at most its share of the window, and its words on lines as long
// as they need up to there: a wrapped label alone asks for a narrow column.
void fitChatBubble(QWidget *frame, int windowWidth) {
    // A screen not yet laid out may report a small width; fitting to that would squeeze the
    // bubble. resizeEvent fits every bubble again once the real width is known.
    if (windowWidth <= kChatPhotoWidth)
        return;
    // The fraction is cut off: a window 405 wide gives 315.9, so the bubble may grow to 315.
    const int widest = int(windowWidth * kChatBubbleShare);
    frame->setMaximumWidth(widest);
    // The label is found by object name, so renaming it in bubble would silently end the fitting.
    // A bubble with an attachment and no words has no such label and only gets the maximum width.
    auto *body = frame->findChild<QLabel *>(QStringLiteral("chatBody"));
    if (!body)
        return;
    const QMargins pad = frame->layout()->contentsMargins();
    // Measured in a practically unbounded rectangle, so lines break only at the text's own
    // newlines and the result is the width of the longest one. The extra pixel keeps that line
    // from wrapping when the label gets exactly its measured width.
    const int words = body->fontMetrics()
                          .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2), Qt::TextExpandTabs, body->text())
                          .width() +
                      1;
    // A short text asks for its natural width and stays on one line; a long one asks for the
    // widest bubble less its side margins and wraps there. Without the min a long line would force
    // the label past the frame's maximum.
    body->setMinimumWidth(std::min(words, widest - pad.left() - pad.right()));
}

// A message's rounded box, its corner on the writer's side kept sharp.
class ChatBubbleFrame : public QWidget {
public:
    ChatBubbleFrame(bool mine, QWidget *parent = nullptr) : QWidget(parent), m_mine(mine) {
        // The colours are looked up while painting, so a theme change shows only after a repaint.
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side centres the one-pixel outline on whole pixels and keeps it
        // inside the widget; on the bare rectangle half of the line would be clipped.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal big = kChatBubbleCorner, small = kChatBubbleTail;
        // Only the bottom corners differ. My bubble sits on the right, so its bottom right radius
        // is 4 and its bottom left 14; the other side's bubble mirrors that.
        const qreal bl = m_mine ? big : small, br = m_mine ? small : big;
        QPainterPath path;
        // Drawn clockwise from the end of the top left curve. Each quadTo uses the rectangle's
        // true corner as its control point, so the radius alone decides how round that corner is.
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
        path.lineTo(r.left(), r.top() + big);
        path.quadTo(r.left(), r.top(), r.left() + big, r.top());
        p.setPen(m_mine ? QPen(Qt::NoPen) : QPen(themeColor(ColorRole::Divider), 1));
        p.setBrush(themeColor(m_mine ? ColorRole::Tint : ColorRole::Surface));
        p.drawPath(path);
    }

private:
    bool m_mine;
};

// The composer's strip: the surface colour under a thin line.
class ChatComposerFrame : public QWidget {
public:
    explicit ChatComposerFrame(QWidget *parent = nullptr) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), themeColor(ColorRole::Surface));
        p.fillRect(QRect(0, 0, width(), 1), themeColor(ColorRole::Divider));
    }
};

QString chatOrderFor(const QString &amount) { return tr2("Pedido de ", "Order for ") + amount; }

QString chatQuoteEmpty() {
    return tr2("Todavía no se han dicho nada. Escríbele al cliente y lo verá en la misma página donde está revisando la "
               "cotización.",
               "Nothing said yet. Write to the customer and they will see it on the same page where they are looking "
               "at the quote.");
}

QString chatOrderEmpty() {
    return tr2("Todavía no se han dicho nada. Escríbele al cliente y lo verá en la página que abrió su pedido.",
               "Nothing said yet. Write to the customer and they will see it on the page their order opened.");
}

QString chatPurchaseEmpty() {
    return tr2("Todavía no se han dicho nada. Escríbele a la tienda sobre tu pedido.",
               "Nothing said yet. Write to the shop about your order.");
}

} // namespace

// ---- Openers ---------------------------------------------------------------------

ChatThread ChatScreen::quoteThread(qint64 quoteId, const QString &title, const QString &subtitle) {
    // The fourth value is mineIsCustomer: false here and for orders, where the user writes as the
    // shop, and true for purchases, where the user is the buyer. bubble relies on it to choose
    // sides.
    return ChatThread{title, subtitle, chatQuoteEmpty(), false, QStringLiteral("/api/budgets/%1").arg(quoteId)};
}

ChatThread ChatScreen::orderThread(const CustomerOrder &order, const QString &bookCurrency) {
    return ChatThread{order.customerName, chatOrderFor(money(order.total, bookCurrency)), chatOrderEmpty(), false,
                      QStringLiteral("/api/orders/%1").arg(order.id)};
}

ChatThread ChatScreen::purchaseThread(const Purchase &purchase) {
    return ChatThread{purchase.shop, chatOrderFor(money(purchase.total, purchase.currency)), chatPurchaseEmpty(), true,
                      QStringLiteral("/api/purchases/%1").arg(purchase.id)};
}

// Builds the same kind of thread from a row of the conversation list. The kind picks the empty
// text and the path together, and a kind that is neither purchase nor quote is treated as an
// order.
ChatThread ChatScreen::conversationThread(const Conversation &c) {
    ChatThread t;
    t.title = c.title;
    t.subtitle = conversationSubtitle(c);
    // The amount stands in only when conversationSubtitle gives nothing and the conversation has a
    // total; with neither, the subtitle stays empty.
    if (t.subtitle.isEmpty() && c.total)
        t.subtitle = chatOrderFor(c.total->fixedText());
    t.mineIsCustomer = c.kind == u"purchase";
    if (c.kind == u"purchase") {
        t.emptyText = chatPurchaseEmpty();
        t.path = QStringLiteral("/api/purchases/%1").arg(c.id);
    } else if (c.kind == u"quote") {
        t.emptyText = chatQuoteEmpty();
        t.path = QStringLiteral("/api/budgets/%1").arg(c.id);
    } else {
        t.emptyText = chatOrderEmpty();
        t.path = QStringLiteral("/api/orders/%1").arg(c.id);
    }
    return t;
}

// Without a Navigator above the given widget nothing is pushed and done is not called. Otherwise
// done gets the value close passes to finish: true when at least one message was sent from this
// page. An empty done is allowed.
void ChatScreen::open(ApiService &api, QWidget *from, const ChatThread &thread, Done done, ChatTimings timings) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new ChatScreen(api, thread, timings), from, [done](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}

void ChatScreen::forQuote(ApiService &api, QWidget *from, qint64 quoteId, const QString &title, const QString &subtitle,
                          Done done) {
    open(api, from, quoteThread(quoteId, title, subtitle), std::move(done));
}

void ChatScreen::forOrder(ApiService &api, QWidget *from, const CustomerOrder &order, const QString &bookCurrency,
                          Done done) {
    open(api, from, orderThread(order, bookCurrency), std::move(done));
}

void ChatScreen::forPurchase(ApiService &api, QWidget *from, const Purchase &purchase, Done done) {
    open(api, from, purchaseThread(purchase), std::move(done));
}

void ChatScreen::forConversation(ApiService &api, QWidget *from, const Conversation &conversation, Done done) {
    open(api, from, conversationThread(conversation), std::move(done));
}

// ---- Texts of days -----------------------------------------------------------------

QString ChatScreen::initials(const QString &title) { return InitialsTile::initials(title); }

// Compares calendar dates in the local zone, not elapsed time: 23:59 and 00:01 are two minutes
// apart yet fall on different days.
bool ChatScreen::sameDay(const QDateTime &a, const QDateTime &b) {
    return LocalZone::toLocal(a).date() == LocalZone::toLocal(b).date();
}

QString ChatScreen::dayLabel(const QDateTime &instant, const QDateTime &now) {
    const QDate day = LocalZone::toLocal(instant).date();
    const QDate today = LocalZone::toLocal(now).date();
    if (day == today)
        return tr2("Hoy", "Today");
    // The calendar day before: "24 hours ago" lands two days back, or on
    // today, next to a daylight-saving change.
    if (day == today.addDays(-1))
        return tr2("Ayer", "Yesterday");
    return DateText::monthDay(day);
}

// ---- The screen ----------------------------------------------------------------------

ChatScreen::ChatScreen(ApiService &api, ChatThread thread, ChatTimings timings, QWidget *parent)
    : QWidget(parent), m_api(api), m_thread(std::move(thread)), m_timings(timings) {
    setObjectName(QStringLiteral("chatScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Each of these three adds its part to the outer layout, so their order is the order on the
    // page from top to bottom. They must also run before render, which uses the widgets they
    // create.
    setupHeader();
    setupBody();
    setupComposer();
    m_quietTimer = new QTimer(this);
    m_quietTimer->setInterval(m_timings.quietReadMs);
    // The stream only adds messages, and append ignores ids it already has, so a change to an
    // older message, such as its read mark, reaches the page only through a full read like this
    // one.
    connect(m_quietTimer, &QTimer::timeout, this, [this] { load(Read::Quiet); });
    m_quietTimer->start();
    render();
    load(Read::First);
}

// Raised before the members are torn down, so a callback that tests m_closed and runs during
// destruction turns back instead of touching the page.
ChatScreen::~ChatScreen() { m_closed = true; }

// The back button and Escape hand the opener whether a message went; F5 reads again.
void ChatScreen::setupHeader() {
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("chatHeader"));
    m_bar->setFixedHeight(kChatHeaderHeight);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace8);
    row->setSpacing(Metrics::kSpace10);
    auto *back = new IconButton(QStringLiteral("arrow_back"), tr2("Volver", "Back"), m_bar);
    back->setObjectName(QStringLiteral("back"));
    Navigator::markBack(back);
    connect(back, &QAbstractButton::clicked, this, [this] { close(); });
    row->addWidget(back);
    auto *badge = new InitialsTile(m_thread.title, Metrics::kLeadSmall, m_bar);
    badge->setObjectName(QStringLiteral("chatInitials"));
    badge->setBrand();
    badge->setCornerRadius(Metrics::kRadius10);
    row->addWidget(badge);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto *title = new ElidedText(m_thread.title, TextStyle::TitleMedium, ColorRole::Text, m_bar);
    title->setObjectName(QStringLiteral("chatTitle"));
    auto *subtitle = new ElidedText(m_thread.subtitle, TextStyle::Caption, ColorRole::Muted, m_bar);
    subtitle->setObjectName(QStringLiteral("chatSubtitle"));
    lines->addWidget(title);
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Keeps Escape working while the focus is in a child such as the message field, without taking
    // it from widgets outside this page.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    addRefreshKeys(this, [this] {
        // A manual read is allowed only while messages are on view. During the first load, on an
        // error or in an empty thread the key does nothing here.
        if (!m_loading && !m_error && !m_messages.isEmpty())
            load(Read::Pulled);
    });
    layout()->addWidget(m_bar);
}

void ChatScreen::setupBody() {
    // render picks the pages by index, so the order they are added in is a rule: 0 is the spinner,
    // 1 the text for an error or an empty thread, 2 the list.
    m_stack = new QStackedWidget(this);
    auto *ring = new QWidget(m_stack);
    auto *ringBox = new QVBoxLayout(ring);
    ringBox->addWidget(new Spinner(28, ColorRole::Primary, ring), 0, Qt::AlignCenter);
    ring->setObjectName(QStringLiteral("chatLoading"));
    m_stack->addWidget(ring);

    m_message = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_stack);
    m_message->setObjectName(QStringLiteral("chatMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(Metrics::kSpace32, 0, Metrics::kSpace32, 0);
    m_stack->addWidget(m_message);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("chatList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("chatColumn"));
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace12);
    m_rows->setSpacing(Metrics::kSpace8);
    // The stretch stays the first item for good: renderMessages deletes only the widgets it
    // recorded in m_bubbles and appends new ones after it.
    m_rows->addStretch(1); // few messages sit at the bottom, by the composer
    m_scroll->setWidget(m_column);
    m_stack->addWidget(m_scroll);
    layout()->addWidget(m_stack);
    // The constructor installed a QVBoxLayout, which makes the cast valid. With the stretch the
    // body takes the height that the header and composer leave.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(m_stack, 1);
}

void ChatScreen::setupComposer() {
    auto *composer = new ChatComposerFrame(this);
    composer->setObjectName(QStringLiteral("chatComposer"));
    auto *box = new QVBoxLayout(composer);
    box->setContentsMargins(Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace8);
    box->setSpacing(Metrics::kSpace6);

    m_photoRow = new QWidget(composer);
    auto *photo = new QHBoxLayout(m_photoRow);
    photo->setContentsMargins(0, 0, 0, 0);
    photo->setSpacing(Metrics::kSpace8);
    m_photoThumb = new QLabel(m_photoRow);
    m_photoThumb->setFixedSize(Metrics::kLeadTile, Metrics::kLeadTile);
    m_photoThumb->setAlignment(Qt::AlignCenter);
    m_photoLabel = new TextLabel(QString(), TextStyle::Small, ColorRole::Text, m_photoRow);
    m_photoLabel->setObjectName(QStringLiteral("chatPhotoName"));
    auto *drop = new IconButton(QStringLiteral("close"), tr2("Quitar la foto", "Remove the photo"), m_photoRow);
    drop->setObjectName(QStringLiteral("chatPhotoRemove"));
    // Only the choice is forgotten; the picked file itself is not touched. renderComposer then
    // hides the row because m_photoPath is empty.
    connect(drop, &QAbstractButton::clicked, this, [this] {
        m_photoPath.reset();
        m_photoName.clear();
        renderComposer();
    });
    photo->addWidget(m_photoThumb);
    photo->addWidget(m_photoLabel, 1);
    photo->addWidget(drop);
    box->addWidget(m_photoRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace6);
    m_attach = new IconButton(QStringLiteral("attach_file"), tr2("Enviar una foto", "Send a photo"), composer);
    m_attach->setObjectName(QStringLiteral("chatAttach"));
    connect(m_attach, &QAbstractButton::clicked, this, &ChatScreen::attach);
    m_field = new QPlainTextEdit(composer);
    m_field->setObjectName(QStringLiteral("chatField"));
    m_field->setPlaceholderText(tr2("Escribe un mensaje…", "Write a message…"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the field.
    m_field->setTabChangesFocus(true);
    m_field->installEventFilter(this);
    // One line that grows with the text, up to four.
    const int line = m_field->fontMetrics().lineSpacing();
    // The field's own padding from the theme comes on top of the document's margin.
    const int frame = int(m_field->document()->documentMargin() * 2) + m_field->frameWidth() * 2 + Metrics::kSpace20;
    m_field->setFixedHeight(line + frame);
    // For a plain text edit the document's height counts lines, wrapped ones included, not pixels.
    // Six lines are held to 4, giving four line heights plus the frame, and the field scrolls
    // beyond that; an empty field still gets 1.
    connect(m_field->document(), &QTextDocument::contentsChanged, this, [this, line, frame] {
        const int lines = qBound(1, int(m_field->document()->size().height()), kChatFieldLines);
        m_field->setFixedHeight(lines * line + frame);
    });
    m_send = new IconButton(QStringLiteral("send"), tr2("Enviar", "Send"), composer);
    m_send->setObjectName(QStringLiteral("chatSend"));
    m_send->setRole(ColorRole::Primary);
    connect(m_send, &QAbstractButton::clicked, this, &ChatScreen::send);
    m_sendSpinner = new Spinner(kChatSendRing, ColorRole::Primary, composer);
    m_sendSpinner->setObjectName(QStringLiteral("chatSending"));
    row->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(m_field, 1);
    row->addWidget(m_send, 0, Qt::AlignBottom);
    // Shares the place of the send button: renderComposer shows exactly one of the two, depending
    // on m_sending.
    row->addWidget(m_sendSpinner, 0, Qt::AlignCenter);
    box->addLayout(row);
    layout()->addWidget(composer);
    m_field->setFocus();
}

// Enter sends; Shift+Enter starts a new line.
bool ChatScreen::eventFilter(QObject *watched, QEvent *event) {
    // A click on a photo or a file row opens the attachment.
    if (event->type() == QEvent::MouseButtonRelease && watched->property("messageId").isValid() && watched != m_field) {
        const qint64 id = watched->property("messageId").toLongLong();
        for (const ChatMessage &m : std::as_const(m_messages))
            if (m.id == id)
                openFile(m);
        // The release is consumed even when the id is no longer in the list.
        return true;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both the main and the keypad Enter count. Returning true keeps the newline out of the
        // field, also when send declines because there is nothing to send.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs its work once: a second Escape or click finds m_closed set. The flag goes up first, so the
// timer, the stream and late replies find the page closed before the Navigator is asked to finish
// it.
void ChatScreen::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_quietTimer->stop();
    m_stream.close();
    if (Navigator *nav = Navigator::of(this))
        nav->finish(this, m_sent);
}

// ---- Reading and listening -----------------------------------------------------------

void ChatScreen::load(Read read) {
    if (m_closed)
        return;
    QPointer<ChatScreen> self(this);
    auto done = [self, read](Result<QList<ChatMessage>> r) {
        if (!self || self->m_closed)
            return;
        if (!r.ok()) {
            // A quiet read was not asked for by the user and the timer repeats it, so its failure
            // leaves the page as it was.
            if (read == Read::Quiet)
                return;
            // With nothing on view the error takes the page; with messages on view they stay and
            // the error passes in a snack bar.
            if (self->m_messages.isEmpty()) {
                self->m_loading = false;
                self->m_error = errorText(r.error());
                self->render();
            } else {
                SnackBar::show(self, errorText(r.error()));
            }
            return;
        }
        // Must be taken before the list is replaced. Going from 12 messages to 13 scrolls down; 12
        // to 12 with only a new read mark redraws without moving the reader.
        const bool changed = r.value().size() != self->m_messages.size();
        self->m_messages = r.value();
        self->m_loading = false;
        self->m_error.reset();
        // An empty thread leaves m_lastId as it was, since there is no last message to take it
        // from.
        if (!self->m_messages.isEmpty())
            self->m_lastId = self->m_messages.last().id; // the last in the list, not the largest
        self->render();
        // The stream starts from m_lastId, so it may open only after this read has set it. Later
        // reads leave the running stream alone.
        if (read == Read::First)
            self->listen();
        if (read == Read::First || changed)
            self->toBottom();
    };
    // Each kind of read has its own handle, so a quiet read started by the timer does not
    // overwrite that of a first or pulled read still under way.
    CallHandle call = m_api.market().chatMessages(m_thread.path + QStringLiteral("/messages"), this, done);
    (read == Read::First ? m_firstRead : read == Read::Quiet ? m_quietRead : m_pulledRead) = std::move(call);
}

// Opens a stream that resumes after m_lastId, closing the previous one first so that two never
// deliver side by side. Its end is judged by streamEnded, which decides when to come back here.
void ChatScreen::listen() {
    m_stream.close();
    if (m_closed)
        return;
    ++m_listens;
    QPointer<ChatScreen> self(this);
    // Shared by both callbacks: the message one sets it and the ending one reads it. The timer
    // beside it is copied into the ending callback, and the copy keeps the original starting time.
    auto delivered = std::make_shared<bool>(false);
    QElapsedTimer opened;
    opened.start();
    m_stream = m_api.market().chatStream(
        m_thread.path + QStringLiteral("/messages/stream"), m_lastId, this,
        [self, delivered](ChatMessage m) {
            if (!self || self->m_closed)
                return;
            *delivered = true;
            ++self->m_streamed;
            // The resume point only moves forward here: after 41, a late 40 leaves it at 41.
            self->m_lastId = std::max(self->m_lastId, m.id);
            self->append(m);
        },
        [self, delivered, opened](std::optional<CallError> error) {
            if (self)
                self->streamEnded(error, *delivered, opened.elapsed());
        });
}

// A normal end listens again at once; a failure, or a normal end so soon after
// opening that nothing came (a server that closes at once), after a pause, so
// the screen never spins reconnecting.
void ChatScreen::streamEnded(const std::optional<CallError> &error, bool delivered, qint64 openedMs) {
    if (m_closed)
        return;
    // For example, with earlyEndMs at 1000, a normal end after 200 ms with no message counts as
    // early and waits retryMs; the same end after 5000 ms, or after any message, listens again at
    // once.
    const bool early = !error && !delivered && openedMs < m_timings.earlyEndMs;
    if (!error && !early) {
        // Put off to the next turn of the event loop because listen closes and replaces m_stream,
        // whose ending callback may still be running.
        QTimer::singleShot(0, this, [this] { listen(); });
        return;
    }
    QPointer<ChatScreen> self(this);
    QTimer::singleShot(m_timings.retryMs, this, [self] {
        // Checked when the pause is over, not when it starts: the page may have been closed,
        // destroyed or hidden in between.
        if (self && !self->m_closed && self->isVisible())
            self->listen();
    });
}

// The one way in for single messages. A message of one's own can come both as the reply to send
// and through the stream; whichever is second matches on id and returns without redrawing or
// scrolling.
void ChatScreen::append(const ChatMessage &message) {
    for (const ChatMessage &m : std::as_const(m_messages))
        if (m.id == message.id)
            return;
    m_messages.append(message);
    render();
    toBottom();
}

// ---- Sending ---------------------------------------------------------------------------

void ChatScreen::send() {
    const QString text = m_field->toPlainText().trimmed();
    // A photo may go without words, but blank text alone may not. m_sending bars a second Enter
    // from posting the same message twice while the first is under way.
    if ((text.isEmpty() && !m_photoPath) || m_sending || m_closed)
        return;
    m_sending = true;
    renderComposer();
    QPointer<ChatScreen> self(this);
    m_sendCall = m_api.market().sendChatMessage(
        m_thread.path + QStringLiteral("/messages"), text, m_photoPath, this, [self](Result<ChatMessage> r) {
            if (!self || self->m_closed)
                return;
            self->m_sending = false;
            // On failure the field and the photo are left alone, so the user can simply send
            // again; they are cleared only further down, once the server has accepted the message.
            if (!r.ok()) {
                self->renderComposer();
                SnackBar::show(self, errorText(r.error()));
                return;
            }
            self->m_lastId = std::max(self->m_lastId, r.value().id);
            self->m_field->clear();
            self->m_photoPath.reset();
            self->m_photoName.clear();
            // Stays true for the life of the page, so one success is enough for close to report
            // true, even if later sends fail.
            self->m_sent = true;
            self->renderComposer();
            self->append(r.value());
        });
}

void ChatScreen::attach() {
    // The photo cannot be changed while a message is on its way. The button is disabled then too;
    // this check also covers direct calls.
    if (m_sending)
        return;
    PickSourceLabels labels;
    labels.title = tr2("Enviar una foto", "Send a photo");
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir de los archivos", "Choose from files");
    QPointer<ChatScreen> self(this);
    showPickSourceSheet(this, labels, this, [self](std::optional<PickSource> source) {
        if (!self || !source || (*source != PickSource::Camera && *source != PickSource::Gallery))
            return;
        ImagePicker::Options options;
        options.maxWidth = 1600;
        options.quality = 82;
        // Shared by the camera and the file picker. Without a path the earlier choice stays; a new
        // path replaces it, as a message carries at most one photo.
        auto picked = [self](std::optional<QString> path) {
            if (!self || self->m_closed || !path)
                return;
            self->m_photoPath = *path;
            self->m_photoName = QFileInfo(*path).fileName();
            self->renderComposer();
        };
        if (*source == PickSource::Camera)
            CameraCaptureScreen::capture(self, options, self, picked);
        else
            ImagePicker::pickFromGallery(self, options, self, picked);
    });
}

// From a private copy: an address carrying the session's token never leaves the app.
void ChatScreen::openFile(const ChatMessage &message) {
    if (!message.attachmentUrl)
        return;
    // The fallback only names the downloaded file; the label on the page uses its own translated
    // word.
    const QString name = message.attachmentName.value_or(QStringLiteral("attachment"));
    QPointer<ChatScreen> self(this);
    m_fileCall = m_api.downloadDocument(*message.attachmentUrl, name, this, [self](Result<QString> r) {
        if (!self)
            return;
        if (!r.ok()) {
            SnackBar::show(self, errorText(r.error()));
            return;
        }
        // The value is a path on this machine, hence the conversion to a file URL. A failed
        // download and a failed opening are told apart by their messages.
        if (!UrlOpener::open(QUrl::fromLocalFile(r.value())))
            SnackBar::show(self, tr2("No se pudo abrir el archivo", "Could not open the file"));
    });
}

void ChatScreen::toBottom() {
    QPointer<ChatScreen> self(this);
    // Waits one turn so that the layout can take in the rows just added; read at once, the bar's
    // maximum could still be the old one and the slide would stop short of the newest message.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar *bar = self->m_scroll->verticalScrollBar();
        auto *slide = new QVariantAnimation(self);
        slide->setDuration(kChatScrollMs);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(bar->value());
        // The target is fixed when the slide starts: from 300 with a maximum of 900 it eases to
        // 900, and rows added meanwhile need their own call.
        slide->setEndValue(bar->maximum());
        connect(slide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// ---- Drawing ----------------------------------------------------------------------------

void ChatScreen::render() {
    // Loading wins over an error, and an error over the empty text. The rows are rebuilt whichever
    // page is in front, so the list is ready when it is shown.
    if (m_loading) {
        m_stack->setCurrentIndex(0);
    } else if (m_error || m_messages.isEmpty()) {
        m_message->setText(m_error ? *m_error : m_thread.emptyText);
        m_stack->setCurrentIndex(1);
    } else {
        m_stack->setCurrentIndex(2);
    }
    renderMessages();
    renderComposer();
}

void ChatScreen::renderMessages() {
    // Rebuilt whole: a full read replaces the list, and a thread is read whole.
    for (const QPointer<QWidget> &w : std::as_const(m_bubbles))
        delete w.data();
    // Forgets the rows just deleted. They are held as QPointer, so one that had already gone reads
    // as null, and deleting null does nothing.
    m_bubbles.clear();
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        const ChatMessage &m = m_messages.at(i);
        // Each message is compared only with its neighbour, so the list has to be in time order.
        // Monday 23:50, Tuesday 00:10 and Tuesday 09:00 give a pill before the first and the
        // second, none before the third.
        if (i == 0 || !sameDay(m_messages.at(i - 1).createdAt, m.createdAt)) {
            // The label is worked out at drawing time, so after midnight "Today" turns into
            // "Yesterday" with the next redraw, which a successful quiet read also brings.
            auto *pill = new StatusPill(dayLabel(m.createdAt, Clock::now()), ColorRole::Muted, m_column);
            pill->setObjectName(QStringLiteral("chatDay"));
            auto *holder = new QWidget(m_column);
            auto *centre = new QHBoxLayout(holder);
            centre->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace4);
            centre->addStretch(1);
            centre->addWidget(pill);
            centre->addStretch(1);
            m_rows->addWidget(holder);
            // The day row is recorded like the bubbles; left out, it would survive the next
            // rebuild and pile up.
            m_bubbles.append(holder);
        }
        QWidget *row = bubble(m);
        m_rows->addWidget(row);
        m_bubbles.append(row);
    }
}

QWidget *ChatScreen::bubble(const ChatMessage &m) {
    // True when both flags agree. In a purchase thread (true) a message from the customer is mine;
    // in a quote or order thread (false) one from the shop is mine, as false equals false.
    const bool mine = m.fromCustomer == m_thread.mineIsCustomer;
    auto *row = new QWidget(m_column);
    row->setObjectName(mine ? QStringLiteral("chatMine") : QStringLiteral("chatTheirs"));
    // The id on the whole row does not make it clickable: no event filter is installed on it, only
    // on the attachment's widgets.
    row->setProperty("messageId", m.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *frame = new ChatBubbleFrame(mine, row);
    frame->setObjectName(QStringLiteral("chatBubble"));
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(Metrics::kSpace12, Metrics::kSpace8, Metrics::kSpace12, Metrics::kSpace6);
    inside->setSpacing(0);
    // Trimming only decides whether there is anything to show; the label gets the body as written.
    // A photo sent without words thus gets no empty text line.
    const bool said = !m.body.trimmed().isEmpty();
    if (m.attachmentUrl) {
        inside->addWidget(attachmentView(m));
        if (said)
            inside->addSpacing(Metrics::kSpace6);
    }
    if (said) {
        auto *body = new TextLabel(m.body, TextStyle::Body, ColorRole::Text, frame);
        body->setObjectName(QStringLiteral("chatBody"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inside->addWidget(body);
    }
    auto *foot = new QHBoxLayout;
    foot->setSpacing(Metrics::kSpace4);
    foot->addStretch(1);
    auto *time = new TextLabel(DateText::hourMinute(m.createdAt), TextStyle::Caption, ColorRole::Muted, frame);
    foot->addWidget(time);
    // Only one's own messages carry a tick: double and in the primary colour once readAt is set,
    // single and muted before.
    if (mine) {
        auto *tick = new IconView(m.readAt ? QStringLiteral("done_all") : QStringLiteral("done"), 14,
                                  m.readAt ? ColorRole::Primary : ColorRole::Muted, frame);
        tick->setObjectName(m.readAt ? QStringLiteral("chatRead") : QStringLiteral("chatUnread"));
        foot->addWidget(tick);
    }
    inside->addLayout(foot);
    // Has to come after the body label is added, since it looks for it inside the frame. The width
    // passed is the whole page's, not the row's, which is not laid out yet.
    fitChatBubble(frame, width());
    if (mine)
        line->addStretch(1);
    line->addWidget(frame);
    if (!mine)
        line->addStretch(1);
    return row;
}

// Requires attachmentUrl to be set, as it is dereferenced for images; bubble checks that first.
// The holder is made without a parent and gets one when bubble adds it to the frame's layout.
QWidget *ChatScreen::attachmentView(const ChatMessage &m) {
    auto fileRow = [this, m](QWidget *parent) {
        auto *file = new QWidget(parent);
        file->setObjectName(QStringLiteral("chatFile"));
        file->setCursor(Qt::PointingHandCursor);
        // The tag and the filter work as a pair: eventFilter receives the click through the one
        // and finds the message through the other.
        file->setProperty("messageId", m.id);
        file->installEventFilter(this);
        auto *h = new QHBoxLayout(file);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Metrics::kSpace6);
        h->addWidget(new IconView(QStringLiteral("description"), Metrics::kIconMedium, ColorRole::Muted, file));
        h->addWidget(new ElidedText(m.attachmentName.value_or(tr2("Archivo", "Attachment")), TextStyle::Small,
                                    ColorRole::Text, file),
                     1);
        return file;
    };
    QWidget *holder = new QWidget;
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    if (m.isImage()) {
        // The file row is built without a parent and handed to the picture along with the address.
        // It carries the same id and filter, so a click on it opens the same attachment.
        auto *picture = new RemoteImage(*m.attachmentUrl, RemoteImageBox{kChatPhotoWidth, kChatPhotoHeight, std::nullopt},
                                        fileRow(nullptr), holder);
        picture->setObjectName(QStringLiteral("chatPhoto"));
        picture->setCornerRadius(kChatPhotoCorner);
        picture->setFixedSize(kChatPhotoWidth, kChatPhotoHeight);
        picture->setCursor(Qt::PointingHandCursor);
        picture->setProperty("messageId", m.id);
        picture->installEventFilter(this);
        box->addWidget(picture);
    } else {
        box->addWidget(fileRow(holder));
    }
    return holder;
}

void ChatScreen::renderComposer() {
    m_photoRow->setVisible(m_photoPath.has_value());
    if (m_photoPath) {
        QImageReader reader(*m_photoPath);
        reader.setAutoTransform(true);
        // Scaled to cover the tile rather than fit in it, which leaves no empty bands: with a tile
        // of side s, a 1600 by 1200 photo becomes 4s/3 by s. The copy below cuts the s by s square
        // from the top left.
        reader.setScaledSize(reader.size().scaled(Metrics::kLeadTile, Metrics::kLeadTile, Qt::KeepAspectRatioByExpanding));
        const QImage thumb = reader.read();
        // A file that cannot be decoded shows a document icon instead, and it stays chosen for
        // sending.
        if (thumb.isNull())
            m_photoThumb->setPixmap(
                Icon::pixmap(QStringLiteral("description"), themeColor(ColorRole::Muted), Metrics::kLeadTile / 2));
        else
            m_photoThumb->setPixmap(QPixmap::fromImage(thumb).copy(0, 0, Metrics::kLeadTile, Metrics::kLeadTile));
        m_photoLabel->setText(m_photoName);
    }
    m_attach->setEnabled(!m_sending);
    m_send->setVisible(!m_sending);
    m_sendSpinner->setVisible(m_sending);
}

void ChatScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The limits set on a bubble are fixed numbers taken from the old width, so they have to be
    // worked out again. Bubbles are found by object name, which must match the one set in bubble.
    for (QWidget *frame : m_column->findChildren<QWidget *>(QStringLiteral("chatBubble")))
        fitChatBubble(frame, width());
}
