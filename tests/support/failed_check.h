#pragma once

// What a refused click may move on a form (the page, sheet or dialog on
// top): nothing but the scroll that brings its first refusal into view. Every
// field and button the form shows stands where it stood in the window; those
// inside a scroll area that scrolled all shift by one offset, its scroll. An
// error line or a refusal line comes in room kept for it, so nothing else
// moves. A closed group the check opens to show a refused field inside it
// parts the column out of sight: what is in view holds while it opens, so
// what lies beyond it stands off by the room it took. What showed in view
// moves once at most, in every frame drawn: with that scroll. A list drawn
// again is read by its widgets' names.

#include "support/screen_host.h"
#include "support/window_input.h"

#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace FailedCheck {

// w shows whole (or, when partly, some of it shows): inside every scroll
// area's view around it and inside its window.
inline bool inView(const QWidget *w, bool partly = false) {
    const auto shows = [partly](const QRect &room, const QRect &place) {
        return partly ? room.intersects(place) : room.contains(place);
    };
    if (!w->isVisible())
        return false;
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            if (!shows(area->viewport()->rect(), QRect(w->mapTo(area->viewport(), QPoint()), w->size())))
                return false;
    return shows(w->window()->rect(), WindowInput::placeOf(w));
}

// The page, sheet or dialog that holds w: the navigator's route around it.
inline QWidget *formOf(QWidget *w) {
    Navigator *navigator = Navigator::of(w);
    const int route = navigator ? navigator->routeIndexOf(w) : -1;
    if (route < 0)
        return w->window();
    QWidget *up = w;
    while (up->parentWidget() && navigator->routeIndexOf(up->parentWidget()) == route)
        up = up->parentWidget();
    return up;
}

// How a widget is named in a report: its own name, else its kind inside the
// nearest named widget around it.
inline QString nameOf(const QWidget *w) {
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return name + QStringLiteral(" in ") + up->objectName();
    return name;
}

// A field or a button the user aims at.
inline bool isAimedAt(const QWidget *w) {
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
        qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
        qobject_cast<const TextField *>(w))
        return true;
    return false;
}

// The outermost scroll area around w, whose scroll is the one move allowed;
// null when none holds it.
inline QScrollArea *outerScroll(const QWidget *w) {
    QScrollArea *outer = nullptr;
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            outer = area;
    return outer;
}

// The scroll of the areas between w and its outermost one (a row of chips
// that scrolls sideways inside the page).
inline QPoint scrolledInside(const QWidget *w) {
    QPoint sum;
    const QScrollArea *outer = outerScroll(w);
    for (QWidget *up = w->parentWidget(); up && up != outer; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            sum += QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    return sum;
}

// A text field's own parts move with it: the field stands for them.
inline bool insideField(const QWidget *w, const QWidget *form) {
    for (const QWidget *up = w->parentWidget(); up && up != form; up = up->parentWidget())
        if (qobject_cast<const TextField *>(up))
            return true;
    return false;
}

// Where every shown field and button of a form stands in the window.
struct Snapshot {
    struct Place {
        QPointer<QWidget> widget;
        QPointer<QScrollArea> scroll; // its outermost scroll area
        QPoint at;                    // in the window
        QPoint inside;                // the scroll of the areas inside that one
        QString key;                  // its name and the how-manieth of that name
        bool shown = false;           // some of it showed in view: under the user's eyes
    };
    QList<Place> places;
    QHash<const QScrollArea *, QPoint> scrolls; // each outermost area's scroll
    QList<QPointer<QWidget>> closed;            // groups of fields hidden in a shown form
};

inline QPoint scrollOf(const QScrollArea *area) {
    return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

// The shown fields and buttons of form, each under its name and the
// how-manieth of that name: a list drawn again after the click makes new
// widgets, found again by that.
inline QList<QPair<QString, QWidget *>> aimedAt(QWidget *form) {
    QList<QPair<QString, QWidget *>> found;
    QHash<QString, int> seen;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->isVisible() && isAimedAt(w) && !insideField(w, form)) {
            const QString name = nameOf(w);
            found.append({name + QStringLiteral("#%1").arg(seen[name]++), w});
        }
    return found;
}

// A group of fields hidden on its own, its room not kept, while what holds
// it shows: a closed group the click may open. (A refusal box that keeps its
// room, a close button in it, opens in that room and parts nothing.)
inline bool isClosedGroup(const QWidget *w) {
    if (!w->isHidden() || w->sizePolicy().retainSizeWhenHidden() || !w->parentWidget() || !w->parentWidget()->isVisible())
        return false;
    for (const QWidget *inside : w->findChildren<QWidget *>())
        if (isAimedAt(inside) && !qobject_cast<const QAbstractButton *>(inside) && !inside->isHidden())
            return true;
    return false;
}

inline Snapshot snapshot(QWidget *form) {
    Snapshot s;
    for (const auto &[key, w] : aimedAt(form))
        s.places.append({w, outerScroll(w), WindowInput::placeOf(w).topLeft(), scrolledInside(w), key, inView(w, true)});
    for (const Snapshot::Place &p : s.places)
        if (p.scroll)
            s.scrolls.insert(p.scroll, scrollOf(p.scroll));
    for (QWidget *w : form->findChildren<QWidget *>())
        if (isClosedGroup(w))
            s.closed.append(w);
    return s;
}

// The snapshot with each widget that was drawn anew replaced by the one now
// under its name.
inline Snapshot redrawn(Snapshot before, QWidget *form) {
    QHash<QString, QWidget *> now;
    for (const auto &[key, w] : aimedAt(form))
        now.insert(key, w);
    for (Snapshot::Place &p : before.places)
        if (!p.widget)
            p.widget = now.value(p.key);
    return before;
}

// How far each widget of the snapshot went in the window, but for the
// scroll of the areas inside its outermost one.
inline QPoint shiftOf(const Snapshot::Place &p) {
    return WindowInput::placeOf(p.widget).topLeft() - p.at + (scrolledInside(p.widget) - p.inside);
}

// The room a widget shown takes in the layout that holds it: its height and
// the gap the layout leaves before it.
inline int roomOf(const QWidget *w) {
    const std::function<int(const QLayout *)> gapIn = [&](const QLayout *layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == w)
                return layout->spacing();
            if (const int gap = gapIn(item->layout()); gap >= 0)
                return gap;
        }
        return -1;
    };
    return w->height() + qMax(0, gapIn(w->parentWidget()->layout()));
}

inline int contentY(const QWidget *w, const QScrollArea *area) { return w->mapTo(area->widget(), QPoint()).y(); }

// How far the groups the click opened set p apart from what showed in view:
// a group opens away from the view, so what lies beyond it stands off by the
// room it took, up for a group above the view, down for one below. What
// showed in view parts from nothing: a group opened among it moved it.
inline QPoint partingOf(const Snapshot &before, const Snapshot::Place &p) {
    if (!p.scroll || !p.widget || p.shown)
        return {};
    const QWidget *view = nullptr;
    for (const Snapshot::Place &q : before.places)
        if (q.shown && q.scroll == p.scroll && q.widget && q.widget->isVisible()) {
            view = q.widget;
            break;
        }
    if (!view)
        return {};
    const int viewY = contentY(view, p.scroll);
    const int y = contentY(p.widget, p.scroll);
    int parting = 0;
    for (const QPointer<QWidget> &group : before.closed) {
        if (!group || !group->isVisible() || outerScroll(group) != p.scroll)
            continue;
        const int top = contentY(group, p.scroll);
        const int bottom = top + group->height();
        if (y < top && viewY >= bottom)
            parting -= roomOf(group);
        else if (y >= bottom && viewY < top)
            parting += roomOf(group);
    }
    return {0, parting};
}

// How far p went but for the groups the click opened.
inline QPoint shiftBeside(const Snapshot &before, const Snapshot::Place &p) {
    return shiftOf(p) - partingOf(before, p);
}

// The shift most widgets of a scroll area share: its scroll.
inline QPoint commonShift(const Snapshot &before, const QScrollArea *area) {
    QHash<QPair<int, int>, int> counts;
    QPoint common;
    int most = 0;
    for (const Snapshot::Place &p : before.places)
        if (p.widget && p.widget->isVisible() && p.scroll == area) {
            const QPoint shift = shiftBeside(before, p);
            const int n = ++counts[{shift.x(), shift.y()}];
            if (n > most) {
                most = n;
                common = shift;
            }
        }
    return common;
}

inline QString moveText(const QWidget *w, QPoint from, QPoint shift) {
    return QStringLiteral("%1 moved %2 px %3 (y %4→%5)")
        .arg(nameOf(w))
        .arg(shift.y() ? qAbs(shift.y()) : qAbs(shift.x()))
        .arg(shift.y() > 0   ? QStringLiteral("down")
             : shift.y() < 0 ? QStringLiteral("up")
             : shift.x() > 0 ? QStringLiteral("right")
                             : QStringLiteral("left"))
        .arg(from.y())
        .arg(from.y() + shift.y());
}

// Each widget that moved other than its scroll area's common shift, or at
// all outside a scroll area; a widget shown before and gone after went. The
// common shift is the area's scroll: an area that did not scroll has none.
inline QStringList movedBetween(const Snapshot &before) {
    QStringList moved;
    QHash<const QScrollArea *, QPoint> common;
    for (auto it = before.scrolls.cbegin(); it != before.scrolls.cend(); ++it)
        if (scrollOf(it.key()) != it.value())
            common.insert(it.key(), commonShift(before, it.key()));
    for (const Snapshot::Place &p : before.places) {
        if (!p.widget || !p.widget->isVisible()) {
            moved << QStringLiteral("%1 went").arg(p.key);
            continue;
        }
        const QPoint shift = shiftBeside(before, p) - (p.scroll ? common.value(p.scroll) : QPoint());
        if (!shift.isNull())
            moved << moveText(p.widget, p.at + (p.scroll ? common.value(p.scroll) : QPoint()), shift) +
                         (p.scroll && !common.value(p.scroll).isNull()
                              ? QStringLiteral(", beside the view's scroll of %1 px").arg(-common.value(p.scroll).y())
                              : QString());
    }
    return moved;
}

// Where what showed in view stood in each frame drawn after the click: a
// frame is what the user sees, however briefly it stands.
class Frames : public QObject {
public:
    Frames(const Snapshot &before, QWidget *window) : m_before(before), m_window(window) {
        window->installEventFilter(this);
    }
    ~Frames() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    // Each widget that showed in view and, in some frame, stood neither where
    // it stood nor where it came to rest: what the user sees moves once at
    // most, with the one scroll.
    QStringList movedOnTheWay() const {
        QStringList moved;
        for (int i = 0; i < m_before.places.size(); ++i) {
            const Snapshot::Place &p = m_before.places.at(i);
            if (!p.shown || !p.widget || !p.widget->isVisible())
                continue;
            const QPoint rest = shiftOf(p);
            for (const QHash<int, QPoint> &frame : m_frames)
                if (frame.contains(i) && !frame.value(i).isNull() && frame.value(i) != rest) {
                    moved << moveText(p.widget, p.at, frame.value(i)) +
                                 QStringLiteral(" in a frame drawn before it came to rest");
                    break;
                }
        }
        return moved;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            QHash<int, QPoint> frame;
            for (int i = 0; i < m_before.places.size(); ++i) {
                const Snapshot::Place &p = m_before.places.at(i);
                if (p.shown && p.widget && p.widget->isVisible())
                    frame.insert(i, shiftOf(p));
            }
            m_frames.append(frame);
        }
        return false;
    }

private:
    const Snapshot m_before;
    QPointer<QWidget> m_window;
    QList<QHash<int, QPoint>> m_frames;
};

// What says no on the form or over its window: a field with an error or the
// failing mark, a line or a notice in the danger colour, a snack bar.
struct Sign {
    QPointer<QWidget> widget;
    QString text;
    bool operator==(const Sign &o) const { return widget == o.widget && text == o.text; }
};

inline QList<Sign> refusalSigns(QWidget *form) {
    QList<Sign> signs;
    for (TextField *f : form->findChildren<TextField *>())
        if (f->isVisible() && f->isFailing())
            signs.append({f, f->error()});
    for (TextLabel *l : form->findChildren<TextLabel *>())
        if (l->isVisible() && l->colorRole() == ColorRole::Danger && !l->text().isEmpty())
            signs.append({l, l->text()});
    for (NoticeBox *n : form->findChildren<NoticeBox *>())
        if (n->isVisible() && (n->tone() == NoticeBox::Tone::Danger || n->role() == ColorRole::Danger))
            signs.append({n, n->text()});
    for (Toast *t : form->window()->findChildren<Toast *>())
        if (t->isVisible() && !t->isLeaving())
            signs.append({t, t->message()});
    return signs;
}

inline QList<Sign> newSigns(const QList<Sign> &before, QWidget *form) {
    QList<Sign> fresh;
    for (const Sign &s : refusalSigns(form))
        if (!before.contains(s))
            fresh.append(s);
    return fresh;
}

// The topmost refusal on the form itself (a snack bar floats over it, always in view).
inline QWidget *topmostOnForm(const QList<Sign> &signs, QWidget *form) {
    QWidget *top = nullptr;
    for (const Sign &s : signs)
        if (s.widget && !qobject_cast<Toast *>(s.widget.data()) &&
            (!top || s.widget->mapTo(form, QPoint()).y() < top->mapTo(form, QPoint()).y()))
            top = s.widget;
    return top;
}

// Scrolls to button as a user would, clicks it on a form whose check then
// fails, and says what went wrong: empty when all is well. A refusal must
// come (read once it has, for a check the server makes); firstFailing, when
// given, is the field it marks first, and shows marked; refused, when given,
// says this row's own refusal showed. Every field and button of the form
// stays where it was but for the scroll that brings the refusal into view,
// which moves nothing when the refusal showed already, and for the room a
// group it opened took out of sight; what showed in view stays put in every
// frame until that scroll.
inline QStringList clickAndSeeWhatMoved(QWidget *button, QWidget *firstFailing = nullptr,
                                        const std::function<bool()> &refused = {}) {
    QStringList problems;
    QPointer<QWidget> form = formOf(button);
    if (!inView(button)) {
        WindowInput::bringIntoView(button);
        letLayoutsRun();
    }
    (void)WindowInput::settle();
    const QList<Sign> signsBefore = refusalSigns(form);
    const Snapshot before = snapshot(form);
    Frames frames(before, form->window());
    // Fields that showed whole before the click, and where: one of them
    // refused needs no scroll.
    QHash<const QWidget *, QPoint> shownBefore;
    for (TextField *f : form->findChildren<TextField *>())
        if (inView(f))
            shownBefore.insert(f, WindowInput::placeOf(f).topLeft());
    if (firstFailing && inView(firstFailing))
        shownBefore.insert(firstFailing, WindowInput::placeOf(firstFailing).topLeft());
    WindowInput::click(button);
    // A click that was not refused may close the form.
    const auto came = [&] { return form && !newSigns(signsBefore, form).isEmpty() && (!refused || refused()); };
    if (!QTest::qWaitFor([&] { return !form || came(); }, 10000) || !form) {
        problems << (!form                                   ? QStringLiteral("no refusal came: the form closed")
                     : newSigns(signsBefore, form).isEmpty() ? QStringLiteral("no refusal came")
                                                             : QStringLiteral("not the refusal this form makes"));
        return problems;
    }
    letLayoutsRun();
    (void)WindowInput::settle();
    problems << movedBetween(redrawn(before, form));
    problems << frames.movedOnTheWay();
    const QList<Sign> signs = newSigns(signsBefore, form);
    QWidget *top = firstFailing ? firstFailing : topmostOnForm(signs, form);
    if (auto *field = qobject_cast<TextField *>(firstFailing); field && !field->isFailing())
        problems << QStringLiteral("%1 is not marked").arg(field->objectName());
    if (top && !inView(top))
        problems << QStringLiteral("the refusal %1 is not in view").arg(nameOf(top));
    if (top && shownBefore.contains(top) && WindowInput::placeOf(top).topLeft() != shownBefore.value(top))
        problems << QStringLiteral("the view scrolled though %1 showed already").arg(nameOf(top));
    return problems;
}

} // namespace FailedCheck
