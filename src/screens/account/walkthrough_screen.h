#pragma once

#include <QWidget>

class Button;
class IconButton;
class PagedView;
class TourCounter;
class TourDots;

// The visual tour: ten pages, each a painted phone showing one feature with a
// title and a short text, leafed through by buttons, arrow keys, dragging or
// the wheel. Opened from the sign-in help; it reads no data, stores nothing
// and closes without a result.
class WalkthroughScreen : public QWidget {
    Q_OBJECT
public:
    explicit WalkthroughScreen(QWidget *parent = nullptr);

    static constexpr int kStepCount = 10;
    int currentIndex() const { return m_index; }
    PagedView *pager() const { return m_pager; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupTopBar();
    void setupPager();
    void setupFoot();
    void setupKeys();
    void render();
    void step(int by);
    void close();
    // Paints the next picture not painted yet, one per turn of the event
    // loop, so that paging never waits for a picture.
    void warmPictures();

    int m_index = 0;
    TourCounter *m_counter = nullptr;
    IconButton *m_close = nullptr;
    PagedView *m_pager = nullptr;
    TourDots *m_dots = nullptr;
    Button *m_previous = nullptr;
    Button *m_next = nullptr;
    int m_warmed = 0;
};
