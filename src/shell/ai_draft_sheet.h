#pragma once

#include "api/result.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class Button;
class QPlainTextEdit;
class TextLabel;

// The bottom sheet through which the assistant drafts a record from a
// sentence (typed or dictated), optionally with a photo. It knows nothing of
// the record: the caller's drafting call does the work and the sheet closes
// with its result, which the caller writes into its form.
class AiDraftSheet : public QWidget {
    Q_OBJECT
public:
    // The caller's drafting call, type-erased: it gets the brief and the photo
    // path and must answer exactly once through reply (the value, or the error).
    using Reply = std::function<void(Result<QVariant>)>;
    using Draft =
        std::function<CallHandle(const QString &said, const std::optional<QString> &photo, QObject *ctx, Reply reply)>;

    AiDraftSheet(QString title, QString hint, bool withPhoto, Draft draft, QWidget *parent = nullptr);

    // Offline: a snack bar and nothing, at once. Otherwise the sheet, and done
    // gets the draft, or nothing when the user dismissed it.
    template <typename T>
    static void
    show(ApiService &api, QWidget *from,
         std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<T>)> draft,
         const QString &hint, const QString &title, QObject *context, std::function<void(std::optional<T>)> done,
         bool withPhoto = false) {
        Draft erased = [draft](const QString &said, const std::optional<QString> &photo, QObject *ctx, Reply reply) {
            return draft(said, photo, ctx, [reply](Result<T> r) {
                if (r.ok())
                    reply(Result<QVariant>(QVariant::fromValue(r.value())));
                else
                    reply(Result<QVariant>(r.error()));
            });
        };
        showErased(api, from, std::move(erased), hint, title, context, withPhoto, [done](const QVariant &v) {
            if (!done)
                return;
            if (!v.isValid() || !v.canConvert<T>())
                return done(std::nullopt);
            done(v.value<T>());
        });
    }

    static void showErased(ApiService &api, QWidget *from, Draft draft, const QString &hint, const QString &title,
                           QObject *context, bool withPhoto, std::function<void(const QVariant &)> done);

private:
    void run();
    void pickPhoto();
    void setBusy(bool busy);
    void showError(const QString &text);

    Draft m_draft;
    QPlainTextEdit *m_brief;
    Button *m_photo = nullptr;
    Button *m_go;
    TextLabel *m_error;
    std::optional<QString> m_photoPath;
    bool m_busy = false;
    CallHandle m_call;
};
