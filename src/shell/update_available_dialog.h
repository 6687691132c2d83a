#pragma once

#include "models/app_info.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class Button;
class Navigator;
class QLabel;
class QVBoxLayout;

// The prompt to update: the installed and latest versions, the release notes
// in the current language and a button that opens the manifest's update
// address in the system browser. A required update cannot be dismissed: no
// "Later", no scrim tap, no Escape, and a failed opening leaves it up.
// Nothing is downloaded or run: the address is only handed to the browser
// (through UrlOpener), and only when it is a web address the app trusts (see
// safeUpdateUrl).
class UpdateAvailableDialog : public QWidget {
    Q_OBJECT
public:
    // Shows the dialog over the navigator and returns it (null without a
    // navigator); closed runs when it has closed.
    static UpdateAvailableDialog *open(Navigator *navigator, const QString &installed, const VersionManifest &manifest,
                                       bool required, std::function<void()> closed = {});

    // The update address when it may be opened: an absolute https address with
    // a host, or http while the backend itself is on this machine (a local
    // stand-in server). Anything else gives nothing.
    static std::optional<QUrl> safeUpdateUrl(const QString &text);

    // The note lines shown for a language: its notes split at line feeds,
    // without the blank lines, each kept as written.
    static QStringList noteLines(const VersionManifest &manifest, const QString &language);

    UpdateAvailableDialog(const QString &installed, const VersionManifest &manifest, bool required);

    bool required() const { return m_required; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupBody();
    void setupButtons();
    void retranslate();
    void apply();

    QString m_installed;
    VersionManifest m_manifest;
    bool m_required;
    QWidget *m_header;
    QWidget *m_body;
    QWidget *m_buttons;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QWidget *m_notesBox = nullptr;
    QVBoxLayout *m_notes = nullptr;
    Button *m_update = nullptr;
    Button *m_later = nullptr;
};
