#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Full-window layers laid over everything else in a window (the lock screen,
// its cover, the unlock prompt), kept in order of their level above the app's
// own widgets whatever is added to the window later. While a blocking layer
// shows, the widgets beneath are disabled so neither a click nor a key can
// reach them.
class OverlayStack : public QObject {
    Q_OBJECT
public:
    enum Level { Cover = 10, Lock = 20, Prompt = 30 };

    // The stack of the window holding widget (created on first use).
    static OverlayStack *of(QWidget *widget);

    // Reparents layer into the window and keeps it over the whole window.
    void add(QWidget *layer, int level);
    QWidget *host() const { return m_host; }
    // Re-reads which layers show: call after showing or hiding one.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OverlayStack(QWidget *host);
    void restack();

    struct Layer {
        QPointer<QWidget> widget;
        int level;
    };
    QWidget *m_host;
    QList<Layer> m_layers;
    QList<QPointer<QWidget>> m_disabled;
    QPointer<QWidget> m_focusBefore;
    bool m_restackQueued = false;
};
