#pragma once

#include "models/quotes.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class ApiService;
class ListRow;

// The sheet in which a quote's public link goes to the customer: by
// WhatsApp, by e-mail, as the PDF through the share sheet, or copied. It
// changes nothing on the server; marking the quote as sent is the builder's.
class BudgetShareSheet : public QWidget {
    Q_OBJECT
public:
    // done hears true when a channel closed the sheet, false when it was
    // dismissed; never once context is gone.
    static void show(ApiService &api, QWidget *from, const Budget &budget, const QString &link, QObject *context,
                     std::function<void(bool)> done = {});

    BudgetShareSheet(ApiService &api, const Budget &budget, const QString &link, QWidget *parent = nullptr);

    // The message as it goes: a greeting, a line break, the link.
    static QString message(const Budget &budget, const QString &link);
    // The customer's phone as digits only; empty when it holds none.
    static QString whatsAppNumber(const Budget &budget);
    static QUrl mailLink(const Budget &budget, const QString &link);
    // The name the PDF is handed out under.
    static QString pdfName(const QString &quoteName);

private:
    enum class Channel { WhatsApp, Email, Pdf, Copy };
    void setupHeader();
    void setupChannels();
    ListRow *channelRow(Channel channel);
    void run(Channel channel);
    void sharePdf();

    ApiService &m_api;
    Budget m_budget;
    QString m_link;
};
