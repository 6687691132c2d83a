/*
 * Shows a searchable list of places in a sheet and hands the chosen one to the caller. Edits
 * restart a timer; when it runs out, the trimmed text is fetched and the answer redraws the list.
 * A tapped row emits its text, which finishes the sheet through the navigator and so reaches the
 * caller's callback. The last query sent serves twice: it stops a repeated search, and it tells a
 * late answer from the current one. The list body is rebuilt from the loading flag and the stored
 * places at every change.
 */
#include "ui/location_picker_sheet.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/restyle.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One known place: a pin on a tinted square, the text on up to two lines, an
// outward arrow.
class LocationRow : public QAbstractButton {
public:
    // The button's text holds the whole location; painting shortens it for display without
    // changing it.
    LocationRow(const QString &location, QWidget *parent) : QAbstractButton(parent) {
        setText(location);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(64);
        setAccessibleName(location);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            p.fillRect(rect(), themeColor(ColorRole::Background));
        const QColor primary = AppColors::indigo();
        QColor tint = primary;
        tint.setAlphaF(0.10);
        // The tile spans 16 to 54 across, and in a row 64 high it starts at 13.
        const QRectF square(16, (height() - 38) / 2.0, 38, 38);
        QPainterPath tile;
        tile.addRoundedRect(square, Metrics::kRadius10, Metrics::kRadius10);
        p.fillPath(tile, tint);
        // Nine off each side of the 38 tile leaves an icon of 20, the size of the arrow on the
        // right.
        Icon::paint(&p, square.adjusted(9, 9, -9, -9), QStringLiteral("location_on"), primary);
        Icon::paint(&p, QRectF(width() - 36, (height() - 20) / 2.0, 20, 20), QStringLiteral("north_east"),
                    themeColor(ColorRole::Hint));

        QFont font = themeFont(TextStyle::BodyStrong);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(themeColor(ColorRole::Text));
        const qreal left = square.right() + 12;
        // The 48 kept free on the right is the arrow's 36 plus a gap of 12. In a row 360 wide the
        // text starts at 66 and has 246 to fill.
        const qreal room = width() - left - 48;
        // Up to two lines, the second cut with an ellipsis.
        const QFontMetricsF metrics(font);
        QTextLayout layout(text(), font);
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            // No valid line means the text is used up, so a short location ends with fewer than
            // two lines.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(room);
            // Trimming drops the space left at a line break.
            lines << text().mid(line.textStart(), line.textLength()).trimmed();
            // When the second line stops short of the end, it is made again from its own start
            // with all the remaining text, so that elidedText finds it too wide and adds the
            // ellipsis.
            if (lines.size() == 2 && line.textStart() + line.textLength() < text().size())
                lines.last() = metrics.elidedText(text().mid(line.textStart()), Qt::ElideRight, room);
        }
        layout.endLayout();
        const qreal lineHeight = metrics.height();
        // Centres the lines as one block: with a line height of 18, two lines start at 14 and a
        // single one at 23.
        qreal y = (height() - lineHeight * lines.size()) / 2;
        for (const QString &line : lines) {
            p.drawText(QRectF(left, y, room, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += lineHeight;
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

void LocationPickerSheet::pick(QWidget *from, LocationsFetch fetch, QObject *context,
                               std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    // Without a navigator nothing is shown, and done is not called.
    if (!navigator)
        return;
    auto *sheet = new LocationPickerSheet(std::move(fetch));
    // The navigator is looked up again at the moment of the tap, and the sheet as context ends the
    // connection with it.
    connect(sheet, &LocationPickerSheet::picked, sheet, [sheet](const QString &location) {
        if (Navigator *nav = Navigator::of(sheet))
            nav->finish(sheet, location);
    });
    SheetOptions options;
    // The list scrolls inside the sheet, so the search box stays in place above it.
    options.scrollable = false;
    options.maxHeightFraction = 0.7;
    navigator->showSheet(
        sheet, context,
        [done = std::move(done)](const QVariant &result) {
            // An invalid result stands for a dismissed sheet. A chosen text, even an empty one, is
            // valid and stays distinct from it.
            if (done)
                done(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
        },
        options);
}

LocationPickerSheet::LocationPickerSheet(LocationsFetch fetch, QWidget *parent)
    : QWidget(parent), m_fetch(std::move(fetch)), m_debounce(new QTimer(this)) {
    setObjectName(QStringLiteral("locationPickerSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace8);

    m_box = new QFrame(this);
    m_box->setProperty("field", true);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace4, Metrics::kSpace6, Metrics::kSpace4);
    row->setSpacing(Metrics::kSpace8);
    row->addWidget(new IconView(QStringLiteral("search"), 20, ColorRole::Muted, m_box));
    m_edit = new QLineEdit(m_box);
    m_edit->setObjectName(QStringLiteral("locationSearch"));
    m_edit->setFrame(false);
    m_edit->setFont(themeFont(TextStyle::Body));
    // The filter lets the surrounding frame follow the focus of the edit inside it.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    m_clear = new IconButton(QStringLiteral("close"), {}, m_box);
    m_clear->setObjectName(QStringLiteral("locationSearchClear"));
    m_clear->setDiameter(32);
    m_clear->setRole(ColorRole::Muted);
    m_clear->hide();
    row->addWidget(m_clear);
    m_box->setFixedHeight(48);
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, 0);
    boxRow->addWidget(m_box);
    column->addLayout(boxRow);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("locationList"));
    // The body grows to the height of the viewport, which gives the stretches in renderList room
    // to centre the spinner or the empty message.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listBody = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setContentsMargins(0, 0, 0, Metrics::kSpace12);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_listBody);
    // setWidget paints the body in the window colour; the sheet's white shows through instead.
    m_listBody->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { search(m_edit->text().trimmed()); });
    connect(m_edit, &QLineEdit::textChanged, this, &LocationPickerSheet::onSearchChanged);
    // Moving the cursor restarts the wait as well; if the text is unchanged when it ends, search()
    // drops the repeated query.
    connect(m_edit, &QLineEdit::cursorPositionChanged, this, &LocationPickerSheet::onSearchChanged);
    connect(m_clear, &QAbstractButton::clicked, m_edit, &QLineEdit::clear);

    onLanguageChange(this, [this] { retranslate(); });
    // The first list is asked for at once, without the debounce.
    search(QString());
}

QSize LocationPickerSheet::sizeHint() const {
    // As tall as the sheet may be; the navigator caps it at 70% of the window.
    return {360, 4000};
}

void LocationPickerSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Focus waits for the next turn of the event loop, after the show event has been handled. With
    // m_edit as context, the call is dropped if the edit is gone by then.
    QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
}

bool LocationPickerSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The frame carries the mark because it is what looks like the field; the edit itself is
        // drawn without a frame. The property has to be set before restyle runs.
        m_box->setProperty("focused", event->type() == QEvent::FocusIn);
        restyle(m_box);
    }
    return QWidget::eventFilter(watched, event);
}

void LocationPickerSheet::onSearchChanged() {
    m_clear->setVisible(!m_edit->text().isEmpty());
    // Starting a running timer begins its wait again: changes at 0 and 200 ms lead to one search,
    // at 500 ms.
    m_debounce->start();
}

void LocationPickerSheet::search(const QString &query) {
    if (query == m_lastQuery)
        return;
    // Stored before the fetch, so that an answer given during the call itself already matches.
    m_lastQuery = query;
    m_loading = true;
    renderList();
    if (!m_fetch)
        return;
    // The answer may come after the sheet is destroyed, so the callback holds a pointer that turns
    // null with it.
    QPointer<LocationPickerSheet> self(this);
    m_fetch(query, this, [self, query](const std::optional<QStringList> &answer) {
        if (!self)
            return;
        if (!answer) {
            // Keep the list shown before.
            self->m_loading = false;
            self->renderList();
            return;
        }
        // An answer to an older query is dropped. If "ca" is answered after "cal" was sent, the
        // spinner stays until the answer for "cal" arrives.
        if (self->m_lastQuery != query)
            return;
        self->m_locations = *answer;
        self->m_loading = false;
        self->renderList();
    });
}

void LocationPickerSheet::renderList() {
    // Taking an item out of the layout passes its ownership here, and deleting the item does not
    // delete its widget. The widget is hidden at once, so it does not show among the new rows, and
    // deleted later, so one still handling an event is not destroyed in the middle of it.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Loading comes before the other cases, so places from an earlier answer are kept but not
    // shown while a search runs.
    if (m_loading) {
        auto *spinner = new Spinner(28, ColorRole::Primary, m_listBody);
        spinner->setObjectName(QStringLiteral("locationsLoading"));
        m_listLayout->addStretch();
        m_listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        m_listLayout->addStretch();
        return;
    }
    if (m_locations.isEmpty()) {
        auto *empty = new TextLabel(
            m_edit->text().isEmpty()
                ? tr2(QStringLiteral("Aún no has usado ubicaciones"), QStringLiteral("No locations used yet"))
                : tr2(QStringLiteral("Ningún producto coincide"), QStringLiteral("No products match")),
            TextStyle::Body, ColorRole::Muted, m_listBody);
        empty->setObjectName(QStringLiteral("locationsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        m_listLayout->addStretch();
        m_listLayout->addWidget(empty);
        m_listLayout->addStretch();
        return;
    }
    for (int i = 0; i < m_locations.size(); ++i) {
        // Dividers go between rows: three rows get two, with none above the first.
        if (i > 0)
            m_listLayout->addWidget(new DividerLine(Qt::Horizontal, 0, m_listBody));
        auto *row = new LocationRow(m_locations[i], m_listBody);
        row->setObjectName(QStringLiteral("location_%1").arg(i));
        // The click handler keeps its own copy, since m_locations can be replaced by a later
        // answer.
        const QString location = m_locations[i];
        connect(row, &QAbstractButton::clicked, this, [this, location] { emit picked(location); });
        m_listLayout->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    m_listLayout->addStretch();
}

// The list is rebuilt too, because the empty message gets its language when it is created.
void LocationPickerSheet::retranslate() {
    m_edit->setPlaceholderText(tr2(QStringLiteral("Buscar ubicación…"), QStringLiteral("Search locations…")));
    renderList();
}
