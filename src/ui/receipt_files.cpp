/*
 * Defines which file types a receipt may have, builds the dialog filter from that list and opens
 * the dialog. isPicture keeps a shorter list of its own, so a new picture type has to be added to
 * both.
 */
#include "ui/receipt_files.h"

#include "l10n/locale_controller.h"
#include "platform/user_folders.h"

#include <QFileDialog>
#include <QFileInfo>

namespace ReceiptFiles {

const QStringList &extensions() {
    static const QStringList list{QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"),
                                  QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ppt"),
                                  QStringLiteral("pptx"), QStringLiteral("txt"),  QStringLiteral("csv"),
                                  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("heic")};
    return list;
}

bool isPicture(const QString &fileName) {
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("heic")};
    // suffix() is the part after the last dot: "scan.final.JPG" gives "jpg" and counts as a
    // picture, while a name without a dot gives an empty suffix and does not.
    return pictures.contains(QFileInfo(fileName).suffix().toLower());
}

QString dialogFilter(const QString &label) {
    QStringList patterns;
    for (const QString &e : extensions())
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString pick(QWidget *from, const QString &title) {
    return QFileDialog::getOpenFileName(from, title, UserFolders::documents(),
                                        dialogFilter(tr2("Documentos", "Documents")));
}

} // namespace ReceiptFiles
