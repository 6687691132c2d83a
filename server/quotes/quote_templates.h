#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace standin {

class ServerContext;
struct UploadedFile;

namespace quotes {

// Saves a payment rule; one whose name the book already has (case and accents
// aside) is that rule, given the new shares. The caller checks the sum rule.
qint64 saveRule(ServerContext &ctx, qint64 bookId, const QString &label, const std::vector<double> &percents,
                const QStringList &notes, bool *existed = nullptr);
// Gives a template its picture, replacing the one it had; 404 "not_found"
// when the template is not the book's.
void setTemplateImage(ServerContext &ctx, qint64 bookId, qint64 userId, qint64 templateId, const UploadedFile &file);

} // namespace quotes
} // namespace standin
