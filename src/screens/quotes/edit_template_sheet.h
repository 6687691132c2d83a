#pragma once

#include "api/result.h"
#include "models/quotes.h"
#include "ui/pick_source_sheet.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class CatalogPhotoField;
class TextField;

// The sheet in which a saved service or expense of the quotes is renamed,
// repriced, given a photo or deleted. The photo is stored at once; the name
// and price only through Save. Closes with true after a save or a delete.
class EditTemplateSheet : public QWidget {
    Q_OBJECT
public:
    // done(true) after a save or delete, done(false) when dismissed; nothing
    // is heard once context is gone.
    static void show(ApiService &api, QWidget *from, const ServiceSuggestion &item, bool isService, QObject *context,
                     std::function<void(bool)> done);

    EditTemplateSheet(ApiService &api, const ServiceSuggestion &item, bool isService, QWidget *parent = nullptr);

    std::optional<QString> imageUrl() const { return m_imageUrl; }
    bool isSaving() const { return m_saving; }
    bool isPhotoBusy() const { return m_photoBusy; }
    // The typed price by the money rule; 0 while blank or no amount.
    Cents parsedPrice() const;
    bool isValid() const;

    void save();
    void remove();
    void pickPhoto(PickSource source);
    // What a pick does with the prepared file it got: uploads it at once.
    void usePhoto(const QString &path);
    void removePhoto();

signals:
    // A save, delete or photo action ended without closing the sheet.
    void failed();
    // A photo upload or removal ended.
    void photoDone();

private:
    void render();
    void renderPhoto();
    void finish(const QString &message);
    void fail(const CallError &error);
    void photoFailed(const CallError &error);

    ApiService &m_api;
    ServiceSuggestion m_item;
    bool m_isService;
    std::optional<QString> m_imageUrl;
    bool m_saving = false;
    bool m_photoBusy = false;
    CallHandle m_call;
    CallHandle m_photoCall;

    CatalogPhotoField *m_photo = nullptr;
    TextField *m_name = nullptr;
    TextField *m_price = nullptr;
    Button *m_delete = nullptr;
    Button *m_save = nullptr;
};
