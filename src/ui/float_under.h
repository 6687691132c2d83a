#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Floats a panel (a list of suggestions or matches) under an anchor field, as
// wide as it, over whatever the host shows below: nothing in the form moves as
// the panel comes and goes. The panel becomes the host's child, stays out of
// any layout, and follows the anchor as the form scrolls or is laid out again.
class FloatUnder : public QObject {
    Q_OBJECT
public:
    FloatUnder(QWidget *panel, QWidget *anchor, QWidget *host);

    void setShown(bool shown);
    bool isShown() const;
    // Under the anchor again, at the panel's height for that width.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_host;
};
