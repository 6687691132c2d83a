#pragma once

#include <QWidget>

class ApiService;

// The orange bar at the top of the window while the backend cannot be
// reached. The root frame holds one, above every screen, sheet and dialog, so
// the screens move down by its height when it shows.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(ApiService &api, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont textFont() const;

    QString m_text;
};
