/*
 * Finds out whether a form holds typed input by comparing each touched field with its earlier
 * text. One event filter on the application sees input before the field handles it and walks up
 * from the field, telling the guards it meets to record the text as it still stands. Asked later,
 * a guard compares those records with the present text, unless the form set its own rule. Clearing
 * the records after a save makes the next input record afresh.
 */
#include "ui/leave_guard.h"

#include "l10n/locale_controller.h"
#include "ui/focus_order.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The text field that an event sent to w types into, or null: a spin box
// rather than its line edit, a text box rather than its viewport.
QWidget *typedField(QWidget *w) {
    // The parent is tested first because a spin box's inner editor is itself a QLineEdit and would
    // otherwise be returned in place of the spin box.
    QWidget *parent = w->parentWidget();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(parent))
        return spin->isReadOnly() ? nullptr : spin;
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->isReadOnly() ? nullptr : line;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->isReadOnly() ? nullptr : spin;
    // Events may come to the text box or to its viewport, so both w and its parent are tried. The
    // viewport test turns away other children of the box. A missing parent fails both casts.
    for (QWidget *box : {w, parent}) {
        if (auto *plain = qobject_cast<QPlainTextEdit *>(box); plain && (box == w || plain->viewport() == w))
            return plain->isReadOnly() ? nullptr : plain;
        if (auto *rich = qobject_cast<QTextEdit *>(box); rich && (box == w || rich->viewport() == w))
            return rich->isReadOnly() ? nullptr : rich;
    }
    return nullptr;
}

QString fieldText(const QWidget *field) {
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return spin->text();
    // Plain text is compared, so a change of formatting alone does not count as typing.
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(field))
        return rich->toPlainText();
    return {};
}

} // namespace

// Sees every keystroke, drop and context menu of the application before the
// field does, and tells the guards around that field what it held.
class LeaveGuardWatch : public QObject {
public:
    static void ensure() {
        // The pointer clears itself when the application object deletes the filter, so a later
        // application gets a new one.
        static QPointer<LeaveGuardWatch> watch;
        if (watch || !qApp)
            return;
        watch = new LeaveGuardWatch(qApp);
        qApp->installEventFilter(watch);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        // A context menu can paste or cut without a key reaching the field, so the text is
        // recorded before the menu opens.
        case QEvent::ContextMenu: break;
        default: return false;
        }
        // An application filter also sees objects that are not widgets; the cast below relies on
        // this test.
        if (!watched->isWidgetType())
            return false;
        QWidget *field = typedField(static_cast<QWidget *>(watched));
        if (!field || FocusOrder::isSearch(field))
            return false;
        // Forms can be nested, so the walk goes on past the first guard and reaches the outer ones
        // too.
        for (QWidget *w = field; w; w = w->parentWidget()) {
            if (LeaveGuard *guard = LeaveGuard::of(w))
                guard->noteTyping(field);
        }
        // The filter just watches: returning false lets the event go on to the field.
        return false;
    }

private:
    using QObject::QObject;
};

LeaveQuestion LeaveQuestion::forNew(const QString &title) {
    return {title, tr2(QStringLiteral("Todavía no se ha guardado nada."), QStringLiteral("Nothing has been saved yet."))};
}

LeaveQuestion LeaveQuestion::forChanges(const QString &title) {
    return {title,
            tr2(QStringLiteral("Tus cambios no se han guardado."), QStringLiteral("Your changes have not been saved."))};
}

LeaveGuard::LeaveGuard(QWidget *form, Question question) : QObject(form), m_question(std::move(question)) {
    setObjectName(QStringLiteral("leaveGuard"));
    LeaveGuardWatch::ensure();
}

LeaveGuard *LeaveGuard::of(const QWidget *form) {
    if (!form)
        return nullptr;
    // Looks at direct children alone, so the guard of a nested form is not taken for this form's
    // own.
    for (QObject *child : form->children()) {
        if (auto *guard = qobject_cast<LeaveGuard *>(child))
            return guard;
    }
    return nullptr;
}

LeaveGuard *LeaveGuard::unsavedWithin(const QWidget *widget) {
    if (!widget)
        return nullptr;
    for (LeaveGuard *guard : widget->findChildren<LeaveGuard *>()) {
        if (guard->unsaved())
            return guard;
    }
    return nullptr;
}

bool LeaveGuard::unsaved() const { return m_rule ? m_rule() : typed(); }

QWidget *LeaveGuard::current(const Baseline &baseline) const {
    // A living field is used as it is. A destroyed one is looked up by its object name, and
    // without a name it yields null, which typed() skips.
    if (baseline.field || baseline.name.isEmpty())
        return baseline.field;
    auto *form = static_cast<QWidget *>(parent());
    return form->findChild<QWidget *>(baseline.name);
}

// Typing that is undone does not count: from "Ana" to "Anab" is a difference, back to "Ana" is
// none.
bool LeaveGuard::typed() const {
    for (const Baseline &baseline : m_baselines) {
        const QWidget *field = current(baseline);
        if (field && fieldText(field) != baseline.before)
            return true;
    }
    return false;
}

// Keeps the first record of a field, since a later one would already contain typed text. A field
// rebuilt under the same name matches its old record and keeps that text.
void LeaveGuard::noteTyping(QWidget *field) {
    for (const Baseline &known : m_baselines) {
        if (current(known) == field)
            return;
    }
    m_baselines.push_back({field, field->objectName(), fieldText(field)});
}
