/*
 * Builds one page from session data and turns its clicks into account calls. Setup creates the
 * widgets once with empty texts, retranslate() fills the fixed texts, and render() redraws
 * whatever depends on the session, the busy flag or the lock. An action starts by calling
 * setBusy(true), which disables its controls through render(), and its answer clears the flag and
 * redraws. Handlers that run after a sheet or dialog test the flag again, since another action may
 * have begun meanwhile. Session stays the source of what is shown, so the page keeps only a photo
 * counter, the lock kind and the layout mode of its own.
 */
#include "screens/account/profile_screen.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/app_localizations.h"
#include "l10n/legal_content.h"
#include "l10n/locale_controller.h"
#include "platform/image_picker.h"
#include "platform/url_opener.h"
#include "screens/account/account_delete_dialogs.h"
#include "screens/account/account_routes.h"
#include "shell/root_screens.h"
#include "ui/camera_capture_screen.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/icon_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

namespace profile_detail {

// With the shadow room on both sides the widget is 104 + 2 * 8 = 120 px square. The ring takes 3
// px on each side, which leaves 98 px for the photo.
constexpr int kProfileAvatarSide = 104;
constexpr int kProfileAvatarRing = 3;
constexpr int kProfileShadowRoom = 8; // around the avatar, for its soft shadow
constexpr int kProfileIdentityWidth = 300;
constexpr int kProfileTwoPaneWidth = 960;
constexpr int kProfileOneColumnWidth = 720; // a page's usual column
constexpr int kProfilePhotoMaxWidth = 800;
constexpr int kProfilePhotoQuality = 80;

// The user's round picture with a white ring and a soft shadow in the
// palette's colour; without a photo, the first letter of the e-mail on the
// brand gradient. A spinner covers it while the page is busy.
class ProfileAvatar : public QWidget {
public:
    // The size is fixed here, so the spinner can be centred once and needs no resize handler.
    explicit ProfileAvatar(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("profileAvatar"));
        setFixedSize(kProfileAvatarSide + 2 * kProfileShadowRoom, kProfileAvatarSide + 2 * kProfileShadowRoom);
        Theme::repaintOnChange(this);
        m_spinner = new Spinner(36, ColorRole::OnPrimary, this);
        m_spinner->setObjectName(QStringLiteral("profileAvatarSpinner"));
        m_spinner->move((width() - m_spinner->sizeHint().width()) / 2, (height() - m_spinner->sizeHint().height()) / 2);
        m_spinner->resize(m_spinner->sizeHint());
        m_spinner->hide();
    }
    // An empty path shows the initial.
    void present(const QString &path, const QString &initial, bool busy) {
        // The letter is kept even when a photo is set, because paintEvent() draws it beneath the
        // photo and it also serves as the accessible name.
        m_initial = initial;
        setAccessibleName(initial);
        // render() calls this often, so the photo widget is rebuilt only when its address changes.
        // A raised version in the address, such as v=0 becoming v=1, counts as a change and
        // replaces the picture; a mere busy change keeps the widget.
        if (path != m_path) {
            m_path = path;
            delete m_photo;
            m_photo = nullptr;
            if (!path.isEmpty()) {
                // 104 - 2 * 3 gives 98 px, placed at offset 8 + 3 = 11 in both directions. A
                // corner radius of 49 then makes the square a full circle inside the ring.
                const int side = kProfileAvatarSide - 2 * kProfileAvatarRing;
                m_photo = new RemoteImage(path, {double(side), double(side), std::nullopt}, nullptr, this);
                m_photo->setObjectName(QStringLiteral("profilePhoto"));
                m_photo->setCornerRadius(side / 2.0);
                m_photo->setGeometry(kProfileShadowRoom + kProfileAvatarRing, kProfileShadowRoom + kProfileAvatarRing,
                                     side, side);
                // Mouse events pass through the photo to the avatar widget beneath it.
                m_photo->setAttribute(Qt::WA_TransparentForMouseEvents);
                // A child created after its parent is on screen stays hidden until it is shown,
                // and this one is often created that late.
                m_photo->show();
            }
        }
        m_spinner->setVisible(busy);
        // A newly made photo is stacked above older siblings, so the spinner has to be lifted over
        // it again.
        m_spinner->raise();
        update();
    }
    RemoteImage *photo() const { return m_photo; }

protected:
    // Drawn from back to front: shadow, white disc, gradient, letter. The photo is a child widget,
    // which Qt paints after its parent, so it covers the gradient and the letter.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(kProfileShadowRoom, kProfileShadowRoom, kProfileAvatarSide, kProfileAvatarSide);
        // The soft shadow: a few widening rings of the primary colour, faint.
        QColor shade = themeColor(ColorRole::Primary);
        // Runs with i = 8, 6, 4, 2, each disc shifted 3 px down at 5 % opacity. They overlap
        // towards the centre, so the shade builds up to about 19 % where all four lie on each
        // other and fades outwards.
        for (int i = kProfileShadowRoom; i > 0; i -= 2) {
            shade.setAlphaF(0.05);
            p.setPen(Qt::NoPen);
            p.setBrush(shade);
            p.drawEllipse(circle.adjusted(-i, -i + 3, i, i + 3));
        }
        p.setBrush(themeColor(ColorRole::Surface));
        p.drawEllipse(circle);
        // The inner circle leaves a 3 px band of the surface colour showing, and that band is the
        // ring.
        const QRectF inner = circle.adjusted(kProfileAvatarRing, kProfileAvatarRing, -kProfileAvatarRing, -kProfileAvatarRing);
        QPainterPath disc;
        disc.addEllipse(inner);
        p.fillPath(disc, AppColors::brandGradient(inner));
        QFont f = themeFont(TextStyle::Display);
        f.setPixelSize(40);
        f.setWeight(QFont::Black);
        p.setFont(f);
        p.setPen(themeColor(ColorRole::OnPrimary));
        p.drawText(inner, Qt::AlignCenter, m_initial);
        if (m_spinner->isVisible())
            p.fillPath(disc, themeColor(ColorRole::Scrim));
    }

private:
    QString m_path;
    QString m_initial;
    RemoteImage *m_photo = nullptr;
    Spinner *m_spinner;
};

// The names and the flag are UTF-8 text, while the code is plain ASCII and is compared with the
// session's stored locale.
struct LanguageChoice {
    const char *code, *nameEs, *nameEn, *flag;
};
// The order matters: tile i in m_languageTiles is built from entry i, and retranslate() and
// renderSettings() look the entry up again by that index.
const LanguageChoice kProfileLanguages[] = {
    {"es", "Español", "Spanish", "🇵🇪"},
    {"en", "Inglés", "English", "🇺🇸"},
};

// The name field becomes the tile's object name and is not shown; the two labels are what the user
// reads.
struct LegalChoice {
    LegalDocumentType type;
    const char *icon, *name, *labelEs, *labelEn;
};
// Tied by index to m_legalTiles, so an entry added here gets its tile and its title without
// further code.
const LegalChoice kProfileLegal[] = {
    {LegalDocumentType::Terms, "description", "legalTerms", "Términos y Condiciones", "Terms and Conditions"},
    {LegalDocumentType::Privacy, "privacy_tip", "legalPrivacy", "Política de Privacidad", "Privacy Policy"},
    {LegalDocumentType::DataUsage, "dataset", "legalDataUsage", "Uso de datos", "Data usage"},
};

// The text stays empty here, because retranslate() sets it and has to be able to change it later.
TextLabel *caption(QWidget *parent, ColorRole role = ColorRole::Muted) {
    auto *label = new TextLabel({}, TextStyle::Overline, role, parent);
    label->setContentsMargins(Metrics::kSpace4, Metrics::kSpace8, 0, 0);
    return label;
}

// Gives the clickable rows one look. Title and caption are left to retranslate(), and the caller
// connects the click.
LabelledRow *tile(QWidget *parent, const QString &name, const QString &icon, ColorRole role = ColorRole::Primary) {
    auto *row = new LabelledRow({}, parent);
    row->setObjectName(name);
    row->setIcon(icon, role, true);
    row->setFramed(true);
    row->setClickable(true);
    return row;
}

} // namespace profile_detail

// For example "/me/photo" with version 2 becomes "/me/photo?v=2", and "/me/photo?s=1" becomes
// "/me/photo?s=1&v=2". The changed text is what makes ProfileAvatar load again when the server
// keeps the same path.
QString ProfileScreen::versionedPhoto(const QString &photoPath, int version) {
    return photoPath + (photoPath.contains(u'?') ? QStringLiteral("&v=") : QStringLiteral("?v=")) +
           QString::number(version);
}

// Both setup methods must run before arrangePanes(), which places the identity pane, the settings
// pane and the divider they create.
ProfileScreen::ProfileScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session) {
    setObjectName(QStringLiteral("profileScreen"));
    m_panes = new QWidget(this);
    m_panesLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_panes);
    m_panesLayout->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_panes);
    setupIdentity();
    setupSettings();
    arrangePanes();
    addRefreshKeys(this, [this] { refresh(); });
    onLanguageChange(this, [this] { retranslate(); });
    // Asked after the first frame: the answer only adds the security section.
    QTimer::singleShot(0, this, [self = QPointer<ProfileScreen>(this)] {
        if (!self)
            return;
        // Until this line runs m_lockKind has no value, which renderSettings() treats like "no
        // lock", so the security section stays hidden. The extra render() brings it in when a lock
        // is offered.
        self->m_lockKind = AppLock::instance().probe();
        self->render();
    });
}

// A missing and an empty photo both give an empty path, and callers test just that to learn
// whether there is a photo. The version is appended even at 0, so the first address ends in v=0.
QString ProfileScreen::avatarPath() const {
    const std::optional<QString> photo = m_session.photoUrl();
    if (!photo || photo->isEmpty())
        return {};
    return versionedPhoto(*photo, m_photoVersion);
}

// ---- Building -----------------------------------------------------------------------

void ProfileScreen::setupIdentity() {
    using namespace profile_detail;
    // The pane is only a child of m_panes at this point; arrangePanes() puts it into the layout.
    m_identity = new QWidget(m_panes);
    m_identity->setObjectName(QStringLiteral("profileIdentity"));
    auto *col = new QVBoxLayout(m_identity);
    col->setContentsMargins(0, Metrics::kSpace16, 0, 0);
    col->setSpacing(Metrics::kSpace8);
    m_avatar = new ProfileAvatar(m_identity);
    col->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_photoButton = new Button({}, Button::Kind::Text, m_identity);
    m_photoButton->setObjectName(QStringLiteral("profilePhotoButton"));
    m_photoButton->setIconName(QStringLiteral("photo_camera"));
    connect(m_photoButton, &QPushButton::clicked, this, [this] { photoOptions(); });
    col->addWidget(m_photoButton, 0, Qt::AlignHCenter);
    m_name = new TextLabel({}, TextStyle::Title, ColorRole::Text, m_identity);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setAlignment(Qt::AlignHCenter);
    m_name->setWordWrap(true);
    col->addWidget(m_name);
    m_email = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_identity);
    m_email->setObjectName(QStringLiteral("profileEmail"));
    m_email->setAlignment(Qt::AlignHCenter);
    m_email->setWordWrap(true);
    col->addWidget(m_email);
    col->addSpacing(Metrics::kSpace4);
    // The role in the active book: an icon and a word on a pill.
    m_role = new StatusPill(QString(), ColorRole::Muted, m_identity);
    m_role->setObjectName(QStringLiteral("profileRoleText"));
    col->addWidget(m_role, 0, Qt::AlignHCenter);
    // The stretch takes the spare height, so the identity stays at the top when the settings pane
    // beside it is taller.
    col->addStretch(1);
}

// Sections appear in the order they are added to the column. Those not meant for the current user
// are still built here and later hidden by renderSettings(), so a change of role needs no
// rebuilding.
void ProfileScreen::setupSettings() {
    m_settings = new QWidget(m_panes);
    m_settings->setObjectName(QStringLiteral("profileSettings"));
    auto *col = new QVBoxLayout(m_settings);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Metrics::kSpace10);
    setupBookCard(col);
    m_auditTile = profile_detail::tile(m_settings, QStringLiteral("auditLogTile"), QStringLiteral("history"));
    m_auditTile->setTrailing(new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint, m_auditTile));
    // The navigator is looked up at the click, since the page need not be inside one while it is
    // being constructed.
    connect(m_auditTile, &QAbstractButton::clicked, this,
            [this] { AccountRoutes::open(AccountRoutes::Target::AuditLog, Navigator::of(this)); });
    col->addWidget(m_auditTile);
    setupLanguage(col);
    setupSecurity(col);
    setupLegal(col);
    setupDangerZone(col);
    col->addStretch(1);
    // The divider belongs to m_panes rather than the settings pane, because it stands between the
    // two panes and enters the layout only in wide mode.
    m_paneDivider = new DividerLine(Qt::Vertical, 0, m_panes);
}

void ProfileScreen::setupBookCard(QBoxLayout *column) {
    auto *card = new Card(m_settings);
    card->setObjectName(QStringLiteral("profileBookCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    m_bookCaption = new TextLabel({}, TextStyle::Small, ColorRole::Muted, card);
    texts->addWidget(m_bookCaption);
    m_bookName = new ElidedText({}, TextStyle::TitleMedium, ColorRole::Text, card);
    m_bookName->setObjectName(QStringLiteral("profileBookName"));
    // With the Ignored policy the name's own length does not count in the layout. A long book name
    // therefore gets the room left beside the currency pill instead of widening the card.
    m_bookName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(m_bookName);
    row->addLayout(texts, 1);
    m_currency = new StatusPill({}, ColorRole::Primary, card);
    m_currency->setObjectName(QStringLiteral("profileCurrency"));
    row->addWidget(m_currency, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    column->addWidget(card);
}

void ProfileScreen::setupLanguage(QBoxLayout *column) {
    m_languageCaption = profile_detail::caption(m_settings);
    column->addWidget(m_languageCaption);
    for (const profile_detail::LanguageChoice &choice : profile_detail::kProfileLanguages) {
        auto *languageTile = new ChoiceTile(QString::fromUtf8(choice.flag), false, m_settings);
        const QString code = QString::fromLatin1(choice.code);
        languageTile->setObjectName(QStringLiteral("language_") + code);
        // The code is captured by value, as the click comes long after this loop has ended.
        connect(languageTile, &QAbstractButton::clicked, this, [this, code] { changeLanguage(code); });
        m_languageTiles.append(languageTile);
        column->addWidget(languageTile);
    }
}

// Caption and row share one container, so a single setVisible() shows or hides the whole section.
void ProfileScreen::setupSecurity(QBoxLayout *column) {
    m_security = new QWidget(m_settings);
    m_security->setObjectName(QStringLiteral("profileSecurity"));
    auto *col = new QVBoxLayout(m_security);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Metrics::kSpace10);
    m_securityCaption = profile_detail::caption(m_security);
    col->addWidget(m_securityCaption);
    m_lockRow = new LabelledRow({}, m_security);
    m_lockRow->setObjectName(QStringLiteral("lockRow"));
    m_lockRow->setFramed(true);
    m_lockRow->addSwitch()->setObjectName(QStringLiteral("lockSwitch"));
    // The clicked signal carries the state after the click, so "on" is what the user asks for and
    // not yet the state of the lock.
    connect(m_lockRow, &QAbstractButton::clicked, this, [this](bool on) { toggleLock(on); });
    col->addWidget(m_lockRow);
    // Nothing is known about this computer's lock yet; renderSettings() shows the section once the
    // probe has answered.
    m_security->hide();
    column->addWidget(m_security);
}

void ProfileScreen::setupLegal(QBoxLayout *column) {
    m_legalCaption = profile_detail::caption(m_settings);
    column->addWidget(m_legalCaption);
    for (const profile_detail::LegalChoice &choice : profile_detail::kProfileLegal) {
        LabelledRow *legalTile =
            profile_detail::tile(m_settings, QString::fromLatin1(choice.name), QString::fromLatin1(choice.icon));
        legalTile->setTrailing(
            new IconView(QStringLiteral("chevron_right"), Metrics::kIconLarge, ColorRole::Hint, legalTile));
        const LegalDocumentType type = choice.type;
        // The page in the language on screen, whatever language is stored.
        connect(legalTile, &QAbstractButton::clicked, this,
                [type] { UrlOpener::open(QUrl(legalUrl(type, LocaleController::instance().code()))); });
        m_legalTiles.append(legalTile);
        column->addWidget(legalTile);
    }
}

// The container lets the caption and the tile vanish together for anyone who is not an admin of an
// active book.
void ProfileScreen::setupDangerZone(QBoxLayout *column) {
    m_dangerZone = new QWidget(m_settings);
    m_dangerZone->setObjectName(QStringLiteral("dangerZone"));
    auto *col = new QVBoxLayout(m_dangerZone);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Metrics::kSpace10);
    m_dangerCaption = profile_detail::caption(m_dangerZone, ColorRole::Danger);
    col->addWidget(m_dangerCaption);
    m_deleteTile = profile_detail::tile(m_dangerZone, QStringLiteral("deleteAccountTile"), QStringLiteral("delete_outline"),
                                        ColorRole::Danger);
    m_deleteTile->setLeading(new IconTile(QStringLiteral("delete_outline"), ColorRole::Danger, ColorRole::DangerTint,
                                          Metrics::kLeadTile, m_deleteTile));
    m_deleteTile->titleLabel()->setColorRole(ColorRole::Danger);
    connect(m_deleteTile, &QAbstractButton::clicked, this, [this] { confirmDeleteAccount(); });
    col->addWidget(m_deleteTile);
    column->addWidget(m_dangerZone);
}

// Two panes side by side from the wide width on; one column below it.
void ProfileScreen::arrangePanes() {
    // takeAt() hands over the layout item, so it must be deleted here. Deleting the item leaves
    // its widget alive under m_panes, ready to be added again below.
    while (QLayoutItem *item = m_panesLayout->takeAt(0))
        delete item;
    m_panesLayout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panesLayout->setSpacing(m_wide ? Metrics::kSpace24 : 0);
    // Equal minimum and maximum pin the pane at 300 px in wide mode. In one column both limits are
    // lifted again, or the pane would stay narrow after the window shrinks.
    m_identity->setMinimumWidth(m_wide ? profile_detail::kProfileIdentityWidth : 0);
    m_identity->setMaximumWidth(m_wide ? profile_detail::kProfileIdentityWidth : QWIDGETSIZE_MAX);
    m_panesLayout->addWidget(m_identity, 0);
    if (m_wide)
        m_panesLayout->addWidget(m_paneDivider);
    else
        m_panesLayout->addSpacing(Metrics::kSpace24);
    // In one column the divider is outside the layout and would keep its old place on screen, so
    // it must be hidden as well.
    m_paneDivider->setVisible(m_wide);
    // Stretch 1 against 0 gives the settings pane the remaining width.
    m_panesLayout->addWidget(m_settings, 1);
    setMaxContentWidth(m_wide ? profile_detail::kProfileTwoPaneWidth : profile_detail::kProfileOneColumnWidth);
}

void ProfileScreen::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    const bool wide = width() >= Navigator::kWideWindow;
    // The panes are rebuilt only when the width crosses the limit, not at each resize step. m_wide
    // starts as false, which matches the single column the constructor arranges.
    if (wide != m_wide) {
        m_wide = wide;
        arrangePanes();
    }
}

// ---- Texts and drawing --------------------------------------------------------------

void ProfileScreen::retranslate() {
    appBar()->setTitle(tr2("Mi perfil", "My profile"));
    m_bookCaption->setText(tr2("Asunto a controlar", "Issue to track"));
    m_auditTile->setTitle(tr2("Registro de auditoría", "Audit log"));
    m_auditTile->setCaption(tr2("Historial de acciones en toda la plataforma", "History of actions across the platform"));
    m_languageCaption->setText(tr2("Idioma", "Language").toUpper());
    for (int i = 0; i < m_languageTiles.size(); ++i) {
        // Tile i was created from entry i, so the same index finds its names.
        const profile_detail::LanguageChoice &choice = profile_detail::kProfileLanguages[i];
        m_languageTiles[i]->setTexts(tr2(choice.nameEs, choice.nameEn), {});
    }
    m_securityCaption->setText(tr2("Seguridad", "Security").toUpper());
    m_lockRow->setTitle(tr2("Bloquear la app", "Lock the app"));
    m_legalCaption->setText(QStringLiteral("Legal").toUpper());
    for (int i = 0; i < m_legalTiles.size(); ++i) {
        const profile_detail::LegalChoice &choice = profile_detail::kProfileLegal[i];
        m_legalTiles[i]->setTitle(tr2(choice.labelEs, choice.labelEn));
    }
    m_dangerCaption->setText(tr2("Zona de peligro", "Danger zone").toUpper());
    m_deleteTile->setTitle(tr2("Eliminar cuenta", "Delete account"));
    m_deleteTile->setCaption(tr2("Borra tu cuenta y todos los datos de tu asunto a controlar",
                                 "Erase your account and all your issue to track data"));
    render();
}

// Reads the current state anew and changes nothing but widgets, so it may be called at any time
// after setup and as often as needed.
void ProfileScreen::render() {
    renderIdentity();
    renderSettings();
}

void ProfileScreen::renderIdentity() {
    const QString email = m_session.email().value_or(QString());
    // An e-mail starting with "m" gives "M"; a session without an e-mail gives "?".
    const QString initial = email.isEmpty() ? QStringLiteral("?") : email.left(1).toUpper();
    m_avatar->present(avatarPath(), initial, m_busy);
    const bool hasPhoto = !avatarPath().isEmpty();
    m_photoButton->setCaption(hasPhoto ? tr2("Cambiar foto", "Change photo") : tr2("Agregar foto", "Add photo"));
    m_photoButton->setEnabled(!m_busy);
    const std::optional<QString> name = m_session.displayName();
    // A missing name and an empty one are treated alike: the label is hidden and the e-mail takes
    // its place.
    const bool named = name && !name->isEmpty();
    m_name->setVisible(named);
    m_name->setText(named ? *name : QString());
    // Without a name the e-mail stands alone, larger.
    m_email->setTextStyle(named ? TextStyle::Small : TextStyle::TitleMedium);
    m_email->setColorRole(named ? ColorRole::Muted : ColorRole::Text);
    m_email->setText(email);
    const bool admin = m_session.isAdmin();
    m_role->setRole(admin ? ColorRole::Primary : ColorRole::Muted);
    m_role->setIconName(admin ? QStringLiteral("shield") : QStringLiteral("person"));
    m_role->setText(admin ? tr2("Administrador", "Admin") : tr2("Miembro", "Member"));
}

void ProfileScreen::renderSettings() {
    const bool hasBook = m_session.activeIssueToTrack().has_value();
    // Without an active book the card stays, with a dash for the name and PEN as the currency. A
    // book without a name shows an empty line instead of the dash.
    m_bookName->setText(hasBook ? m_session.issueToTrackName().value_or(QString()) : QStringLiteral("—"));
    m_currency->setText(hasBook ? m_session.currencyCode() : QStringLiteral("PEN"));
    // Two conditions must hold: the user is a super admin, and the audit log is among the routes
    // that can be opened. Otherwise the tile would lead nowhere.
    m_auditTile->setVisible(m_session.isSuperAdmin() && AccountRoutes::has(AccountRoutes::Target::AuditLog));
    const QString stored = m_session.locale();
    for (int i = 0; i < m_languageTiles.size(); ++i) {
        // The mark follows the locale stored in the session, not the language on screen. If the
        // stored value matches neither code, no tile is marked.
        m_languageTiles[i]->setChosen(QString::fromLatin1(profile_detail::kProfileLanguages[i].code) == stored);
        m_languageTiles[i]->setEnabled(!m_busy);
    }
    // No value means the probe has not run yet, and None means there is no lock. The short-circuit
    // also keeps the optional from being read while it is empty.
    const bool lockOffered = m_lockKind && *m_lockKind != LockKind::None;
    m_security->setVisible(lockOffered);
    if (lockOffered) {
        const QString method = lockMethodName(AppLocalizations::current(), *m_lockKind);
        // Face and fingerprint have their own icons; whatever other kind is offered falls back to
        // the pin.
        m_lockRow->setIcon(*m_lockKind == LockKind::Face          ? QStringLiteral("face")
                           : *m_lockKind == LockKind::Fingerprint ? QStringLiteral("fingerprint")
                                                                  : QStringLiteral("pin"),
                           ColorRole::Primary, true);
        m_lockRow->setCaption(tr2(QStringLiteral("Pide ") + method + QStringLiteral(" cada vez que abras Tarvik"),
                                  QStringLiteral("Ask for ") + method + QStringLiteral(" every time you open Tarvik")));
        // A click flips the switch by itself, so its position is set from the lock's real state at
        // each render.
        m_lockRow->setChecked(AppLock::instance().enabled());
        m_lockRow->setEnabled(!m_busy);
    }
    m_dangerZone->setVisible(hasBook && m_session.isAdmin());
    m_deleteTile->setEnabled(!m_busy);
}

// Changing the flag and drawing go together, because the controls are enabled or disabled only
// inside render().
void ProfileScreen::setBusy(bool busy) {
    m_busy = busy;
    render();
}

// ---- Actions ------------------------------------------------------------------------

void ProfileScreen::refresh() {
    // The refresh has its own handle, so it does not overwrite m_call, and it leaves the busy flag
    // alone. The page is drawn again on failure too, from whatever the session then holds.
    m_refreshCall = m_api.refreshUser(this, [this](Result<void> r) {
        if (!r)
            SnackBar::show(this, errorText(r.error()));
        render();
    });
}

void ProfileScreen::photoOptions() {
    if (m_busy)
        return;
    PickSourceLabels labels;
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir de los archivos", "Choose from files");
    labels.title = tr2("Cambiar foto", "Change photo");
    // Removal is offered only when there is a photo to remove.
    if (!avatarPath().isEmpty())
        labels.remove = tr2("Quitar foto", "Remove photo");
    showPickSourceSheet(this, labels, this, [this](std::optional<PickSource> source) {
        // No value means the sheet was closed without a choice. Busy is tested again because the
        // sheet may have been open for a while.
        if (!source || m_busy)
            return;
        if (*source == PickSource::Remove)
            removeAvatar();
        else
            pickAvatar(*source == PickSource::Camera);
    });
}

void ProfileScreen::pickAvatar(bool camera) {
    ImagePicker::Options options;
    options.maxWidth = profile_detail::kProfilePhotoMaxWidth;
    options.quality = profile_detail::kProfilePhotoQuality;
    // A cancelled pick sends nothing and says nothing.
    auto picked = [this](std::optional<QString> path) {
        if (path && !m_busy)
            uploadAvatar(*path);
    };
    if (camera)
        CameraCaptureScreen::capture(this, options, this, picked);
    else
        ImagePicker::pickFromGallery(this, options, this, picked);
}

// Does not test the busy flag itself; the caller must have done so.
void ProfileScreen::uploadAvatar(const QString &path) {
    setBusy(true);
    m_call = m_api.account().uploadAvatar(path, this, [this](Result<void> r) {
        // The counter has to rise before setBusy(false) renders. Going from 0 to 1 turns v=0 into
        // v=1, so the avatar sees a new address even if the server reuses the path. A failure
        // keeps the counter and with it the old picture.
        if (r)
            ++m_photoVersion;
        else
            SnackBar::show(this, tr2("No se pudo obtener la imagen", "Could not get image") + QStringLiteral(": ") +
                                     failureText(r.error()));
        setBusy(false);
    });
}

// As with an upload, the caller checks busy first. The closing render reads the session's photo
// again, and once that is empty the avatar shows the letter and the button offers to add a photo.
void ProfileScreen::removeAvatar() {
    setBusy(true);
    // A failed removal leaves the photo as it was and says nothing.
    m_call = m_api.account().deleteAvatar(this, [this](Result<void> r) {
        if (r)
            ++m_photoVersion;
        setBusy(false);
    });
}

void ProfileScreen::changeLanguage(const QString &code) {
    // Choosing the language already stored sends no request.
    if (m_busy || code == m_session.locale())
        return;
    setBusy(true);
    m_call = m_api.account().updateLocale(code, this, [this, code](Result<void> r) {
        // The flag is cleared directly, before setCode(), because a language change runs
        // retranslate() and so render(), which should already find the page free. The render() at
        // the end also covers a failure, when no language change redraws anything.
        m_busy = false;
        if (r)
            LocaleController::instance().setCode(code);
        else
            SnackBar::show(this, failureText(r.error()));
        render();
    });
}

void ProfileScreen::toggleLock(bool on) {
    if (m_busy) {
        // The click has already moved the switch, so drawing again puts it back to the lock's real
        // state.
        render();
        return;
    }
    setBusy(true);
    // The switch shows the lock's own state until the system answers.
    m_lockRow->setChecked(AppLock::instance().enabled());
    // Serves both turning on and turning off. setBusy(false) renders and reads enabled() again, so
    // the switch ends where the lock really is, whether or not the user was verified.
    auto answered = [this](bool ok) {
        if (!ok)
            SnackBar::show(this, tr2("No se pudo verificar tu identidad", "We could not verify your identity"));
        setBusy(false);
    };
    if (on)
        AppLock::instance().enable(tr2("Confirma que eres tú para activar el bloqueo", "Confirm it is you to turn the lock on"),
                                   this, answered);
    else
        AppLock::instance().disable(tr2("Confirma que eres tú para quitar el bloqueo", "Confirm it is you to turn the lock off"),
                                    this, answered);
}

// First step of a chain: typed word, request for a code, typed code, deletion. Each step starts
// only from the success of the one before, and cancelling either dialog ends the chain with
// nothing deleted.
void ProfileScreen::confirmDeleteAccount() {
    if (m_busy)
        return;
    AccountDeleteDialogs::askWord(this, this, [this](bool yes) {
        if (!yes || m_busy)
            return;
        setBusy(true);
        m_call = m_api.account().requestAccountDeleteCode(this, [this](Result<QString> sent) {
            // Busy must end before the code is asked for, because askDeleteCode() drops the typed
            // code while the page is busy.
            setBusy(false);
            if (!sent) {
                SnackBar::show(this, errorText(sent.error()));
                return;
            }
            askDeleteCode(*sent);
        });
    });
}

void ProfileScreen::askDeleteCode(const QString &email) {
    // The page is free while this dialog is open, so another action could have begun; the code is
    // used only if none is running.
    AccountDeleteDialogs::askCode(this, email, this, [this](std::optional<QString> code) {
        if (code && !m_busy)
            deleteAccount(*code);
    });
}

void ProfileScreen::deleteAccount(const QString &code) {
    setBusy(true);
    m_call = m_api.account().deleteAccount(code, this, [this](Result<void> r) {
        if (!r) {
            SnackBar::show(this, tr2("No se pudo eliminar la cuenta", "Could not delete the account") +
                                     QStringLiteral(": ") + failureText(r.error()));
            // Only a failure frees the page again, so that the user can retry. After success the
            // page is on its way out.
            setBusy(false);
            return;
        }
        // The client has signed out; the whole stack gives way to the sign-in screen.
        Navigator *navigator = Navigator::of(this);
        // The text is prepared before the stack is replaced, and nothing after replaceAll()
        // touches this page. The message goes to the sign-in screen, because that is the one left
        // to show it.
        const QString done = tr2("Tu cuenta y tus datos fueron eliminados", "Your account and data have been deleted");
        if (!navigator)
            return;
        QWidget *signIn = RootScreens::signIn();
        navigator->replaceAll(signIn);
        SnackBar::show(signIn, done);
    });
}
