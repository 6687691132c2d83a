#pragma once

#include "api/result.h"
#include "models/tax.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class ListRow;
class Spinner;

// The sheet that sends one electronic receipt to the customer: WhatsApp with
// the receipt's public link, an e-mail the server sends, the link copied, or
// the receipt's PDF through the share sheet. The public link is asked of the
// server only when the receipt carries none yet, and comes back with the
// receipt the sheet closes with.
class ReceiptShareSheet : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<TaxDocument>)>;

    // done hears the receipt (with its link once fetched) when a channel
    // closed the sheet, nothing when it was dismissed; never once context is gone.
    static void show(ApiService &api, QWidget *from, const TaxDocument &doc, QObject *context, Done done = {});
    // Reads the receipt first (a quote's collected instalment names it by id);
    // a receipt that cannot be read is said in a snack bar and no sheet opens.
    static void showById(ApiService &api, QWidget *from, qint64 id, QObject *context, Done done = {});

    ReceiptShareSheet(ApiService &api, const TaxDocument &doc, QWidget *parent = nullptr);

    const TaxDocument &document() const { return m_doc; }
    bool isBusy() const { return m_busy; }

    // Three lines: the greeting (no name for a blank one or "Cliente Varios"),
    // "Receipt <number>", the link.
    static QString message(const TaxDocument &doc, const QString &link);
    // The customer's phone as digits only; empty when it holds none.
    static QString whatsAppNumber(const TaxDocument &doc);

private:
    enum class Channel { WhatsApp, Email, Copy, Pdf };
    void setupHeader();
    void setupChannels();
    ListRow *channelRow(Channel channel);
    void render();
    // The public link: the one the receipt carries, else asked of the server
    // (busy meanwhile); nothing when it cannot be had.
    void withLink(std::function<void(const QString &link)> then);
    void whatsApp();
    void email();
    void sendEmail(const QString &address);
    void copy();
    void sharePdf();

    ApiService &m_api;
    TaxDocument m_doc;
    bool m_busy = false;
    CallHandle m_linkCall;
    CallHandle m_emailCall;
    Spinner *m_spinner = nullptr;
    QWidget *m_channels = nullptr;
};
