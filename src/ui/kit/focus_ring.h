#pragma once

#include <QWidget>

class QApplication;

// The one ring that shows which control has the keyboard's focus. It shows
// only while the keyboard is in use (a Tab, an arrow, Escape), never after a
// click, and skips text fields, whose focused border already says it. A
// control may name its corner radius in a "focusRadius" property, or keep the
// ring off with "focusRing" set to false.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Watches the application's focus from now on; once.
    static void install(QApplication *app);
    // The ring while it shows, else null.
    static FocusRing *current();
    static bool wantsRing(const QWidget *widget);
    // How far the ring reaches outside its control: a row of small buttons
    // keeps this much room around them, or the ring is cut or sits on a text.
    static constexpr int kRoom = 3;

    QWidget *target() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRing();
    friend class FocusRingWatcher;
};
