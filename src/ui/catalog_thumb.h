#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class ImageCache;
class RemoteImage;

// The square thumbnail of a product in lists: its photo, or its initials
// tile; no size at all when there is neither a photo nor a name.
class CatalogThumb : public QWidget {
    Q_OBJECT
public:
    explicit CatalogThumb(const std::optional<QString> &photoPath, const QString &name, int side = 44,
                          QWidget *parent = nullptr, ImageCache *cache = nullptr);

    bool isEmpty() const { return m_empty; }
    RemoteImage *remoteImage() const { return m_remote; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_side;
    bool m_empty = false;
    RemoteImage *m_remote = nullptr;
};
