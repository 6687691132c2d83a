#pragma once

#include "ui/theme.h"

#include <QFrame>

#include <functional>

class QVBoxLayout;

// A rounded panel washed in a colour role (the palette's tint behind a first
// step, amber behind a warning, pale grey behind a summary), holding a
// column. With an action it is one click target, opened also by Enter.
class TintPanel : public QFrame {
    Q_OBJECT
public:
    // alpha: how much of the role shows, 0..255; 255 paints the role itself
    // (a tint role is already pale).
    TintPanel(ColorRole role, int alpha, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    void setAction(std::function<void()> action);
    // Inert while the page is busy: no pointer, no clicks.
    void setActive(bool active);
    // A border in the role's colour.
    void setOutlined(bool outlined);
    void setLook(ColorRole role, int alpha);
    ColorRole role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ColorRole m_role;
    int m_alpha;
    QVBoxLayout *m_body;
    std::function<void()> m_action;
    bool m_active = true;
    bool m_outlined = false;
};
