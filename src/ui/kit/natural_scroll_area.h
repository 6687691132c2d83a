#pragma once

#include <QScrollArea>

// A scroll area that asks for its content's whole height at its width, so a
// sheet or a column grows to fit what it holds, and scrolls only when the
// window leaves it less room. Without a frame or a sideways bar; its
// content's background is left to the surface under it.
//
//   m_scroll = new NaturalScrollArea(this);
//   m_scroll->setWidget(m_form);
//   column->addWidget(m_scroll, 1);
class NaturalScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit NaturalScrollArea(QWidget *parent = nullptr);

    // The least height it gives way to (none by default).
    void setLeastHeight(int height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_leastHeight = 0;
};
