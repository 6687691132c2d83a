#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// What goes to the share sheet: a text, a file, or both.
struct ShareContent {
    QString text;     // the message; may be empty when a file goes alone
    QString filePath; // a file the app wrote itself (its private folder); may be empty
    QString mimeType; // the file's type: "application/pdf", "image/png"
    QString subject;  // the e-mail's subject; may be empty
    QString phone;    // a WhatsApp number; its digits go in the address
    // Several such files that go together (ticket pictures), with no text;
    // filePath stays empty then.
    QStringList filePaths;
};

// The desktop's stand-in for the system share sheet: a bottom sheet with the
// message and the file's name, and the ways out the desktop offers: copy the
// text, save the file as…, open it with the desktop's handler, copy a PNG
// picture, e-mail (the mail program with the file attached, or a mailto:
// link with the text where none takes it) and WhatsApp's click-to-chat.
// Every channel closes the sheet first; its failure shows as a snack bar on
// the page beneath.
class ShareSheet : public QWidget {
    Q_OBJECT
public:
    enum class Channel { CopyText, SaveAs, Open, CopyPicture, Email, WhatsApp };

    // Shows the sheet over from's navigator. done hears true when a channel
    // ran, false when the sheet was dismissed; never once context is gone.
    // Without a navigator to show it on, a snack bar says so, done hears
    // false and the answer is false.
    static bool show(QWidget *from, const ShareContent &content, QObject *context,
                     std::function<void(bool ran)> done = {});

    explicit ShareSheet(const ShareContent &content, QWidget *parent = nullptr);

    // The channels this content offers, in their order on the sheet.
    static QList<Channel> channelsFor(const ShareContent &content);
    // The arguments of xdg-email for the content: subject, body and, for a
    // file the app wrote itself, the attachment.
    static QStringList emailArguments(const ShareContent &content);

private:
    void setupHeader();
    void setupChannels();
    void run(Channel channel);

    ShareContent m_content;
};
