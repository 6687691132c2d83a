#pragma once

#include "api/result.h"
#include "models/book.h"
#include "ui/kit/page.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class AddressField;
class ApiService;
class QComboBox;
class QFrame;
class QGridLayout;
class QVBoxLayout;
class Session;
class TextField;
class TextLabel;

namespace settings_detail {
class ActionButton;
class FlowGrid;
class LinkCard;
class LogoPreview;
class SwatchGrid;
} // namespace settings_detail
class Button;
class ChoiceTile;
class FieldButton;
class LabelledRow;
class NoticeBox;

// One row of the time-zone list: the zone's id and its label (the same in
// both languages).
struct TimezoneInfo {
    QString id;
    QString label;
};

// The full-page form on which an admin changes the active book: name,
// country, kind, trade, identity, logo, brand colour, shop location, currency
// and time zone, with the ways to the payment, SUNAT and sales-tax screens
// and to deleting the book. Everything waits for the save button except the
// logo (uploaded and removed at once) and the colour (previewed on the whole
// app at once, and undone when the screen closes without a successful save).
// It closes with true after a save, with nothing on the back action. A member
// who is not an admin sees the settings read-only.
class IssueToTrackSettingsScreen : public Page {
    Q_OBJECT
public:
    IssueToTrackSettingsScreen(ApiService &api, Session &session, QWidget *parent = nullptr);
    ~IssueToTrackSettingsScreen() override;

    static const QList<TimezoneInfo> &timezones();
    // The width from which pairs and tile lists go two to a line.
    static constexpr int kWideFrom = 600;

    QString country() const { return m_country; }
    QString kind() const { return m_kind; }
    QString currency() const { return m_currency; }
    QString timezone() const { return m_timezone; }
    QString theme() const { return m_theme; }
    QString persistedTheme() const { return m_persistedTheme; }
    bool hasBusiness() const { return m_hasBusiness; }
    std::optional<double> latitude() const { return m_lat; }
    std::optional<double> longitude() const { return m_lng; }
    bool hasLogo() const { return m_hasLogo; }
    int logoVersion() const { return m_logoVersion; }
    bool isLogoBusy() const { return m_logoBusy; }
    bool isLocating() const { return m_locating; }
    bool isSaving() const { return m_saving; }
    bool isReadOnly() const { return m_readOnly; }
    bool isWide() const { return m_wide; }
    // The backend path the logo preview fetches; empty without a logo.
    QString logoPath() const;

    void chooseCountry(const QString &code);
    void chooseKind(const QString &kind);
    void chooseCurrency(const QString &code);
    void chooseTheme(const QString &name);
    void setHasBusiness(bool on);
    void pickBusinessType();
    void pickLogo();
    void removeLogo();
    void useMyLocation();
    // Opens the address field, whose suggestion picked sets the shop's point.
    void searchAddress();
    void clearLocation();
    void save();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupIdentity();
    void setupBlocks();
    void setupLogo(QVBoxLayout *column);
    void setupLinks(QVBoxLayout *column);
    void setupLocation(QVBoxLayout *column);
    void setupAddressSearch(QVBoxLayout *block);
    void placeLocationActions();
    void setupDangerZone(QVBoxLayout *column);
    void retranslate();
    void render();
    void renderIdentity();
    void renderLogo();
    void renderLocation();
    void renderLinks();
    void confirmDelete();
    void openLink(const QString &which);
    QWidget *block(const QString &key, QWidget *control, QVBoxLayout *column);

    ApiService &m_api;
    Session &m_session;
    std::optional<IssueToTrack> m_book;
    QString m_currency;
    QString m_kind;
    QString m_country;
    QString m_timezone;
    QString m_theme;
    QString m_persistedTheme;
    std::optional<double> m_lat, m_lng;
    bool m_hasBusiness = false;
    bool m_saving = false;
    bool m_hasLogo = false;
    int m_logoVersion = 0;
    // Added to the preview's version: the image cache keeps pictures across
    // screens and restarts, so each opening must ask for the logo afresh.
    qint64 m_logoSeed = 0;
    bool m_logoBusy = false;
    bool m_locating = false;
    bool m_readOnly = false;
    bool m_wide = false;
    CallHandle m_saveCall, m_logoCall;

    // Widgets
    QMap<QString, TextLabel *> m_labels; // block labels by key
    QMap<QString, TextLabel *> m_helps;  // block help texts by key
    QMap<QString, QWidget *> m_blocks;
    NoticeBox *m_memberNotice = nullptr;
    TextField *m_name = nullptr;
    TextField *m_businessName = nullptr;
    TextField *m_taxId = nullptr;
    TextField *m_location = nullptr;
    TextField *m_ownerName = nullptr;
    TextField *m_ownerDni = nullptr;
    TextField *m_businessType = nullptr; // holds the trade's text; never shown
    QList<ChoiceTile *> m_countryTiles;
    QList<ChoiceTile *> m_kindTiles;
    QList<ChoiceTile *> m_currencyTiles;
    settings_detail::FlowGrid *m_countryGrid = nullptr;
    settings_detail::FlowGrid *m_kindGrid = nullptr;
    settings_detail::FlowGrid *m_currencyGrid = nullptr;
    settings_detail::FlowGrid *m_identityPair = nullptr;
    settings_detail::FlowGrid *m_linkPair = nullptr;
    QWidget *m_linksHolder = nullptr;
    LabelledRow *m_tradeRow = nullptr;
    FieldButton *m_tradeBox = nullptr;
    settings_detail::LogoPreview *m_logoPreview = nullptr;
    settings_detail::ActionButton *m_logoButton = nullptr;
    settings_detail::ActionButton *m_removeLogo = nullptr;
    settings_detail::LinkCard *m_paymentCard = nullptr;
    settings_detail::LinkCard *m_sunatCard = nullptr;
    settings_detail::LinkCard *m_salesTaxCard = nullptr;
    settings_detail::SwatchGrid *m_swatches = nullptr;
    TextLabel *m_locationText = nullptr;
    QWidget *m_locationIcon = nullptr;
    QWidget *m_clearLocation = nullptr;
    settings_detail::ActionButton *m_locationButton = nullptr;
    settings_detail::ActionButton *m_searchAddressButton = nullptr;
    QWidget *m_locationActions = nullptr;
    AddressField *m_addressField = nullptr;
    QComboBox *m_timezoneBox = nullptr;
    Button *m_save = nullptr;
    QFrame *m_dangerZone = nullptr;
    TextLabel *m_dangerTitle = nullptr;
    TextLabel *m_dangerText = nullptr;
    settings_detail::ActionButton *m_delete = nullptr;
};
