/*
 * Shows the dialog that offers, or insists on, a newer version, and opens the update link in the
 * system's browser. The static open builds it and hands it to the navigator; the constructor
 * stacks a painted header, a scrolling body and a fixed row of buttons, with empty captions that
 * retranslate fills for the current language. The dialog's height is computed from those parts, so
 * changes in the body are passed on by an event filter. The required flag decides the wording,
 * whether there is a Later button and whether apply closes the dialog. A link from the manifest
 * goes through safeUpdateUrl before it is opened.
 */
#include "shell/update_available_dialog.h"

#include "api/config.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/url_opener.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/natural_height.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The header's height, the box's position and the body's top margin are all worked out from these,
// so the overhang can be changed here alone.
constexpr int kBandHeight = 90;
constexpr int kBoxSide = 64;
constexpr int kBoxOverhang = 28;
// The dialog panel's own corner radius, so the band follows its top corners.
constexpr int kPanelRadius = 20;

// The palette's gradient band with the icon box hanging below its lower edge.
class Header : public QWidget {
public:
    // 90 + 28 = 118 pixels: the part of the box below the band must lie inside this widget, or it
    // would be clipped.
    explicit Header(QWidget *parent) : QWidget(parent) {
        setFixedHeight(kBandHeight + kBoxOverhang);
        Theme::repaintOnChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF band(0, 0, width(), kBandHeight);
        QPainterPath path;
        const qreal k = kPanelRadius;
        // Only the top corners are curved; the lower edge stays square, since it meets the body
        // and not the panel's edge.
        path.moveTo(band.left(), band.bottom());
        path.lineTo(band.left(), band.top() + k);
        path.quadTo(band.left(), band.top(), band.left() + k, band.top());
        path.lineTo(band.right() - k, band.top());
        path.quadTo(band.right(), band.top(), band.right(), band.top() + k);
        path.lineTo(band.right(), band.bottom());
        path.closeSubpath();
        p.fillPath(path, AppColors::brandGradient(band));

        // Centred across, with its bottom on the widget's own: the top is at 90 + 28 - 64 = 54, so
        // 36 pixels lie over the band and 28 below it.
        const QRectF box((width() - kBoxSide) / 2.0, kBandHeight + kBoxOverhang - kBoxSide, kBoxSide, kBoxSide);
        // A soft shadow of the palette's dark colour, 8 pixels down: rings that
        // fade outwards add up to about 15% under the box.
        QColor shadow = AppColors::navy();
        p.setPen(Qt::NoPen);
        for (int i = 8; i >= 1; --i) {
            shadow.setAlphaF(0.018f);
            p.setBrush(shadow);
            // Runs from 4 down to -3, so the largest ring is drawn first and the smaller ones
            // stack up inside it. The corner radius changes by the same amount, from 24 to 17,
            // which keeps the rings' curves parallel.
            const qreal grow = i - 4;
            p.drawRoundedRect(box.translated(0, 8).adjusted(-grow, -grow, grow, grow), 20 + grow, 20 + grow);
        }
        p.setBrush(themeColor(ColorRole::Surface));
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
        // box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Metrics::kRadius20, Metrics::kRadius20);
        Icon::paint(&p, QRectF(box.center() - QPointF(15, 15), QSizeF(30, 30)), QStringLiteral("system_update"),
                    themeColor(ColorRole::Primary));
    }
};

// "1.0.0 → 1.6.0" on a fully rounded pill of the palette's tint.
class VersionPill : public QWidget {
public:
    VersionPill(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {
        setObjectName(QStringLiteral("updateVersions"));
        // Kept as a member because sizeHint measures with it and paintEvent draws with it; two
        // different fonts could cut the text off.
        m_font = themeFont(TextStyle::Overline);
        m_font.setWeight(QFont::ExtraBold);
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Theme::repaintOnChange(this);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override {
        const QFontMetrics fm(m_font);
        // Leaves 12 pixels at each side of the text and 6 above and below. The fixed size policy
        // holds the pill to this size.
        return {fm.horizontalAdvance(m_text) + 24, fm.height() + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::Tint));
        p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.setFont(m_font);
        p.setPen(themeColor(ColorRole::Primary));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

// The grey box that holds the note lines.
class NotesBox : public QWidget {
public:
    explicit NotesBox(QWidget *parent) : QWidget(parent) { Theme::repaintOnChange(this); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeColor(ColorRole::FieldFill));
        p.drawRoundedRect(rect(), Metrics::kRadius16, Metrics::kRadius16);
    }
};

} // namespace

// The order counts: setupBody must have made m_body before it goes into the scroll area and gets
// the filter, and setupButtons must have made the buttons before retranslate can write their
// captions.
UpdateAvailableDialog::UpdateAvailableDialog(const QString &installed, const VersionManifest &manifest, bool required)
    : m_installed(installed), m_manifest(manifest), m_required(required) {
    setObjectName(QStringLiteral("updateDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new Header(this);
    column->addWidget(m_header);
    setupBody();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("updateScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_body);
    // The scroll area keeps the body's size changes to itself; the dialog is
    // sized to its natural height, so it has to hear of them.
    m_body->installEventFilter(this);
    // The scroll area would paint the window colour over the white panel.
    scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(scroll, 1);
    column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
    setupButtons();
    column->addWidget(m_buttons);
    onLanguageChange(this, [this] { retranslate(); });
}

void UpdateAvailableDialog::setupBody() {
    // Made without a parent; the scroll area takes ownership when the constructor passes it to
    // setWidget.
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    // The pill sits 40 pixels below the band; the hanging icon box takes the first 28.
    body->setContentsMargins(24, 40 - kBoxOverhang, 24, 20);
    body->setSpacing(0);
    auto *pill = new VersionPill(m_installed + QStringLiteral(" → ") + m_manifest.latest, m_body);
    body->addWidget(pill, 0, Qt::AlignHCenter);
    body->addSpacing(Metrics::kSpace14);

    QFont titleFont = themeFont(TextStyle::Title);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    m_title = new TextLabel(QString(), TextStyle::Title, ColorRole::Text, m_body);
    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    body->addWidget(m_title);
    body->addSpacing(Metrics::kSpace8);
    m_line = new TextLabel(QString(), TextStyle::Body, ColorRole::Muted, m_body);
    m_line->setObjectName(QStringLiteral("updateLine"));
    m_line->setAlignment(Qt::AlignHCenter);
    m_line->setWordWrap(true);
    body->addWidget(m_line);

    m_notesBox = new NotesBox(m_body);
    m_notesBox->setObjectName(QStringLiteral("updateNotes"));
    m_notes = new QVBoxLayout(m_notesBox);
    m_notes->setContentsMargins(Metrics::kSpace16, Metrics::kSpace14, Metrics::kSpace16, Metrics::kSpace14);
    m_notes->setSpacing(Metrics::kSpace8);
    // This spacer must stay directly before the notes box: retranslate looks it up by that
    // position to fold it away when there are no notes.
    body->addSpacing(18);
    body->addWidget(m_notesBox);
}

void UpdateAvailableDialog::setupButtons() {
    m_buttons = new QWidget(this);
    // Fixed height, so a shortage of space is taken up by the scrolling body and the buttons stay
    // in view.
    m_buttons->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(Metrics::kSpace24, Metrics::kSpace16, Metrics::kSpace24, Metrics::kSpace20);
    buttons->setSpacing(Metrics::kSpace6);
    m_update = new Button(QString(), Button::Kind::Primary, m_buttons);
    m_update->setObjectName(QStringLiteral("updateNow"));
    m_update->setDefault(true);
    buttons->addWidget(m_update);
    connect(m_update, &QPushButton::clicked, this, &UpdateAvailableDialog::apply);
    // A required update gets no Later button, which is why retranslate tests m_later before using
    // it.
    if (!m_required) {
        m_later = new Button(QString(), Button::Kind::Text, m_buttons);
        m_later->setObjectName(QStringLiteral("updateLater"));
        buttons->addWidget(m_later, 0, Qt::AlignHCenter);
        connect(m_later, &QPushButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this);
        });
    }
}

// Writes every text that depends on the language, so it can run again at each change. The version
// pill is left out, as it holds only version numbers.
void UpdateAvailableDialog::retranslate() {
    m_title->setText(m_required ? tr2(QStringLiteral("Actualización necesaria"), QStringLiteral("Update required"))
                                : tr2(QStringLiteral("Hay una versión nueva"), QStringLiteral("A new version is out")));
    m_line->setText(m_required
                        ? tr2(QStringLiteral("Esta versión ya no es compatible. Actualiza para seguir usando Tarvik."),
                              QStringLiteral("This version is no longer supported. Update to keep using Tarvik."))
                        : tr2(QStringLiteral("Actualiza para tener las mejoras más recientes."),
                              QStringLiteral("Update to get the latest improvements.")));
    m_update->setCaption(tr2(QStringLiteral("Actualizar ahora"), QStringLiteral("Update now")));
    if (m_later)
        m_later->setCaption(tr2(QStringLiteral("Más tarde"), QStringLiteral("Later")));

    // The notes may differ in number between languages, so the rows are rebuilt and not rewritten.
    // A layout item does not own its widget: both must be deleted, and the row takes its mark and
    // label with it.
    while (QLayoutItem *item = m_notes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList lines = noteLines(m_manifest, LocaleController::instance().code());
    for (const QString &line : lines) {
        auto *row = new QWidget(m_notesBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(Metrics::kSpace10);
        auto *mark = new QWidget(row);
        auto *markColumn = new QVBoxLayout(mark);
        // The 3 pixels bring the check level with the text, and the stretch below holds it at the
        // first line when a note wraps.
        markColumn->setContentsMargins(0, 3, 0, 0);
        markColumn->addWidget(new IconView(QStringLiteral("check"), 14, ColorRole::Primary, mark));
        markColumn->addStretch();
        rowLayout->addWidget(mark);
        // Notes come from the server: shown as plain text, never as markup.
        auto *text = new TextLabel(line, TextStyle::Small, ColorRole::Text, row);
        text->setObjectName(QStringLiteral("updateNoteLine"));
        text->setWordWrap(true);
        rowLayout->addWidget(text, 1);
        m_notes->addWidget(row);
    }
    // An empty box would still show its margins as a grey strip, so it is hidden when there are no
    // lines.
    m_notesBox->setVisible(!lines.isEmpty());
    // The 18 pixels above the notes go with them.
    auto *body = static_cast<QVBoxLayout *>(m_body->layout());
    // The item just before the box is the gap added in setupBody; spacerItem() gives null if
    // something else stands there, and the gap is then left alone.
    if (QSpacerItem *gap = body->itemAt(body->indexOf(m_notesBox) - 1)->spacerItem())
        gap->changeSize(0, lines.isEmpty() ? 0 : 18, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A spacer changed by changeSize takes effect only after its layout has been invalidated.
    body->invalidate();
}

// The body's LayoutRequest means its content changed size. Dropping the dialog layout's cached
// sizes makes the height be worked out afresh; the event itself is passed on, as the body still
// needs it.
bool UpdateAvailableDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        layout()->invalidate();
    return QWidget::eventFilter(watched, event);
}

// The sum follows the column from top to bottom, the 1 being the divider line. With a body of 300
// and buttons of 120 it gives 118 + 300 + 1 + 120 = 539. A new row in the constructor's column has
// to be added here as well.
int UpdateAvailableDialog::heightForWidth(int width) const {
    return m_header->height() + naturalHeight(m_body, width) + 1 + naturalHeight(m_buttons, width);
}

void UpdateAvailableDialog::apply() {
    // Held weakly, since the callbacks below may run after the navigator has gone; the message is
    // then dropped.
    QPointer<Navigator> navigator = Navigator::of(this);
    auto notOpened = [navigator] {
        if (navigator)
            SnackBar::show(navigator, AppLocalizations::current().pageNotOpened());
    };
    if (auto url = safeUpdateUrl(m_manifest.updateUrl)) {
        // The system may decline once (a browser still starting): one more try.
        const QString address = m_manifest.updateUrl;
        // The callback captures the address and the navigator, not this: an optional update closes
        // the dialog below, without waiting for the opener, so a later call may find it destroyed.
        UrlOpener::open(*url, navigator, [navigator, address, notOpened] {
            if (auto again = safeUpdateUrl(address))
                UrlOpener::open(*again, navigator, notOpened);
            else
                notOpened();
        });
    } else {
        notOpened();
    }
    // A required update stays up, so the user can come back after a failed attempt.
    if (!m_required && navigator)
        navigator->finish(this);
}

// Returns null without a navigator, and closed is then not called. Otherwise closed, which may be
// empty, runs when the navigator reports the dialog's end; the result value is ignored, so Later
// and Update now look the same to the caller.
UpdateAvailableDialog *UpdateAvailableDialog::open(Navigator *navigator, const QString &installed,
                                                   const VersionManifest &manifest, bool required,
                                                   std::function<void()> closed) {
    if (!navigator)
        return nullptr;
    auto *dialog = new UpdateAvailableDialog(installed, manifest, required);
    navigator->showDialog(
        dialog, nullptr,
        [closed = std::move(closed)](const QVariant &) {
            if (closed)
                closed();
        },
        !required);
    return dialog;
}

// Gives the link as a URL when it may be opened, or nothing. Spaces around it are trimmed, and
// strict parsing refuses malformed text instead of repairing it.
std::optional<QUrl> UpdateAvailableDialog::safeUpdateUrl(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    // Plain http only for a local stand-in backend, never for a real one.
    if (scheme == QLatin1String("http") && config::isLoopbackHost(QUrl(config::backendBaseUrl()).host()))
        return url;
    return std::nullopt;
}

// Splits the notes into one entry a line and drops blank ones: "A\n\n B\n" gives "A" and " B", as
// kept lines are not trimmed. Empty notes give an empty list, on which retranslate hides the box.
QStringList UpdateAvailableDialog::noteLines(const VersionManifest &manifest, const QString &language) {
    QStringList lines;
    for (const QString &line : manifest.notesFor(language).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}
