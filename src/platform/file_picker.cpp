#include "platform/file_picker.h"

#include "platform/user_folders.h"

#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace {

FilePicker::Stand &filePickerStand() {
    static FilePicker::Stand stand;
    return stand;
}

} // namespace

void FilePicker::setStandIn(Stand stand) { filePickerStand() = std::move(stand); }

void FilePicker::pick(QWidget *parent, const QStringList &extensions, QObject *context, Done done) {
    QPointer<QObject> guard(context);
    // A QPointer is null both when no context was given and when it has died; this flag tells the
    // two apart.
    const bool hasContext = context != nullptr;
    if (filePickerStand()) {
        const std::optional<QString> path = filePickerStand()();
        QTimer::singleShot(0, [guard, hasContext, done, path] {
            if ((!hasContext || guard) && done)
                done(path);
        });
        return;
    }
    QStringList patterns;
    // Both cases are listed for each extension: "pdf" gives "*.pdf *.PDF".
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(UserFolders::documents());
    dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guard, hasContext, done](int result) {
        if (hasContext && !guard)
            return;
        std::optional<QString> path;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().constFirst();
        if (done)
            done(path);
    });
    dialog->open();
}
