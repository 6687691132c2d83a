#pragma once

#include "api/result.h"
#include "models/app_info.h"
#include "ui/kit/page.h"

#include <QString>

#include <functional>
#include <optional>

class ApiService;
class Button;
class InitialsTile;
class QVBoxLayout;
class TextLabel;

namespace about_detail {
class BrandHeader;
} // namespace about_detail

// The about page: the installed version (with a notice when the backend names
// a newer one), the company that makes the app with its manager, ways to write,
// call or visit it, and its details. The card comes from the backend's cached
// read, so an earlier answer serves offline.
class AboutScreen : public Page {
    Q_OBJECT
public:
    // The installed version and build number, as "1.4.2" and "37".
    struct InstalledVersion {
        QString version;
        QString build;
    };
    // Nothing when the platform cannot say.
    using VersionLookup = std::function<std::optional<InstalledVersion>()>;

    explicit AboutScreen(ApiService &api, QWidget *parent = nullptr);

    // Tests: where the installed version comes from; empty restores the
    // application's version and the build number it was built with.
    static void setVersionLookup(VersionLookup lookup);

    // The first letters of the first two words of a company's or person's
    // name, legal-form words ("SAC", "Inc"…) left out; "?" when none remain.
    static QString makerInitials(const QString &name);
    // Whether the notice of a new version shows: a plain prefix test, not a
    // comparison of version numbers.
    static bool offersNewVersion(const std::optional<QString> &versionLabel, const QString &latest);

    bool isLoading() const { return m_loading; }
    std::optional<AboutInfo> info() const { return m_info; }
    std::optional<QString> versionLabel() const { return m_versionLabel; }
    std::optional<QString> error() const { return m_error; }

    // A quiet load keeps the page on view and swaps the data in when it comes.
    void load(bool quiet = false);

private:
    void setupSpinner();
    void setupHeader();
    void setupMaker();
    void setupSections();
    void setupError();
    void retranslate();
    void render();
    void renderMaker();
    void renderContacts();
    void renderDetails();
    void open(const QUrl &link);
    void copy(const QString &value);
    QString shownCompanyName() const;

    ApiService &m_api;
    std::optional<AboutInfo> m_info;
    std::optional<QString> m_versionLabel;
    std::optional<QString> m_error;
    bool m_loading = true;
    CallHandle m_loadCall;

    QWidget *m_spinner = nullptr;
    QWidget *m_content = nullptr;
    about_detail::BrandHeader *m_header = nullptr;
    InitialsTile *m_makerMark = nullptr;
    TextLabel *m_makerCaption = nullptr;
    TextLabel *m_makerName = nullptr;
    TextLabel *m_tagline = nullptr;
    QWidget *m_manager = nullptr;
    InitialsTile *m_managerMark = nullptr;
    TextLabel *m_managerName = nullptr;
    TextLabel *m_managerRole = nullptr;
    TextLabel *m_place = nullptr;
    QWidget *m_contactsSection = nullptr;
    TextLabel *m_contactsCaption = nullptr;
    QWidget *m_contacts = nullptr;
    QWidget *m_detailsSection = nullptr;
    TextLabel *m_detailsCaption = nullptr;
    QVBoxLayout *m_details = nullptr;
    QWidget *m_errorBlock = nullptr;
    TextLabel *m_errorText = nullptr;
    Button *m_retry = nullptr;
};
