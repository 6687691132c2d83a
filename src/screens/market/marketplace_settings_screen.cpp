/*
 * Edits how the active book appears to buyers: listed or not, a short description, and whether and
 * how it delivers. The form is filled once from the session and then kept here, the switches in
 * m_listed and m_delivers and the texts in their fields. Each toggle updates its member and calls
 * render(), which sets the switches, the warning and the visible fields from that state. save()
 * sends all five values together and closes the page on success. reload() and a visit to the book
 * settings end in a redraw that can change the warning but leaves the typed texts alone.
 */
#include "screens/market/marketplace_settings_screen.h"

#include "api/api_service.h"
#include "api/books_api.h"
#include "api/error_text.h"
#include "api/session.h"
#include "l10n/locale_controller.h"
#include "screens/routes/book_routes.h"
#include "ui/icon.h"
#include "ui/keep_room.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/section_header.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/refresh_keys.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// This text and the next are functions because render() uses them twice, through problemText() to
// show one and directly to reserve room for both.
QString listingUnplaced() {
    return tr2(QStringLiteral("Falta poner dónde está tu tienda."), QStringLiteral("Your shop has no location set yet."));
}

QString listingUnpublished() {
    return tr2(QStringLiteral("Falta publicar tu lista de precios: sin ella el enlace no lleva a ningún lado."),
               QStringLiteral("Your price list is not published yet: without it the listing leads nowhere."));
}

} // namespace

// Gives one warning at a time, the location first: a book lacking both a place and a price list is
// told about the place, and about the list once that is set. Having no book counts as having no
// place. A listing problem other than the one tested here gives no warning.
std::optional<QString> MarketplaceSettingsScreen::problemText(bool listed, const std::optional<IssueToTrack> &book) {
    if (!listed)
        return std::nullopt;
    if (!book || !book->latitude)
        return listingUnplaced();
    if (book->listingProblem == QStringLiteral("catalog_missing"))
        return listingUnpublished();
    return std::nullopt;
}

MarketplaceSettingsScreen::MarketplaceSettingsScreen(ApiService &api, Session &session, QWidget *parent)
    : Page(tr2(QStringLiteral("Ajustes del Marketplace"), QStringLiteral("Marketplace settings")), parent), m_api(api),
      m_session(session) {
    setObjectName(QStringLiteral("marketplaceSettingsScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    // Without an active book both switches start off and the three fields stay empty.
    m_listed = book && book->listed;
    m_delivers = book && book->delivers;
    setupListing();
    setupDescription();
    setupDelivery();
    setupSave();
    // The fields exist only after the setup calls above, so they are filled here. A text the book
    // has never had shows as empty.
    if (book) {
        m_blurb->setText(book->listingBlurb.value_or(QString()));
        m_area->setText(book->deliveryArea.value_or(QString()));
        m_note->setText(book->deliveryNote.value_or(QString()));
    }
    addRefreshKeys(this, [this] { reload(); });
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2(QStringLiteral("¿Descartar los cambios del Marketplace?"),
                                             QStringLiteral("Discard the Marketplace changes?")));
    });
    // Waits for the event loop, since the page is not on screen while it is being constructed. The
    // edit is the context, so the call is dropped if it is destroyed first.
    QTimer::singleShot(0, m_blurb->edit(), [edit = m_blurb->edit()] { edit->setFocus(Qt::OtherFocusReason); });
    render();
}

// Combines the switch as it stands now, saved or not, with the session's current book. The warning
// therefore appears as soon as the switch is turned on.
std::optional<QString> MarketplaceSettingsScreen::problem() const {
    return problemText(m_listed, m_session.activeIssueToTrack());
}

// The counter uses the same units as the edit's maximum length, UTF-16 code units, so it reaches
// the limit just when typing stops. Twelve letters with a limit of 80 read "12/80"; most emoji
// count as two or more.
TextField *MarketplaceSettingsScreen::limitedField(const QString &name, const QString &icon, int length) {
    auto *field = new TextField(QString(), this);
    field->setName(name);
    field->setLeadingIcon(icon);
    field->edit()->setMaxLength(length);
    auto counter = [field, length] { field->setHelper(QStringLiteral("%1/%2").arg(field->text().size()).arg(length)); };
    connect(field, &TextField::textChanged, field, counter);
    // Called once by hand so the count is there before the first edit.
    counter();
    return field;
}

void MarketplaceSettingsScreen::setupListing() {
    auto *card = new Card(this);
    auto *row = new LabelledRow(
        tr2(QStringLiteral("Aparecer en el Marketplace"), QStringLiteral("Appear in the Marketplace")), card);
    row->setCaption(tr2(QStringLiteral("Deja que te encuentren personas que aún no te conocen. Necesita tu ubicación y "
                                       "tu lista de precios publicada."),
                        QStringLiteral("Let people who do not know you yet find you. Needs your location and a "
                                       "published price list.")));
    m_listedSwitch = row->addSwitch();
    m_listedSwitch->setObjectName(QStringLiteral("listedSwitch"));
    connect(m_listedSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_listed = on;
        render();
    });
    card->body()->addWidget(row);

    m_problemRow = new QWidget(card);
    auto *problem = new QHBoxLayout(m_problemRow);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(Metrics::kSpace8);
    problem->addWidget(new IconView(QStringLiteral("warning"), Metrics::kIconMedium, ColorRole::Warning, m_problemRow),
                       0, Qt::AlignTop);
    m_problemText = new TextLabel(QString(), TextStyle::Small, ColorRole::Warning, m_problemRow);
    m_problemText->setObjectName(QStringLiteral("listingProblem"));
    m_problemText->setWordWrap(true);
    problem->addWidget(m_problemText, 1);
    auto *fix = new Button(tr2(QStringLiteral("Arreglar"), QStringLiteral("Fix")), Button::Kind::Text, m_problemRow);
    fix->setObjectName(QStringLiteral("listingFix"));
    // One button serves both warnings; each leads to the book settings.
    connect(fix, &QPushButton::clicked, this, &MarketplaceSettingsScreen::openBookSettings);
    problem->addWidget(fix, 0, Qt::AlignVCenter);
    // The warning comes with the switch and goes with it, over the fields the
    // user fills in next: its row keeps its room all along.
    keepRoomWhenHidden(m_problemRow);
    card->body()->addWidget(m_problemRow);
    body()->addWidget(card);
}

void MarketplaceSettingsScreen::setupDescription() {
    auto *header = new SectionHeader(
        tr2(QStringLiteral("Cómo te describes"), QStringLiteral("How you describe yourself")), this);
    header->setCapitals(false);
    body()->addWidget(header);
    m_blurb = limitedField(QStringLiteral("listingBlurb"), QStringLiteral("storefront"), kBlurbLength);
    m_blurb->setPlaceholder(
        tr2(QStringLiteral("Abarrotes, bebidas y limpieza"), QStringLiteral("Groceries, drinks and cleaning")));
    body()->addWidget(m_blurb);
}

void MarketplaceSettingsScreen::setupDelivery() {
    body()->addWidget(new SectionHeader(QStringLiteral("DELIVERY"), this));
    auto *card = new Card(this);
    auto *row = new LabelledRow(tr2(QStringLiteral("Hago delivery"), QStringLiteral("I deliver")), card);
    row->setCaption(tr2(QStringLiteral("El reparto lo coordinas tú con el cliente. Tarvik no cobra ni calcula el envío."),
                        QStringLiteral("You arrange the ride with the customer. Tarvik does not charge or price "
                                       "delivery.")));
    m_deliversSwitch = row->addSwitch();
    m_deliversSwitch->setObjectName(QStringLiteral("deliversSwitch"));
    connect(m_deliversSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_delivers = on;
        render();
    });
    card->body()->addWidget(row);
    body()->addWidget(card);

    // A wrapper, so that render() can show or hide both fields at once. Hidden fields keep their
    // text and save() still sends it, so switching delivery off does not lose the area or the
    // note.
    m_deliveryFields = new QWidget(this);
    auto *fields = new QVBoxLayout(m_deliveryFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(Metrics::kSpace10);
    m_area = limitedField(QStringLiteral("deliveryArea"), QStringLiteral("map"), kAreaLength);
    m_area->setLabel(tr2(QStringLiteral("Hasta dónde llegas"), QStringLiteral("How far you go")));
    m_area->setPlaceholder(tr2(QStringLiteral("Miraflores y Barranco"), QStringLiteral("Ballard and Fremont")));
    m_note = limitedField(QStringLiteral("deliveryNote"), QStringLiteral("schedule"), kNoteLength);
    m_note->setLabel(tr2(QStringLiteral("Qué avisarle al cliente"), QStringLiteral("What to tell the customer")));
    m_note->setPlaceholder(tr2(QStringLiteral("El motorizado cobra aparte, entre S/ 6 y S/ 10"),
                               QStringLiteral("The rider is paid separately, $6 to $10")));
    // limitedField() makes the fields children of the page; adding them to this layout moves them
    // into the wrapper, and only then do they hide with it.
    fields->addWidget(m_area);
    fields->addWidget(m_note);
    body()->addWidget(m_deliveryFields);
}

void MarketplaceSettingsScreen::setupSave() {
    m_save = new Button(tr2(QStringLiteral("Guardar"), QStringLiteral("Save")), Button::Kind::Primary, this);
    m_save->setObjectName(QStringLiteral("listingSave"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &MarketplaceSettingsScreen::save);
    body()->addWidget(m_save);
    // The stretch comes last so that spare height gathers below the button and not between the
    // sections.
    body()->addStretch();
}

void MarketplaceSettingsScreen::render() {
    // setChecked() would otherwise emit toggled(), whose handlers call render() again while it is
    // still running.
    const QSignalBlocker listedBlock(m_listedSwitch), deliversBlock(m_deliversSwitch);
    m_listedSwitch->setChecked(m_listed);
    m_deliversSwitch->setChecked(m_delivers);
    // Locked while a save is under way, so the switches keep showing what was sent.
    m_listedSwitch->setEnabled(!m_busy);
    m_deliversSwitch->setEnabled(!m_busy);
    const std::optional<QString> text = problem();
    // Room is reserved for both warnings, so changing from one to the other does not move the
    // fields below.
    m_problemText->keepRoomFor({listingUnplaced(), listingUnpublished()});
    m_problemRow->setVisible(text.has_value());
    m_problemText->setText(text.value_or(QString()));
    m_deliveryFields->setVisible(m_delivers);
    m_save->setBusy(m_busy);
}

void MarketplaceSettingsScreen::save() {
    // One save at a time: a second press does nothing until the reply has cleared m_busy.
    if (m_busy)
        return;
    // Set before render(), which locks the switches and marks the button busy from it.
    m_busy = true;
    render();
    // All five values are sent, changed or not. Texts lose their outer spaces, and the area and
    // note go along even when delivery is off.
    IssueToTrackChanges changes;
    changes.listed = m_listed;
    changes.listingBlurb = m_blurb->trimmedText();
    changes.delivers = m_delivers;
    changes.deliveryArea = m_area->trimmedText();
    changes.deliveryNote = m_note->trimmedText();
    QPointer<MarketplaceSettingsScreen> self(this);
    m_saveCall = m_api.books().updateIssueToTrack(changes, this, [self](Result<void> r) {
        if (!self)
            return;
        // Cleared for both outcomes. After a failure the page stays open with everything as typed,
        // and the button can be pressed again.
        self->m_busy = false;
        if (r.ok()) {
            // Finishes with true to report a save. MarketplaceScreen ignores the value and redraws
            // however this page was left.
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self, true);
            return;
        }
        SnackBar::show(self, errorText(r.error()));
        self->render();
    });
}

// Renews the session's books, not the form: unsaved switches and texts stay. After a failure the
// message is shown and the warning is worked out from the book the session has.
void MarketplaceSettingsScreen::reload() {
    QPointer<MarketplaceSettingsScreen> self(this);
    m_reloadCall = m_api.refreshIssuesToTrack(this, [self](Result<void> r) {
        if (!self)
            return;
        if (!r.ok())
            SnackBar::show(self, errorText(r.error()));
        self->render();
    });
}

// The result is ignored because problem() reads the book from the session anew, so a redraw is
// enough to drop a warning that no longer applies.
void MarketplaceSettingsScreen::openBookSettings() {
    QPointer<MarketplaceSettingsScreen> self(this);
    BookRoutes::open(BookRoutes::Target::Settings, Navigator::of(this), this, [self](const QVariant &) {
        if (self)
            self->render();
    });
}
