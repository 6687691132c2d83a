#pragma once

#include <QWidget>

class Navigator;
class QVBoxLayout;

// The frame wrapped once around the app's navigator: an optional banner (the
// shell's offline banner) above every page, sheet and dialog, on the app's
// background colour.
class AppFrame : public QWidget {
    Q_OBJECT
public:
    // Becomes the global navigator unless one is set already.
    explicit AppFrame(QWidget *parent = nullptr);

    Navigator *navigator() const { return m_navigator; }
    // Takes ownership; a later call replaces the previous banner.
    void setBanner(QWidget *banner);
    QWidget *banner() const { return m_banner; }

private:
    QVBoxLayout *m_layout;
    QWidget *m_banner = nullptr;
    Navigator *m_navigator;
};
