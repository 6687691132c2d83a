#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

// Picks one local file of the given extensions (lower case, without the dot)
// for sending as it is, beside ImagePicker, which prepares pictures. The file
// is not read here: it goes from its path.
class FilePicker {
public:
    using Done = std::function<void(std::optional<QString> path)>;

    // done gets the chosen file's path, or nothing when the user cancels;
    // it never runs once context is gone.
    static void pick(QWidget *parent, const QStringList &extensions, QObject *context, Done done);

    // Tests: what the dialog would answer; unset restores the dialog.
    using Stand = std::function<std::optional<QString>()>;
    static void setStandIn(Stand stand);
};
