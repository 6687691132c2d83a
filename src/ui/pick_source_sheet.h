#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QObject;

// Where a picture or file should come from, or that the current one goes.
enum class PickSource { Camera, Gallery, File, Remove };

struct PickSourceLabels {
    QString camera;
    QString gallery;
    QString title;
    std::optional<QString> file;   // the file row shows only when given
    std::optional<QString> remove; // the removal row shows only when given
};

// The bottom sheet in which the user picks a source. done gets the choice, or
// nothing when the sheet is dismissed; it never runs once context is gone.
// The camera row shows only where the system has a camera.
void showPickSourceSheet(QWidget *from, const PickSourceLabels &labels, QObject *context,
                         std::function<void(std::optional<PickSource>)> done);

// The sheet's content; shown through showPickSourceSheet.
class PickSourceSheet : public QWidget {
    Q_OBJECT
public:
    PickSourceSheet(const PickSourceLabels &labels, bool cameraRow, QWidget *parent = nullptr);
};
