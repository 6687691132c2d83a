/*
 * Offers the ways to pass on a text, one file or several, and carries out the one picked. show()
 * hands a ShareSheet to the navigator; the constructor builds a header showing what will go, then
 * a row for each channel that channelsFor() gives. A click reaches run(), which finishes the sheet
 * before acting, so the work after it uses a copy of the content and a guarded navigator pointer
 * instead of the sheet. Its messages are snack bars on that navigator. Saving, copying a picture
 * and attaching go ahead only for files that UrlOpener::isOwnFile() accepts.
 */
#include "ui/share_sheet.h"

#include "l10n/locale_controller.h"
#include "platform/click_to_chat.h"
#include "platform/desktop_launcher.h"
#include "platform/picture_reader.h"
#include "platform/url_opener.h"
#include "ui/icon.h"
#include "ui/kit/list_row.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/save_as.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// A picture copied to the clipboard is held to a sensible size.
constexpr int kMaxPictureSide = 4096;

// Either sign is enough: a file named "chart.PNG" with no MIME type counts, and so does an
// image/png file under any name. The answer also decides whether the picture can be copied.
bool isPng(const ShareContent &c) {
    return c.mimeType == u"image/png" || c.filePath.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

QString fileIcon(const ShareContent &c) {
    if (c.mimeType == u"application/pdf" || c.filePath.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("picture_as_pdf");
    // Other pictures are known by their MIME type alone: a ".jpg" path with an empty type falls
    // through to the plain document icon.
    if (c.mimeType.startsWith(QStringLiteral("image/")) || isPng(c))
        return QStringLiteral("image");
    return QStringLiteral("description");
}

// The save dialog's filter for the file's own type.
QString filterFor(const QString &suffix) {
    if (suffix.compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0)
        return tr2(QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("PDF document (*.pdf)"));
    if (suffix.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0)
        return tr2(QStringLiteral("Imagen PNG (*.png)"), QStringLiteral("PNG picture (*.png)"));
    // No filter: the save dialog then offers any file.
    return {};
}

// A "mailto:" link with the subject and body, for when no mail program
// takes the file.
QUrl mailtoLink(const ShareContent &c) {
    // Both values are percent-encoded, or an "&" or a line break in them would cut the link short.
    // Subject "Hi" and text "a&b" give "mailto:?subject=Hi&body=a%26b"; an empty one leaves its
    // part out. StrictMode takes the encoded text as it stands, without trying to repair it.
    QStringList parts;
    if (!c.subject.isEmpty())
        parts << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(c.subject));
    if (!c.text.isEmpty())
        parts << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(c.text));
    return QUrl(QStringLiteral("mailto:?") + parts.join(u'&'), QUrl::StrictMode);
}

// The message as it will go, wrapped at word boundaries and, for a link
// longer than the line, anywhere, so no text widens the sheet.
class MessagePreview : public QWidget {
public:
    MessagePreview(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {
        setObjectName(QStringLiteral("shareMessage"));
        setFont(themeFont(TextStyle::Body));
        // The text is painted by hand, so a screen reader learns it only from the accessible name.
        setAccessibleName(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        Theme::repaintOnChange(this);
    }
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    // Measuring runs the same layout as painting, only without a painter, so the height asked for
    // always matches the lines drawn. Rounding up keeps a fraction of a pixel from cutting the
    // last line.
    int heightForWidth(int width) const override { return qCeil(layoutFor(width, nullptr)); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    // One line: the layout asks heightForWidth at the real width. The height
    // at 40 pixels (a word a line) would be taken as the sheet's least height
    // and spread over it as gaps.
    QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(themeColor(ColorRole::Text));
        layoutFor(width(), &p);
    }

private:
    // Lays every paragraph out at width; paints when given a painter. Gives the height.
    qreal layoutFor(int width, QPainter *painter) const {
        // Each paragraph gets a layout of its own, as QTextLayout does not break at "\n" itself. y
        // runs on across them and the lines are placed at it directly, which is why every layout
        // is drawn from the origin. An empty paragraph still yields one line, so "a\n\nb" is three
        // lines high.
        const QFontMetricsF metrics(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal y = 0;
        for (const QString &paragraph : m_text.split(u'\n')) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides how much text the line takes, so it has to be set before
                // createLine() asks for the next one. At least 1 pixel, for a widget that has no
                // width yet.
                line.setLineWidth(qMax(1, width));
                line.setPosition(QPointF(0, y));
                y += metrics.lineSpacing();
            }
            layout.endLayout();
            if (painter)
                layout.draw(painter, QPointF(0, 0));
        }
        return y;
    }

    QString m_text;
};

// How a channel's row looks: name becomes the row's object name, title its visible text, and icon,
// role and tint go together to setLeading().
struct ChannelLook {
    QString name;
    QString icon;
    ColorRole role;
    ColorRole tint;
    QString title;
};

// The switch has no default, so a compiler can warn when a new channel is given no look here.
ChannelLook lookOf(ShareSheet::Channel channel) {
    switch (channel) {
    case ShareSheet::Channel::CopyText:
        return {QStringLiteral("shareCopyText"), QStringLiteral("content_copy"), ColorRole::Muted, ColorRole::FieldFill,
                tr2(QStringLiteral("Copiar texto"), QStringLiteral("Copy text"))};
    case ShareSheet::Channel::SaveAs:
        return {QStringLiteral("shareSaveAs"), QStringLiteral("save_alt"), ColorRole::AccentBlue,
                ColorRole::AccentBlueTint, tr2(QStringLiteral("Guardar como…"), QStringLiteral("Save as…"))};
    case ShareSheet::Channel::Open:
        return {QStringLiteral("shareOpen"), QStringLiteral("open_in_new"), ColorRole::AccentPurple,
                ColorRole::AccentPurpleTint, tr2(QStringLiteral("Abrir"), QStringLiteral("Open"))};
    case ShareSheet::Channel::CopyPicture:
        return {QStringLiteral("shareCopyPicture"), QStringLiteral("image"), ColorRole::AccentTeal,
                ColorRole::AccentTealTint, tr2(QStringLiteral("Copiar imagen"), QStringLiteral("Copy picture"))};
    case ShareSheet::Channel::Email:
        return {QStringLiteral("shareEmail"), QStringLiteral("mail_outline"), ColorRole::Primary, ColorRole::Tint,
                tr2(QStringLiteral("Correo"), QStringLiteral("E-mail"))};
    case ShareSheet::Channel::WhatsApp:
        return {QStringLiteral("shareWhatsApp"), QStringLiteral("chat"), ColorRole::Income, ColorRole::IncomeTint,
                QStringLiteral("WhatsApp")};
    }
    return {};
}

} // namespace

// The order of the list is the order of the rows. A text alone gives CopyText, Email and WhatsApp;
// a PNG with a text gives CopyText, SaveAs, Open, CopyPicture, Email and WhatsApp. Content with
// nothing in it gives an empty list, and so a sheet without rows. A filled filePaths settles the
// answer by itself, whatever else the content holds.
QList<ShareSheet::Channel> ShareSheet::channelsFor(const ShareContent &content) {
    const bool text = !content.text.isEmpty();
    const bool file = !content.filePath.isEmpty();
    QList<Channel> out;
    // Several files go together: saved into one folder, or attached to one e-mail.
    if (!content.filePaths.isEmpty())
        return {Channel::SaveAs, Channel::Email};
    if (text)
        out << Channel::CopyText;
    if (file)
        out << Channel::SaveAs << Channel::Open;
    if (file && isPng(content))
        out << Channel::CopyPicture;
    if (text || file)
        out << Channel::Email;
    if (text)
        out << Channel::WhatsApp;
    return out;
}

// The arguments for xdg-email, each value an entry of its own and therefore unquoted: subject "Hi"
// and one file give --utf8, --subject, Hi, --attach and the path. An empty path, or one
// isOwnFile() refuses, is skipped and the others still go. The canonical path is absolute, so the
// program's working folder does not matter.
QStringList ShareSheet::emailArguments(const ShareContent &content) {
    QStringList args{QStringLiteral("--utf8")};
    if (!content.subject.isEmpty())
        args << QStringLiteral("--subject") << content.subject;
    if (!content.text.isEmpty())
        args << QStringLiteral("--body") << content.text;
    // Only a file the app wrote itself leaves as an attachment.
    for (const QString &path : QStringList{content.filePath} + content.filePaths)
        if (!path.isEmpty() && UrlOpener::isOwnFile(path))
            args << QStringLiteral("--attach") << QFileInfo(path).canonicalFilePath();
    return args;
}

ShareSheet::ShareSheet(const ShareContent &content, QWidget *parent) : QWidget(parent), m_content(content) {
    setObjectName(QStringLiteral("shareSheet"));
    // The layout must be in place before the two setup calls, which fetch it back through
    // layout(). They append to it, so their order is the order on screen.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace16, 0, Metrics::kSpace16, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace8);
    setupHeader();
    setupChannels();
}

void ShareSheet::setupHeader() {
    // The cast holds because the constructor has installed a QVBoxLayout by now.
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *title = new TextLabel(tr2(QStringLiteral("Compartir"), QStringLiteral("Share")), TextStyle::TitleMedium,
                                ColorRole::Text, this);
    title->setContentsMargins(Metrics::kSpace4, 0, Metrics::kSpace4, Metrics::kSpace4);
    column->addWidget(title);
    if (!m_content.filePath.isEmpty()) {
        auto *file = new QWidget(this);
        auto *row = new QHBoxLayout(file);
        row->setContentsMargins(Metrics::kSpace4, 0, Metrics::kSpace4, 0);
        row->setSpacing(Metrics::kSpace8);
        row->addWidget(new IconView(fileIcon(m_content), 20, ColorRole::Muted, file));
        auto *name = new TextLabel(QFileInfo(m_content.filePath).fileName(), TextStyle::BodyStrong, ColorRole::Text,
                                   file);
        name->setObjectName(QStringLiteral("shareFileName"));
        name->setWordWrap(true);
        row->addWidget(name, 1);
        column->addWidget(file);
    }
    if (!m_content.filePaths.isEmpty()) {
        auto *files = new QWidget(this);
        auto *row = new QHBoxLayout(files);
        row->setContentsMargins(Metrics::kSpace4, 0, Metrics::kSpace4, 0);
        row->setSpacing(Metrics::kSpace8);
        row->addWidget(new IconView(QStringLiteral("collections"), 20, ColorRole::Muted, files));
        // Only the names are shown, joined into one label that wraps, so many files make the sheet
        // taller and not wider.
        QStringList names;
        for (const QString &path : m_content.filePaths)
            names << QFileInfo(path).fileName();
        auto *list = new TextLabel(names.join(QStringLiteral(", ")), TextStyle::BodyStrong, ColorRole::Text, files);
        list->setObjectName(QStringLiteral("shareFileName"));
        list->setWordWrap(true);
        row->addWidget(list, 1);
        column->addWidget(files);
    }
    if (!m_content.text.isEmpty()) {
        auto *box = new QFrame(this);
        box->setProperty("field", true);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(Metrics::kSpace14, Metrics::kSpace12, Metrics::kSpace14, Metrics::kSpace12);
        inside->addWidget(new MessagePreview(m_content.text, box));
        column->addWidget(box);
    }
    column->addSpacing(Metrics::kSpace4);
}

void ShareSheet::setupChannels() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    for (const Channel channel : channelsFor(m_content)) {
        const ChannelLook look = lookOf(channel);
        auto *row = new ListRow(look.title, this);
        row->setObjectName(look.name);
        row->setLeading(look.icon, look.role, look.tint);
        // The subtitles tell what goes along; an e-mail with text alone gets none.
        if (channel == Channel::Email && !m_content.filePath.isEmpty())
            row->setSubtitle(tr2(QStringLiteral("Con el archivo adjunto"), QStringLiteral("With the file attached")));
        if (channel == Channel::Email && !m_content.filePaths.isEmpty())
            row->setSubtitle(tr2(QStringLiteral("Con los archivos adjuntos"), QStringLiteral("With the files attached")));
        if (channel == Channel::SaveAs && !m_content.filePaths.isEmpty())
            row->setSubtitle(tr2(QStringLiteral("Todos en una carpeta"), QStringLiteral("All into one folder")));
        // The channel is captured by value: the loop variable is gone by the time of the click.
        connect(row, &QAbstractButton::clicked, this, [this, channel] { run(channel); });
        column->addWidget(row);
    }
}

void ShareSheet::run(Channel channel) {
    // Finishing the sheet may destroy it, so the content is copied and the navigator looked up
    // first. Nothing after finish() may touch this or its members.
    const ShareContent c = m_content;
    QPointer<Navigator> navigator = Navigator::of(this);
    if (navigator)
        navigator->finish(this, true);
    // Holds the guarded pointer by value, so it can be called late, from a callback: if the
    // navigator has gone meanwhile, the message is dropped.
    auto say = [navigator](const QString &message) {
        if (navigator)
            SnackBar::show(navigator, message);
    };
    switch (channel) {
    case Channel::CopyText:
        QGuiApplication::clipboard()->setText(c.text);
        say(tr2(QStringLiteral("Texto copiado"), QStringLiteral("Text copied")));
        return;
    case Channel::SaveAs: {
        if (!c.filePaths.isEmpty()) {
            QList<std::pair<QString, QByteArray>> files;
            // Every file is read into memory before the folder is asked for, so one that cannot be
            // read ends the whole save with nothing written.
            for (const QString &path : c.filePaths) {
                QFile file(path);
                if (!UrlOpener::isOwnFile(path) || !file.open(QIODevice::ReadOnly))
                    return say(tr2(QStringLiteral("No se pudo leer el archivo"), QStringLiteral("Could not read the file")));
                files.append({QFileInfo(path).fileName(), file.readAll()});
            }
            const SaveAs::Outcome saved = SaveAs::saveInFolder(
                navigator, tr2(QStringLiteral("Guardar en una carpeta"), QStringLiteral("Save into a folder")), files);
            // A cancelled dialog matches neither test and passes without a message.
            if (saved.status == SaveAs::Status::Saved)
                say(tr2(QStringLiteral("Guardados en %1"), QStringLiteral("Saved to %1"))
                        .arg(QDir::toNativeSeparators(saved.path)));
            else if (saved.status == SaveAs::Status::Failed)
                say(tr2(QStringLiteral("No se pudieron guardar ahí. Elige otra carpeta."),
                        QStringLiteral("Could not save them there. Choose another folder.")));
            return;
        }
        QFile file(c.filePath);
        if (!UrlOpener::isOwnFile(c.filePath) || !file.open(QIODevice::ReadOnly))
            return say(tr2(QStringLiteral("No se pudo leer el archivo"), QStringLiteral("Could not read the file")));
        // What follows the last dot, so "report.tar.gz" gives "gz". It picks the dialog's filter
        // and is also what a name typed without a suffix gets.
        const QString suffix = QFileInfo(c.filePath).suffix();
        const SaveAs::Outcome saved = SaveAs::save(navigator,
                                                   {QFileInfo(c.filePath).fileName(),
                                                    tr2(QStringLiteral("Guardar como"), QStringLiteral("Save as")),
                                                    filterFor(suffix), suffix},
                                                   file.readAll());
        // save() returns once the user has answered, and the navigator may have gone in that time;
        // say() checks it again. Cancelling is silent here too.
        if (saved.status == SaveAs::Status::Saved)
            say(tr2(QStringLiteral("Guardado en %1"), QStringLiteral("Saved to %1"))
                    .arg(QDir::toNativeSeparators(saved.path)));
        else if (saved.status == SaveAs::Status::Failed)
            say(tr2(QStringLiteral("No se pudo guardar el archivo ahí. Elige otra carpeta."),
                    QStringLiteral("Could not save the file there. Choose another folder.")));
        return;
    }
    case Channel::Open:
        UrlOpener::open(QUrl::fromLocalFile(c.filePath), navigator, [say] {
            say(tr2(QStringLiteral("No se pudo abrir el archivo"), QStringLiteral("Could not open the file")));
        });
        return;
    case Channel::CopyPicture: {
        // A refused file and one that cannot be read both end as nullopt, and so in the same
        // message.
        const std::optional<QImage> picture = UrlOpener::isOwnFile(c.filePath)
                                                  ? PictureReader::read(c.filePath, kMaxPictureSide)
                                                  : std::nullopt;
        if (!picture)
            return say(tr2(QStringLiteral("No se pudo copiar la imagen"), QStringLiteral("Could not copy the picture")));
        QGuiApplication::clipboard()->setImage(*picture);
        say(tr2(QStringLiteral("Imagen copiada"), QStringLiteral("Picture copied")));
        return;
    }
    case Channel::Email: {
        // The mail program takes the file; without one, the desktop's mailto:
        // handler gets the text alone.
        auto byLink = [navigator, say, link = mailtoLink(c)] {
            // The link was built when the lambda was made, since c is a local of run() and may be
            // gone when this fallback is called. The message comes last, when the link fails as
            // well.
            UrlOpener::open(link, navigator, [say] {
                say(tr2(QStringLiteral("No se pudo abrir el correo"), QStringLiteral("Could not open the mail program")));
            });
        };
        DesktopLauncher::run(QStringLiteral("xdg-email"), emailArguments(c), navigator, byLink);
        return;
    }
    case Channel::WhatsApp:
        // Only the phone and the text go into the address: of a content that also has a file, the
        // file stays behind.
        UrlOpener::open(ClickToChat::address(c.phone, c.text), navigator, [say] {
            say(tr2(QStringLiteral("No se pudo abrir WhatsApp"), QStringLiteral("Could not open WhatsApp")));
        });
        return;
    }
}

// Returns whether the sheet was opened, not whether anything was shared. With no navigator above
// from, done(false) is called before this returns; otherwise done waits for the sheet's result.
// done may be empty.
bool ShareSheet::show(QWidget *from, const ShareContent &content, QObject *context, std::function<void(bool ran)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator) {
        SnackBar::show(from, tr2(QStringLiteral("No se pudo compartir"), QStringLiteral("Could not share")));
        if (done)
            done(false);
        return false;
    }
    // A sheet, not a short choice: a centred card on a wide window, as tall
    // as its contents allow within it.
    navigator->showSheet(new ShareSheet(content), context, [done = std::move(done)](const QVariant &result) {
        // run() finishes the sheet with true before the channel does its work, so true means that
        // a channel was picked, not that it succeeded. An invalid QVariant reads as false.
        if (done)
            done(result.toBool());
    });
    return true;
}
