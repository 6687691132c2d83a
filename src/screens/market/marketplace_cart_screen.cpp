/*
 * Shows the basket of one shop and sends it as an order. The members hold the state (lines,
 * delivery, payment, receipt, error, busy flag); handlers change them and call render(), which
 * draws the page again from them. send() checks what is missing, places the order, then uploads
 * the receipt under the id the server gave, and finishPlaced() closes the page with the purchase,
 * which open() hands to its caller. Network and picker answers can come after the page is gone, so
 * they hold it through a QPointer and test it first.
 */
#include "screens/market/marketplace_cart_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/market_api.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/locale_controller.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"
#include "shell/refusal_room.h"
#include "ui/address_field.h"
#include "ui/camera_capture_screen.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/refresh_keys.h"
#include "ui/remote_image.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Used twice: offered in the file picker together with pdf, and tested against a picked file's
// suffix to decide whether its bytes are read for a preview.
const QStringList kCartPictureTypes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp"), QStringLiteral("heic")};
const ImagePicker::Options kCartPhotoOptions{1600, 70};

// Deleting a layout item does not delete its widget, so both are released here. The widget goes
// through deleteLater() because a redraw often starts in the click of a button inside the very row
// being cleared, and that button must outlive its own signal.
void clearLayout(QVBoxLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QString pictureError(const QString &why) {
    return tr2(QStringLiteral("No se pudo obtener la imagen"), QStringLiteral("Could not get image")) +
           QStringLiteral(": ") + why;
}

// What Place refuses before sending, in the order it checks.
enum class Missing { Address, Payment, Receipt };

// Serves both send(), for the one refusal that applies, and render(), which passes all three texts
// to reserve their room.
QString missingText(Missing what) {
    switch (what) {
    case Missing::Address:
        return tr2(QStringLiteral("Pon la dirección donde quieres recibirlo."),
                   QStringLiteral("Enter the address where you want it delivered."));
    case Missing::Payment:
        return tr2(QStringLiteral("Elige con qué pagaste para que el vendedor sepa dónde buscar tu pago."),
                   QStringLiteral("Pick how you paid so the seller knows where to look for it."));
    case Missing::Receipt:
        return tr2(QStringLiteral("Adjunta el voucher del pago para que el vendedor lo pueda verificar."),
                   QStringLiteral("Attach the payment receipt so the seller can check it."));
    }
    return {};
}

} // namespace

// A line with a variant is bound by the variant's stock; the item's own stock counts only when
// there is none.
qint64 MarketplaceCartScreen::stockLimit(const CartLine &line) {
    return line.variant ? line.variant->stock : line.item.stock;
}

// Works on a copy and returns it, so the caller decides what to do with the result. An index
// outside the list changes nothing, and a wanted quantity of 0 or less removes the line.
QList<CartLine> MarketplaceCartScreen::withQuantity(const QList<CartLine> &lines, int index, int wanted) {
    QList<CartLine> out = lines;
    if (index < 0 || index >= out.size())
        return out;
    if (wanted <= 0) {
        out.removeAt(index);
        return out;
    }
    // A refresh may have brought the limit below 1: the line then stays at
    // one unit, and placing it gets the shop's refusal.
    const qint64 limit = stockLimit(out.at(index));
    // std::clamp needs a low bound no higher than the high one, so a limit below 1 is handled
    // before it. With a limit of 5, wanting 8 gives 5; with a limit of 0, wanting 3 gives 1. The
    // result never exceeds wanted, so the cast back to int loses nothing.
    out[index] = out.at(index).withQuantity(limit < 1 ? 1 : int(std::clamp<qint64>(wanted, 1, limit)));
    return out;
}

// Matches by id and keeps the order and number of lines: a line whose item or variant is no longer
// in the fresh catalogue stays as it was instead of vanishing from the basket. Quantities are not
// cut here. With 5 in the basket and stock down to 3, the line still says 5, its plus button is
// off, and one click on minus asks for 4 and lands on 3.
QList<CartLine> MarketplaceCartScreen::refreshed(const QList<CartLine> &lines, const MarketplaceCatalog &fresh) {
    QList<CartLine> out;
    for (const CartLine &line : lines) {
        const auto item = std::find_if(fresh.items.begin(), fresh.items.end(),
                                       [&](const MarketplaceItem &i) { return i.id == line.item.id; });
        if (item == fresh.items.end()) {
            out.append(line);
            continue;
        }
        // Stays empty for a line that had no variant, even when the fresh item has some.
        std::optional<MarketplaceVariant> variant;
        if (line.variant) {
            const auto v = std::find_if(item->variants.begin(), item->variants.end(),
                                        [&](const MarketplaceVariant &x) { return x.id == line.variant->id; });
            if (v == item->variants.end()) {
                out.append(line);
                continue;
            }
            variant = *v;
        }
        out.append(CartLine{*item, variant, line.quantity});
    }
    return out;
}

// Without a navigator around the given widget nothing is opened and done is not called. Otherwise
// done gets the purchase, or none when the page closes with any other result.
void MarketplaceCartScreen::open(ApiService &api, Session &session, QWidget *from, const MarketplaceCatalog &catalogue,
                                 const QList<CartLine> &lines, QObject *context,
                                 std::function<void(std::optional<Purchase>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->push(new MarketplaceCartScreen(api, session, catalogue, lines), context,
                    [done = std::move(done)](const QVariant &result) {
                        if (!done)
                            return;
                        if (result.canConvert<Purchase>() && result.isValid())
                            done(result.value<Purchase>());
                        else
                            done(std::nullopt);
                    });
}

MarketplaceCartScreen::MarketplaceCartScreen(ApiService &api, Session &session, const MarketplaceCatalog &catalogue,
                                             const QList<CartLine> &lines, QWidget *parent)
    : Page(tr2(QStringLiteral("Carrito"), QStringLiteral("Basket")), parent), m_api(api), m_session(session),
      m_catalogue(catalogue), m_lines(lines) {
    setObjectName(QStringLiteral("marketplaceCartScreen"));
    body()->setSpacing(Metrics::kSectionGap);
    m_empty = new TextLabel(tr2(QStringLiteral("Tu carrito está vacío."), QStringLiteral("Your cart is empty.")),
                            TextStyle::Body, ColorRole::Muted, this);
    m_empty->setObjectName(QStringLiteral("cartEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    body()->addWidget(m_empty, 1);
    // Everything but the empty notice lives in this one widget, so render() can swap the two with
    // a pair of setVisible calls. Its column must exist before the setup calls, which append to
    // it; their order is the order on screen.
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Metrics::kSectionGap);
    body()->addWidget(m_content);
    setupLines();
    setupDelivery();
    setupNote();
    setupPayment();
    setupTotal();
    body()->addStretch();
    addRefreshKeys(this, [this] { refresh(); });
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forNew(
            tr2(QStringLiteral("¿Descartar este pedido?"), QStringLiteral("Discard this order?")));
    });
    // Comes last because it uses the note, the error line, the total and the button without
    // testing them for null.
    render();
}

// Added up from the lines on each call and not stored, so a changed quantity or a refreshed price
// only needs a render() to show in the total.
Cents MarketplaceCartScreen::total() const {
    return Cents::sum(m_lines, [](const CartLine &line) { return line.total(); });
}

// The rows get a container of their own, so that clearing them in renderLines() leaves the rest of
// the column alone.
void MarketplaceCartScreen::setupLines() {
    auto *rows = new QWidget(m_content);
    m_lineRows = new QVBoxLayout(rows);
    m_lineRows->setContentsMargins(0, 0, 0, 0);
    m_lineRows->setSpacing(Metrics::kSpace8);
    m_content->layout()->addWidget(rows);
}

// For a shop that does not deliver, the two tiles and the address field are not made and their
// pointers stay null; render() and send() test for that.
void MarketplaceCartScreen::setupDelivery() {
    if (!m_catalogue.delivers)
        return;
    // The cast holds because the constructor gives m_content a QVBoxLayout; the other setup
    // methods rely on the same thing.
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    auto *label = new SectionHeader(tr2(QStringLiteral("¿Cómo lo recibes?"), QStringLiteral("How do you want it?")),
                                    m_content);
    label->setCapitals(false);
    column->addWidget(label);
    m_pickup = new ChoiceTile(QStringLiteral("storefront"), true, m_content);
    m_pickup->setObjectName(QStringLiteral("cartPickup"));
    m_pickup->setTexts(tr2(QStringLiteral("Recojo en la tienda"), QStringLiteral("Pick up at the shop")), QString());
    connect(m_pickup, &QAbstractButton::clicked, this, [this] { chooseDelivery(false); });
    column->addWidget(m_pickup);
    // Blank parts are left out so that no separator stands alone: an area "Centro" with the note
    // "Gratis" reads "Centro · Gratis", and with a blank note just "Centro".
    QStringList subtitle;
    for (const std::optional<QString> &part : {m_catalogue.deliveryArea, m_catalogue.deliveryNote})
        if (part && !part->trimmed().isEmpty())
            subtitle << *part;
    m_deliver = new ChoiceTile(QStringLiteral("local_shipping"), true, m_content);
    m_deliver->setObjectName(QStringLiteral("cartDelivery"));
    m_deliver->setTexts(tr2(QStringLiteral("Delivery a mi dirección"), QStringLiteral("Deliver to my address")),
                        subtitle.join(QStringLiteral(" · ")));
    connect(m_deliver, &QAbstractButton::clicked, this, [this] { chooseDelivery(true); });
    column->addWidget(m_deliver);
    m_address = new AddressField(
        tr2(QStringLiteral("Dirección de entrega"), QStringLiteral("Delivery address")),
        tr2(QStringLiteral("Calle, número, referencia"), QStringLiteral("Street, number, landmark")),
        PlaceLookups::shared(), m_content);
    m_address->setObjectName(QStringLiteral("cartAddress"));
    // The field gets an origin only when both coordinates are known; half a position is not passed
    // on.
    if (const auto book = m_session.activeIssueToTrack(); book && book->latitude && book->longitude)
        m_address->setOrigin(GeoPoint{*book->latitude, *book->longitude});
    // Picking a place supplies the coordinates that send() adds to a delivery order. It also drops
    // the error on view, which may be the very refusal for a missing address.
    connect(m_address, &AddressField::placePicked, this, [this](const PlaceDetail &place) {
        m_lat = place.lat;
        m_lng = place.lng;
        m_error.reset();
        render();
    });
    column->addWidget(m_address);
}

void MarketplaceCartScreen::setupNote() {
    m_note = new TextField(tr2(QStringLiteral("Nota para el vendedor"), QStringLiteral("Note for the seller")),
                           m_content);
    m_note->setName(QStringLiteral("cartNote"));
    m_note->setLeadingIcon(QStringLiteral("chat_bubble_outline"));
    // The same constant caps the input and stands in the counter, so the two must change together.
    // The counter counts the text as typed, spaces at the ends included, while send() trims it.
    m_note->edit()->setMaxLength(kNoteLength);
    connect(m_note, &TextField::textChanged, this,
            [this] { m_note->setHelper(QStringLiteral("%1/%2").arg(m_note->text().size()).arg(kNoteLength)); });
    // textChanged has not fired yet, so the first count is written by hand.
    m_note->setHelper(QStringLiteral("0/%1").arg(kNoteLength));
    m_content->layout()->addWidget(m_note);
}

// A shop that lists no payment options gets neither cards nor a receipt row. Both pointers then
// stay null, the two render methods return at once, and send() asks for neither a payment nor a
// receipt.
void MarketplaceCartScreen::setupPayment() {
    if (m_catalogue.payments.isEmpty())
        return;
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    column->addWidget(new SectionHeader(tr2(QStringLiteral("Cómo pagar"), QStringLiteral("How to pay")), m_content));
    auto *explain = new TextLabel(tr2(QStringLiteral("Le pagas directo al vendedor. Tarvik no cobra ni retiene nada. "
                                                     "Haz clic en el número para copiarlo."),
                                      QStringLiteral("You pay the seller directly. Tarvik does not charge or keep "
                                                     "anything. Click a number to copy it.")),
                                  TextStyle::Small, ColorRole::Muted, m_content);
    explain->setWordWrap(true);
    column->addWidget(explain);
    auto *cards = new QWidget(m_content);
    m_paymentCards = new QVBoxLayout(cards);
    m_paymentCards->setContentsMargins(0, 0, 0, 0);
    m_paymentCards->setSpacing(Metrics::kSpace8);
    column->addWidget(cards);
    // Only the holder is made here; renderReceipt() fills it anew on each draw.
    m_receiptRow = new QWidget(m_content);
    auto *holder = new QVBoxLayout(m_receiptRow);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_receiptRow);
}

void MarketplaceCartScreen::setupTotal() {
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    m_errorLabel = new TextLabel(QString(), TextStyle::Small, ColorRole::Danger, m_content);
    m_errorLabel->setObjectName(QStringLiteral("cartError"));
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);
    auto *row = new QHBoxLayout;
    row->addWidget(new TextLabel(QStringLiteral("Total"), TextStyle::TitleMedium, ColorRole::Text, m_content));
    row->addStretch();
    m_totalLabel = new TextLabel(QString(), TextStyle::Headline, ColorRole::Text, m_content);
    m_totalLabel->setObjectName(QStringLiteral("cartTotal"));
    row->addWidget(m_totalLabel);
    column->addLayout(row);
    m_place = new Button(tr2(QStringLiteral("Hacer el pedido"), QStringLiteral("Place the order")),
                         Button::Kind::Primary, m_content);
    m_place->setObjectName(QStringLiteral("cartPlace"));
    m_place->setDefault(true);
    connect(m_place, &QPushButton::clicked, this, &MarketplaceCartScreen::send);
    column->addWidget(m_place);
}

// The one place where state becomes visible: a method that changes a member calls this afterwards.
// Lines, payment cards and the receipt row are thrown away and rebuilt, whereas the address and
// note fields are kept, so what the buyer has typed survives a redraw.
void MarketplaceCartScreen::render() {
    const bool empty = m_lines.isEmpty();
    m_empty->setVisible(empty);
    m_content->setVisible(!empty);
    renderLines();
    // One test covers all three widgets, since setupDelivery() makes them together or not at all.
    if (m_pickup) {
        m_pickup->setChosen(!m_delivery);
        m_deliver->setChosen(m_delivery);
        m_address->setVisible(m_delivery);
    }
    m_note->setPlaceholder(
        m_delivery
            ? tr2(QStringLiteral("Timbre malogrado, llamar a la puerta"), QStringLiteral("Buzzer is broken, please knock"))
            : tr2(QStringLiteral("Lo recojo después de las 6"), QStringLiteral("I will pick it up after six")));
    renderPayment();
    renderReceipt();
    // Place's refusal comes over the total and the button just clicked: the
    // line keeps the room of what it may say, so Place stays under the
    // pointer.
    keepRefusalRoom(m_errorLabel,
                    {missingText(Missing::Address), missingText(Missing::Payment), missingText(Missing::Receipt)});
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_totalLabel->setText(money(total(), m_catalogue.currency));
    m_place->setBusy(m_busy);
    // Off while an order is on its way and when the basket is empty, the same two conditions on
    // which send() returns without doing anything.
    m_place->setEnabled(!m_busy && !empty);
}

// All rows are rebuilt even when one changed: names and click handlers carry the row's index, and
// removing a line shifts the indices after it.
void MarketplaceCartScreen::renderLines() {
    clearLayout(m_lineRows);
    for (int i = 0; i < m_lines.size(); ++i)
        m_lineRows->addWidget(lineRow(i, m_lineRows->parentWidget()));
}

QWidget *MarketplaceCartScreen::lineRow(int index, QWidget *parent) {
    // This reference is good only while the row is being built, because setQuantity() and
    // refresh() replace m_lines. The handlers below therefore capture the index and look the line
    // up again.
    const CartLine &line = m_lines.at(index);
    auto *card = new Card(parent);
    card->setObjectName(QStringLiteral("cartLine_%1").arg(index));
    card->body()->setContentsMargins(Metrics::kSpace12, Metrics::kSpace10, Metrics::kSpace12, Metrics::kSpace10);
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *name = new TextLabel(line.label(), TextStyle::BodyStrong, ColorRole::Text, card);
    name->setWordWrap(true);
    texts->addWidget(name);
    const Cents unit = line.variant ? line.variant->price : line.item.price;
    texts->addWidget(new TextLabel(money(unit, m_catalogue.currency), TextStyle::Small, ColorRole::Muted, card));
    row->addLayout(texts, 1);
    // At a quantity of 1 the next click asks for 0, which removes the line, so the icon changes to
    // say so.
    auto *minus = new IconButton(line.quantity == 1 ? QStringLiteral("delete") : QStringLiteral("remove"),
                                 tr2(QStringLiteral("Quitar uno"), QStringLiteral("One less")), card);
    minus->setObjectName(QStringLiteral("cartMinus_%1").arg(index));
    // A cleared row lives on until the event loop deletes it, and by then the list may be shorter,
    // hence the check before at().
    connect(minus, &QAbstractButton::clicked, this, [this, index] {
        if (index < m_lines.size())
            setQuantity(index, m_lines.at(index).quantity - 1);
    });
    row->addWidget(minus);
    auto *quantity = new TextLabel(QString::number(line.quantity), TextStyle::TitleMedium, ColorRole::Text, card);
    quantity->setObjectName(QStringLiteral("cartQuantity_%1").arg(index));
    row->addWidget(quantity);
    auto *plus = new IconButton(QStringLiteral("add"), tr2(QStringLiteral("Uno más"), QStringLiteral("One more")), card);
    plus->setObjectName(QStringLiteral("cartPlus_%1").arg(index));
    // Strictly below the limit: with 3 in stock the button works at 2 and is off at 3.
    // withQuantity() would clamp a fourth unit anyway.
    plus->setEnabled(line.quantity < stockLimit(line));
    connect(plus, &QAbstractButton::clicked, this, [this, index] {
        if (index < m_lines.size())
            setQuantity(index, m_lines.at(index).quantity + 1);
    });
    row->addWidget(plus);
    card->body()->addLayout(row);
    return card;
}

void MarketplaceCartScreen::renderPayment() {
    if (!m_paymentCards)
        return;
    clearLayout(m_paymentCards);
    for (const PaymentOption &option : m_catalogue.payments)
        m_paymentCards->addWidget(paymentCard(option, m_paymentCards->parentWidget()));
}

QWidget *MarketplaceCartScreen::paymentCard(const PaymentOption &option, QWidget *parent) {
    auto *tile = new ChoiceTile(option.isQr() ? QStringLiteral("qr_code_2") : QStringLiteral("account_balance"), true,
                                parent);
    tile->setObjectName(QStringLiteral("payment_%1").arg(option.id));
    tile->setTexts(option.label, option.subtitle());
    // Compared by id, because m_payment is a copy of the option and not a pointer into the
    // catalogue.
    tile->setChosen(m_payment && m_payment->id == option.id);
    // The option is captured by value, so the handler does not depend on the reference this method
    // was given.
    connect(tile, &QAbstractButton::clicked, this, [this, option] { choosePayment(option); });
    const std::optional<QString> number = option.number();
    const QString cci = option.cci.value_or(QString()).trimmed();
    // With no picture, number or CCI there is nothing to put in a footer, and the plain tile is
    // enough.
    if (!option.imageUrl && !number && cci.isEmpty())
        return tile;
    // What the buyer copies stands in the card it belongs to.
    auto *details = new QWidget;
    auto *row = new QHBoxLayout(details);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Metrics::kSpace10);
    if (option.imageUrl) {
        auto *picture = new RemoteImage(
            *option.imageUrl, RemoteImageBox{Metrics::kLeadLarge, Metrics::kLeadLarge, std::nullopt}, nullptr, details);
        picture->setFixedSize(Metrics::kLeadLarge, Metrics::kLeadLarge);
        row->addWidget(picture);
    }
    if (number) {
        auto *copyNumber = new Button(*number, Button::Kind::Link, details);
        copyNumber->setObjectName(QStringLiteral("paymentNumber_%1").arg(option.id));
        copyNumber->setIconName(QStringLiteral("content_copy"), true);
        connect(copyNumber, &QPushButton::clicked, this, [this, n = *number] { copy(n); });
        row->addWidget(copyNumber);
    }
    if (!cci.isEmpty()) {
        // The prefix is only for the button's text; the clipboard gets the trimmed value alone.
        auto *copyCci = new Button(QStringLiteral("CCI ") + cci, Button::Kind::Link, details);
        copyCci->setObjectName(QStringLiteral("paymentCci_%1").arg(option.id));
        connect(copyCci, &QPushButton::clicked, this, [this, cci] { copy(cci); });
        row->addWidget(copyCci);
    }
    row->addStretch();
    tile->setFooter(details);
    return tile;
}

// The row has three looks: a thumbnail when the preview decodes as an image, a document icon when
// something is attached but gives no image (a pdf, or a picture format Qt cannot read here), and a
// muted receipt icon when nothing is attached.
void MarketplaceCartScreen::renderReceipt() {
    if (!m_receiptRow)
        return;
    auto *holder = static_cast<QVBoxLayout *>(m_receiptRow->layout());
    clearLayout(holder);
    const bool attached = m_receiptPath.has_value();
    auto *row = new LabelledRow(QString(), m_receiptRow);
    row->setObjectName(QStringLiteral("cartReceipt"));
    row->setFramed(true);
    row->setClickable(true);
    row->setEnabled(!m_busy);
    QImage preview;
    if (m_receiptPreview)
        preview = QImage::fromData(*m_receiptPreview);
    if (!preview.isNull()) {
        auto *thumb = new QLabel(row);
        thumb->setFixedSize(Metrics::kLeadTile, Metrics::kLeadTile);
        // Scaling by expanding fills the square and lets the longer side overflow, then copy()
        // cuts from the top left corner. A picture of 800 by 1600 becomes one tile wide and two
        // tiles high, and its upper half is shown.
        thumb->setPixmap(QPixmap::fromImage(
            preview.scaled(Metrics::kLeadTile, Metrics::kLeadTile, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .copy(0, 0, Metrics::kLeadTile, Metrics::kLeadTile)));
        row->setLeading(thumb);
    } else if (attached) {
        row->setIcon(QStringLiteral("description"), ColorRole::Income);
    } else {
        row->setIcon(QStringLiteral("receipt_long"), ColorRole::Muted);
    }
    if (!attached) {
        row->setTitle(tr2(QStringLiteral("Adjuntar el voucher del pago"), QStringLiteral("Attach the payment receipt")));
        row->setCaption(tr2(QStringLiteral("Foto del Yape, del Plin o de la transferencia. Así el vendedor no tiene que "
                                           "pedírtelo."),
                            QStringLiteral("A photo of the transfer or the app. That way the seller does not have to "
                                           "ask for it.")));
    } else {
        // Camera and gallery pictures are set without a name and get the general title; a picked
        // file shows its own file name.
        row->setTitle(m_receiptName.value_or(tr2(QStringLiteral("Voucher adjunto"), QStringLiteral("Receipt attached"))));
        auto *remove = new IconButton(QStringLiteral("close"),
                                      tr2(QStringLiteral("Quitar adjunto"), QStringLiteral("Remove attachment")), row);
        remove->setObjectName(QStringLiteral("cartReceiptRemove"));
        remove->setEnabled(!m_busy);
        connect(remove, &QAbstractButton::clicked, this, &MarketplaceCartScreen::clearReceipt);
        row->setTrailing(remove);
    }
    connect(row, &QAbstractButton::clicked, this, &MarketplaceCartScreen::pickReceipt);
    holder->addWidget(row);
}

// Both row buttons come through here, so removal and the stock limit are decided in withQuantity()
// alone. Taking out the last line leaves the list empty, and render() switches to the empty
// notice.
void MarketplaceCartScreen::setQuantity(int index, int wanted) {
    m_lines = withQuantity(m_lines, index, wanted);
    render();
}

void MarketplaceCartScreen::chooseDelivery(bool delivery) {
    // Delivery cannot be switched on for a shop that does not deliver, whatever the caller asks.
    m_delivery = delivery && m_catalogue.delivers;
    m_error.reset();
    render();
}

// Clicking the chosen option again clears the choice, and leaves the error.
void MarketplaceCartScreen::choosePayment(const PaymentOption &option) {
    if (m_payment && m_payment->id == option.id) {
        m_payment.reset();
    } else {
        m_payment = option;
        m_error.reset();
    }
    render();
}

// Path, name and preview are replaced together, so the row cannot show the name or picture of an
// earlier attachment. The path is what gets uploaded; the preview serves only the thumbnail.
void MarketplaceCartScreen::setReceipt(const QString &path, const std::optional<QString> &name,
                                       const std::optional<QByteArray> &preview) {
    m_receiptPath = path;
    m_receiptName = name;
    m_receiptPreview = preview;
    m_error.reset();
    render();
}

// Unlike setReceipt(), this leaves the error on view, since taking a receipt away cannot answer a
// refusal.
void MarketplaceCartScreen::clearReceipt() {
    m_receiptPath.reset();
    m_receiptName.reset();
    m_receiptPreview.reset();
    render();
}

void MarketplaceCartScreen::pickReceipt() {
    // The receipt must not change while an order is being sent; the row and its remove button are
    // disabled for the same reason.
    if (m_busy)
        return;
    PickSourceLabels labels;
    labels.title = tr2(QStringLiteral("Adjuntar el voucher del pago"), QStringLiteral("Attach the payment receipt"));
    labels.camera = tr2(QStringLiteral("Tomar una foto"), QStringLiteral("Take a photo"));
    labels.gallery = tr2(QStringLiteral("Elegir una imagen"), QStringLiteral("Choose a picture"));
    labels.file = tr2(QStringLiteral("Subir un archivo"), QStringLiteral("Upload a file"));
    if (m_receiptPath)
        labels.remove = tr2(QStringLiteral("Quitar adjunto"), QStringLiteral("Remove attachment"));
    // The sheet and the pickers answer later, when the page may already be closed, so each
    // callback checks this pointer before touching it.
    QPointer<MarketplaceCartScreen> self(this);
    // Shared by camera and gallery. No path means nothing was picked and the present receipt
    // stays. A file that cannot be opened also leaves it in place and only shows a message.
    auto photo = [self](std::optional<QString> path) {
        if (!self || !path)
            return;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            return SnackBar::show(self, pictureError(file.errorString()));
        self->setReceipt(*path, std::nullopt, file.readAll());
    };
    showPickSourceSheet(this, labels, this, [self, photo](std::optional<PickSource> source) {
        if (!self || !source)
            return;
        switch (*source) {
        case PickSource::Camera: CameraCaptureScreen::capture(self, kCartPhotoOptions, self, photo); break;
        case PickSource::Gallery: ImagePicker::pickFromGallery(self, kCartPhotoOptions, self, photo); break;
        case PickSource::Remove: self->clearReceipt(); break;
        case PickSource::File:
            FilePicker::pick(self, kCartPictureTypes + QStringList{QStringLiteral("pdf")}, self,
                             [self](std::optional<QString> path) {
                                 if (!self || !path)
                                     return;
                                 const QFileInfo info(*path);
                                 // Stays empty for a pdf, which is attached by its path without
                                 // being read here.
                                 std::optional<QByteArray> preview;
                                 // The suffix is lowered first, so "IMG.JPG" counts as a picture.
                                 // One that cannot be opened is refused at this point, before it
                                 // replaces the receipt already attached.
                                 if (kCartPictureTypes.contains(info.suffix().toLower())) {
                                     QFile file(*path);
                                     if (!file.open(QIODevice::ReadOnly))
                                         return SnackBar::show(self, pictureError(file.errorString()));
                                     preview = file.readAll();
                                 }
                                 self->setReceipt(*path, info.fileName(), preview);
                             });
            break;
        }
    });
}

void MarketplaceCartScreen::copy(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    SnackBar::show(this, tr2(QStringLiteral("Copiado"), QStringLiteral("Copied")), kCopiedMs);
}

// Lines take the fresh items and variants with their quantities as they are;
// delivery, payment options and currency stay those the cart was given.
void MarketplaceCartScreen::refresh() {
    QPointer<MarketplaceCartScreen> self(this);
    m_refreshCall = m_api.market().fetchMarketplaceShop(m_catalogue.token, std::nullopt, this,
                                                        [self](Result<MarketplaceCatalog> r) {
                                                            if (!self)
                                                                return;
                                                            if (r.ok()) {
                                                                // Starts from the lines as they are when the answer
                                                                // arrives, so quantities changed during the request
                                                                // are kept. A failure leaves the lines untouched and
                                                                // only sets the error.
                                                                self->m_lines = refreshed(self->m_lines, r.value());
                                                                self->m_error.reset();
                                                            } else {
                                                                self->m_error = errorText(r.error());
                                                            }
                                                            self->render();
                                                        });
}

// The checks run in the order of Missing and stop at the first that fails, so the buyer sees one
// refusal at a time. Payment and receipt are required only when the shop lists payment options;
// the address only for delivery.
void MarketplaceCartScreen::send() {
    if (m_lines.isEmpty() || m_busy)
        return;
    const QString address = m_address ? m_address->text().trimmed() : QString();
    const bool options = !m_catalogue.payments.isEmpty();
    if (m_delivery && address.isEmpty())
        m_error = missingText(Missing::Address);
    else if (options && !m_payment)
        m_error = missingText(Missing::Payment);
    else if (options && !m_receiptPath)
        m_error = missingText(Missing::Receipt);
    else
        m_error.reset();
    if (m_error)
        return render();
    // Set before the request leaves, so a second click returns at the top of this method instead
    // of placing the order twice.
    m_busy = true;
    render();
    // The form takes copies of the lines and the choices, so a refresh that arrives during the
    // request does not alter what was sent.
    MarketplaceOrderForm form;
    form.token = m_catalogue.token;
    form.lines = m_lines;
    const QString note = m_note->text().trimmed();
    if (!note.isEmpty())
        form.note = note;
    if (m_payment)
        form.paidWith = m_payment->label;
    form.delivery = m_delivery;
    // Address and coordinates go along only with a delivery; a pickup order leaves them out even
    // if the buyer filled in the field before changing the choice.
    if (m_delivery) {
        form.deliveryAddress = address;
        form.lat = m_lat;
        form.lng = m_lng;
    }
    // The chain belongs to the client, which outlives this screen: the order
    // and its proof go through even when the buyer has left.
    QObject *owner = &m_api;
    ApiService *api = &m_api;
    QPointer<MarketplaceCartScreen> self(this);
    // Copied out of the page because the upload below may start after the page, and its members
    // with it, is gone.
    const std::optional<QString> receipt = m_receiptPath;
    const std::optional<QString> receiptName = m_receiptName;
    // The key is asked for by the order's content: the form, the receipt's path and its name.
    // settle() is called only when the order was accepted, so a retry after a failure goes to the
    // same unsettled m_orderKey.
    const QString key = m_orderKey.forContent(MarketApi::orderContent(form, receipt, receiptName));
    m_api.market().placeMarketplaceOrder(form, key, owner, [self, api, owner, receipt, receiptName](Result<Purchase> r) {
        if (self && r.ok())
            self->m_orderKey.settle();
        // The basket stays as it was and the button is freed for another try. On success the busy
        // flag is left set, because the page is about to close.
        if (!r.ok()) {
            if (self) {
                self->m_busy = false;
                self->m_error = errorText(r.error());
                self->render();
            }
            return;
        }
        const Purchase placed = r.value();
        // When the shop lists payment options the checks above guarantee a receipt, so this way
        // out is for shops that list none.
        if (!receipt) {
            if (self)
                self->finishPlaced(placed, false);
            return;
        }
        // The upload needs the id from the first answer, so it cannot run alongside the order. It
        // goes through api and not through the page, which may be closed. If it fails, the order
        // still stands: the page closes with the purchase from the first answer and a flag for the
        // message.
        api->market().uploadOrderVoucher(placed.id, *receipt, receiptName, owner, [self, placed](Result<Purchase> u) {
            if (self)
                self->finishPlaced(u.ok() ? u.value() : placed, !u.ok());
        });
    });
}

// A failed upload changes the message, not the outcome: the page closes with the purchase either
// way. The variant given to finish() is what the handler in open() unpacks for its caller.
void MarketplaceCartScreen::finishPlaced(const Purchase &purchase, bool uploadFailed) {
    if (uploadFailed)
        SnackBar::show(this,
                       tr2(QStringLiteral("Tu pedido entró, pero el voucher no se pudo subir. Mándaselo por el chat "
                                          "del pedido."),
                           QStringLiteral("Your order went through, but the receipt did not upload. Send it in the "
                                          "order's chat.")),
                       kUploadFailedMs);
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariant::fromValue(purchase));
}
