#include "ui/address_field.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/field_list.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/restyle.h"
#include "ui/scroll_into_view.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMaxLines = 3;
constexpr int kTextInset = 4;

// One suggestion: a place-arrow icon, the title and an optional subtitle. It
// never takes the focus: the list is tied to the field, so a press on it keeps
// the focus there and the list stays under the click.
class SuggestionRow : public QAbstractButton {
public:
    SuggestionRow(const PlaceSuggestion &suggestion, QWidget *parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        m_title = suggestion.main ? *suggestion.main : suggestion.text;
        if (suggestion.secondary && !suggestion.secondary->isEmpty())
            m_subtitle = *suggestion.secondary;
        setFixedHeight(m_subtitle.isEmpty() ? 40 : 52);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(m_title);
    }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setHighlighted(bool on) {
        if (on == m_highlighted)
            return;
        m_highlighted = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_highlighted || underMouse() || isDown())
            p.fillRect(rect(), themeColor(ColorRole::Background));
        Icon::paint(&p, QRectF(12, (height() - 20) / 2.0, 20, 20), QStringLiteral("near_me"),
                    themeColor(ColorRole::Muted));
        const qreal left = 44;
        const qreal room = width() - left - 12;
        QFont titleFont = themeFont(TextStyle::BodyStrong);
        p.setFont(titleFont);
        p.setPen(themeColor(ColorRole::Text));
        const QString title = QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, room);
        if (m_subtitle.isEmpty()) {
            p.drawText(QRectF(left, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
            return;
        }
        p.drawText(QRectF(left, 7, room, 20), Qt::AlignVCenter | Qt::AlignLeft, title);
        const QFont subFont = themeFont(TextStyle::Caption);
        p.setFont(subFont);
        p.setPen(themeColor(ColorRole::Muted));
        p.drawText(QRectF(left, 27, room, 18), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(subFont).elidedText(m_subtitle, Qt::ElideRight, room));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_title;
    QString m_subtitle;
    bool m_highlighted = false;
};

} // namespace

AddressField::AddressField(const QString &label, const QString &hint, const PlaceLookups &lookups, QWidget *parent,
                           DeviceLocation *location)
    : QWidget(parent), m_lookups(lookups), m_location(location ? location : &DeviceLocation::shared()),
      m_debounce(new QTimer(this)) {
    setObjectName(QStringLiteral("addressField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace6);
    m_label = new TextLabel(label, TextStyle::Label, ColorRole::Muted, this);
    column->addWidget(m_label);

    m_box = new QFrame(this);
    m_box->setProperty("field", true);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(Metrics::kSpace14, Metrics::kSpace6, Metrics::kSpace6, Metrics::kSpace6);
    row->setSpacing(Metrics::kSpace8);
    row->addWidget(new IconView(QStringLiteral("place"), 20, ColorRole::Muted, m_box), 0, Qt::AlignVCenter);
    m_edit = new QPlainTextEdit(m_box);
    m_edit->setObjectName(QStringLiteral("addressEdit"));
    m_edit->setPlaceholderText(hint);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setTabChangesFocus(true);
    m_edit->setFont(themeFont(TextStyle::Body));
    m_edit->document()->setDocumentMargin(kTextInset);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    // The spinner turns in the button's place, in a slot of the button's
    // size: while the computer is asked, the box keeps its height and the
    // text its width, so the fields below stay under the pointer.
    auto *locateSlot = new QWidget(m_box);
    auto *slotRow = new QHBoxLayout(locateSlot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    m_locate = new IconButton(QStringLiteral("my_location"), {}, locateSlot);
    m_locate->setObjectName(QStringLiteral("useMyLocation"));
    m_locate->setRole(ColorRole::Info);
    m_locate->setDiameter(36);
    slotRow->addWidget(m_locate, 0, Qt::AlignCenter);
    m_locateSpinner = new Spinner(20, ColorRole::Info, locateSlot);
    m_locateSpinner->setObjectName(QStringLiteral("locating"));
    m_locateSpinner->hide();
    slotRow->addWidget(m_locateSpinner, 0, Qt::AlignCenter);
    locateSlot->setFixedSize(m_locate->sizeHint());
    row->addWidget(locateSlot, 0, Qt::AlignVCenter);
    column->addWidget(m_box);

    m_error = new TextLabel({}, TextStyle::Caption, ColorRole::Danger, this);
    m_error->setObjectName(QStringLiteral("addressError"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_list = new QFrame(this);
    m_list->setObjectName(QStringLiteral("addressSuggestions"));
    m_list->setProperty("card", true);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(1, Metrics::kSpace4, 1, Metrics::kSpace4);
    m_listLayout->setSpacing(0);
    m_list->hide();
    column->addWidget(m_list);
    tieListToField(m_list, m_edit);

    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, [this] { ask(m_pendingQuery); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        sanitise();
        fitHeight();
        // The row walked to was offered for the text before this change.
        highlight(-1);
        onTyped();
    });
    connect(m_edit, &QPlainTextEdit::cursorPositionChanged, this, [this] { onTyped(); });
    connect(m_locate, &QAbstractButton::clicked, this, &AddressField::useMyLocation);

    fitHeight();
    onLanguageChange(this, [this] { retranslate(); });
}

AddressField::~AddressField() { m_debounce->stop(); }

QString AddressField::languageCode() { return isSpanish() ? QStringLiteral("es") : QStringLiteral("en"); }

QString AddressField::text() const { return m_edit->toPlainText(); }

void AddressField::setText(const QString &text) { fillIn(text); }

QString AddressField::error() const { return m_locationError == LocationError::None ? QString() : m_error->text(); }

void AddressField::fillIn(const QString &text) {
    const bool was = m_picking;
    m_picking = true;
    m_edit->setPlainText(text);
    QTextCursor cursor = m_edit->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_edit->setTextCursor(cursor);
    m_picking = was;
}

// One paragraph of at most 400 characters: line breaks become spaces and
// further input is refused.
void AddressField::sanitise() {
    if (m_sanitising)
        return;
    const QString text = m_edit->toPlainText();
    QString clean = text;
    clean.replace(u'\n', u' ').replace(QChar::ParagraphSeparator, u' ').replace(QChar::LineSeparator, u' ');
    if (clean.size() > kMaxLength)
        clean.truncate(kMaxLength);
    if (clean == text)
        return;
    m_sanitising = true;
    const int position = qMin(m_edit->textCursor().position(), int(clean.size()));
    m_edit->setPlainText(clean);
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(position);
    m_edit->setTextCursor(cursor);
    m_sanitising = false;
}

// Grows from one to three lines with the text; further lines scroll.
void AddressField::fitHeight() {
    const int lines = qBound(1, int(m_edit->document()->documentLayout()->documentSize().height()), kMaxLines);
    const int height = qCeil(lines * QFontMetricsF(m_edit->font()).lineSpacing()) + 2 * kTextInset + 2;
    if (m_edit->height() != height)
        m_edit->setFixedHeight(height);
}

void AddressField::onTyped() {
    if (m_picking || m_sanitising)
        return;
    m_debounce->stop();
    const QString trimmed = text().trimmed();
    if (trimmed.size() >= kMinQuery) {
        m_pendingQuery = trimmed;
        m_debounce->start();
    } else if (!m_suggestions.isEmpty()) {
        clearSuggestions();
    }
}

void AddressField::ask(const QString &query) {
    if (!m_lookups.suggest)
        return;
    const int search = ++m_search;
    m_waiting = true;
    QPointer<AddressField> self(this);
    m_lookups.suggest(query, languageCode(), m_origin, this, [self, query, search](const QList<PlaceSuggestion> &answer) {
        if (!self || self->m_search != search)
            return;
        self->m_waiting = false;
        // The text may have changed since (its own search then waits
        // for the debounce), and a list under a field the user has
        // left would stay open until they came back.
        if (query != self->text().trimmed() || !self->m_edit->hasFocus())
            return;
        self->showSuggestions(answer, query);
    });
}

// No answer of a search under way is wanted any more, nor a search still waiting to go.
void AddressField::forgetSearch() {
    m_debounce->stop();
    ++m_search;
    m_waiting = false;
}

bool AddressField::isSearching() const { return m_debounce->isActive() || m_waiting; }

bool AddressField::listAnswersText() const { return !m_suggestions.isEmpty() && m_listQuery == text().trimmed(); }

void AddressField::showSuggestions(const QList<PlaceSuggestion> &suggestions, const QString &query) {
    const qsizetype before = m_suggestions.size();
    m_suggestions = suggestions.mid(0, kMaxShown);
    m_listQuery = m_suggestions.isEmpty() ? QString() : query;
    m_highlight = -1;
    // Later, not now: the row being tapped may be the one asking.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < m_suggestions.size(); ++i) {
        auto *row = new SuggestionRow(m_suggestions[i], m_list);
        row->setObjectName(QStringLiteral("suggestion_%1").arg(i));
        const PlaceSuggestion suggestion = m_suggestions[i];
        connect(row, &QAbstractButton::clicked, this, [this, suggestion] { pick(suggestion); });
        m_listLayout->addWidget(row);
    }
    m_list->setVisible(!m_suggestions.isEmpty());
    // A list that opens or grows comes into view with the text it answers,
    // once its new rows show (after the event that added them).
    if (m_suggestions.size() > before)
        QTimer::singleShot(0, this, [this] {
            if (!m_list->isHidden())
                scrollIntoView(m_list);
        });
}

void AddressField::clearSuggestions() { showSuggestions({}, {}); }

// The user went elsewhere. When a press took the focus, the list keeps its
// room until that press is released: what stands under it moves up only
// once the click has landed there.
void AddressField::closeOnLeaving() {
    if (QApplication::mouseButtons() == Qt::NoButton) {
        clearSuggestions();
        return;
    }
    if (!m_closeOnRelease) {
        m_closeOnRelease = true;
        qApp->installEventFilter(this);
    }
}

void AddressField::highlight(int index) {
    m_highlight = index;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (QWidget *row = m_listLayout->itemAt(i)->widget())
            static_cast<SuggestionRow *>(row)->setHighlighted(i == index);
}

// Down and Up walk the list (from the first row, and back to the text above
// it), Enter picks the row walked to; true when the key was the list's. A
// list still showing for an earlier text is not walked: Enter there would
// put in a place the text on screen no longer asks for.
bool AddressField::walkList(int key) {
    if (m_suggestions.isEmpty())
        return false;
    const bool current = listAnswersText();
    const int last = int(m_suggestions.size()) - 1;
    switch (key) {
    case Qt::Key_Down:
        if (current)
            highlight(qMin(m_highlight + 1, last));
        return true;
    case Qt::Key_Up:
        if (current)
            highlight(qMax(m_highlight - 1, -1));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!current || m_highlight < 0)
            return false;
        pick(m_suggestions[m_highlight]);
        return true;
    default: return false;
    }
}

void AddressField::pick(PlaceSuggestion suggestion) {
    m_picking = true;
    // A search still waiting would bring the list back over the chosen address.
    forgetSearch();
    clearSuggestions();
    QPointer<AddressField> self(this);
    auto done = [self, suggestion](const std::optional<PlaceDetail> &place) {
        if (!self)
            return;
        self->fillIn(place ? place->address : suggestion.text);
        if (place)
            emit self->placePicked(*place);
        if (self->m_edit->hasFocus())
            Navigator::takeFocusFromField(self);
        self->m_picking = false;
    };
    if (m_lookups.detail)
        m_lookups.detail(suggestion.id, this, done);
    else
        done(std::nullopt);
}

// Past the location button beside the text: Enter is done with the field,
// and a second Enter on the button would set the point to the computer's
// position. Tab still stops there.
void AddressField::moveFocusOn() {
    const Qt::FocusPolicy policy = m_locate->focusPolicy();
    m_locate->setFocusPolicy(Qt::NoFocus);
    focusNextChild();
    m_locate->setFocusPolicy(policy);
}

void AddressField::useMyLocation() {
    if (m_locating)
        return;
    const QString lang = languageCode();
    m_locating = true;
    m_locationError = LocationError::None;
    retranslate();
    clearSuggestions();
    refreshLocating();
    QPointer<AddressField> self(this);
    m_location->currentPosition(this, [self, lang](const DeviceLocation::Result &result) {
        if (!self)
            return;
        if (!result.point) {
            self->m_locationError = result.failure == DeviceLocation::Failure::ServicesOff ? LocationError::ServicesOff
                                                                                           : LocationError::Denied;
            self->m_locating = false;
            self->retranslate();
            self->refreshLocating();
            return;
        }
        auto answered = [self](const PlaceDetail &place) {
            if (!self)
                return;
            if (!place.address.isEmpty())
                self->fillIn(place.address);
            emit self->placePicked(place);
            self->m_locating = false;
            self->refreshLocating();
        };
        if (self->m_lookups.reverse)
            self->m_lookups.reverse(lang, result.point->lat, result.point->lng, self, answered);
        else
            answered(PlaceDetail{QString(), result.point->lat, result.point->lng});
    });
}

void AddressField::refreshLocating() {
    // The one leaving goes first: never both in the slot at once.
    QWidget *leaving = m_locating ? static_cast<QWidget *>(m_locate) : m_locateSpinner;
    QWidget *coming = m_locating ? static_cast<QWidget *>(m_locateSpinner) : m_locate;
    leaving->hide();
    m_locate->setEnabled(!m_locating);
    coming->show();
}

void AddressField::retranslate() {
    m_locate->setToolTip(tr2(QStringLiteral("Usar mi ubicación"), QStringLiteral("Use my location")));
    const QString servicesOff = tr2(QStringLiteral("Prende la ubicación de la computadora e inténtalo de nuevo."),
                                    QStringLiteral("Turn location on for this computer and try again."));
    const QString denied = tr2(QStringLiteral("Sin permiso de ubicación no se puede leer dónde estás."),
                               QStringLiteral("Without permission there is no way to read where you are."));
    // A refused "Use my location" says why under the field, in room kept for
    // it: the fields below stay under the pointer.
    m_error->keepRoomFor({servicesOff, denied});
    switch (m_locationError) {
    case LocationError::None: m_error->clear(); break;
    case LocationError::ServicesOff: m_error->setText(servicesOff); break;
    case LocationError::Denied: m_error->setText(denied); break;
    }
    m_error->setVisible(m_locationError != LocationError::None);
}

bool AddressField::eventFilter(QObject *watched, QEvent *event) {
    if (m_closeOnRelease && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
        m_closeOnRelease = false;
        qApp->removeEventFilter(this);
        // After the release has reached what it was aimed at.
        QTimer::singleShot(0, this, [this] {
            if (!m_edit->hasFocus())
                closeOnLeaving();
        });
    }
    if (watched == m_edit) {
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { fitHeight(); });
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            m_box->setProperty("focused", event->type() == QEvent::FocusIn);
            restyle(m_box);
            // A press on the list keeps the focus here (it is tied to the
            // field), so this is the user going elsewhere.
            if (event->type() == QEvent::FocusOut) {
                forgetSearch();
                closeOnLeaving();
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (walkList(key))
                return true;
            // One paragraph: Enter never breaks the line. While a search is
            // on its way the user waits here for its list; otherwise Enter
            // moves on.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!isSearching())
                    moveFocusOn();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
