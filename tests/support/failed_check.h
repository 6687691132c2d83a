#pragma once

// What a refused click may move on a form (the page, sheet or dialog on
// top): nothing but the scroll that brings its first refusal into view. Every
// field and button the form shows stands where it stood in the window; those
// inside a scroll area that scrolled all shift by one offset, its scroll. An
// error line or a refusal line comes in room kept for it, so nothing else
// moves. A list drawn again is read by its widgets' names.

#include "support/screen_host.h"
#include "support/window_input.h"

#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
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

// w shows whole: inside every scroll area's view around it and inside its window.
inline bool inView(const QWidget *w) {
    if (!w->isVisible())
        return false;
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            if (!area->viewport()->rect().contains(QRect(w->mapTo(area->viewport(), QPoint()), w->size())))
                return false;
    return w->window()->rect().contains(WindowInput::placeOf(w));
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
    };
    QList<Place> places;
    QHash<const QScrollArea *, QPoint> scrolls; // each outermost area's scroll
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

inline Snapshot snapshot(QWidget *form) {
    Snapshot s;
    for (const auto &[key, w] : aimedAt(form))
        s.places.append({w, outerScroll(w), WindowInput::placeOf(w).topLeft(), scrolledInside(w), key});
    for (const Snapshot::Place &p : s.places)
        if (p.scroll)
            s.scrolls.insert(p.scroll, scrollOf(p.scroll));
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

// The shift most widgets of a scroll area share: its scroll.
inline QPoint commonShift(const Snapshot &before, const QScrollArea *area) {
    QHash<QPair<int, int>, int> counts;
    QPoint common;
    int most = 0;
    for (const Snapshot::Place &p : before.places)
        if (p.widget && p.widget->isVisible() && p.scroll == area) {
            const QPoint shift = shiftOf(p);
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
        const QPoint shift = shiftOf(p) - (p.scroll ? common.value(p.scroll) : QPoint());
        if (!shift.isNull())
            moved << moveText(p.widget, p.at + (p.scroll ? common.value(p.scroll) : QPoint()), shift) +
                         (p.scroll && !common.value(p.scroll).isNull()
                              ? QStringLiteral(", beside the view's scroll of %1 px").arg(-common.value(p.scroll).y())
                              : QString());
    }
    return moved;
}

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
// which moves nothing when the refusal showed already.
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
