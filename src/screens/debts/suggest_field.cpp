/*
 * Offers earlier texts under a text field while it has the focus and puts the chosen one in the
 * field. Typing, a text set by code, new suggestions and focus changes all go through refresh(),
 * which filters with matching(), rebuilds the rows when the result differs, and then shows or
 * hides the list. Enter, caught in eventFilter(), and a click on a row both end in pick(). m_shown
 * and m_buttons run in parallel and m_highlight is an index into both, so the two lists must be
 * filled and cleared together.
 */
#include "screens/debts/suggest_field.h"

#include "ui/float_under.h"
#include "ui/kit/field_list.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kSuggestListHeight = 190; // the list's most; more rows scroll
constexpr int kSuggestRowHeight = 36;

// One earlier text. It never takes the focus: the list is tied to the field,
// so a press on it keeps the focus there and the list stays under the click.
class SuggestRow : public QAbstractButton {
public:
    SuggestRow(const QString &text, QWidget *parent) : QAbstractButton(parent) {
        setText(text);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kSuggestRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text);
        Theme::repaintOnChange(this);
    }
    void setHighlighted(bool on) {
        m_highlighted = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        if (m_highlighted || underMouse() || isDown())
            p.fillRect(rect(), themeColor(ColorRole::FieldFill));
        const QFont font = themeFont(TextStyle::Body);
        p.setFont(font);
        p.setPen(themeColor(ColorRole::Text));
        const QRectF box = QRectF(rect()).adjusted(Metrics::kSpace12, 0, -Metrics::kSpace12, 0);
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, box.width()));
    }
    // paintEvent() reads underMouse(), so entering and leaving each need a repaint for the fill to
    // follow the pointer.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    bool m_highlighted = false;
};

} // namespace

SuggestField::SuggestField(const QString &label, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new TextField(label, this);
    column->addWidget(m_field);

    // Not in the layout: it floats over the parent once it has one.
    auto *frame = new QFrame(this);
    frame->setProperty("card", true);
    m_popup = frame;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace4);
    m_scroll = new QScrollArea(frame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_list);
    frameLayout->addWidget(m_scroll);
    frame->hide();
    tieListToField(frame, m_field->edit());

    // QLineEdit sends textEdited for the user's typing and not for its own setText(), so a text
    // set by code does not come back as typed(). The signal goes out before refresh(), so
    // suggestions a directly connected listener sets in answer already count for this keystroke.
    connect(m_field->edit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        emit typed(text);
        refresh();
    });
    m_field->edit()->installEventFilter(this);
}

// m_popup is a QPointer: if the parent has already destroyed the list it reads null, and the
// delete does nothing.
SuggestField::~SuggestField() {
    // The list lives with the parent while it floats; it goes with the field.
    delete m_popup;
}

void SuggestField::setName(const QString &name) {
    m_field->setName(name);
    m_popup->setObjectName(name + QStringLiteral("Suggestions"));
}

QString SuggestField::text() const { return m_field->text(); }

void SuggestField::setText(const QString &text) {
    m_field->setText(text);
    refresh();
}

void SuggestField::setSuggestions(const QStringList &suggestions) {
    // The same suggestions again change nothing, so a list put away with Escape is not reopened by
    // them.
    if (suggestions == m_all)
        return;
    m_all = suggestions;
    refresh();
}

// An empty or blank text takes the first kMaxShown suggestions. Otherwise "ana " is read as "ana":
// of "Ana", "Mariana" and "Luis" only "Mariana" stays, since "Ana" is already what the field says.
QStringList SuggestField::matching(const QStringList &suggestions, const QString &text) {
    const QString q = text.trimmed().toLower();
    QStringList out;
    for (const QString &s : suggestions) {
        if (out.size() >= kMaxShown)
            break;
        const QString lower = s.toLower();
        if (q.isEmpty() || (lower.contains(q) && lower != q))
            out << s;
    }
    return out;
}

// Asks whether the list was put away, not whether it is on screen, so the answer does not depend
// on the parent being visible.
bool SuggestField::isListOpen() const { return !m_popup->isHidden(); }

void SuggestField::refresh() {
    const bool open = m_field->edit()->hasFocus();
    const QStringList next = open ? matching(m_all, m_field->text()) : QStringList();
    // When the matches are the same the rows stay, and with them the highlight; a new set starts
    // again at its first row.
    if (next != m_shown) {
        m_shown = next;
        // deleteLater() lets a row finish delivering its own click before it goes.
        for (QAbstractButton *b : m_buttons)
            b->deleteLater();
        m_buttons.clear();
        for (const QString &s : m_shown) {
            auto *row = new SuggestRow(s, m_list);
            connect(row, &QAbstractButton::clicked, this, [this, s] { pick(s); });
            m_rows->addWidget(row);
            m_buttons << row;
        }
        // Three rows take 3 * 36 = 108 pixels; six would take 216, so the height stops at 190 and
        // the list scrolls.
        m_scroll->setFixedHeight(std::min(kSuggestListHeight, int(m_shown.size()) * kSuggestRowHeight));
        highlight(0);
    }
    if (m_shown.isEmpty()) {
        m_popup->hide();
        return;
    }
    place();
    m_popup->show();
    m_popup->raise();
}

// Under the field, as wide as it, over whatever the parent holds below it.
void SuggestField::place() {
    // Without a parent there is nothing to float over. The float is made at the first placing and
    // kept, so the parent of that moment stays its host.
    QWidget *host = parentWidget();
    if (!host)
        return;
    // Under the box itself: the line under it may keep room for an error.
    if (!m_float)
        m_float = new FloatUnder(m_popup, m_field->edit()->parentWidget(), host);
    m_float->place();
}

// No layout moves the floating list, so it is placed again whenever the field moves or changes
// size while it is open.
void SuggestField::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    if (isListOpen())
        place();
}

void SuggestField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (isListOpen())
        place();
}

void SuggestField::highlight(int index) {
    // The inner max keeps the upper bound at 0 when there are no rows, as std::clamp needs bounds
    // in order. Past either end the highlight stays put: with three rows, Down on index 2 gives 2
    // again.
    m_highlight = std::clamp(index, 0, std::max(0, int(m_buttons.size()) - 1));
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<SuggestRow *>(m_buttons[i])->setHighlighted(i == m_highlight);
    if (m_highlight < m_buttons.size())
        m_scroll->ensureWidgetVisible(m_buttons[m_highlight], 0, 0);
}

void SuggestField::pick(QString text) {
    m_field->setText(text);
    m_field->edit()->setCursorPosition(int(text.size()));
    // Cleared by hand rather than through refresh(): the field still has the focus, so after
    // picking "Ana" a refresh would open the list again for "Mariana".
    m_shown.clear();
    for (QAbstractButton *b : m_buttons)
        b->deleteLater();
    m_buttons.clear();
    m_popup->hide();
    emit picked(text);
}

bool SuggestField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field->edit()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // A press on the list keeps the focus here (it is tied to the
            // field), so losing it is the user going elsewhere: the list closes.
            refresh();
        } else if (event->type() == QEvent::KeyPress && isListOpen()) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Returning true keeps the key from the line edit. With the list closed none of these
            // keys are taken, so they do their usual work.
            switch (key->key()) {
            case Qt::Key_Down: highlight(m_highlight + 1); return true;
            case Qt::Key_Up: highlight(m_highlight - 1); return true;
            case Qt::Key_Escape:
                // The list goes first; the next Escape closes the sheet.
                m_popup->hide();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (m_highlight < m_shown.size()) {
                    pick(m_shown[m_highlight]);
                    return true;
                }
                break;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
