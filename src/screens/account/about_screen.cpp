/*
 * Shows the app's version, its maker, ways to get in touch and company details, filled from one
 * backend call and the installed version. The constructor builds the widgets once, mostly without
 * text, and then starts the first load. A load only changes the stored state (loading flag,
 * answer, version label, error) and calls render(), which redraws the page from that state. A
 * language change sets the fixed captions and ends in the same render(). Contact tiles and detail
 * rows are thrown away and rebuilt on each render, so no pointer to them is kept.
 */
#include "screens/account/about_screen.h"

#include "api/account_api.h"
#include "api/api_service.h"
#include "api/error_text.h"
#include "l10n/build_info.h"
#include "l10n/locale_controller.h"
#include "platform/haptics.h"
#include "platform/url_opener.h"
#include "ui/app_icon.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_label.h"
#include "ui/long_press.h"
#include "ui/metrics.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace about_detail {

constexpr int kAboutContentWidth = 560;
constexpr int kAboutIconSide = 46;
constexpr int kAboutIconCorner = 13;
constexpr int kAboutContactHeight = 76;
constexpr int kAboutSpinnerRoom = 320;

// The app's icon, clipped to rounded corners.
class AppIconView : public QWidget {
public:
    explicit AppIconView(QWidget *parent) : QWidget(parent) { setFixedSize(kAboutIconSide, kAboutIconSide); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kAboutIconCorner, kAboutIconCorner);
        // The clip has to be set before drawing, as it is what rounds the corners of the square
        // pixmap.
        p.setClipPath(clip);
        // The pixel ratio is read at each paint, so the icon is requested afresh for the screen
        // the window is on now.
        const QPixmap picture = AppIcon::pixmap(kAboutIconSide, devicePixelRatioF());
        // Without a picture the same rounded shape is filled with a tint, so the header keeps its
        // layout.
        if (picture.isNull())
            p.fillPath(clip, themeColor(ColorRole::OnPrimaryTint));
        else
            p.drawPixmap(rect(), picture);
    }
};

// The block on the brand gradient: icon, product name, version and the notice
// of a newer one.
class BrandHeader : public Card {
public:
    explicit BrandHeader(QWidget *parent) : Card(Card::Look::Brand, parent) {
        QVBoxLayout *col = body();
        col->setContentsMargins(Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20, Metrics::kSpace20);
        auto *top = new QHBoxLayout;
        top->setSpacing(Metrics::kRowGap);
        top->addWidget(new AppIconView(this));
        auto *product = new TextLabel(QStringLiteral("Tarvik"), TextStyle::Headline, ColorRole::OnPrimary, this);
        top->addWidget(product, 1);
        col->addLayout(top);
        // Version and pill start empty; AboutScreen::render() writes their texts and decides
        // whether the pill shows.
        version = new TextLabel({}, TextStyle::BodyStrong, ColorRole::OnPrimary, this);
        version->setObjectName(QStringLiteral("aboutVersion"));
        col->addWidget(version);
        pill = new StatusPill({}, ColorRole::OnPrimary, this);
        pill->setObjectName(QStringLiteral("aboutNewVersion"));
        col->addWidget(pill, 0, Qt::AlignLeft);
    }
    TextLabel *version;
    StatusPill *pill;
};

// A tinted tile with an icon above a one-line label.
class ContactTile : public QAbstractButton {
public:
    ContactTile(const QString &icon, const QString &label, QWidget *parent) : QAbstractButton(parent), m_icon(icon) {
        Theme::repaintOnChange(this);
        // The label is stored as the button's own text, which paintEvent() reads back.
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(kAboutContactHeight);
        // Expanding width lets the tiles share the row, whether there are one, two or three; the
        // height stays fixed.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {Metrics::kSpace80, kAboutContactHeight}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Metrics::kRadius16, Metrics::kRadius16);
        p.fillPath(shape, themeColor(ColorRole::Tint));
        // The outline marks hover and keyboard focus alike.
        if (underMouse() || hasFocus())
            p.strokePath(shape, QPen(themeColor(ColorRole::Primary), 1.5));
        const QColor ink = themeColor(ColorRole::Primary);
        const int iconTop = Metrics::kSpace14;
        Icon::paint(&p, QRectF((width() - Metrics::kIconLarge) / 2.0, iconTop, Metrics::kIconLarge, Metrics::kIconLarge),
                    m_icon, ink);
        const QFont f = themeFont(TextStyle::Label);
        p.setFont(f);
        p.setPen(ink);
        // The label's box starts below the icon and leaves the same margin at both sides. A label
        // wider than that is cut with an ellipsis, since the tile has room for one line only.
        const QRect textBox(Metrics::kSpace6, iconTop + Metrics::kIconLarge + Metrics::kSpace8,
                            width() - 2 * Metrics::kSpace6, QFontMetrics(f).height());
        p.drawText(textBox, Qt::AlignCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, textBox.width()));
    }
    // The outline depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
};

// One lookup for the whole process, returned by reference so that setVersionLookup() can assign
// through it and installedVersion() can read it.
AboutScreen::VersionLookup &versionLookup() {
    static AboutScreen::VersionLookup lookup;
    return lookup;
}

std::optional<AboutScreen::InstalledVersion> installedVersion() {
    // When a lookup is set its answer is final, even when it is none; the application's own
    // version is then not consulted.
    if (const AboutScreen::VersionLookup &lookup = versionLookup())
        return lookup();
    const QString version = QCoreApplication::applicationVersion().trimmed();
    // A blank version counts as unknown, which load() turns into an error instead of showing an
    // empty label.
    if (version.isEmpty())
        return std::nullopt;
    return AboutScreen::InstalledVersion{version, BuildInfo::buildNumber()};
}

// A small caption above a section, created empty because retranslate() writes its text. The left
// inset can be undone by the caller, as setupMaker() does.
TextLabel *eyebrow(QWidget *parent) {
    auto *label = new TextLabel({}, TextStyle::Overline, ColorRole::Muted, parent);
    label->setContentsMargins(Metrics::kSpace4, 0, 0, 0);
    return label;
}

} // namespace about_detail

// Affects every load whose answer arrives afterwards; a page already drawn keeps its label until
// it loads again.
void AboutScreen::setVersionLookup(VersionLookup lookup) { about_detail::versionLookup() = std::move(lookup); }

// Takes the first letter of the first two words that are not legal forms. "Casa Azul S.A.C." gives
// "CA": the third word is never reached. "Casa SAC" gives "C", and an empty name or one made only
// of legal forms gives "?". Legal forms are matched as whole words in lower case, so each
// spelling, with or without dots, needs its own entry.
QString AboutScreen::makerInitials(const QString &name) {
    static const QStringList legalForms{QStringLiteral("sac"), QStringLiteral("s.a.c."), QStringLiteral("sa"),
                                        QStringLiteral("s.a."), QStringLiteral("srl"),    QStringLiteral("eirl"),
                                        QStringLiteral("inc"), QStringLiteral("llc")};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString initials;
    int taken = 0;
    for (const QString &part : name.split(space, Qt::SkipEmptyParts)) {
        if (legalForms.contains(part.toLower()))
            continue;
        // A letter outside the basic plane is two code units: keep both.
        const int length = part.at(0).isHighSurrogate() && part.size() > 1 ? 2 : 1;
        initials += part.left(length).toUpper();
        // The count is of words, not of string length, because one letter may take two code units.
        if (++taken == 2)
            break;
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

// The label carries the build after the version, so it is compared by its beginning: "2.1.0 (45)"
// with latest "2.1.0" offers nothing, with "2.2.0" it does. An unknown installed version or an
// empty latest offers nothing either.
bool AboutScreen::offersNewVersion(const std::optional<QString> &versionLabel, const QString &latest) {
    return versionLabel && !latest.isEmpty() && !versionLabel->startsWith(latest);
}

// The order here matters. The content's layout must exist before the setup calls that append to
// it, and their order is the order on screen. The load comes last because it renders at once, and
// render() uses widgets from all of the setup methods.
AboutScreen::AboutScreen(ApiService &api, QWidget *parent) : Page(QString(), parent), m_api(api) {
    setObjectName(QStringLiteral("aboutScreen"));
    setMaxContentWidth(about_detail::kAboutContentWidth);
    body()->setSpacing(Metrics::kSectionGap);
    setupSpinner();
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSpace16);
    body()->addWidget(m_content);
    setupHeader();
    setupMaker();
    setupSections();
    setupError();
    // The stretch takes up spare height below the blocks, so they stay together at the top.
    column->addStretch(1);
    // The refresh keys load quietly: the page stays readable while the call runs, with no spinner.
    addRefreshKeys(this, [this] { load(true); });
    onLanguageChange(this, [this] { retranslate(); });
    load();
}

void AboutScreen::setupSpinner() {
    // Only the spinner shows while the page loads, in the middle of the room a card would take.
    m_spinner = new QWidget(this);
    m_spinner->setObjectName(QStringLiteral("aboutSpinner"));
    // The minimum height gives the centred spinner room, as the content is hidden while it shows.
    m_spinner->setMinimumHeight(about_detail::kAboutSpinnerRoom);
    auto *box = new QVBoxLayout(m_spinner);
    box->addWidget(new Spinner(32, ColorRole::Primary, m_spinner), 0, Qt::AlignCenter);
    body()->addWidget(m_spinner);
}

void AboutScreen::setupHeader() {
    // Parented to the content, not to the page, so that hiding the content during a load hides the
    // header with it.
    m_header = new about_detail::BrandHeader(m_content);
    m_content->layout()->addWidget(m_header);
}

void AboutScreen::setupMaker() {
    auto *card = new Card(m_content);
    card->setObjectName(QStringLiteral("aboutMakerCard"));
    QVBoxLayout *col = card->body();
    col->setSpacing(Metrics::kSpace12);
    auto *top = new QHBoxLayout;
    top->setSpacing(Metrics::kRowGap);
    m_makerMark = new InitialsTile(QString(), Metrics::kLeadHero, card);
    m_makerMark->setBrand();
    m_makerMark->setCornerRadius(Metrics::kRadius16);
    m_makerMark->setObjectName(QStringLiteral("aboutMakerInitials"));
    top->addWidget(m_makerMark);
    auto *names = new QVBoxLayout;
    names->setSpacing(Metrics::kTextGap);
    m_makerCaption = about_detail::eyebrow(card);
    // Drops the inset that eyebrow() sets, so the caption lines up with the name under it.
    m_makerCaption->setContentsMargins(0, 0, 0, 0);
    names->addWidget(m_makerCaption);
    m_makerName = new TextLabel({}, TextStyle::Title, ColorRole::Text, card);
    m_makerName->setObjectName(QStringLiteral("aboutMakerName"));
    m_makerName->setWordWrap(true);
    names->addWidget(m_makerName);
    // The stretch gives the names all the width the tile leaves, which the wrapping company name
    // needs.
    top->addLayout(names, 1);
    col->addLayout(top);
    m_tagline = new TextLabel({}, TextStyle::Body, ColorRole::Muted, card);
    m_tagline->setWordWrap(true);
    col->addWidget(m_tagline);

    // The divider, the initials and both texts sit in one widget, so renderMaker() can hide the
    // whole block with one call when no manager is known.
    m_manager = new QWidget(card);
    m_manager->setObjectName(QStringLiteral("aboutManager"));
    auto *managerCol = new QVBoxLayout(m_manager);
    managerCol->setContentsMargins(0, 0, 0, 0);
    managerCol->setSpacing(Metrics::kSpace12);
    managerCol->addWidget(new DividerLine(Qt::Horizontal, 0, m_manager));
    auto *managerRow = new QHBoxLayout;
    managerRow->setSpacing(Metrics::kRowGap);
    m_managerMark = new InitialsTile(QString(), Metrics::kLeadTile, m_manager);
    m_managerMark->setRole(ColorRole::Primary);
    m_managerMark->setRound(true);
    m_managerMark->setObjectName(QStringLiteral("aboutManagerInitials"));
    managerRow->addWidget(m_managerMark);
    auto *managerTexts = new QVBoxLayout;
    managerTexts->setSpacing(Metrics::kTextGap);
    m_managerName = new TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, m_manager);
    m_managerName->setObjectName(QStringLiteral("aboutManagerName"));
    m_managerRole = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_manager);
    managerTexts->addWidget(m_managerName);
    managerTexts->addWidget(m_managerRole);
    managerRow->addLayout(managerTexts, 1);
    managerCol->addLayout(managerRow);
    col->addWidget(m_manager);

    auto *placeRow = new QHBoxLayout;
    placeRow->setSpacing(Metrics::kSpace6);
    placeRow->addWidget(new IconView(QStringLiteral("place"), Metrics::kIconSmall, ColorRole::Muted, card));
    // Filled by retranslate() from the build information, not from the backend's answer.
    m_place = new TextLabel({}, TextStyle::Small, ColorRole::Muted, card);
    m_place->setObjectName(QStringLiteral("aboutPlace"));
    placeRow->addWidget(m_place, 1);
    col->addLayout(placeRow);
    m_content->layout()->addWidget(card);
}

void AboutScreen::setupSections() {
    // Caption and tiles share a section widget, so a section with nothing to show disappears
    // together with its caption.
    m_contactsSection = new QWidget(m_content);
    auto *contactsCol = new QVBoxLayout(m_contactsSection);
    contactsCol->setContentsMargins(0, 0, 0, 0);
    contactsCol->setSpacing(Metrics::kSpace8);
    m_contactsCaption = about_detail::eyebrow(m_contactsSection);
    contactsCol->addWidget(m_contactsCaption);
    // Holds the tiles and nothing else: renderContacts() deletes every direct child of it, so a
    // widget that must survive belongs in the section outside.
    m_contacts = new QWidget(m_contactsSection);
    m_contacts->setObjectName(QStringLiteral("aboutContacts"));
    auto *contactsRow = new QHBoxLayout(m_contacts);
    contactsRow->setContentsMargins(0, 0, 0, 0);
    contactsRow->setSpacing(Metrics::kSpace10);
    contactsCol->addWidget(m_contacts);
    m_content->layout()->addWidget(m_contactsSection);

    m_detailsSection = new QWidget(m_content);
    auto *detailsCol = new QVBoxLayout(m_detailsSection);
    detailsCol->setContentsMargins(0, 0, 0, 0);
    detailsCol->setSpacing(Metrics::kSpace8);
    m_detailsCaption = about_detail::eyebrow(m_detailsSection);
    detailsCol->addWidget(m_detailsCaption);
    auto *card = new Card(m_detailsSection);
    card->setObjectName(QStringLiteral("aboutDetails"));
    // This is the card's layout, not the card. renderDetails() empties it completely each time, so
    // nothing permanent can be added to it.
    m_details = card->body();
    m_details->setSpacing(Metrics::kSpace4);
    detailsCol->addWidget(card);
    m_content->layout()->addWidget(m_detailsSection);
}

void AboutScreen::setupError() {
    // The block is part of the content and comes last, so after a failed load it appears below
    // whatever the page can still show.
    m_errorBlock = new QWidget(m_content);
    m_errorBlock->setObjectName(QStringLiteral("aboutError"));
    auto *col = new QVBoxLayout(m_errorBlock);
    col->setContentsMargins(Metrics::kSpace4, 0, 0, 0);
    col->setSpacing(Metrics::kSpace10);
    m_errorText = new TextLabel({}, TextStyle::Body, ColorRole::Muted, m_errorBlock);
    m_errorText->setObjectName(QStringLiteral("aboutErrorText"));
    m_errorText->setWordWrap(true);
    col->addWidget(m_errorText);
    m_retry = new Button({}, Button::Kind::Outline, m_errorBlock);
    m_retry->setObjectName(QStringLiteral("aboutRetry"));
    m_retry->setIconName(QStringLiteral("refresh"));
    m_retry->setCompact(true);
    // The lambda drops the bool that clicked carries, which a direct connection would pass on as
    // quiet. A retry is a full load: the old error goes and the spinner shows.
    connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
    col->addWidget(m_retry, 0, Qt::AlignLeft);
    m_content->layout()->addWidget(m_errorBlock);
}

// ---- Loading ------------------------------------------------------------------------

void AboutScreen::load(bool quiet) {
    // A quiet load leaves the page as it is, including an error from before, until its answer
    // arrives. A normal one clears the error and renders at once, which swaps the content for the
    // spinner.
    if (!quiet) {
        m_loading = true;
        m_error.reset();
        render();
    }
    m_loadCall = m_api.account().fetchAbout(this, [this](Result<AboutInfo> answer) {
        // Read again for each answer, so a changed lookup takes effect at the next load.
        const std::optional<InstalledVersion> installed = about_detail::installedVersion();
        // Cleared on success and failure alike, before render(), or the spinner would stay.
        m_loading = false;
        // Both halves are needed. If either is missing, the earlier info and version label are
        // left untouched, so a failed refresh shows the last good data with the error under it.
        if (answer && installed) {
            m_info = *answer;
            // The version has to come first, as offersNewVersion() compares the label's beginning.
            // Version "2.1.0" with build "45" gives "2.1.0 (45)".
            m_versionLabel = installed->version + QStringLiteral(" (") + installed->build + u')';
            m_error.reset();
        } else {
            // The backend answered here but the installed version is unknown; that is reported as
            // an error too, and the answer is not stored.
            m_error = answer ? errorText(CallError(CallError::Kind::Other, QStringLiteral("installed version")))
                             : errorText(answer.error());
        }
        render();
    });
}

// ---- Texts and drawing --------------------------------------------------------------

QString AboutScreen::shownCompanyName() const {
    // The built-in name stands in until a first answer is stored, and also when the answer's name
    // is empty.
    return m_info && !m_info->name.isEmpty() ? m_info->name : BuildInfo::makerName();
}

// Sets the texts that do not depend on loaded data. Those that mix language and data, such as the
// version line, the tiles and the row captions, are made in render(), so it has to run at the end.
void AboutScreen::retranslate() {
    appBar()->setTitle(tr2("Acerca de", "About"));
    m_makerCaption->setText(tr2("QUIÉN LO HACE", "WHO MAKES IT"));
    m_tagline->setText(tr2("Software para que un negocio pequeño sepa exactamente dónde está su dinero.",
                           "Software so a small business knows exactly where its money is."));
    m_managerRole->setText(tr2("Gerente general", "General manager"));
    m_place->setText(BuildInfo::makerPlace());
    m_contactsCaption->setText(tr2("CONTACTO", "GET IN TOUCH"));
    m_detailsCaption->setText(tr2("DATOS DE LA EMPRESA", "COMPANY DETAILS"));
    m_retry->setCaption(tr2("Reintentar", "Retry"));
    render();
}

// Draws the page from the stored state without changing that state, so it can be repeated after
// any change. Hidden parts are updated as well, which keeps them right when the spinner gives way
// to the content.
void AboutScreen::render() {
    m_spinner->setVisible(m_loading);
    m_content->setVisible(!m_loading);
    // A dash stands for the version until a load has succeeded.
    m_header->version->setText(tr2("Versión ", "Version ") + m_versionLabel.value_or(QStringLiteral("—")));
    const QString latest = m_info ? m_info->latest : QString();
    const bool newer = m_info && offersNewVersion(m_versionLabel, latest);
    m_header->pill->setText(tr2(QStringLiteral("Ya salió la versión ") + latest,
                                QStringLiteral("Version ") + latest + QStringLiteral(" is out")));
    m_header->pill->setVisible(newer);
    renderMaker();
    renderContacts();
    renderDetails();
    m_errorBlock->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
}

void AboutScreen::renderMaker() {
    const QString name = shownCompanyName();
    m_makerMark->setText(makerInitials(name));
    m_makerName->setText(name);
    const QString ceo = m_info ? m_info->ceo : QString();
    // No manager in the answer, or no answer yet, hides the block; the "?" that makerInitials()
    // returns for an empty name is then not seen.
    m_manager->setVisible(!ceo.isEmpty());
    m_managerMark->setText(makerInitials(ceo));
    m_managerName->setText(ceo);
}

void AboutScreen::renderContacts() {
    // Old tiles go first, or each render would add another set; deleting a widget also takes it
    // out of its layout. Only direct children are listed, because a deeper search could return
    // widgets that their deleted parent has already destroyed.
    qDeleteAll(m_contacts->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // The entries below are filled by position, so the order of these fields must match them.
    struct Action {
        QString value, name, icon, label;
        QUrl link;
    };
    QList<Action> actions;
    // Each contact gets a tile only when its text is present, so an answer with just an email
    // gives one tile across the whole row. Before a first answer the list stays empty and the
    // section is hidden.
    if (m_info) {
        if (!m_info->email.isEmpty())
            actions.append({m_info->email, QStringLiteral("aboutWrite"), QStringLiteral("mail_outline"),
                            tr2("Escríbenos", "Write to us"), UrlOpener::mailtoLink(m_info->email)});
        if (!m_info->phone.isEmpty())
            actions.append({m_info->phone, QStringLiteral("aboutCall"), QStringLiteral("call"), tr2("Llamar", "Call"),
                            UrlOpener::telLink(m_info->phone)});
        if (!m_info->website.isEmpty())
            actions.append({m_info->website, QStringLiteral("aboutVisit"), QStringLiteral("language"),
                            tr2("Visitar la web", "Visit the site"), QUrl(m_info->website, QUrl::StrictMode)});
    }
    for (const Action &action : actions) {
        auto *tile = new about_detail::ContactTile(action.icon, action.label, m_contacts);
        tile->setObjectName(action.name);
        // Copied for the click handler, which outlives the local list that action refers to.
        const QUrl link = action.link;
        connect(tile, &QAbstractButton::clicked, this, [this, link] { open(link); });
        m_contacts->layout()->addWidget(tile);
    }
    m_contactsSection->setVisible(!actions.isEmpty());
}

void AboutScreen::renderDetails() {
    // Taking an item out hands it to this code. The item does not own its widget, so both are
    // deleted; stopping at the item would leave the old rows on the card.
    while (QLayoutItem *item = m_details->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Filled by position like the contact list; the last field marks the row that opens as a link.
    struct Detail {
        QString value, name, icon, caption;
        bool website;
    };
    QList<Detail> rows;
    if (m_info) {
        if (!m_info->ruc.isEmpty())
            rows.append({m_info->ruc, QStringLiteral("aboutTaxId"), QStringLiteral("badge"), tr2("RUC", "Tax ID"), false});
        if (!m_info->address.isEmpty())
            rows.append({m_info->address, QStringLiteral("aboutAddress"), QStringLiteral("place"),
                         tr2("Ciudad / ubicación", "City / location"), false});
        if (!m_info->website.isEmpty())
            rows.append({m_info->website, QStringLiteral("aboutWebsite"), QStringLiteral("language"), tr2("Web", "Website"),
                         true});
    }
    for (const Detail &detail : rows) {
        // The test on the count puts a line before each row except the first: three rows get two
        // dividers, making five items in the layout.
        if (m_details->count() > 0)
            m_details->addWidget(new DividerLine(Qt::Horizontal, 0, m_details->parentWidget()));
        auto *row = new LabelledRow(detail.value, m_details->parentWidget());
        row->setObjectName(detail.name);
        row->setIcon(detail.icon, ColorRole::Primary, true);
        row->setCaption(detail.caption);
        row->setCaptionAbove(true);
        // A copy for the handlers below, which run long after the local list is gone.
        const QString value = detail.value;
        // Only the website reacts to a click and carries the trailing icon; every row, this one
        // included, offers copying on a long press.
        if (detail.website) {
            row->setClickable(true);
            row->setTrailing(new IconView(QStringLiteral("open_in_new"), Metrics::kIconMedium, ColorRole::Muted, row));
            connect(row, &QAbstractButton::clicked, this, [this, value] { open(QUrl(value, QUrl::StrictMode)); });
        }
        LongPress::attach(row, tr2("Copiar", "Copy"), [this, value] { copy(value); });
        m_details->addWidget(row);
    }
    m_detailsSection->setVisible(!rows.isEmpty());
}

// A link that did not parse or that the opener refuses opens nothing, and the
// outcome is not reported.
void AboutScreen::open(const QUrl &link) {
    // An empty or unparsed link stops here. For the rest UrlOpener still decides: an https address
    // needs a host, for example.
    if (link.isValid() && !link.isEmpty())
        UrlOpener::open(link);
}

void AboutScreen::copy(const QString &value) {
    QApplication::clipboard()->setText(value);
    Haptics::selectionClick();
    SnackBar::show(this, tr2("Enlace copiado", "Link copied"));
}
