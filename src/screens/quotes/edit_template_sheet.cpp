/*
 * Builds and drives the form that edits one saved service or expense: photo, name, unit price, and
 * the buttons that save or delete it. Typing runs render(), which marks an unreadable price and
 * decides whether Save is live; save() and remove() set m_saving, send a call and end in finish(),
 * which closes the sheet, or in fail(), which gives it back for another try. The photo runs on its
 * own track, m_photoBusy and m_photoCall, so it can upload while the name and price are still
 * being typed. API answers arrive later, so their callbacks test a QPointer to the sheet before
 * touching it.
 */
#include "screens/quotes/edit_template_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/quotes_api.h"
#include "api/session.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "ui/camera_capture_screen.h"
#include "ui/catalog_photo_field.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kTemplateButtonHeight = 50;
const ImagePicker::Options kTemplatePhotoOptions{1400, 85};
} // namespace

// Without a navigator above from, nothing is shown and done is not called. A result that holds no
// value converts to false, so done hears true only for an explicit true.
void EditTemplateSheet::show(ApiService &api, QWidget *from, const ServiceSuggestion &item, bool isService,
                             QObject *context, std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->showSheet(new EditTemplateSheet(api, item, isService), context, [done](const QVariant &result) {
        if (done)
            done(result.toBool());
    });
}

// The item is copied, and m_imageUrl starts from it but then follows the server's photo answers on
// its own.
EditTemplateSheet::EditTemplateSheet(ApiService &api, const ServiceSuggestion &item, bool isService, QWidget *parent)
    : QWidget(parent), m_api(api), m_item(item), m_isService(isService), m_imageUrl(item.imageUrl) {
    setObjectName(QStringLiteral("editTemplateSheet"));
    const ColorRole accent = m_isService ? ColorRole::Income : ColorRole::Expense;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    column->addWidget(new TextLabel(m_isService ? tr2(QStringLiteral("Editar servicio"), QStringLiteral("Edit service"))
                                                : tr2(QStringLiteral("Editar gasto"), QStringLiteral("Edit expense")),
                                    TextStyle::Title, ColorRole::Text, this));

    m_photo = new CatalogPhotoField(this);
    m_photo->setObjectName(QStringLiteral("templatePhoto"));
    m_photo->setAccent(themeColor(accent));
    m_photo->setOnPick([this](PickSource source) { pickPhoto(source); });
    m_photo->setOnRemove([this] { removePhoto(); });
    column->addWidget(m_photo);

    m_name = new TextField(tr2(QStringLiteral("Nombre"), QStringLiteral("Name")), this);
    m_name->setName(QStringLiteral("templateName"));
    m_name->setCompact(true);
    m_name->setText(m_item.label);
    // Connected after the text is filled in: render() reads m_price and both buttons, which do not
    // exist yet at this point.
    connect(m_name, &TextField::textChanged, this, &EditTemplateSheet::render);
    connect(m_name, &TextField::submitted, this, &EditTemplateSheet::save);
    column->addWidget(m_name);

    m_price = new TextField(tr2(QStringLiteral("Precio unit."), QStringLiteral("Unit price")), this);
    m_price->setName(QStringLiteral("templatePrice"));
    m_price->setCompact(true);
    m_price->setPrefix(currencySymbol(m_api.session().currencyCode()) + QLatin1Char(' '));
    // The pattern limits the characters, not the form: "1.2.3" passes it. Whether the text is an
    // amount is decided by isUnreadableMoney() and parsedPrice().
    m_price->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_price->edit()));
    m_price->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_price->setText(m_item.amount.fixedText());
    connect(m_price, &TextField::textChanged, this, &EditTemplateSheet::render);
    connect(m_price, &TextField::submitted, this, &EditTemplateSheet::save);
    // Leaving the field ends the editing without a text change, so render() needs this extra run
    // to show the error it held back while the field had focus.
    connect(m_price->edit(), &QLineEdit::editingFinished, this, &EditTemplateSheet::render);
    column->addWidget(m_price);

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace12);
    m_delete = new Button(tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete")), Button::Kind::Outline, this);
    m_delete->setObjectName(QStringLiteral("deleteTemplate"));
    m_delete->setIconName(QStringLiteral("delete_outline"));
    m_delete->setDestructive(true);
    m_delete->setFixedHeight(kTemplateButtonHeight);
    connect(m_delete, &QAbstractButton::clicked, this, &EditTemplateSheet::remove);
    row->addWidget(m_delete, 1);
    m_save = new Button(tr2(QStringLiteral("Guardar cambios"), QStringLiteral("Save changes")), Button::Kind::Primary,
                        this);
    m_save->setObjectName(QStringLiteral("saveTemplate"));
    m_save->setTone(m_isService ? Button::Tone::Income : Button::Tone::Expense);
    m_save->setFixedHeight(kTemplateButtonHeight);
    m_save->setDefault(true);
    connect(m_save, &QAbstractButton::clicked, this, &EditTemplateSheet::save);
    row->addWidget(m_save, 2);
    column->addLayout(row);
    // Both write to widgets made above, so they come last; render() also gives Save its first
    // state.
    renderPhoto();
    render();
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2(QStringLiteral("¿Descartar los cambios de la plantilla?"),
                                             QStringLiteral("Discard the changes to this template?")));
    });
}

// Text that is no amount becomes zero, which isValid() then refuses with its test for more than 0.
Cents EditTemplateSheet::parsedPrice() const { return Cents::typed(m_price->text()).value_or(Cents()); }

bool EditTemplateSheet::isValid() const { return !m_name->trimmedText().isEmpty() && parsedPrice() > 0; }

void EditTemplateSheet::renderPhoto() {
    m_photo->setServerPath(m_imageUrl);
    m_photo->setBusy(m_photoBusy);
}

void EditTemplateSheet::render() {
    // Text that is no amount is said so once the typing stops: "12." is on its way to 12.50.
    const bool unreadable = isUnreadableMoney(m_price->text());
    // With unreadable text and the cursor still in the field neither branch runs, and the error
    // stays as it was.
    if (!unreadable)
        m_price->setError({});
    else if (!m_price->edit()->hasFocus())
        m_price->setError(AppLocalizations::current().unreadableAmount());
    m_delete->setEnabled(!m_saving);
    m_save->setBusy(m_saving);
    // isValid() is asked anew on every text change, so clearing the name or typing a price of 0
    // turns Save off at once.
    m_save->setEnabled(isValid() && !m_saving);
}

// ---- Photo: stored at once, whatever happens to the sheet after -------------------------

void EditTemplateSheet::pickPhoto(PickSource source) {
    // Without an id there is no stored template to hang a photo on. usePhoto() repeats this test,
    // since another photo action may have begun while the picker was open.
    if (m_photoBusy || !m_item.id)
        return;
    QPointer<EditTemplateSheet> self(this);
    auto done = [self](std::optional<QString> path) {
        if (self && path)
            self->usePhoto(*path);
    };
    if (source == PickSource::Camera)
        CameraCaptureScreen::capture(this, kTemplatePhotoOptions, this, done);
    else
        ImagePicker::pickFromGallery(this, kTemplatePhotoOptions, this, done);
}

void EditTemplateSheet::usePhoto(const QString &path) {
    if (m_photoBusy || !m_item.id)
        return;
    // Set before the call goes out, so a second pick or a removal is turned away until the answer
    // clears it.
    m_photoBusy = true;
    renderPhoto();
    QPointer<EditTemplateSheet> self(this);
    m_photoCall = m_api.quotes().uploadBudgetTemplateImage(*m_item.id, path, this, [self](Result<ServiceSuggestion> r) {
        if (!self)
            return;
        self->m_photoBusy = false;
        // Only the image is taken from the answer; its name and price are left aside, so what has
        // been typed in the fields is kept.
        if (r.ok())
            self->m_imageUrl = r.value().imageUrl;
        else
            self->photoFailed(r.error());
        self->renderPhoto();
        emit self->photoDone();
    });
}

void EditTemplateSheet::removePhoto() {
    if (m_photoBusy || !m_item.id)
        return;
    m_photoBusy = true;
    renderPhoto();
    QPointer<EditTemplateSheet> self(this);
    m_photoCall = m_api.quotes().deleteBudgetTemplateImage(*m_item.id, this, [self](Result<ServiceSuggestion> r) {
        if (!self)
            return;
        self->m_photoBusy = false;
        // A removal that succeeded leaves no image, so the path is cleared without reading the
        // answer.
        if (r.ok())
            self->m_imageUrl.reset();
        else
            self->photoFailed(r.error());
        self->renderPhoto();
        emit self->photoDone();
    });
}

// ---- Saving and deleting -------------------------------------------------------------------

void EditTemplateSheet::save() {
    // Return in the price field submits while the field still has focus, a case in which render()
    // stays silent, so the error is set here directly.
    if (isUnreadableMoney(m_price->text()))
        m_price->setError(AppLocalizations::current().unreadableAmount());
    if (m_saving || !isValid() || !m_item.id)
        return;
    // Set ahead of render(), which reads it to disable both buttons and show Save as busy.
    m_saving = true;
    render();
    QPointer<EditTemplateSheet> self(this);
    m_call = m_api.quotes().updateBudgetTemplate(
        *m_item.id, m_name->trimmedText(), parsedPrice(), this, [self](Result<ServiceSuggestion> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            self->finish(tr2(QStringLiteral("Guardado"), QStringLiteral("Saved")));
        });
}

// Does not ask isValid(): a template can be deleted while its name or price field is blank. The id
// is tested here, and the callbacks below dereference it on the strength of that.
void EditTemplateSheet::remove() {
    if (m_saving || !m_item.id)
        return;
    ConfirmOptions ask;
    ask.title = m_name->trimmedText();
    ask.message = tr2(QStringLiteral("Se quitará del catálogo. Los presupuestos anteriores no cambian."),
                      QStringLiteral("It will be removed from the catalog. Past quotes are unchanged."));
    ask.confirmText = tr2(QStringLiteral("Eliminar"), QStringLiteral("Delete"));
    ask.destructive = true;
    QPointer<EditTemplateSheet> self(this);
    ConfirmDialog::ask(this, ask, this, [self](bool yes) {
        // m_saving is tested a second time because a save may have started while the question was
        // open.
        if (!self || !yes || self->m_saving)
            return;
        self->m_saving = true;
        self->render();
        self->m_call = self->m_api.quotes().deleteBudgetTemplate(*self->m_item.id, self, [self](Result<void> r) {
            if (!self)
                return;
            if (!r.ok())
                return self->fail(r.error());
            self->finish(tr2(QStringLiteral("Eliminado del catálogo"), QStringLiteral("Removed from catalog")));
        });
    });
}

// The navigator is fetched first because the message is shown on it and not on the sheet being
// closed. m_saving is left set, so the buttons stay off until the sheet is gone.
void EditTemplateSheet::finish(const QString &message) {
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    nav->finish(this, true);
    SnackBar::show(nav, message);
}

// m_saving must be cleared before render(), or Save and Delete would stay disabled. The typed text
// is untouched, so the user can simply try again.
void EditTemplateSheet::fail(const CallError &error) {
    Haptics::heavy();
    m_saving = false;
    render();
    SnackBar::show(this, failureText(error));
    emit failed();
}

// Leaves m_saving alone, since a save may be running beside the photo call. The caller has already
// cleared m_photoBusy, and it redraws the photo and emits photoDone() after this, so a failed
// photo action gives failed() first and photoDone() second.
void EditTemplateSheet::photoFailed(const CallError &error) {
    // The photo on show stays what the server still has.
    Haptics::heavy();
    SnackBar::show(this, failureText(error));
    emit failed();
}
