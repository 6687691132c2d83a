#pragma once

#include <QWidget>

class QVariantAnimation;

// A short message floating over the screen that leaves by itself. It takes no
// taps: clicks reach the screen beneath.
class Toast : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Top, Bottom };

    Toast(const QString &message, bool bad, int durationMs, Placement placement, QWidget *host);

    QString message() const { return m_message; }
    bool isBad() const { return m_bad; }
    Placement placement() const { return m_placement; }
    // How long it stays before it leaves.
    int durationMs() const { return m_durationMs; }
    // Plays the way out now (a snack bar replaced by a newer one).
    void leave();
    bool isLeaving() const { return m_leaving; }

    // The navigator holding context (or its window) where messages float.
    static QWidget *hostFor(QWidget *context);
    // Names button as one a snack bar keeps clear of: while the button shows
    // in the route on top, a snack bar that would cover it rises above it,
    // rather than cover what the user is about to click. Every action button
    // of the kit (a form's Save and the buttons beside it, a dialog's, a
    // list's floating one) names itself as it is made, and so does every
    // text field, kept clear of while it is marked refused.
    static void keepClearOf(QWidget *button);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QRectF textRect(const QRectF &box) const;

    QString m_message;
    bool m_bad;
    Placement m_placement;
    int m_durationMs;
    QWidget *m_host;
    QVariantAnimation *m_animation;
    double m_progress = 0;
    bool m_leaving = false;
};

// The good (dark) or bad (red) toast at the top of the window, 3 s by default.
// Toasts are not queued: a newer one lies over an older one and each leaves
// after its own duration. A null context shows nothing.
void say(QWidget *context, const QString &message, bool bad = false, int durationMs = 3000);
