/*
 * Builds and runs the form that edits the session's active book. The constructor copies the book
 * into members and creates the widgets once; after that retranslate() sets the wording and
 * render() redraws the widgets from the members. A choice handler changes its member and calls
 * render(), and save() later gathers members and field texts into one request. Two things do not
 * wait for Save: a logo is uploaded or removed at once, and a colour is previewed across the app
 * until a save keeps it or the screen takes it back. The flags m_saving, m_logoBusy and m_locating
 * mark a running request and keep a second one of the same kind from starting.
 */
#include "screens/books/issue_to_track_settings_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/device_location.h"
#include "platform/image_picker.h"
#include "screens/books/business_type_picker.h"
#include "screens/books/issue_to_track_delete_sheet.h"
#include "screens/books/settings_parts.h"
#include "screens/routes/book_routes.h"
#include "ui/first_failing.h"
#include "ui/icon.h"
#include "ui/image_cache.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/field_button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace settings_detail;

namespace {

// Milliseconds the failed-save snack bar asks for, that is seven seconds; its message has two
// lines, the general failure and the server's reason.
constexpr int kFailedSaveMs = 7000;

// One country choice, with its wording in both languages as plain UTF-8 literals. The language is
// picked when retranslate() passes them through t(), so a language change needs no rebuilt table.
struct CountryRow {
    const char *code;
    const char *nameEs, *nameEn, *captionEs, *captionEn;
};
// The order matters: setupBlocks() makes one tile per row and retranslate() finds the row again by
// the tile's position. The code is also what m_country holds and what renderIdentity() and
// renderLinks() compare, so a new code needs its cases there too.
const CountryRow kCountries[] = {
    {"PE", "Perú", "Peru", "IGV incluido en el precio · SUNAT", "IGV inside the price · SUNAT"},
    {"US", "Estados Unidos", "United States", "Sales tax sobre el precio · lo declaras tú",
     "Sales tax on top · you remit it"},
    {"XX", "Otro país", "Somewhere else", "Tarvik no se mete con los impuestos", "Tarvik stays out of the tax"},
};

// The literals hold accented letters, so both are decoded as UTF-8 before tr2 gets them.
QString t(const char *es, const char *en) { return tr2(QString::fromUtf8(es), QString::fromUtf8(en)); }

// The label stays empty here because it depends on language, and for some fields on country and
// kind; retranslate() and renderIdentity() set it later.
TextField *field(const QString &name, QWidget *parent) {
    auto *f = new TextField(QString(), parent);
    f->setName(name);
    return f;
}

} // namespace

// The list is built on the first call and shared from then on, so the returned reference stays
// valid. The id is the IANA zone name that gets saved, while the label is for display and reads
// the same in both languages. The offsets are just text in the label; where two are given, the
// second is for summer time.
const QList<TimezoneInfo> &IssueToTrackSettingsScreen::timezones() {
    static const QList<TimezoneInfo> rows{
        {QStringLiteral("America/Lima"), QStringLiteral("Lima · Perú (GMT−5)")},
        {QStringLiteral("America/Bogota"), QStringLiteral("Bogotá · Colombia (GMT−5)")},
        {QStringLiteral("America/Guayaquil"), QStringLiteral("Quito · Ecuador (GMT−5)")},
        {QStringLiteral("America/La_Paz"), QStringLiteral("La Paz · Bolivia (GMT−4)")},
        {QStringLiteral("America/Santiago"), QStringLiteral("Santiago · Chile (GMT−4/−3)")},
        {QStringLiteral("America/Argentina/Buenos_Aires"), QStringLiteral("Buenos Aires · Argentina (GMT−3)")},
        {QStringLiteral("America/Sao_Paulo"), QStringLiteral("São Paulo · Brasil (GMT−3)")},
        {QStringLiteral("America/Mexico_City"), QStringLiteral("Ciudad de México (GMT−6)")},
        {QStringLiteral("America/New_York"), QStringLiteral("Nueva York · EE.UU. (GMT−5/−4)")},
        {QStringLiteral("America/Los_Angeles"), QStringLiteral("Los Ángeles · EE.UU. (GMT−8/−7)")},
        {QStringLiteral("America/Chicago"), QStringLiteral("Chicago · EE.UU. (GMT−6/−5)")},
        {QStringLiteral("America/Denver"), QStringLiteral("Denver · EE.UU. (GMT−7/−6)")},
        {QStringLiteral("America/Phoenix"), QStringLiteral("Phoenix · EE.UU. (GMT−7)")},
        {QStringLiteral("America/Anchorage"), QStringLiteral("Anchorage · EE.UU. (GMT−9/−8)")},
        {QStringLiteral("Pacific/Honolulu"), QStringLiteral("Honolulu · EE.UU. (GMT−10)")},
        {QStringLiteral("Europe/Madrid"), QStringLiteral("Madrid · España (GMT+1/+2)")},
        {QStringLiteral("UTC"), QStringLiteral("UTC")},
    };
    return rows;
}

// The order here matters: the members are filled from the book first, then the widgets are built,
// since setupBlocks() already reads m_readOnly and m_timezone, and the field texts are set last,
// once the fields exist.
IssueToTrackSettingsScreen::IssueToTrackSettingsScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("issueToTrackSettingsScreen"));
    // The book as it was on opening. The leave rule and the destructor compare against it later.
    // It can be empty, and then the defaults below apply: a personal book in Peru, on Lima time,
    // in green.
    m_book = m_session.activeIssueToTrack();
    m_currency = m_session.currencyCode();
    m_kind = m_book ? m_book->kind : QStringLiteral("personal");
    m_country = m_book ? m_book->country : QStringLiteral("PE");
    m_timezone = m_book ? m_book->timezone : QStringLiteral("America/Lima");
    m_theme = m_book ? m_book->themeColor : QStringLiteral("green");
    // The last colour known to be saved. While m_theme differs from it, the app is showing a
    // preview that has to be taken back if no save succeeds.
    m_persistedTheme = m_theme;
    if (m_book) {
        m_lat = m_book->latitude;
        m_lng = m_book->longitude;
        m_hasBusiness = m_book->hasBusiness;
        m_hasLogo = m_book->hasLogo;
        // Nothing on the client stops a member from opening the screen; the
        // server refuses their changes, so the form says so up front.
        m_readOnly = !m_book->isAdmin;
    }
    // Starting number for the logo's address. Taken from the clock, it differs from that of an
    // earlier opening, so a picture cached then is not shown again. With a seed of 1700000000000,
    // one change of logo moves v from 1700000000000 to 1700000000001 when the version starts at 0.
    m_logoSeed = QDateTime::currentMSecsSinceEpoch();

    // Must run before setupBlocks(), which puts the fields made here into the layout.
    setupIdentity();
    setupBlocks();
    if (m_book) {
        m_name->setText(m_book->name);
        m_businessName->setText(m_book->businessName.value_or(QString()));
        m_taxId->setText(m_book->taxId.value_or(QString()));
        m_location->setText(m_book->location.value_or(QString()));
        m_ownerName->setText(m_book->ownerName.value_or(QString()));
        m_ownerDni->setText(m_book->ownerDni.value_or(QString()));
        m_businessType->setText(m_book->businessType.value_or(QString()));
    }
    // The widgets are built without wording. retranslate() writes it and ends in render(), which
    // reaches into nearly every widget, so this has to come after the building.
    onLanguageChange(this, [this] { retranslate(); });
    LeaveGuard *guard = Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(
            t("¿Descartar los cambios de la configuración?", "Discard the settings changes?"));
    });
    // A point found by an address search is a change no typing shows.
    guard->setRule([this, guard] {
        // Both sides are optionals, so clearing a saved point counts as a change just as finding a
        // new one does, while a book that had no point and still has none compares equal. Without
        // a book there is nothing to compare, and the typed fields alone decide.
        const bool moved = m_book && (m_lat != m_book->latitude || m_lng != m_book->longitude);
        return guard->typed() || moved;
    });
}

IssueToTrackSettingsScreen::~IssueToTrackSettingsScreen() {
    // Leaving without a successful save takes the preview back, unless the
    // book edited here is no longer the active one (it was just deleted):
    // then the palette is the active book's.
    if (m_theme == m_persistedTheme)
        return;
    // Asked of the session again, because m_book still names the book this screen was opened on,
    // even after that one is deleted.
    const std::optional<IssueToTrack> active = m_session.activeIssueToTrack();
    if (m_book && (!active || active->id != m_book->id))
        m_session.applyBrand();
    else
        Theme::instance().applyPalette(m_persistedTheme);
}

// Empty when there is no logo, which renderLogo() turns into an empty URL for the preview.
// Otherwise v is the seed plus the version, and raising the version after an upload is what makes
// the new picture load.
QString IssueToTrackSettingsScreen::logoPath() const {
    if (!m_hasLogo)
        return {};
    // The book's id rides along so that the cached picture of one book is
    // never taken for another's; the server reads the book from the header.
    QString path = QStringLiteral("/api/issue-to-track/logo?v=%1").arg(m_logoSeed + m_logoVersion);
    if (m_book)
        path += QStringLiteral("&issueToTrackId=%1").arg(m_book->id);
    return path;
}

// ---- Building -------------------------------------------------------------------

void IssueToTrackSettingsScreen::setupIdentity() {
    m_name = field(QStringLiteral("nameEdit"), this);
    // Takes away the mark save() puts on an empty name as soon as the text changes.
    connect(m_name, &TextField::textChanged, m_name, [this] { m_name->setFailing(false); });
    m_businessName = field(QStringLiteral("businessNameEdit"), this);
    m_businessName->setPlaceholder(QStringLiteral("Mi Empresa SAC"));
    m_taxId = field(QStringLiteral("taxIdEdit"), this);
    // This is a hint for on-screen keyboards and checks nothing. Numbers are preferred rather than
    // required because a tax ID may hold other characters, such as the hyphen in 12-3456789.
    m_taxId->edit()->setInputMethodHints(Qt::ImhPreferNumbers);
    // The mark comes from a save the server refused because of this field; once the text changes,
    // that answer no longer applies to it.
    connect(m_taxId, &TextField::textChanged, m_taxId, [this] { m_taxId->setFailing(false); });
    m_location = field(QStringLiteral("locationEdit"), this);
    m_location->setPlaceholder(QStringLiteral("Lima, Perú"));
    m_ownerName = field(QStringLiteral("ownerNameEdit"), this);
    m_ownerName->setPlaceholder(QStringLiteral("María Fernández Quispe"));
    m_ownerDni = field(QStringLiteral("ownerDniEdit"), this);
    m_ownerDni->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_ownerDni->setPlaceholder(QStringLiteral("00000000"));
    // Stays hidden and serves as storage for the trade: pickBusinessType() writes it, render()
    // shows its text in m_tradeBox and save() sends it.
    m_businessType = field(QStringLiteral("businessTypeEdit"), this);
    m_businessType->hide();
}

// Wraps a control in a titled section and files its label, help text and box under the key. The
// title and help are empty until retranslate() looks them up by that key, and render() uses the
// box to hide a whole section. The control may be null. The box is returned so that a caller can
// add more under the control, as setupLocation() does with the address field.
QWidget *IssueToTrackSettingsScreen::block(const QString &key, QWidget *control, QVBoxLayout *column) {
    auto *box = new QWidget(this);
    box->setObjectName(key + QStringLiteral("Block"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Metrics::kSpace6);
    auto *label = new TextLabel({}, TextStyle::CardTitle, ColorRole::Text, box);
    col->addWidget(label);
    auto *help = new TextLabel({}, TextStyle::Small, ColorRole::Muted, box);
    help->setWordWrap(true);
    col->addWidget(help);
    col->addSpacing(Metrics::kSpace4);
    if (control)
        col->addWidget(control);
    m_labels.insert(key, label);
    m_helps.insert(key, help);
    m_blocks.insert(key, box);
    column->addWidget(box);
    return box;
}

// The order of the calls is the order on the page. Each key given to block() needs its line in
// retranslate(), or that section stays without a title.
void IssueToTrackSettingsScreen::setupBlocks() {
    QVBoxLayout *column = body();
    column->setSpacing(Metrics::kSpace24);

    m_memberNotice = new NoticeBox(NoticeBox::Tone::Warning, this);
    m_memberNotice->setObjectName(QStringLiteral("memberNotice"));
    m_memberNotice->setVisible(m_readOnly);
    column->addWidget(m_memberNotice);

    block(QStringLiteral("name"), m_name, column);

    m_countryGrid = new FlowGrid(this);
    QList<QWidget *> countries;
    for (const CountryRow &row : kCountries) {
        auto *tile = new ChoiceTile(QString::fromLatin1(row.code), false, m_countryGrid);
        const QString code = QString::fromLatin1(row.code);
        // The object name is also how render() recognises the chosen tile: with m_country at "PE"
        // it looks for "country_PE". Changing the prefix here means changing it there; kinds and
        // currencies work the same way.
        tile->setObjectName(QStringLiteral("country_") + code);
        connect(tile, &QAbstractButton::clicked, this, [this, code] { chooseCountry(code); });
        m_countryTiles.append(tile);
        countries.append(tile);
    }
    m_countryGrid->setItems(countries);
    block(QStringLiteral("country"), m_countryGrid, column);

    m_kindGrid = new FlowGrid(this);
    // Set once and left out of resizeEvent(), so the two kinds keep the wide arrangement on a
    // narrow page too.
    m_kindGrid->setWide(true);
    // Each pair is the kind as it is saved, then the tile's icon name. retranslate() names the
    // tiles by position, so personal has to stay first.
    for (const auto &[value, icon] : {std::pair{"personal", "person"}, std::pair{"company", "business"}}) {
        auto *tile = new ChoiceTile(QString::fromLatin1(icon), true, m_kindGrid);
        const QString kind = QString::fromLatin1(value);
        tile->setObjectName(QStringLiteral("kind_") + kind);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { chooseKind(kind); });
        m_kindTiles.append(tile);
    }
    m_kindGrid->setItems({m_kindTiles[0], m_kindTiles[1]});
    block(QStringLiteral("kind"), m_kindGrid, column);

    m_tradeRow = new LabelledRow({}, this);
    m_tradeRow->setObjectName(QStringLiteral("tradeRow"));
    m_tradeRow->addSwitch()->setObjectName(QStringLiteral("tradeSwitch"));
    // The row reports its new state, and setHasBusiness() stores it and redraws. The trade section
    // below follows from that, not from the switch itself.
    connect(m_tradeRow, &QAbstractButton::clicked, this, [this](bool on) { setHasBusiness(on); });
    column->addWidget(m_tradeRow);

    m_tradeBox = new FieldButton(this);
    m_tradeBox->setObjectName(QStringLiteral("tradeBox"));
    connect(m_tradeBox, &QAbstractButton::clicked, this, [this] { pickBusinessType(); });
    block(QStringLiteral("trade"), m_tradeBox, column);

    // Left empty here, as its contents depend on country and kind; renderIdentity() chooses them.
    // m_location stands below the pair and takes the full width.
    m_identityPair = new FlowGrid(this);
    auto *identity = new QWidget(this);
    auto *identityCol = new QVBoxLayout(identity);
    identityCol->setContentsMargins(0, 0, 0, 0);
    identityCol->setSpacing(Metrics::kFieldGap);
    identityCol->addWidget(m_identityPair);
    identityCol->addWidget(m_location);
    column->addWidget(identity);

    setupLogo(column);
    setupLinks(column);

    m_swatches = new SwatchGrid(this);
    for (const BrandPalette &palette : brandPalettes()) {
        const QString name = palette.name;
        // The palette's name is what m_theme holds and what gets saved. It is captured by value,
        // since the loop variable is gone by the time of a click.
        connect(m_swatches->swatch(name), &QAbstractButton::clicked, this, [this, name] { chooseTheme(name); });
    }
    block(QStringLiteral("colour"), m_swatches, column);

    setupLocation(column);

    m_currencyGrid = new FlowGrid(this);
    QList<QWidget *> currencies;
    // One tile per currency, in the table's order. retranslate() pairs tiles and table rows by
    // index, so neither list may be sorted or filtered alone.
    for (const CurrencyInfo &info : currencyTable()) {
        auto *tile = new ChoiceTile(info.symbol, false, m_currencyGrid);
        const QString code = info.code;
        tile->setObjectName(QStringLiteral("currency_") + code);
        connect(tile, &QAbstractButton::clicked, this, [this, code] { chooseCurrency(code); });
        m_currencyTiles.append(tile);
        currencies.append(tile);
    }
    m_currencyGrid->setItems(currencies);
    block(QStringLiteral("currency"), m_currencyGrid, column);

    auto *zoneBox = new QFrame(this);
    zoneBox->setProperty("field", true);
    auto *zoneRow = new QHBoxLayout(zoneBox);
    zoneRow->setContentsMargins(Metrics::kSpace14, Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace4);
    zoneRow->setSpacing(Metrics::kSpace8);
    zoneRow->addWidget(new IconView(QStringLiteral("schedule"), Metrics::kIconMedium, ColorRole::Muted, zoneBox));
    m_timezoneBox = new QComboBox(zoneBox);
    m_timezoneBox->setObjectName(QStringLiteral("timezoneBox"));
    m_timezoneBox->setMinimumHeight(44);
    // Long zone labels must not widen the page on a phone.
    m_timezoneBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_timezoneBox->setMinimumContentsLength(8);
    for (const TimezoneInfo &row : timezones())
        m_timezoneBox->addItem(row.label, row.id);
    // Checks whether the book's zone is among the listed ones. Asia/Tokyo, for example, is not,
    // and would be added below with its id as the label.
    bool known = false;
    for (const TimezoneInfo &row : timezones())
        known = known || row.id == m_timezone;
    // A zone outside the list is the book's own: it stays on show and selected.
    if (!known)
        m_timezoneBox->addItem(m_timezone, m_timezone);
    // By now the zone is in the list, either as a row or as the item just added, so the lookup has
    // something to find.
    m_timezoneBox->setCurrentIndex(m_timezoneBox->findData(m_timezone));
    // activated comes from the user's choice and not from setCurrentIndex(), so selecting the
    // book's zone above does not write back. No render() is needed, because the box already shows
    // the new choice.
    connect(m_timezoneBox, &QComboBox::activated, this, [this](int index) {
        const QString id = m_timezoneBox->itemData(index).toString();
        if (!id.isEmpty())
            m_timezone = id;
    });
    zoneRow->addWidget(m_timezoneBox, 1);
    block(QStringLiteral("timezone"), zoneBox, column);

    m_save = new Button({}, Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_save);

    setupDangerZone(column);
}

void IssueToTrackSettingsScreen::setupLogo(QVBoxLayout *column) {
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kRowGap);
    m_logoPreview = new LogoPreview(row);
    m_logoPreview->setObjectName(QStringLiteral("logoPreview"));
    line->addWidget(m_logoPreview);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(Metrics::kSpace8);
    m_logoButton = new ActionButton(QStringLiteral("upload"), ColorRole::Primary, true, row);
    m_logoButton->setObjectName(QStringLiteral("logoButton"));
    m_logoButton->setFullWidth(true);
    // Unlike the other choices on the page, the two logo buttons act on the server directly and do
    // not wait for Save.
    connect(m_logoButton, &QAbstractButton::clicked, this, [this] { pickLogo(); });
    m_removeLogo = new ActionButton(QStringLiteral("delete_outline"), ColorRole::Danger, true, row);
    m_removeLogo->setObjectName(QStringLiteral("removeLogoButton"));
    m_removeLogo->setFullWidth(true);
    connect(m_removeLogo, &QAbstractButton::clicked, this, [this] { removeLogo(); });
    buttons->addWidget(m_logoButton);
    buttons->addWidget(m_removeLogo);
    line->addLayout(buttons, 1);
    block(QStringLiteral("logo"), row, column);
}

// Creates all three cards up front, hidden and without a place. renderLinks() decides from the
// country and the registered screens which of them enter m_linkPair, so a change of country just
// swaps them.
void IssueToTrackSettingsScreen::setupLinks(QVBoxLayout *column) {
    m_paymentCard = new LinkCard(QStringLiteral("payments"), ColorRole::Income, ColorRole::IncomeTint, this);
    m_paymentCard->setObjectName(QStringLiteral("paymentMethodsCard"));
    connect(m_paymentCard, &QAbstractButton::clicked, this, [this] { openLink(QStringLiteral("payments")); });
    m_sunatCard = new LinkCard(QStringLiteral("receipt_long"), ColorRole::Primary, ColorRole::Tint, this);
    m_sunatCard->setObjectName(QStringLiteral("sunatCard"));
    connect(m_sunatCard, &QAbstractButton::clicked, this, [this] { openLink(QStringLiteral("sunat")); });
    m_salesTaxCard = new LinkCard(QStringLiteral("calculate"), ColorRole::Primary, ColorRole::Tint, this);
    m_salesTaxCard->setObjectName(QStringLiteral("salesTaxCard"));
    connect(m_salesTaxCard, &QAbstractButton::clicked, this, [this] { openLink(QStringLiteral("salesTax")); });
    for (QWidget *card : {static_cast<QWidget *>(m_paymentCard), static_cast<QWidget *>(m_sunatCard),
                          static_cast<QWidget *>(m_salesTaxCard)})
        card->hide();
    m_linkPair = new FlowGrid(this);
    // A second pointer to the same grid, through which render() hides the links from a member.
    m_linksHolder = m_linkPair;
    column->addWidget(m_linkPair);
}

// Goes last on the page, after Save. The whole frame is hidden from a member by render(), and its
// button is disabled while a save is running.
void IssueToTrackSettingsScreen::setupDangerZone(QVBoxLayout *column) {
    m_dangerZone = new QFrame(this);
    m_dangerZone->setObjectName(QStringLiteral("dangerZone"));
    m_dangerZone->setProperty("tone", QStringLiteral("danger"));
    auto *col = new QVBoxLayout(m_dangerZone);
    col->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace16);
    col->setSpacing(Metrics::kSpace6);
    m_dangerTitle = new TextLabel({}, TextStyle::CardTitle, ColorRole::Danger, m_dangerZone);
    m_dangerTitle->setWordWrap(true);
    col->addWidget(m_dangerTitle);
    m_dangerText = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_dangerZone);
    m_dangerText->setWordWrap(true);
    col->addWidget(m_dangerText);
    col->addSpacing(Metrics::kSpace6);
    m_delete = new ActionButton(QStringLiteral("delete_outline"), ColorRole::Danger, true, m_dangerZone);
    m_delete->setObjectName(QStringLiteral("deleteBookButton"));
    m_delete->setFullWidth(true);
    connect(m_delete, &QAbstractButton::clicked, this, [this] { confirmDelete(); });
    col->addWidget(m_delete);
    column->addWidget(m_dangerZone);
}

// ---- Texts and drawing ------------------------------------------------------------

void IssueToTrackSettingsScreen::retranslate() {
    // Sets the wording that depends on language alone. Wording that also depends on the form's
    // state, such as RUC against EIN or the logo button's text, belongs to the render functions.
    appBar()->setTitle(t("Configuración", "Settings"));
    m_memberNotice->setText(t("Solo los administradores de este asunto a controlar pueden cambiar su configuración.",
                              "Only this issue to track's admins can change its settings."));
    // Writes a section's title and help by its key. The key must be one that block() filed, since
    // an unknown one yields a null label that is used straight away. An empty help text hides its
    // label, so that it leaves no gap under the title.
    auto set = [this](const char *key, const QString &label, const QString &help) {
        m_labels.value(QString::fromLatin1(key))->setText(label);
        TextLabel *h = m_helps.value(QString::fromLatin1(key));
        h->setText(help);
        h->setVisible(!help.isEmpty());
    };
    set("name", t("Asunto a controlar", "Issue to track"), {});
    set("country", t("País", "Country"),
        t("Decide cómo se cobran los impuestos: en Perú, boletas y facturas ante SUNAT; en Estados Unidos, el sales "
          "tax que tú cobras y declaras.",
          "It decides how tax works: in Peru, boletas and facturas filed with SUNAT; in the United States, the sales "
          "tax you charge and remit yourself."));
    set("kind", t("Tipo de asunto a controlar", "Issue to track type"),
        t("Una empresa muestra su RUC y ubicación en las cotizaciones; una personal no.",
          "A company shows its tax ID and location on quotes; a personal one doesn't."));
    set("trade", t("¿Qué vende tu negocio?", "What does the business sell?"), {});
    set("logo", QStringLiteral("Logo"),
        t("Aparece en tus cotizaciones (PDF y enlace).", "Shows on your quotes (PDF and link)."));
    set("colour", t("Color de la marca", "Brand colour"),
        t("Se aplica a la app, a tus PDF y a los enlaces que ven tus clientes.",
          "Applied to the app, your PDFs and the links your customers open."));
    set("shop", t("Ubicación de la tienda", "Shop location"),
        t("Desde aquí se mide la distancia en el Marketplace y lo que ve un cliente. Se pone una vez.",
          "What the Marketplace measures distance from, and what a customer sees. Set once."));
    set("currency", t("Moneda", "Currency"),
        t("Se usa para mostrar todos los montos. Los valores existentes no se convierten.",
          "Used to display all amounts. Existing values are not converted."));
    set("timezone", t("Zona horaria", "Time zone"),
        t("Define qué día es \"hoy\" para tu negocio: en qué fecha entra un cobro y cuándo se considera vencida una "
          "cuota.",
          "Sets what \"today\" means for your business: the date a payment lands on, and when an instalment counts "
          "as overdue."));
    // The section's own title already names this field, so it carries no second label.
    m_name->setLabel(QString());
    m_tradeRow->setTitle(t("¿Tienes un negocio?", "Do you have a business?"));
    m_tradeRow->setCaption(t("Actívalo y la IA podrá proponerte artículos y categorías de tu rubro. Sin activar, "
                             "Tarvik es solo tu dinero.",
                             "Turn this on and the assistant can propose articles and categories for your trade. "
                             "Off, Tarvik is just your own money."));
    // Tile and row share an index because setupBlocks() made the tiles by walking the same array.
    for (int i = 0; i < m_countryTiles.size(); ++i) {
        const CountryRow &row = kCountries[i];
        m_countryTiles[i]->setTexts(t(row.nameEs, row.nameEn), t(row.captionEs, row.captionEn));
    }
    m_kindTiles[0]->setTexts(QStringLiteral("Personal"), {});
    m_kindTiles[1]->setTexts(t("Empresa", "Company"), {});
    const QList<CurrencyInfo> &table = currencyTable();
    // The caption shows the code and then a sample of 1234.5 formatted by money() for that
    // currency, so the user sees how amounts will look before choosing.
    for (int i = 0; i < m_currencyTiles.size(); ++i)
        m_currencyTiles[i]->setTexts(AppLocalizations::current().currencyName(table[i].code),
                                     table[i].code + QStringLiteral(" · ") + t("ejemplo ", "example ") +
                                         money(1234.5, table[i].code));
    m_businessName->setLabel(t("Nombre de la empresa", "Business name"));
    m_location->setLabel(t("Ciudad / ubicación", "City / location"));
    m_ownerName->setLabel(t("Nombre del propietario", "Owner full name"));
    m_paymentCard->setTexts(t("Formas de cobro", "Ways to get paid"),
                            t("Aparecen en el catálogo que compartes con tus clientes.",
                              "They appear on the catalogue you share with customers."));
    m_sunatCard->setTexts(t("Facturación electrónica", "Electronic receipts"),
                          t("Boletas y facturas para SUNAT", "Boletas and facturas for SUNAT"));
    m_salesTaxCard->setTexts(QStringLiteral("Sales tax"), t("Tasas por estado y el reporte para declarar",
                                                            "Rates by state, and the report you file from"));
    m_clearLocation->setToolTip(t("Eliminar", "Delete"));
    // The button shows just an icon, so a screen reader needs the name in words.
    m_clearLocation->setAccessibleName(m_clearLocation->toolTip());
    m_save->setCaption(t("Guardar cambios", "Save changes"));
    m_dangerTitle->setText(t("Eliminar este asunto a controlar", "Delete this issue to track"));
    m_dangerText->setText(t("Se borra el libro entero y todo lo que hay dentro. No se puede deshacer ni recuperar.",
                            "The whole book goes, and everything in it. It cannot be undone or recovered."));
    m_delete->setText(t("Eliminar el asunto", "Delete this book"));
    // Has to come last: the labels and buttons whose wording depends on state are set there, and
    // they too must change language.
    render();
}

// Redraws the form from the members and is called after every change to them, so a handler need
// not know which widgets its change affects. The steps for a member come at the end, because the
// render functions before them set visibility of their own.
void IssueToTrackSettingsScreen::render() {
    for (ChoiceTile *tile : std::as_const(m_countryTiles))
        tile->setChosen(tile->objectName() == QStringLiteral("country_") + m_country);
    for (ChoiceTile *tile : std::as_const(m_kindTiles))
        tile->setChosen(tile->objectName() == QStringLiteral("kind_") + m_kind);
    for (ChoiceTile *tile : std::as_const(m_currencyTiles))
        tile->setChosen(tile->objectName() == QStringLiteral("currency_") + m_currency);
    // QAbstractButton does not emit clicked on setChecked(), so this does not run setHasBusiness()
    // again and loop back here.
    m_tradeRow->setChecked(m_hasBusiness);
    m_blocks.value(QStringLiteral("trade"))->setVisible(m_hasBusiness);
    m_tradeBox->setValue(m_businessType->text().trimmed(), t("Elige tu rubro", "Choose your trade"));
    m_swatches->setChosen(m_theme);
    renderIdentity();
    renderLogo();
    renderLinks();
    renderLocation();
    m_save->setBusy(m_saving);
    m_save->setEnabled(!m_saving);
    m_delete->setEnabled(!m_saving);

    // A member sees the settings but cannot change them.
    for (QWidget *w : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_countryGrid),
                       static_cast<QWidget *>(m_kindGrid), static_cast<QWidget *>(m_tradeRow),
                       static_cast<QWidget *>(m_tradeBox), static_cast<QWidget *>(m_identityPair),
                       static_cast<QWidget *>(m_location), static_cast<QWidget *>(m_swatches),
                       static_cast<QWidget *>(m_currencyGrid), static_cast<QWidget *>(m_timezoneBox)})
        w->setEnabled(!m_readOnly);
    // For a member these are hidden rather than just disabled, as they are actions and not
    // settings to read. It must follow renderLogo(), renderLinks() and renderLocation(), and it is
    // repeated on each redraw so that none of them can bring a button back.
    if (m_readOnly) {
        for (QWidget *w : {static_cast<QWidget *>(m_logoButton), static_cast<QWidget *>(m_removeLogo), m_clearLocation,
                           static_cast<QWidget *>(m_locationButton), static_cast<QWidget *>(m_save),
                           static_cast<QWidget *>(m_dangerZone), m_linksHolder})
            w->hide();
    }
}

// Chooses the identity fields by kind and country. A company gets business name, tax ID and
// location; a person gets name and ID document, or the name alone in the US. The fields not in use
// are hidden but keep their text, so switching kind back and forth loses nothing, and save() sends
// both sets.
void IssueToTrackSettingsScreen::renderIdentity() {
    const bool company = m_kind == QLatin1String("company");
    const bool us = m_country == QLatin1String("US");
    const bool other = m_country == QLatin1String("XX");
    if (company) {
        if (us) {
            // The label and sample follow the country: EIN for US, RUC for PE, and a general name
            // without a sample for XX or a code not listed here.
            m_taxId->setLabel(QStringLiteral("EIN"));
            m_taxId->setPlaceholder(QStringLiteral("12-3456789"));
        } else if (m_country == QLatin1String("PE")) {
            m_taxId->setLabel(t("RUC", "Tax ID"));
            m_taxId->setPlaceholder(QStringLiteral("20123456789"));
        } else {
            m_taxId->setLabel(t("Identificación fiscal", "Tax ID"));
            m_taxId->setPlaceholder(QString());
        }
        m_identityPair->setItems({m_businessName, m_taxId});
        m_ownerName->hide();
        m_ownerDni->hide();
        m_location->show();
    } else {
        // XX gets the general word for an identity document in Spanish, since DNI is a particular
        // country's name for it; the English wording is the same either way.
        m_ownerDni->setLabel(other ? t("Documento", "ID document") : t("DNI", "ID document"));
        if (us) {
            m_identityPair->setItems({m_ownerName});
            m_ownerDni->hide();
        } else {
            m_identityPair->setItems({m_ownerName, m_ownerDni});
        }
        m_businessName->hide();
        m_taxId->hide();
        m_location->hide();
    }
}

void IssueToTrackSettingsScreen::renderLogo() {
    const QString path = logoPath();
    const QUrl url = path.isEmpty() ? QUrl() : ImageCache::shared().imageUrlAt(path);
    // render() runs on every choice in the form, so the preview is given a URL only when it has
    // changed. A new logo does change it, because its version number is part of the address.
    if (url != m_logoPreview->url())
        m_logoPreview->setUrl(url);
    m_logoButton->setText(m_hasLogo ? t("Cambiar logo", "Change logo") : t("Subir logo", "Upload logo"));
    m_logoButton->setBusy(m_logoBusy);
    m_logoButton->setEnabled(!m_logoBusy);
    m_removeLogo->setText(t("Quitar logo", "Remove logo"));
    m_removeLogo->setVisible(m_hasLogo && !m_readOnly);
    m_removeLogo->setEnabled(!m_logoBusy);
}

void IssueToTrackSettingsScreen::renderLinks() {
    // A card is offered once its screen is registered.
    QList<QWidget *> cards;
    if (BookRoutes::has(BookRoutes::Target::PaymentMethods))
        cards.append(m_paymentCard);
    // The tax cards follow the country on the form, saved or not. With all the screens registered,
    // PE shows payments and SUNAT, US shows payments and sales tax, and XX shows payments alone.
    if (m_country == QLatin1String("PE") && BookRoutes::has(BookRoutes::Target::Sunat))
        cards.append(m_sunatCard);
    if (m_country == QLatin1String("US") && BookRoutes::has(BookRoutes::Target::SalesTax))
        cards.append(m_salesTaxCard);
    m_linkPair->setItems(cards);
    // Hidden when there are no cards, so that an empty grid takes no room in the column.
    m_linkPair->setVisible(!cards.isEmpty() && !m_readOnly);
}

void IssueToTrackSettingsScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    // Only crossing kWideFrom rearranges the page; other resizes stop at the comparison below,
    // which spares the grids a new layout at every step of a drag.
    const bool wide = width() >= kWideFrom;
    if (wide == m_wide)
        return;
    // Must be set before placeLocationActions(), which reads it to choose between beside and
    // below.
    m_wide = wide;
    for (FlowGrid *grid : {m_countryGrid, m_currencyGrid, m_identityPair, m_linkPair})
        grid->setWide(wide);
    placeLocationActions();
}

// ---- Choices ----------------------------------------------------------------------

void IssueToTrackSettingsScreen::chooseCountry(const QString &code) {
    // Kept in the form until Save. The redraw does more than mark the tile: the country also
    // decides the tax ID's label, the personal fields and the tax cards.
    m_country = code;
    render();
}

// The redraw swaps the company's fields for the person's, or the other way round.
void IssueToTrackSettingsScreen::chooseKind(const QString &kind) {
    m_kind = kind;
    render();
}

void IssueToTrackSettingsScreen::chooseCurrency(const QString &code) {
    m_currency = code;
    render();
}

// Applies the colour to the running app at once as a preview. m_persistedTheme is left alone on
// purpose: it is what a failed save or the destructor goes back to.
void IssueToTrackSettingsScreen::chooseTheme(const QString &name) {
    m_theme = name;
    Theme::instance().applyPalette(name);
    render();
}

// Turning this off empties the trade, so a save sends none with it. Turning it on again starts
// without a trade, and the earlier one has to be picked anew.
void IssueToTrackSettingsScreen::setHasBusiness(bool on) {
    m_hasBusiness = on;
    if (!on)
        m_businessType->setText(QString());
    render();
}

void IssueToTrackSettingsScreen::pickBusinessType() {
    // The answer comes later, when this screen may already be gone; the guarded pointer is then
    // null and the answer is dropped.
    QPointer<IssueToTrackSettingsScreen> self(this);
    BusinessTypePicker::show(this, m_businessType->text().trimmed(), this, [self](std::optional<QString> trade) {
        // No value means no trade was chosen and the present one stays. An empty string is a value
        // and would replace it.
        if (!self || !trade)
            return;
        self->m_businessType->setText(*trade);
        self->render();
    });
}

// Any name other than payments and sunat opens the sales tax screen. That is also the one link
// that redraws this form when its screen returns.
void IssueToTrackSettingsScreen::openLink(const QString &which) {
    Navigator *nav = Navigator::of(this);
    if (which == QLatin1String("payments"))
        BookRoutes::open(BookRoutes::Target::PaymentMethods, nav, this);
    else if (which == QLatin1String("sunat"))
        BookRoutes::open(BookRoutes::Target::Sunat, nav, this);
    else
        BookRoutes::open(BookRoutes::Target::SalesTax, nav, this, [this](const QVariant &) { render(); });
}

// ---- Logo -------------------------------------------------------------------------

void IssueToTrackSettingsScreen::pickLogo() {
    // Stops a second request while one is running, and keeps a member out even if the call does
    // not come from the button.
    if (m_logoBusy || m_readOnly)
        return;
    ImagePicker::Options options;
    options.maxWidth = 900;
    options.quality = 88;
    ImagePicker::pickFromGallery(this, options, this, [this](std::optional<QString> path) {
        // m_logoBusy is checked again because it is set only once a picture is chosen, so a
        // removal could have started while the picker was open. No path means no picture was
        // chosen, and nothing changes.
        if (!path || m_logoBusy)
            return;
        m_logoBusy = true;
        render();
        m_logoCall = m_api.books().uploadActivityLogo(*path, this, [this](Result<void> r) {
            m_logoBusy = false;
            if (r) {
                // The logo is already changed on the server, whether or not the rest of the form
                // is saved, so the navigator is told now rather than by save().
                Navigator::markChanged(this);
                m_hasLogo = true;
                // Gives the logo a new address, so render() loads the new picture instead of the
                // cached one. A failed upload changes neither member, and the old logo stays on
                // show.
                ++m_logoVersion;
            } else {
                SnackBar::show(this, failureText(r.error()));
            }
            render();
        });
    });
}

// Removes the logo on the server at once, without a question first. It shares m_logoBusy and
// m_logoCall with the upload, so the two cannot overlap.
void IssueToTrackSettingsScreen::removeLogo() {
    if (m_logoBusy || m_readOnly)
        return;
    m_logoBusy = true;
    render();
    m_logoCall = m_api.books().deleteActivityLogo(this, [this](Result<void> r) {
        m_logoBusy = false;
        if (r) {
            Navigator::markChanged(this);
            m_hasLogo = false;
            // Raised on removal as well, so that a logo uploaded afterwards does not get an
            // address already used for the old one.
            ++m_logoVersion;
        } else {
            SnackBar::show(this, failureText(r.error()));
        }
        render();
    });
}

// ---- Shop location ----------------------------------------------------------------

void IssueToTrackSettingsScreen::useMyLocation() {
    if (m_locating || m_readOnly)
        return;
    // While this is set, renderLocation() disables the locate, search and clear buttons and shows
    // the first as busy. The callback resets it before looking at the result, so a failure frees
    // them too.
    m_locating = true;
    render();
    DeviceLocation::shared().currentPosition(this, [this](const DeviceLocation::Result &result) {
        m_locating = false;
        // A found point changes just the form and is sent with the next save. On failure the
        // earlier point stays, and the message depends on the cause: location turned off,
        // permission refused, or anything else.
        if (result.point) {
            m_lat = result.point->lat;
            m_lng = result.point->lng;
        } else if (result.failure == DeviceLocation::Failure::ServicesOff) {
            SnackBar::show(this, t("Prende la ubicación de la computadora e inténtalo de nuevo.",
                                   "Turn location on for this computer and try again."));
        } else if (result.failure == DeviceLocation::Failure::Denied) {
            SnackBar::show(this, t("Sin permiso de ubicación no se puede leer dónde estás.",
                                   "Without permission there is no way to read where you are."));
        } else {
            SnackBar::show(this, errorText(CallError(CallError::Kind::Other, QStringLiteral("location"))));
        }
        render();
    });
}

void IssueToTrackSettingsScreen::clearLocation() {
    // A position still on its way would arrive after the clearing and put a point back.
    if (m_locating)
        return;
    // Both halves go together, as the point counts as set only when it has both. The server learns
    // of it with the next save.
    m_lat.reset();
    m_lng.reset();
    render();
}

// ---- Saving and deleting ----------------------------------------------------------

void IssueToTrackSettingsScreen::save() {
    // Checks the name, sends the whole form in one request and, on success, closes the screen. On
    // failure the form stays open with its entries, except for the colour.
    if (m_saving || m_readOnly)
        return;
    Navigator::takeFocusFromField(this);
    // Trimmed before the check, so a name made of spaces is refused like an empty one.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        // Save stands at the foot, the name at the head: the refused name is
        // marked and comes into view, the snack bar says why.
        m_name->setFailing(true);
        showFirstFailing(this);
        SnackBar::show(this, t("El nombre del asunto a controlar no puede estar vacío.",
                               "The issue to track name cannot be empty."));
        return;
    }
    // Set and drawn before the request goes out, which disables Save and Delete until the answer
    // comes.
    m_saving = true;
    render();
    IssueToTrackChanges c;
    c.name = name;
    c.currency = m_currency;
    c.kind = m_kind;
    // The identity texts are read from all the fields, hidden ones included, so a company's tax ID
    // is still sent after a switch to personal.
    c.includeIdentityFields = true;
    c.businessName = m_businessName->text().trimmed();
    c.taxId = m_taxId->text().trimmed();
    c.ownerName = m_ownerName->text().trimmed();
    c.ownerDni = m_ownerDni->text().trimmed();
    c.location = m_location->text().trimmed();
    c.businessType = m_businessType->text().trimmed();
    c.hasBusiness = m_hasBusiness;
    c.themeColor = m_theme;
    c.timezone = m_timezone;
    c.country = m_country;
    c.latitude = m_lat;
    c.longitude = m_lng;
    // States outright that there is no point, as two empty coordinates do not say by themselves
    // whether to erase or leave alone. Half a point counts as none: with a latitude but no
    // longitude this is true.
    c.clearLocation = !m_lat || !m_lng;
    m_saveCall = m_api.books().updateIssueToTrack(c, this, [this](Result<void> r) {
        m_saving = false;
        if (r) {
            // Must come before finish(): the destructor compares the two colours, and with the old
            // value here it would undo the colour just saved.
            m_persistedTheme = m_theme;
            if (Navigator *nav = Navigator::of(this); nav && nav->finish(this, true))
                return;
            // Reached when there is no navigator or it did not close the screen; the form then
            // stays open and Save has to be freed again.
            render();
            return;
        }
        // Takes the colour preview back, both in the app and in m_theme, so that the swatch drawn
        // next matches what is on show. The other entries are kept for another try.
        Theme::instance().applyPalette(m_persistedTheme);
        m_theme = m_persistedTheme;
        render();
        SnackBar::show(this,
                       t("No se pudo guardar la configuración del asunto a controlar.",
                         "Could not save the issue to track settings.") +
                           QLatin1Char('\n') + failureText(r.error()),
                       kFailedSaveMs);
        // A refused RUC stands at the head, Save at the foot: it is marked and
        // comes into view while the snack bar says why.
        if (const ApiException *api = r.error().api(); api && api->field == QLatin1String("taxId")) {
            // The mark goes away on the next change to the field, through the connection made in
            // setupIdentity().
            m_taxId->setFailing(true);
            showFirstFailing(this);
        }
    });
}

// Just opens the sheet, which gets the API and the name now in the field. It does not open during
// a save, so a delete cannot be started from here while the same book is being updated.
void IssueToTrackSettingsScreen::confirmDelete() {
    if (m_saving || m_readOnly)
        return;
    IssueToTrackDeleteSheet::confirmDelete(m_api, this, m_name->text().trimmed());
}
