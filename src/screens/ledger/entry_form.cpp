/*
 * Holds the shared steps behind the entry forms: recolouring a panel for income or expense,
 * captions, the category field, and openers for the category, day and receipt choices. The openers
 * follow one contract: the dialog answers later with an optional, and an empty one means
 * dismissed, so the caller's callback is not run. A receipt takes two steps, first the sheet of
 * sources, then the camera, gallery or file dialog, and ends as a PickedFile with the path and its
 * bare file name.
 */
#include "screens/ledger/entry_form.h"

#include "l10n/locale_controller.h"
#include "platform/image_picker.h"
#include "screens/ledger/category_picker_sheet.h"
#include "ui/camera_capture_screen.h"
#include "ui/date_picker_dialog.h"
#include "ui/kit/button.h"
#include "ui/kit/section_header.h"
#include "ui/metrics.h"
#include "ui/pick_source_sheet.h"
#include "ui/receipt_files.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace entry_form {

namespace {

void pickImage(QWidget *from, PickSource source, const std::function<void(std::optional<PickedFile>)> &done) {
    ImagePicker::Options options;
    options.maxWidth = 1600;
    options.quality = 70;
    // A cancelled pick calls nothing, because to the caller an empty answer already means "remove
    // the receipt".
    auto picked = [done](std::optional<QString> path) {
        if (path)
            done(PickedFile{*path, QFileInfo(*path).fileName()});
    };
    if (source == PickSource::Camera)
        CameraCaptureScreen::capture(from, options, from, picked);
    else
        ImagePicker::pickFromGallery(from, options, from, picked);
}

void pickFile(QWidget *from, const std::function<void(std::optional<PickedFile>)> &done) {
    const QString path = ReceiptFiles::pick(from, tr2("Subir un archivo", "Upload a file"));
    if (!path.isEmpty())
        done(PickedFile{path, QFileInfo(path).fileName()});
}

} // namespace

void paintSide(QWidget *widget, TxnType type) {
    const QString side = type == TxnType::Income ? QStringLiteral("income") : QStringLiteral("expense");
    // A widget not painted before has an empty property, which matches neither side, so the first
    // call goes through; later calls for the same side skip restyling the whole subtree.
    if (widget->property("side").toString() == side)
        return;
    widget->setProperty("side", side);
    // Qt does not match property selectors again when a dynamic property changes; unpolish and
    // polish make it do so.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Children styled through the panel (its amount field) follow it.
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    widget->update();
}

SectionHeader *caption(const QString &text, QWidget *parent, Case letters) {
    auto *header = new SectionHeader(text, parent);
    header->setCapitals(letters == Case::Capitals);
    return header;
}

// ---- Category field ---------------------------------------------------------------

CategoryField::CategoryField(QWidget *parent) : FieldButton(parent) { setIconName(QStringLiteral("label")); }

void CategoryField::setCategories(const QList<Category> &categories, std::optional<qint64> id, bool loading,
                                  bool offerCreate) {
    // Tested before the empty list, or a list still on its way would read as "No categories yet".
    if (loading) {
        setValue({}, QStringLiteral("…"));
        return;
    }
    if (categories.isEmpty() && offerCreate) {
        setValue({}, tr2("Aún no hay categorías — haz clic para crear una", "No categories yet — click to create one"));
        return;
    }
    // With categories 3 and 5 loaded, id 5 shows its name, while id 7 or no id falls through to
    // "No category".
    for (const Category &c : categories)
        if (id && c.id == *id) {
            setValue(c.name);
            return;
        }
    setValue({}, tr2("Sin categoría", "No category"));
}

void pickCategory(QWidget *from, const QList<Category> &categories, std::optional<qint64> current,
                  std::function<void(std::optional<qint64>)> done) {
    CategoryPickerSheet::pick(from, categories, current, from, [done](std::optional<CategoryPick> pick) {
        // Two optionals are nested here: an empty pick is a dismissed sheet, an empty id inside a
        // pick is the choice "No category".
        if (pick && done)
            done(pick->id);
    });
}

// ---- Day field --------------------------------------------------------------------

void pickDay(QWidget *from, const QDate &initial, const QDate &first, const QDate &last,
             std::function<void(const QDate &)> done) {
    DatePickerDialog::pick(from, initial, first, last, from, [done](std::optional<QDate> day) {
        if (day && done)
            done(*day);
    });
}

// ---- Receipt sources --------------------------------------------------------------

void pickReceipt(QWidget *from, bool offerRemove, std::function<void(std::optional<PickedFile>)> done) {
    PickSourceLabels labels;
    labels.title = tr2("Adjuntar un recibo", "Attach a receipt");
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir de los archivos", "Choose from files");
    labels.file = tr2("Subir un archivo", "Upload a file");
    if (offerRemove)
        labels.remove = tr2("Quitar adjunto", "Remove attachment");
    // The answer may come after the form has closed, so the widget is held weakly and checked
    // before a second picker opens over it.
    QPointer<QWidget> owner(from);
    showPickSourceSheet(from, labels, from, [owner, done](std::optional<PickSource> source) {
        if (!owner || !source || !done)
            return;
        switch (*source) {
        case PickSource::Remove: done(std::nullopt); break;
        case PickSource::File: pickFile(owner, done); break;
        case PickSource::Camera:
        case PickSource::Gallery: pickImage(owner, *source, done); break;
        }
    });
}

} // namespace entry_form
