#pragma once

#include <QWidget>

#include <functional>

class ApiService;
class AppFrame;
class Navigator;
class OfflineBanner;
class Session;

// The root view: the app's window, holding the frame with the one navigator
// and, above it, the offline banner that sits over every screen, sheet and
// dialog. The first screen is chosen once, from the stored token: the sign-in
// screen, or the signed-in root (the book chooser behind the lock gate).
// Palette and language changes repaint in place; the navigation stack stays.
class TarvikApp : public QWidget {
    Q_OBJECT
public:
    TarvikApp(ApiService &api, Session &session, QWidget *parent = nullptr);
    // placeWindow runs on the window before its first screen is built: one
    // that places and shows it there has the X server map the window while
    // the screen is made (nothing paints before the screen is in place).
    TarvikApp(ApiService &api, Session &session, const std::function<void(TarvikApp *)> &placeWindow,
              QWidget *parent = nullptr);
    ~TarvikApp() override;

    AppFrame *frame() const { return m_frame; }
    Navigator *navigator() const;
    OfflineBanner *banner() const { return m_banner; }

    // Runs task once the window holding widget has drawn its first frame: at
    // once when it has, or when that window is not the root view. For work a
    // screen starts as it shows that its first frame does not need (a
    // background refresh). Dropped when widget goes first.
    static void afterFirstFrame(QWidget *widget, std::function<void()> task);

signals:
    // Once, right after the first frame has been drawn.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The window's close button (and quitting) asks first when a page or sheet
    // holds unsaved input; the window goes only on "Discard". Under the app
    // lock, the unlock comes first and the question once unlocked.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppFrame *m_frame;
    OfflineBanner *m_banner;
    bool m_painted = false;
    bool m_discarded = false;
};
