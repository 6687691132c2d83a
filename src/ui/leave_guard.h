#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

// What a form asks before it is left with input that was not saved.
struct LeaveQuestion {
    QString title;
    QString message;

    // A record not made yet: "Nothing has been saved yet."
    static LeaveQuestion forNew(const QString &title);
    // A record being changed: "Your changes have not been saved."
    static LeaveQuestion forChanges(const QString &title);
    // One or the other, as the form makes a record or changes one.
    static LeaveQuestion forRecord(bool isNew, const QString &newTitle, const QString &changesTitle) {
        return isNew ? forNew(newTitle) : forChanges(changesTitle);
    }
};

// Keeps a form that creates or changes a record (a page, or the content of a
// sheet or dialog) from losing what was typed to one key: while it holds
// typed, unsaved input, a back action (the back arrow, Escape, a click
// outside a sheet) asks the form's question first, and leaves only on
// "Discard". Made by Navigator::guardLeave; pickers, searches and one-field
// dialogs have none.
//
// Typed input is a text field of the form whose text differs from what it
// held when the user first typed into it since the form opened or was last
// saved (a search box's text is none: FocusOrder::markSearch); what the form
// fills in itself (a record it loaded, a picked customer) counts only where
// it changes a field already typed into.
class LeaveGuard : public QObject {
    Q_OBJECT
public:
    using Question = std::function<LeaveQuestion()>;

    // The form's guard, or null when it has none.
    static LeaveGuard *of(const QWidget *form);
    // The first guard of widget or of a form inside it whose input would be lost.
    static LeaveGuard *unsavedWithin(const QWidget *widget);

    // Whether leaving now would lose input: the form's own rule when it set
    // one, else whether a text field was typed into and differs.
    bool unsaved() const;
    bool typed() const;
    LeaveQuestion question() const { return m_question(); }
    // Replaces the typed-input rule, for a form that has its own (the rule may
    // call typed()).
    void setRule(std::function<bool()> rule) { m_rule = std::move(rule); }
    // What was typed so far counts as kept: after a save that leaves the form open.
    void markSaved() { m_baselines.clear(); }

private:
    friend class Navigator;
    friend class LeaveGuardWatch;
    LeaveGuard(QWidget *form, Question question);
    // Called before a keystroke, a drop or a context menu reaches field.
    void noteTyping(QWidget *field);

    Question m_question;
    std::function<bool()> m_rule;
    // A field typed into, with its text from before the first keystroke. A
    // form that draws its fields again finds the new one by its name.
    struct Baseline {
        QPointer<QWidget> field;
        QString name;
        QString before;
    };
    QWidget *current(const Baseline &baseline) const;

    std::vector<Baseline> m_baselines;
};
