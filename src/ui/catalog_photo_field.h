#pragma once

#include "ui/pick_source_sheet.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ImageCache;
class QAbstractButton;
class TextLabel;

// The photo row of a product or template editor: a square preview and the
// actions to take, choose or remove a photo. The editor owns the paths and
// the busy flag and sets them back here after each action.
class CatalogPhotoField : public QWidget {
    Q_OBJECT
public:
    enum class Preview { Busy, Local, Server, Empty };

    explicit CatalogPhotoField(QWidget *parent = nullptr, ImageCache *cache = nullptr);

    // The photo kept on the backend.
    void setServerPath(const std::optional<QString> &path);
    // A photo just picked on this device, not yet uploaded.
    void setLocalPath(const std::optional<QString> &path);
    void setBusy(bool busy);
    // Called with the camera or the gallery.
    void setOnPick(std::function<void(PickSource)> pick);
    // Without one the removal action is disabled.
    void setOnRemove(std::function<void()> remove);
    // null: the active palette's main colour.
    void setAccent(const QColor &accent);

    Preview preview() const;
    bool isBusy() const { return m_busy; }

private:
    void render();
    void retranslate();

    std::optional<QString> m_serverPath;
    std::optional<QString> m_localPath;
    bool m_busy = false;
    std::function<void(PickSource)> m_pick;
    std::function<void()> m_remove;
    QColor m_accent;
    ImageCache *m_cache;

    class PreviewBox;
    PreviewBox *m_preview;
    TextLabel *m_label;
    QAbstractButton *m_camera = nullptr;
    QAbstractButton *m_gallery;
    QAbstractButton *m_removeAction;
};
