/*
 * Lists the work waiting in a book as tappable rows in a sheet and hands the kind of the tapped
 * row back to the caller. AlertsSheet::show puts the sheet on the navigator found from the calling
 * widget; a click finishes the sheet with the kind as its result, and the navigator's callback
 * passes that on as a string. The kind is the key throughout: it picks the icon and colour, the
 * title, the row's object name and the result.
 */
#include "screens/ledger/alerts_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/icon.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

struct KindLook {
    QString icon;
    ColorRole role;
};

// Unknown kinds fall through to a muted info icon, so a kind without a branch still gets a usable
// row. A new kind needs a branch here and another in titleFor.
KindLook lookOf(const QString &kind) {
    if (kind == u"orders_pending")
        return {QStringLiteral("shopping_bag"), ColorRole::Attention};
    if (kind == u"order_messages")
        return {QStringLiteral("forum"), ColorRole::Info};
    if (kind == u"quote_messages")
        return {QStringLiteral("mark_chat_unread"), ColorRole::AccentCyan};
    if (kind == u"instalments_overdue")
        return {QStringLiteral("event_busy"), ColorRole::Danger};
    if (kind == u"stock_out")
        return {QStringLiteral("inventory_2"), ColorRole::PrimaryDark};
    return {QStringLiteral("info"), ColorRole::Muted};
}

// One alert as a button. The child labels hold the icon, title and names, paintEvent draws what
// lies behind them, and the layout decides how tall the row is at a given width.
class AlertRow : public QAbstractButton {
public:
    AlertRow(const Alert &alert, QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("alert_") + alert.kind);
        setCursor(Qt::PointingHandCursor);
        const KindLook look = lookOf(alert.kind);
        m_colour = themeColor(look.role);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
        row->setSpacing(Metrics::kRowGap);
        // This label holds only the icon; the tinted square behind it is drawn by paintEvent from
        // the label's geometry.
        m_square = new QLabel(this);
        m_square->setFixedSize(38, 38);
        m_square->setAlignment(Qt::AlignCenter);
        m_square->setPixmap(Icon::pixmap(look.icon, m_colour, Metrics::kIconMedium, devicePixelRatioF()));
        row->addWidget(m_square);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *title = new TextLabel(AlertsSheet::titleFor(alert), TextStyle::BodyStrong, ColorRole::Text, this);
        title->setObjectName(QStringLiteral("alertTitle"));
        // An unknown kind is shown as it came, so plain text keeps QLabel from taking any of it
        // for markup.
        title->setTextFormat(Qt::PlainText);
        // A long count ("2 cotizaciones con cuotas vencidas") takes two lines on a
        // narrow window rather than widening the sheet past it.
        title->setWordWrap(true);
        texts->addWidget(title);
        if (!alert.names.isEmpty()) {
            auto *names = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
            names->setObjectName(QStringLiteral("alertNames"));
            names->setTextFormat(Qt::PlainText);
            names->setMinimumWidth(40);
            // Ignored keeps a long list of names from widening the row: the label gets the width
            // that is left, at least 40 pixels, and resizeEvent cuts the text to it. Until then
            // the label is empty.
            names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_names = alert.names.join(QStringLiteral(" · "));
            m_namesLabel = names;
            names->setToolTip(m_names);
            texts->addWidget(names);
        }
        row->addLayout(texts, 1);
        auto *chevron = new IconView(QStringLiteral("chevron_right"), Metrics::kIconMedium, ColorRole::Muted, this);
        row->addWidget(chevron);
        // findChildren sees only what already exists, so this has to follow the last child.
        // Presses then land on the row itself, wherever it is hit.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A title that wraps makes the row taller rather than running over it.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // The layout works out the height that the wrapped title needs at this width; the flag set on
    // the size policy makes the sheet's layout ask for it.
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    // QAbstractButton leaves all painting to its subclasses. The hover fill goes down first so
    // that the icon's tint lies over it, and the child labels are painted on top of both.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (underMouse()) {
            p.setBrush(themeColor(ColorRole::Background));
            p.drawRoundedRect(QRectF(rect()), Metrics::kRadius14, Metrics::kRadius14);
        }
        QColor tint = m_colour;
        tint.setAlphaF(0.12);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(m_square->geometry()), Metrics::kRadius10, Metrics::kRadius10);
    }
    void resizeEvent(QResizeEvent *e) override {
        QAbstractButton::resizeEvent(e);
        // An alert without names has no label to fit. The text is cut from the full list in
        // m_names and not from what the label shows, so a wider row brings names back.
        if (m_namesLabel)
            m_namesLabel->setText(
                m_namesLabel->fontMetrics().elidedText(m_names, Qt::ElideRight, qMax(0, m_namesLabel->width())));
    }
    // The hover fill depends on underMouse, so the row has to repaint when the pointer comes and
    // when it goes.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QColor m_colour;
    QLabel *m_square;
    QString m_names;
    TextLabel *m_namesLabel = nullptr;
};

} // namespace

QString AlertsSheet::iconFor(const QString &kind) { return lookOf(kind).icon; }

QString AlertsSheet::titleFor(const Alert &alert) {
    const AppLocalizations &l = AppLocalizations::current();
    const bool one = alert.count == 1;
    const QString n = QString::number(alert.count);
    // A count of 1 gives a complete phrase; any other count, 0 included, is put in front of the
    // plural text, which is why those texts start with a space. In English, 3 for "stock_out"
    // reads "3 products out of stock".
    auto pick = [&](const char *es1, const char *esN, const char *en1, const char *enN) {
        return one ? l.text(QString::fromUtf8(es1), QString::fromUtf8(en1))
                   : n + l.text(QString::fromUtf8(esN), QString::fromUtf8(enN));
    };
    if (alert.kind == u"orders_pending")
        return pick("1 pedido esperando respuesta", " pedidos esperando respuesta", "1 order waiting for an answer",
                    " orders waiting for an answer");
    if (alert.kind == u"order_messages")
        return pick("1 mensaje sin responder en pedidos", " mensajes sin responder en pedidos",
                    "1 unanswered message on an order", " unanswered messages on orders");
    if (alert.kind == u"quote_messages")
        return pick("1 mensaje sin responder en cotizaciones", " mensajes sin responder en cotizaciones",
                    "1 unanswered message on a quote", " unanswered messages on quotes");
    if (alert.kind == u"instalments_overdue")
        return pick("1 cotización con cuota vencida", " cotizaciones con cuotas vencidas",
                    "1 quote with an overdue instalment", " quotes with overdue instalments");
    if (alert.kind == u"stock_out")
        return pick("1 producto sin stock", " productos sin stock", "1 product out of stock", " products out of stock");
    return alert.kind;
}

AlertsSheet::AlertsSheet(const QList<Alert> &alerts, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("alertsSheet"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kListSide, Metrics::kSpace8, Metrics::kListSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace6);
    auto *heading = new TextLabel(l.text(QStringLiteral("Pendientes"), QStringLiteral("Waiting on you")),
                                  TextStyle::TitleMedium, ColorRole::Text, this);
    heading->setContentsMargins(Metrics::kSpace4, 0, 0, Metrics::kSpace6);
    column->addWidget(heading);
    if (alerts.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace10);
        row->addWidget(new IconView(QStringLiteral("check_circle"), Metrics::kIconLarge, ColorRole::Income, this));
        auto *clear = new TextLabel(l.text(QStringLiteral("Nada pendiente. Todo está respondido y al día."),
                                           QStringLiteral("Nothing outstanding. Everything is answered and up to date.")),
                                    TextStyle::Body, ColorRole::Muted, this);
        clear->setObjectName(QStringLiteral("alertsClear"));
        clear->setWordWrap(true);
        row->addWidget(clear, 1);
        column->addLayout(row);
        return;
    }
    for (const Alert &alert : alerts) {
        auto *row = new AlertRow(alert, this);
        // The kind is copied into the handler because the alert belongs to the caller's list,
        // which need not exist any more when the row is clicked.
        connect(row, &QAbstractButton::clicked, this,
                [this, kind = alert.kind] { Navigator::of(this)->finish(this, kind); });
        column->addWidget(row);
    }
}

// When no navigator is found from the calling widget, nothing is shown and done is not called.
void AlertsSheet::show(QWidget *from, const QList<Alert> &alerts, QObject *context,
                       std::function<void(const QString &kind)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showSheet(
        new AlertsSheet(alerts), context,
        [done](const QVariant &result) {
            // The caller may pass an empty done; calling an empty std::function would throw.
            if (done)
                done(result.toString());
        },
        [from] {
            // Wide enough for the longest count's title on one line beside its icon.
            SheetOptions options = SheetOptions::menuFrom(from);
            options.popoverWidth = 440;
            return options;
        }());
}
