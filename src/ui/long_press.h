#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

// A phone's "long press" on the desktop: holding the left button on the
// target for 500 ms, or choosing the one entry of its context menu (right
// click, the Menu key), runs the action. A hold that fired swallows its
// release, so a button does not also click; moving away or releasing early
// cancels it. The helper belongs to the target.
class LongPress : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 500;

    // menuLabel names the context-menu entry ("Delete" / "Eliminar"). Empty
    // when the action opens a menu of its own: the context menu then runs it
    // at once instead of offering one entry that leads to another menu.
    static LongPress *attach(QWidget *target, const QString &menuLabel, std::function<void()> action);

    // Called again when the language changes.
    void setMenuLabel(const QString &label) { m_menuLabel = label; }
    QString menuLabel() const { return m_menuLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LongPress(QWidget *target, const QString &menuLabel, std::function<void()> action);
    void fire();
    void showMenu(const QPoint &globalPos);

    QWidget *m_target;
    QString m_menuLabel;
    std::function<void()> m_action;
    QTimer *m_timer;
    QPoint m_pressAt;
    bool m_fired = false;
};
