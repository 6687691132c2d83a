#pragma once

#include <QWidget>

#include <functional>

class AppBar;
class QScrollArea;
class QVBoxLayout;

// A full page: the top bar, a scrolling column centred at most
// maxContentWidth wide, and an optional footer that stays at the bottom.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(const QString &title = {}, QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    QVBoxLayout *body() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }
    void setMaxContentWidth(int width);
    // Takes ownership; a later call replaces the previous footer.
    void setFooter(QWidget *footer);
    // Scrolls the column so that w, inside it, shows (scrollIntoView).
    void bringIntoView(QWidget *w);
    // Runs change, which shows or hides a block above below in the column.
    // When below's top was above the view, the block came or went out of
    // sight: the column scrolls by what it added or took, so what is in view,
    // and the control under the pointer, stay where they stood.
    void holdViewWhile(QWidget *below, const std::function<void()> &change);

private:
    AppBar *m_appBar;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QVBoxLayout *m_body;
    QVBoxLayout *m_outer;
    QWidget *m_footer = nullptr;
};
