#include "platform/url_opener.h"

#include "core/private_files.h"
#include "platform/desktop_launcher.h"
#include "platform/image_picker.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace UrlOpener {
namespace {
struct State {
    bool localBackend = false;
    QString justSaved;
    Launcher launcher;
};
State &state() {
    static State s;
    return s;
}

// The real location of a folder or file, links resolved; empty when it is not there.
QString canonical(const QString &path) { return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath(); }

bool inside(const QString &file, const QString &folder) {
    const QString root = canonical(folder);
    return !root.isEmpty() && file.startsWith(root + u'/');
}

bool launch(const QUrl &url, QObject *context, const std::function<void()> &failed) {
    if (const Launcher &l = state().launcher) {
        const bool started = l(url);
        if (!started && failed)
            failed();
        return started;
    }
    // A local file goes as its path; an address in its encoded form. Neither
    // can start with "-", so xdg-open never reads one as an option.
    const QString target = url.isLocalFile() ? QFileInfo(url.toLocalFile()).canonicalFilePath()
                                             : url.toString(QUrl::FullyEncoded);
    return DesktopLauncher::run(QStringLiteral("xdg-open"), {target}, context, failed);
}
} // namespace

bool isOwnFile(const QString &path) {
    const QFileInfo info(path);
    const QString file = info.canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    if (!state().justSaved.isEmpty() && file == canonical(state().justSaved))
        return true;
    return inside(file, PrivateFiles::downloadFolder()) || inside(file, ImagePicker::privateFolder());
}

bool isAllowed(const QUrl &url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return !url.host().isEmpty();
    if (scheme == u"http")
        return !url.host().isEmpty() && state().localBackend;
    if (scheme == u"mailto" || scheme == u"tel")
        return true;
    if (scheme == u"file")
        return url.host().isEmpty() && isOwnFile(url.toLocalFile());
    return false;
}

bool open(const QUrl &url, QObject *context, std::function<void()> failed) {
    if (isAllowed(url))
        return launch(url, context, failed);
    // Refused at once: the caller is still on the stack, so its context is too.
    if (failed)
        failed();
    return false;
}

QUrl mailtoLink(const QString &address) {
    // A local part without separators a mail program reads as a list or a
    // header, and a domain of plain labels.
    static const QRegularExpression plain(QStringLiteral(R"(^[^\s\x00-\x1f\x7f@,;:<>()\[\]\\"?&%]+@[\p{L}\p{N}-]+(\.[\p{L}\p{N}-]+)*$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QString text = address.trimmed();
    if (!plain.match(text).hasMatch())
        return {};
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(text, "@"), QUrl::StrictMode);
}

QUrl telLink(const QString &phone) {
    static const QRegularExpression dialable(QStringLiteral(R"(^[0-9+().-]*[0-9][0-9+().-]*$)"));
    QString number = phone;
    number.remove(QRegularExpression(QStringLiteral(R"(\s)")));
    if (!dialable.match(number).hasMatch())
        return {};
    return QUrl(QStringLiteral("tel:") + number, QUrl::StrictMode);
}

void setLocalBackend(bool local) { state().localBackend = local; }
bool localBackend() { return state().localBackend; }
void setJustSaved(const QString &path) { state().justSaved = path; }
void setLauncher(Launcher launcher) { state().launcher = std::move(launcher); }

} // namespace UrlOpener
