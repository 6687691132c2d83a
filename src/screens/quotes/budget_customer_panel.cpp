/*
 * Edits the customer part of a quote: a name, an optional link to a saved customer, and six
 * further details in a group that folds. fill() loads a quote, use() copies in a saved customer,
 * and writeTo() puts the fields and the link into the form. The text fields hold the details
 * themselves, while m_customerId holds only the link, so dropping the link leaves the text alone.
 * Most methods change state without drawing it; the owner calls render() afterwards to update the
 * card and the folding group.
 */
#include "screens/quotes/budget_customer_panel.h"

#include "api/quotes_api.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "models/quotes.h"
#include "models/sales.h"
#include "screens/quotes/budget_figures.h"
#include "screens/quotes/budget_form_parts.h"
#include "ui/elided_text.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kCustomerCardIcon = 18;
// One icon for each line of the saved customer's card. The order must match the values array in
// render(): phone, email, document, address.
const char *const kCustomerCardIcons[] = {"chat", "alternate_email", "badge", "place"};

} // namespace

// Builds the widgets without their captions, which come from retranslate() and, for the folding
// group's button, from render().
BudgetCustomerPanel::BudgetCustomerPanel(QWidget *parent, QVBoxLayout *sections, const QString &country)
    : QObject(parent), m_country(country) {
    QVBoxLayout *column = nullptr;
    budget_form::panel(parent, sections, ColorRole::Primary, &m_title, &m_caption, &column);
    m_name = budget_form::field(parent, QStringLiteral("customerName"), QStringLiteral("person"));
    // Typing a name of one's own lets go of the saved customer; the details stay.
    connect(m_name->edit(), &QLineEdit::textEdited, this, [this] {
        // textEdited comes only from the user's typing. The setText() calls in fill(), use() and
        // takeName() don't reach this, so they can't clear the link by accident.
        m_customerId.reset();
        emit edited();
    });
    m_pick = new Button(QString(), Button::Kind::Text, nullptr);
    m_pick->setObjectName(QStringLiteral("pickCustomer"));
    m_pick->setIconName(QStringLiteral("person_search"));
    m_pick->setCompact(true);
    connect(m_pick, &QAbstractButton::clicked, this, &BudgetCustomerPanel::pickAsked);
    column->addWidget(budget_form::labelled(parent, &m_nameLabel, m_name, m_pick));

    m_card = new NoticeBox(NoticeBox::Tone::Info, parent);
    m_card->setObjectName(QStringLiteral("savedCustomerCard"));
    m_card->setIconName(QStringLiteral("how_to_reg"));
    QVBoxLayout *lines = m_card->body();
    lines->setSpacing(Metrics::kSpace6);
    // Each icon and its text share one widget, so render() can hide an empty detail as a whole
    // line. The labels are kept in m_cardLines in the order of the icons.
    for (const char *icon : kCustomerCardIcons) {
        auto *line = new QWidget(m_card);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new IconView(QString::fromLatin1(icon), kCustomerCardIcon, ColorRole::Muted, line));
        auto *text = new TextLabel(QString(), TextStyle::Small, ColorRole::Text, line);
        text->setObjectName(QStringLiteral("savedCustomerLine"));
        row->addWidget(text, 1);
        lines->addWidget(line);
        m_cardLines.append({line, text});
    }
    m_cardEmpty = new TextLabel(QString(), TextStyle::Small, ColorRole::Muted, m_card);
    lines->addWidget(m_cardEmpty);
    m_unlink = new Button(QString(), Button::Kind::Text, m_card);
    m_unlink->setObjectName(QStringLiteral("unlinkCustomer"));
    m_unlink->setCompact(true);
    connect(m_unlink, &QAbstractButton::clicked, this, &BudgetCustomerPanel::unlink);
    lines->addWidget(m_unlink, 0, Qt::AlignRight);
    column->addWidget(m_card);
    setupDetails(parent, column);
}

// Builds the folding group and its six fields. It has to create all of them before the loop over
// details(), which reads the member pointers.
void BudgetCustomerPanel::setupDetails(QWidget *parent, QVBoxLayout *column) {
    m_moreToggle = new Button(QString(), Button::Kind::Text, parent);
    m_moreToggle->setObjectName(QStringLiteral("moreCustomerDetails"));
    m_moreToggle->setCompact(true);
    connect(m_moreToggle, &QAbstractButton::clicked, this, [this] {
        // The click only changes the state; moreToggled tells the owner to render, and render()
        // shows or hides the box.
        setMoreOpen(!m_moreOpen);
        emit moreToggled();
    });
    column->addWidget(m_moreToggle, 0, Qt::AlignLeft);

    m_moreBox = new QWidget(parent);
    auto *more = new QVBoxLayout(m_moreBox);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(Metrics::kSpace12);
    auto pairRow = [this, more](TextField *left, TextField *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace12);
        for (TextField *f : {left, right}) {
            // Ignored drops each field's own preferred width, so with equal stretch the two share
            // the row evenly whatever their contents.
            f->setSizePolicy(QSizePolicy::Ignored, f->sizePolicy().verticalPolicy());
            row->addWidget(f, 1, Qt::AlignTop);
        }
        more->addLayout(row);
    };
    m_firstName = budget_form::field(m_moreBox, QStringLiteral("customerFirstName"), QStringLiteral("badge"));
    m_lastName = budget_form::field(m_moreBox, QStringLiteral("customerLastName"), QString());
    pairRow(m_firstName, m_lastName);
    m_phone = budget_form::field(m_moreBox, QStringLiteral("customerPhone"), QStringLiteral("chat"));
    m_phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    more->addWidget(m_phone);
    m_email = budget_form::field(m_moreBox, QStringLiteral("customerEmail"), QStringLiteral("alternate_email"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    more->addWidget(m_email);
    m_document = budget_form::field(m_moreBox, QStringLiteral("customerDocument"), QStringLiteral("badge"));
    m_address = budget_form::field(m_moreBox, QStringLiteral("customerAddress"), QStringLiteral("place"));
    pairRow(m_document, m_address);
    // An error is removed as soon as its field is edited, not at the next validate(). The name
    // isn't in this list because its own handler also drops the customer link.
    for (TextField *f : details())
        connect(f->edit(), &QLineEdit::textEdited, this, [this, f] {
            f->setError({});
            emit edited();
        });
    column->addWidget(m_moreBox);
}

// The fields inside the folding group. The name stays outside it, so it doesn't count when
// render() decides whether the group has something to show.
QList<TextField *> BudgetCustomerPanel::details() const {
    return {m_firstName, m_lastName, m_phone, m_email, m_document, m_address};
}

QString BudgetCustomerPanel::email() const { return m_email->trimmedText(); }

// Replaces every field, emptying those the quote lacks, so nothing is left from an earlier quote.
// It emits no edited().
void BudgetCustomerPanel::fill(const Budget &b) {
    m_name->setText(b.customerName.value_or(QString()));
    m_firstName->setText(b.customerFirstName.value_or(QString()));
    m_lastName->setText(b.customerLastName.value_or(QString()));
    m_email->setText(b.customerEmail.value_or(QString()));
    m_phone->setText(b.customerPhone.value_or(QString()));
    m_document->setText(b.customerDocument.value_or(QString()));
    m_address->setText(b.customerAddress.value_or(QString()));
    m_customerId = b.customerId;
    // Lets the next render() that isn't loading decide afresh whether the group starts open for
    // this quote.
    m_moreDecided = false;
}

// Links the saved customer and copies its details. Names, email and phone are overwritten even
// when the customer has none, while document and address change only when there is something to
// put there. It emits no edited(), so the caller must render to show the card.
void BudgetCustomerPanel::use(const Customer &c) {
    m_customerId = c.id;
    m_name->setText(c.name);
    m_firstName->setText(c.firstName.value_or(QString()));
    m_lastName->setText(c.lastName.value_or(QString()));
    m_email->setText(c.email.value_or(QString()));
    m_phone->setText(c.phone.value_or(QString()));
    const QString ruc = c.ruc.value_or(QString()).trimmed();
    // The ruc comes first and the dni stands in when it is missing or blank. With a ruc of "  "
    // and a dni of "12345678", the field gets "12345678".
    const QString document = !ruc.isEmpty() ? ruc : c.dni.value_or(QString()).trimmed();
    if (!document.isEmpty())
        m_document->setText(document);
    const QString address = c.address.value_or(QString()).trimmed();
    if (!address.isEmpty())
        m_address->setText(address);
}

// Clears only the link; the copied details stay in the fields as ordinary text.
void BudgetCustomerPanel::unlink() {
    m_customerId.reset();
    emit edited();
}

// Takes a name from outside the panel without touching the customer link. A blank one is ignored,
// so it can't wipe what is already there.
void BudgetCustomerPanel::takeName(const QString &name) {
    if (!name.trimmed().isEmpty())
        m_name->setText(name.trimmed());
}

// Fills only the customer part of the form and leaves its other members as they were. The link and
// the texts go out separately, so details edited after picking a customer are the ones written.
void BudgetCustomerPanel::writeTo(BudgetForm &f) const {
    f.customerId = m_customerId;
    f.customerName = budget_form::textOrNone(m_name->text());
    f.customerFirstName = budget_form::textOrNone(m_firstName->text());
    f.customerLastName = budget_form::textOrNone(m_lastName->text());
    f.customerEmail = budget_form::textOrNone(m_email->text());
    f.customerPhone = budget_form::textOrNone(m_phone->text());
    f.customerDocument = budget_form::textOrNone(m_document->text());
    f.customerAddress = budget_form::textOrNone(m_address->text());
}

// Runs both checks before returning, so a bad phone and a bad email are both marked in one go. It
// changes no visibility itself: the opened group appears at the next render().
bool BudgetCustomerPanel::validate() {
    bool ok = true;
    if (!budget_figures::acceptablePhone(m_phone->text())) {
        m_phone->setError(AppLocalizations::current().unreadablePhone());
        ok = false;
    }
    if (!budget_figures::acceptableEmail(m_email->text())) {
        m_email->setError(AppLocalizations::current().unreadableEmail());
        ok = false;
    }
    // A message under a closed group would say nothing: the group opens to show it.
    if (!ok)
        m_moreOpen = true;
    return ok;
}

// Records an explicit choice. Marking it as decided stops render() from replacing it with its own
// starting state.
void BudgetCustomerPanel::setMoreOpen(bool open) {
    m_moreOpen = open;
    m_moreDecided = true;
}

void BudgetCustomerPanel::retranslate() {
    m_title->setText(tr2(QStringLiteral("Cliente"), QStringLiteral("Customer")));
    m_caption->setText(
        tr2(QStringLiteral("Con el número de WhatsApp o el correo puedes enviarle la cotización desde aquí. Ninguno es "
                           "obligatorio: también puedes copiar el enlace o darle el PDF."),
            QStringLiteral("With a WhatsApp number or an email you can send the quote from here. Neither is required — "
                           "you can also copy the link or hand over the PDF.")));
    m_nameLabel->setText(tr2(QStringLiteral("Nombre del cliente"), QStringLiteral("Customer name")));
    m_name->setPlaceholder(tr2(QStringLiteral("ej. María Quispe"), QStringLiteral("e.g. María Quispe")));
    m_pick->setCaption(tr2(QStringLiteral("Elegir cliente guardado"), QStringLiteral("Pick a saved customer")));
    m_card->setTitle(tr2(QStringLiteral("CLIENTE GUARDADO"), QStringLiteral("SAVED CUSTOMER")));
    m_cardEmpty->setText(
        tr2(QStringLiteral("Sin datos de contacto guardados"), QStringLiteral("No contact details saved")));
    m_unlink->setCaption(tr2(QStringLiteral("Soltar"), QStringLiteral("Unlink")));
    m_firstName->setLabel(tr2(QStringLiteral("Nombres (opcional)"), QStringLiteral("First name (optional)")));
    m_lastName->setLabel(tr2(QStringLiteral("Apellidos (opcional)"), QStringLiteral("Last name (optional)")));
    m_phone->setLabel(tr2(QStringLiteral("Número de WhatsApp"), QStringLiteral("WhatsApp number")));
    // The sample number follows the country given to the constructor.
    m_phone->setPlaceholder(AppLocalizations::current().phoneExample(m_country));
    m_email->setLabel(tr2(QStringLiteral("Correo electrónico (opcional)"), QStringLiteral("Email (optional)")));
    m_email->setPlaceholder(tr2(QStringLiteral("nombre@correo.com"), QStringLiteral("name@example.com")));
    m_document->setLabel(tr2(QStringLiteral("Documento (opcional)"), QStringLiteral("Document (optional)")));
    m_address->setLabel(tr2(QStringLiteral("Dirección (opcional)"), QStringLiteral("Address (optional)")));
    // Save checks the number and the address: what it may say under them
    // keeps its room, so the fields below and the buttons stay where they were.
    m_phone->keepRoomFor({AppLocalizations::current().unreadablePhone()});
    m_email->keepRoomFor({AppLocalizations::current().unreadableEmail()});
}

// Busy only blocks picking a customer. Loading holds back the choice of whether the group starts
// open, since the fields may not be filled yet.
void BudgetCustomerPanel::render(bool busy, bool loading) {
    m_pick->setEnabled(!busy);
    m_card->setVisible(m_customerId.has_value());
    // Read from the fields, not from the saved record, so the card follows what the user types.
    // The order must match kCustomerCardIcons, as the loop pairs them by index.
    const QString values[] = {m_phone->trimmedText(), m_email->trimmedText(), m_document->trimmedText(),
                              m_address->trimmedText()};
    bool any = false;
    for (int i = 0; i < m_cardLines.size(); ++i) {
        m_cardLines.at(i).first->setVisible(!values[i].isEmpty());
        m_cardLines.at(i).second->setText(values[i]);
        any = any || !values[i].isEmpty();
    }
    // Counts only the card's four lines, so a customer with just a first and last name still gets
    // the message that no contact details are saved.
    m_cardEmpty->setVisible(!any);

    // Decides once per fill(), so the group doesn't spring open while the user types or after they
    // have closed it.
    if (!m_moreDecided && !loading) {
        m_moreDecided = true;
        bool detail = false;
        for (TextField *f : details())
            detail = detail || !f->trimmedText().isEmpty();
        // A quote with a phone but no saved customer starts open. With a saved customer it starts
        // closed, as the card already shows the contact details, and with no details at all it
        // starts closed too.
        m_moreOpen = !m_customerId && detail;
    }
    m_moreBox->setVisible(m_moreOpen);
    m_moreToggle->setCaption(tr2(QStringLiteral("Más datos del cliente"), QStringLiteral("More customer details")));
    m_moreToggle->setIconName(m_moreOpen ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), true);
}
