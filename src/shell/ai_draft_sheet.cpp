/*
 * Builds a sheet with a text field, a dictation button and an optional photo, and hands what was
 * entered to a drafting call supplied by the caller. run() starts that call and its reply either
 * finishes the sheet through the Navigator, carrying the drafted value, or shows an error and
 * leaves the sheet open for another try. showErased() is the way in: it turns the request down
 * when offline and otherwise passes the sheet's result to the caller. Callbacks that may arrive
 * late hold the sheet through a QPointer and do nothing once it is gone.
 */
#include "shell/ai_draft_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "l10n/app_localizations.h"
#include "platform/image_picker.h"
#include "ui/dictate_button.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString draftNothingWritten() {
    return AppLocalizations::current().text(QStringLiteral("Escribe una descripción primero."),
                                            QStringLiteral("Write a description first."));
}

// Shown for whatever error the drafting call returns; the constructor also uses it to reserve room
// in the error label.
QString draftUnanswered() {
    return AppLocalizations::current().text(
        QStringLiteral("La IA no pudo responder ahora. Inténtalo de nuevo o llena el formulario a mano."),
        QStringLiteral("The assistant could not answer just now. Try again, or fill the form in by hand."));
}

} // namespace

AiDraftSheet::AiDraftSheet(QString title, QString hint, bool withPhoto, Draft draft, QWidget *parent)
    : QWidget(parent), m_draft(std::move(draft)) {
    setObjectName(QStringLiteral("aiDraftSheet"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace10);
    auto *heading = new TextLabel(title, TextStyle::TitleMedium, ColorRole::Text, this);
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(new TextLabel(l.text(QStringLiteral("Revisa lo que se llenó antes de guardar."),
                                           QStringLiteral("Check what was filled in before saving.")),
                                    TextStyle::Small, ColorRole::Muted, this));
    m_brief = new QPlainTextEdit(this);
    m_brief->setObjectName(QStringLiteral("aiDraftBrief"));
    m_brief->setPlaceholderText(hint);
    m_brief->setMinimumHeight(96);
    m_brief->setMaximumHeight(140);
    column->addWidget(m_brief);
    column->addWidget(new DictateButton(m_brief, true, this));
    m_error = new TextLabel({}, TextStyle::Small, ColorRole::Danger, this);
    m_error->setObjectName(QStringLiteral("aiDraftError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    // A refusal comes over "Draft it": it keeps the room of what it may say,
    // so the button stays under the pointer.
    m_error->keepRoomFor({draftNothingWritten(), draftUnanswered()});
    column->addWidget(m_error);
    // Without a photo the button is never created and m_photo stays null. pickPhoto() is connected
    // to this button alone, which is why it can use m_photo without a check.
    if (withPhoto) {
        m_photo = new Button(l.text(QStringLiteral("Agregar foto"), QStringLiteral("Add a photo")),
                             Button::Kind::Outline, this);
        m_photo->setObjectName(QStringLiteral("aiDraftPhoto"));
        m_photo->setIconName(QStringLiteral("add_a_photo"));
        connect(m_photo, &QAbstractButton::clicked, this, &AiDraftSheet::pickPhoto);
        column->addWidget(m_photo);
    }
    m_go = new Button(l.text(QStringLiteral("Redactar"), QStringLiteral("Draft it")), Button::Kind::Gradient, this);
    m_go->setObjectName(QStringLiteral("aiDraftGo"));
    m_go->setIconName(QStringLiteral("auto_awesome"));
    connect(m_go, &QAbstractButton::clicked, this, &AiDraftSheet::run);
    column->addWidget(m_go);
    m_brief->setFocus();
}

// An empty text hides the label; run() uses that to clear the last refusal before a new attempt.
void AiDraftSheet::showError(const QString &text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Switches the whole sheet between waiting and editable. m_busy is what run() tests, while the
// read-only field keeps the text on screen the same as the text that was sent.
void AiDraftSheet::setBusy(bool busy) {
    const AppLocalizations &l = AppLocalizations::current();
    m_busy = busy;
    m_go->setCaption(busy ? l.text(QStringLiteral("Redactando…"), QStringLiteral("Drafting…"))
                          : l.text(QStringLiteral("Redactar"), QStringLiteral("Draft it")));
    m_go->setBusy(busy);
    m_brief->setReadOnly(busy);
}

// Sends the trimmed brief to the drafting call. Text made of spaces alone counts as empty and is
// refused here, before anything is sent; a second start while one is under way is ignored.
void AiDraftSheet::run() {
    if (m_busy)
        return;
    const AppLocalizations &l = AppLocalizations::current();
    const QString said = m_brief->toPlainText().trimmed();
    if (said.isEmpty()) {
        showError(draftNothingWritten());
        return;
    }
    // The old error goes away before the call starts, so a message seen afterwards belongs to this
    // attempt.
    showError({});
    setBusy(true);
    QPointer<AiDraftSheet> self(this);
    // The sheet is passed as the call's context and the returned handle is kept in m_call for as
    // long as the sheet holds it. The lambda does not rely on either and checks self first.
    m_call = m_draft(said, m_photoPath, this, [self](Result<QVariant> r) {
        if (!self)
            return;
        // Busy ends before the outcome is looked at, so after a failure the brief can be edited
        // and sent again with its text and photo still in place.
        self->setBusy(false);
        if (r.ok()) {
            // The value travels from here through the Navigator to the result callback given to
            // showSheet() in showErased(), and from there to the caller's done.
            if (Navigator *nav = Navigator::of(self))
                nav->finish(self, r.value());
            return;
        }
        // The error's own details are not shown; the user gets one fixed sentence that also points
        // to filling the form in by hand.
        self->showError(draftUnanswered());
    });
}

// Works in two asynchronous steps, the source sheet and then the file picker. Leaving either
// without a choice changes nothing, so a photo picked earlier stays attached.
void AiDraftSheet::pickPhoto() {
    const AppLocalizations &l = AppLocalizations::current();
    PickSourceLabels labels;
    labels.camera = l.text(QStringLiteral("Tomar una foto"), QStringLiteral("Take a photo"));
    labels.gallery = l.text(QStringLiteral("Elegir de los archivos"), QStringLiteral("Choose from files"));
    QPointer<AiDraftSheet> self(this);
    showPickSourceSheet(this, labels, this, [self](std::optional<PickSource> source) {
        if (!self || !source)
            return;
        ImagePicker::pickFromGallery(self, {}, self, [self](std::optional<QString> path) {
            if (!self || !path)
                return;
            // Picking again replaces the path, so a draft takes one photo at most. The path is
            // only stored here; run() passes it on with the brief.
            self->m_photoPath = path;
            const AppLocalizations &l = AppLocalizations::current();
            self->m_photo->setCaption(l.text(QStringLiteral("Foto agregada"), QStringLiteral("Photo added")));
        });
    });
}

// Type-erased half of show(): the template wraps the caller's typed call into one that answers
// with a QVariant, and unwraps the result again in done.
void AiDraftSheet::showErased(ApiService &api, QWidget *from, Draft draft, const QString &hint, const QString &title,
                              QObject *context, bool withPhoto, std::function<void(const QVariant &)> done) {
    const AppLocalizations &l = AppLocalizations::current();
    if (api.offline()) {
        SnackBar::show(from, l.text(QStringLiteral("Necesitas conexión para usar la IA."),
                                    QStringLiteral("Drafting needs a connection.")));
        // An invalid QVariant stands for no draft, which show() turns into std::nullopt. This
        // happens before the function returns, so the caller must be ready for done at once.
        if (done)
            done({});
        return;
    }
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    SheetOptions options;
    options.maxHeightFraction = 0.92;
    nav->showSheet(
        new AiDraftSheet(title, hint, withPhoto, std::move(draft)), context,
        [done](const QVariant &result) {
            if (done)
                done(result);
        },
        options);
}
