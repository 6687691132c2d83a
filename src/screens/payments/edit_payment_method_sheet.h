#pragma once

#include "api/products_api.h"
#include "api/result.h"
#include "models/products.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QHBoxLayout;
class TextField;
class TextLabel;

// The sheet in which a way to get paid is created or edited: a wallet's QR
// (name, picture, phone, holder) or a bank account (name, bank, number, CCI,
// holder). It closes with true after a save or a delete.
class EditPaymentMethodSheet : public QWidget {
    Q_OBJECT
public:
    // Shows the sheet over from; done(true) after a save or delete, done(false)
    // when dismissed. Nothing is heard once context is gone.
    static void show(ApiService &api, QWidget *from, const QString &kind, const std::optional<PaymentMethod> &method,
                     QObject *context, std::function<void(bool)> done);

    EditPaymentMethodSheet(ApiService &api, const QString &kind, const std::optional<PaymentMethod> &method,
                           QWidget *parent = nullptr);

    bool isNew() const { return !m_method; }
    bool isQr() const { return m_kind == u"qr"; }
    bool isValid() const;
    bool isBusy() const { return m_busy; }
    // The id the next save updates: the method edited, or one this sheet already created.
    std::optional<qint64> targetId() const;
    std::optional<QString> picked() const { return m_picked; }
    // The method as a save would send it now.
    PaymentMethodForm form() const;

    void pickQr();
    // What a pick does with the prepared file it got.
    void usePicture(const QString &path);
    void save();
    void remove();

signals:
    // A save or delete ended without closing the sheet.
    void failed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupTitle();
    void setupName();
    void setupQr();
    void setupAccount();
    void setupButtons();
    TextField *field(const QString &name, const QString &label, const QString &hint);
    void render();
    void renderBox();
    void finish(const QString &message);
    void fail(const CallError &error);

    ApiService &m_api;
    QString m_kind;
    std::optional<PaymentMethod> m_method;
    std::optional<QString> m_imageUrl;
    std::optional<QString> m_picked;
    bool m_busy = false;
    bool m_firstShow = true;
    // A new method created by a save whose picture upload then failed: the
    // next save updates it rather than creating a second one.
    std::optional<qint64> m_createdId;
    int m_boxShows = -1; // what the QR box draws now, so a redraw does not fetch the picture again

    CallHandle m_call;

    TextField *m_label = nullptr;
    TextField *m_bank = nullptr;
    TextField *m_account = nullptr;
    TextField *m_cci = nullptr;
    TextField *m_holder = nullptr;
    TextField *m_phone = nullptr;
    QWidget *m_box = nullptr;
    Button *m_upload = nullptr;
    Button *m_delete = nullptr;
    Button *m_save = nullptr;
};
