#pragma once

#include "ui/navigator.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// The overlay that carries one sheet or dialog route: a scrim over the whole
// navigator and a white panel holding the content. Used only by Navigator.
class ModalLayer : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Sheet, Dialog };
    // How the panel sits; a sheet's follows the window's width as it changes.
    enum class Presentation { BottomSheet, Card, Popover, Dialog };

    ModalLayer(Kind kind, QWidget *content, const SheetOptions &options, Navigator *navigator);

    QWidget *content() const { return m_content; }
    QWidget *panel() const { return m_panel; }
    Presentation presentation() const;
    bool dismissible() const { return m_options.dismissible; }
    void setDismissible(bool dismissible) { m_options.dismissible = dismissible; }
    void open();
    // Plays the way out, then deletes the layer.
    void close();
    void relayout();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int contentHeightFor(int width) const;
    std::optional<QRect> anchorRect() const;
    int topRoom(Presentation presentation) const;
    QRect popoverGeometry(const QRect &anchor, int top) const;
    bool popoverHasRoom(const QRect &anchor) const;
    int centredTop(const QRect &area, int height) const;
    void stand();

    Kind m_kind;
    SheetOptions m_options;
    QPointer<QWidget> m_content;
    Navigator *m_navigator;
    QWidget *m_panel;
    QVBoxLayout *m_panelLayout;
    QScrollArea *m_scroll = nullptr;
    QVariantAnimation *m_animation;
    double m_progress = 0;
    bool m_closing = false;
    // Where a centred card or dialog stands once it opened, in a layer of
    // this size: as its content grows it keeps that top, so the fields under
    // the pointer stay where they are.
    std::optional<int> m_standingTop;
    QSize m_standingIn;
};
