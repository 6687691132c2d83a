#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// The "Save as…" step: the system's save dialog, opening in the documents
// folder on a suggested name; the suffix added when the chosen name has none;
// the bytes written beside the target and renamed over it at the end, so a
// full disk or a refused folder never leaves half a file under the chosen
// name. The saved file is the one the link opener may then open.
namespace SaveAs {

// The path to save to, or empty when the user cancelled.
using PathChooser = std::function<QString(QWidget *parent, const QString &suggestedPath)>;

struct Request {
    QString suggestedName; // "tarvik-casa-20260305-101500.pdf"
    QString title;         // the dialog's title
    QString filter;        // "PDF document (*.pdf)"; empty for any file
    QString suffix;        // added to a bare name: "pdf"
};

enum class Status { Saved, Cancelled, Failed };
struct Outcome {
    Status status = Status::Cancelled;
    QString path; // where it was saved (Saved), or where it could not be (Failed)
};

// Asks where and writes bytes there. chooser replaces the dialog when given.
Outcome save(QWidget *parent, const Request &request, const QByteArray &bytes, const PathChooser &chooser = {});

// Several files into one folder the user picks (the chooser answers a
// folder), each written whole under its own name or not at all. The outcome's
// path is the folder.
Outcome saveInFolder(QWidget *parent, const QString &title, const QList<std::pair<QString, QByteArray>> &files,
                     const PathChooser &chooser = {});

// The user's documents folder, or the home folder when there is none.
QString documentsFolder();

// Tests: who answers when no chooser is given; empty restores the dialog.
void setDefaultChooser(PathChooser chooser);

} // namespace SaveAs
