/*
 * Shows a small preview of a picture beside the buttons that take, choose or remove it. The field
 * stores the local path, the server path, a busy flag and an accent colour, and leaves picking and
 * removing to callbacks from the owner. Setters that change what is seen end in render(), which
 * has preview() pick one of four looks and passes it to PreviewBox. The box remembers the paths it
 * has loaded, so render() can run often without loading a picture again.
 */
#include "ui/catalog_photo_field.h"

#include "l10n/locale_controller.h"
#include "platform/image_picker.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/remote_image.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewSide = 76;
constexpr qreal kPhotoRadius = 14;
// A little over twice the 74 pixels that the server's picture measures on each side in the
// preview.
constexpr int kServerRequestWidth = 160;

// A compact flat text button: an icon and a label in one colour.
class FlatAction : public QAbstractButton {
public:
    FlatAction(const QString &icon, QWidget *parent) : QAbstractButton(parent), m_icon(icon) {
        setCursor(Qt::PointingHandCursor);
    }
    // The button has no valid colour of its own until the field's render() hands it one.
    void setColor(const QColor &color) {
        m_color = color;
        update();
    }
    QSize sizeHint() const override {
        // The 18 is the icon, the 6 the gap after it and the 16 a margin of 8 on each side. A
        // label 100.2 wide is rounded up to 101 and gives a button of 141, so the text is not cut
        // by a fraction of a pixel.
        return {qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text())) + 18 + 6 + 16, 34};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = m_color;
        if (!isEnabled())
            color.setAlphaF(0.38);
        // A disabled button gets no shade, even with the pointer over it.
        if (isEnabled() && (underMouse() || isDown())) {
            QColor shade = m_color;
            shade.setAlphaF(0.08);
            QPainterPath hover;
            hover.addRoundedRect(QRectF(rect()), Metrics::kRadius10, Metrics::kRadius10);
            p.fillPath(hover, shade);
        }
        const QRectF icon(8, (height() - 18) / 2.0, 18, 18);
        Icon::paint(&p, icon, m_icon, color);
        p.setFont(labelFont());
        p.setPen(color);
        // QRectF::right() is the left edge plus the width, here 8 + 18 = 26, so the label starts
        // at 32, as sizeHint() reckons.
        p.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
    // paintEvent() asks underMouse(), so entering and leaving both need a repaint for the shade to
    // come and go.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    // Shared by sizeHint() and paintEvent(): the label has to be measured in the font it is drawn
    // with.
    static QFont labelFont() {
        QFont font = themeFont(TextStyle::Label);
        font.setPixelSize(13);
        font.setWeight(QFont::Bold);
        return font;
    }
    QString m_icon;
    QColor m_color;
};

} // namespace

// The square preview: the spinner, the local file, the backend picture or the
// empty-picture icon.
class CatalogPhotoField::PreviewBox : public QWidget {
public:
    explicit PreviewBox(QWidget *parent) : QWidget(parent), m_spinner(new Spinner(24, ColorRole::Primary, this)) {
        setObjectName(QStringLiteral("photoPreview"));
        setFixedSize(kPreviewSide, kPreviewSide);
        m_spinner->move((kPreviewSide - 24) / 2, (kPreviewSide - 24) / 2);
        m_spinner->hide();
    }
    // With Preview::Local the local path must hold a value, and with Preview::Server the server
    // path, as both are dereferenced here. CatalogPhotoField::preview() returns those two only
    // when the path is set.
    void present(Preview preview, const std::optional<QString> &local, const std::optional<QString> &server,
                 ImageCache *cache) {
        m_preview = preview;
        m_spinner->setVisible(preview == Preview::Busy);
        // The file is read only when the path differs from the last one, since render() also runs
        // for a change of theme, accent or busy state. A new picture therefore needs a new path to
        // be seen.
        if (preview == Preview::Local && (!m_localPath || *m_localPath != *local)) {
            m_localPath = local;
            QImageReader reader(*local);
            // Applies the orientation stored in the file, so that photos taken with a turned
            // camera stand upright.
            reader.setAutoTransform(true);
            m_local = reader.read();
        }
        if (preview == Preview::Server) {
            // The remote picture is built again only for another path. On the first pass m_remote
            // is null, and deleting null does nothing.
            if (!m_remote || m_serverPath != server) {
                delete m_remote;
                m_serverPath = server;
                auto *empty = new EmptyIcon;
                m_remote = new RemoteImage(*server,
                                           {double(kPreviewSide - 2), double(kPreviewSide - 2), kServerRequestWidth},
                                           empty, this, cache);
                // The picture lies 1 pixel inside the box, so its corner radius is 1 less, 13
                // instead of 14, and the two curves run parallel.
                m_remote->setCornerRadius(kPhotoRadius - 1);
                m_remote->move(1, 1);
            }
            m_remote->show();
        } else if (m_remote) {
            // Hidden, not deleted: when the server's picture is wanted again, after a local one
            // was removed for instance, it is still there.
            m_remote->hide();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        // The half pixel puts the 1-pixel outline on the centres of the pixels, where it is drawn
        // sharp instead of spread over two rows.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPhotoRadius, kPhotoRadius);
        p.fillPath(shape, themeColor(ColorRole::FieldFill));
        p.save();
        p.setClipPath(shape);
        // A file that could not be read leaves a null image, and the square then shows only its
        // fill and outline.
        if (m_preview == Preview::Local && !m_local.isNull()) {
            // The whole picture inside the square, never enlarged.
            QSizeF size = m_local.size();
            // A photo of 400 by 300 shrinks to 76 by 57 and stands 9.5 from the top; one of 60 by
            // 40 keeps its size and is drawn at (8, 18).
            if (size.width() > width() || size.height() > height())
                size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
            const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                                size.height());
            p.drawImage(target, m_local);
        } else if (m_preview == Preview::Empty) {
            paintEmptyIcon(p, QRectF(rect()));
        }
        // Lifts the clip before the outline is drawn, so the line lies over the picture's edge and
        // is not cut in half by the shape.
        p.restore();
        p.setPen(QPen(themeColor(ColorRole::Divider), 1));
        p.drawPath(shape);
    }

private:
    static void paintEmptyIcon(QPainter &p, const QRectF &box) {
        const QRectF icon(box.center().x() - 15, box.center().y() - 15, 30, 30);
        Icon::paint(&p, icon, QStringLiteral("image"), themeColor(ColorRole::Hint));
    }
    // The empty-picture icon as a widget, which RemoteImage takes. It draws through
    // paintEmptyIcon(), so it matches the icon the box paints for Preview::Empty.
    class EmptyIcon : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            paintEmptyIcon(p, QRectF(rect()));
        }
    };

    Spinner *m_spinner;
    Preview m_preview = Preview::Empty;
    std::optional<QString> m_localPath;
    QImage m_local;
    std::optional<QString> m_serverPath;
    RemoteImage *m_remote = nullptr;
};

CatalogPhotoField::CatalogPhotoField(QWidget *parent, ImageCache *cache)
    : QWidget(parent), m_cache(cache), m_preview(new PreviewBox(this)) {
    setObjectName(QStringLiteral("catalogPhotoField"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace14);
    row->addWidget(m_preview, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(Metrics::kSpace4);
    m_label = new TextLabel({}, TextStyle::Label, ColorRole::Muted, this);
    column->addWidget(m_label);
    auto *actions = new QWidget(this);
    auto *flow = new FlowLayout(actions, 4);
    auto addAction = [this, actions, flow](const QString &name, const QString &icon) {
        auto *action = new FlatAction(icon, actions);
        action->setObjectName(name);
        flow->addWidget(action);
        return action;
    };
    // Without a camera this button is not made, which is why retranslate() and render() test
    // m_camera before they use it.
    if (ImagePicker::hasCamera()) {
        m_camera = addAction(QStringLiteral("photoCamera"), QStringLiteral("photo_camera"));
        connect(m_camera, &QAbstractButton::clicked, this, [this] {
            // The callback is looked up at the click, so the owner may set or replace it at any
            // time after construction.
            if (m_pick && !m_busy)
                m_pick(PickSource::Camera);
        });
    }
    m_gallery = addAction(QStringLiteral("photoGallery"), QStringLiteral("photo_library"));
    connect(m_gallery, &QAbstractButton::clicked, this, [this] {
        if (m_pick && !m_busy)
            m_pick(PickSource::Gallery);
    });
    m_removeAction = addAction(QStringLiteral("photoRemove"), QStringLiteral("delete"));
    connect(m_removeAction, &QAbstractButton::clicked, this, [this] {
        if (m_remove && !m_busy)
            m_remove();
    });
    column->addWidget(actions);
    column->addStretch();
    row->addLayout(column, 1);

    onLanguageChange(this, [this] { retranslate(); });
    // The buttons keep copies of their colours, so a new theme reaches them only when render()
    // hands the colours out again.
    connect(&Theme::instance(), &Theme::changed, this, [this] { render(); });
    render();
}

void CatalogPhotoField::retranslate() {
    m_label->setText(tr2(QStringLiteral("Foto (opcional)"), QStringLiteral("Photo (optional)")));
    if (m_camera)
        m_camera->setText(tr2(QStringLiteral("Tomar una foto"), QStringLiteral("Take a photo")));
    m_gallery->setText(tr2(QStringLiteral("Elegir de los archivos"), QStringLiteral("Choose from files")));
    m_removeAction->setText(tr2(QStringLiteral("Quitar foto"), QStringLiteral("Remove photo")));
    // The width of a button comes from its text through sizeHint(), so after a change of language
    // the row has to be laid out anew.
    for (QAbstractButton *action : {m_camera, m_gallery, m_removeAction}) {
        if (action)
            action->updateGeometry();
    }
}

void CatalogPhotoField::setServerPath(const std::optional<QString> &path) {
    // An empty path counts as none, so a path that is set is never empty and both preview() and
    // the remove button can go by the optional alone.
    m_serverPath = path && !path->isEmpty() ? path : std::nullopt;
    render();
}

void CatalogPhotoField::setLocalPath(const std::optional<QString> &path) {
    m_localPath = path && !path->isEmpty() ? path : std::nullopt;
    render();
}

void CatalogPhotoField::setBusy(bool busy) {
    m_busy = busy;
    render();
}

void CatalogPhotoField::setOnPick(std::function<void(PickSource)> pick) { m_pick = std::move(pick); }

void CatalogPhotoField::setOnRemove(std::function<void()> remove) {
    m_remove = std::move(remove);
    // The remove button is enabled only when there is a callback, so setting one changes what is
    // shown. setOnPick() needs no such step: the pick buttons test m_pick when clicked.
    render();
}

// An invalid colour brings back the default indigo that render() falls back on.
void CatalogPhotoField::setAccent(const QColor &accent) {
    m_accent = accent;
    render();
}

// The order is the precedence: busy hides any picture, and a local file goes before the server's.
// With both paths set, clearing the local one brings the server's picture back.
CatalogPhotoField::Preview CatalogPhotoField::preview() const {
    if (m_busy)
        return Preview::Busy;
    if (m_localPath)
        return Preview::Local;
    if (m_serverPath)
        return Preview::Server;
    return Preview::Empty;
}

void CatalogPhotoField::render() {
    m_preview->present(preview(), m_localPath, m_serverPath, m_cache);
    const QColor accent = m_accent.isValid() ? m_accent : AppColors::indigo();
    for (QAbstractButton *action : {m_camera, m_gallery}) {
        if (!action)
            continue;
        // The cast holds because the constructor's addAction makes nothing but FlatAction buttons.
        static_cast<FlatAction *>(action)->setColor(accent);
        action->setEnabled(!m_busy);
    }
    static_cast<FlatAction *>(m_removeAction)->setColor(themeColor(ColorRole::Danger));
    // Shown as long as either path is set, also while busy; it is then disabled instead of hidden,
    // so the row of buttons does not shift during the work.
    m_removeAction->setVisible(m_localPath || m_serverPath);
    m_removeAction->setEnabled(!m_busy && bool(m_remove));
}
