#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class ImageCache;

// The box a backend picture is shown in. An infinite width means "as wide as
// the parent", which sends no width to the backend.
struct RemoteImageBox {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<int> requestWidth;
};

// A picture kept on the backend (a product photo, a logo, a document), fetched
// through the image cache with a width parameter, filling its box (cropped,
// centred). Nothing is drawn while it loads; when it cannot be fetched the
// fallback view takes its place, or the box stays empty.
class RemoteImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Shown, Failed };

    // Takes ownership of fallback. cache null: the app's shared cache.
    explicit RemoteImage(const QString &path, const RemoteImageBox &box = {}, QWidget *fallback = nullptr,
                         QWidget *parent = nullptr, ImageCache *cache = nullptr);

    // The given request width; otherwise the box width rounded, when it is finite.
    static std::optional<int> requestWidthFor(std::optional<int> requestWidth, std::optional<double> boxWidth);

    QUrl url() const { return m_url; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }
    QWidget *fallback() const { return m_fallback; }
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override;

signals:
    void stateChanged(RemoteImage::State state);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void apply(const QImage &image);

    QUrl m_url;
    RemoteImageBox m_box;
    QPointer<QWidget> m_fallback;
    QImage m_image;
    State m_state = State::Loading;
    qreal m_radius = 0;
};
