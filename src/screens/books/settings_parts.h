#pragma once

// Building blocks of the book settings screen, used by it alone.

#include "ui/theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

class QGridLayout;
class QTimer;

namespace settings_detail {

// Lays its items one per line, or two per line in order from the wide
// threshold on (an odd last item keeps half a line); items on one line share
// their height.
class FlowGrid : public QWidget {
public:
    explicit FlowGrid(QWidget *parent = nullptr);
    // Takes ownership; replaces the previous items (which are hidden, not deleted).
    void setItems(const QList<QWidget *> &items);
    void setWide(bool wide);
    bool isWide() const { return m_wide; }

private:
    void relayout();

    QGridLayout *m_grid;
    QList<QWidget *> m_items;
    bool m_wide = false;
};

// The seven palettes as gradient swatches, four on the first line and three
// on the second; each swatch is a button named "swatch_<palette>".
class SwatchGrid : public QWidget {
public:
    explicit SwatchGrid(QWidget *parent = nullptr);
    void setChosen(const QString &name);
    QAbstractButton *swatch(const QString &name) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QList<QAbstractButton *> m_swatches;
};

// A white card that leads to another screen: an icon on a light tint of its
// colour, a bold title, a grey caption and a chevron.
class LinkCard : public QAbstractButton {
public:
    LinkCard(const QString &iconName, ColorRole color, ColorRole tint, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &caption);
    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QRectF textRect(int width) const;

    QString m_icon;
    ColorRole m_color;
    ColorRole m_tint;
    QString m_title;
    QString m_caption;
};

// A compact action in one colour role, outlined or flat: an icon (a small
// spinner in its place while busy) before a one-line caption cut with an
// ellipsis. Busy or disabled, it ignores taps.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const QString &iconName, ColorRole role, bool outlined, QWidget *parent = nullptr);
    void setIconName(const QString &name);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setFullWidth(bool full);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
    ColorRole m_role;
    bool m_outlined;
    bool m_busy = false;
    QTimer *m_spin;
};

// The 64 by 64 preview of the book's logo, fetched through the image cache
// and scaled to fit: a picture-outline icon without a logo, a broken-picture
// icon when the picture cannot be fetched.
class LogoPreview : public QWidget {
public:
    enum class State { None, Loading, Shown, Failed };
    explicit LogoPreview(QWidget *parent = nullptr);
    // An empty url shows the no-logo icon.
    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    State state() const { return m_state; }
    QSize sizeHint() const override { return {64, 64}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QUrl m_url;
    QImage m_image;
    State m_state = State::None;
    QObject *m_load = nullptr; // context of the fetch in flight; replaced by a newer one
};

} // namespace settings_detail
