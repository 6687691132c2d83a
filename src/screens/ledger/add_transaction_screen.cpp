/*
 * Runs the form for a new income or expense: it builds the fields, fills them from the caller's
 * arguments or from a reading of the attached receipt, and hands the finished entry to the
 * recorder. Handlers change the member state and then call render(), which draws the widgets from
 * it. An attached file goes through maybeRead() and readReceipt() to applyDraft(), and on to
 * fetchRate() when the receipt is in another currency. Read values leave m_unchecked set, which
 * makes save() ask before doSave() records. m_filling marks writes made by the code, so that the
 * amount's watchers don't take them for the user's.
 */
#include "screens/ledger/add_transaction_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/iso_time.h"
#include "core/money.h"
#include "core/typed_money.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/entry_form.h"
#include "shell/entry_recorder.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/day_field.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/photo_fill.h"
#include "ui/kit/pill.h"
#include "ui/kit/section_header.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/reading_notice.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace entry_form;

namespace {

constexpr int kAmountPixels = 34;
constexpr int kDraftPhotoHeight = 200;
constexpr int kPhotoEditDiameter = 32;

// Without a slash lastIndexOf() gives -1, so mid(0) returns the whole text: "/tmp/receipt.jpg"
// gives "receipt.jpg", and "receipt.jpg" stays as it is.
QString nameAfterSlash(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Matches a category by name, ignoring case and outer spaces, so " Food " finds "food". An empty
// name finds nothing, even if some category's own name is blank.
std::optional<qint64> categoryNamed(const QList<Category> &categories, const QString &name) {
    const QString wanted = name.trimmed().toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    // If two categories share a name, the first in the list's order wins.
    for (const Category &c : categories)
        if (c.name.trimmed().toLower() == wanted)
            return c.id;
    return std::nullopt;
}

} // namespace

// A null recorder means the shared EntryRecorder. The date starts as now, and later changes
// replace the day but keep this hour and minute.
AddTransactionScreen::AddTransactionScreen(ApiService &api, Session &session, const AddTransactionArgs &args,
                                           EntryRecorder *recorder, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session),
      m_recorder(recorder ? *recorder : EntryRecorder::instance()), m_args(args), m_type(args.type),
      m_date(Clock::now()), m_categoryId(args.categoryId) {
    setObjectName(QStringLiteral("addTransactionScreen"));
    // The setup calls below add their widgets to the body one after another, so their order is the
    // order of the form from top to bottom.
    body()->setSpacing(Metrics::kSpace10);
    setupNotices();
    setupAmount();
    setupDetails();
    setupSpread();
    setupAttachment();
    setupSave();
    // The answer calls render(), which touches the widgets of all the setup steps, so the request
    // starts after they exist.
    loadCategories();
    // Must run before watchAmount(): the amount set here would otherwise reach the watcher as if
    // the user had typed it.
    applyArgs(args);
    watchAmount();
    render();
    // The question is built when it is needed, so it names the side chosen at that moment and not
    // the one the screen opened with.
    LeaveGuard *guard = Navigator::guardLeave(this, [this] {
        return LeaveQuestion::forNew(m_type == TxnType::Income ? tr2("¿Descartar este ingreso?", "Discard this income?")
                                                               : tr2("¿Descartar este gasto?", "Discard this expense?"));
    });
    // What the assistant's draft or a receipt's reading put in the form is as
    // unsaved as what was typed, and as much work to get back.
    guard->setRule([this, guard] { return guard->typed() || m_filledIn; });
    m_amount->setFocus();
    QPointer<AddTransactionScreen> self(this);
    // Waits for the event loop, so a reading and its notice start after the constructor has
    // returned and the caller has had the chance to show the screen.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->maybeRead();
    });
    // The assistant's status can come after the screen opened (a first
    // session asks for it at sign-in): the read button and the reading follow.
    connect(&m_session, &Session::aiEnabledChanged, this, [this] {
        render();
        maybeRead();
    });
}

// Judges by the extension alone, in either case: "IMG.JPG" is an image, while "scan.pdf" and a
// name without a dot are not. The file isn't opened; renderAttachment() deals with a picture that
// fails to load.
bool AddTransactionScreen::looksLikeImage(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList kinds = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
                                      QStringLiteral("gif")};
    return kinds.contains(name.mid(dot + 1).toLower());
}

// Upper case on this side and in applyDraft() lets the two codes be compared directly.
QString AddTransactionScreen::currencyCode() const { return m_session.currencyCode().toUpper(); }

// ---- Building the form -------------------------------------------------------------

// The review banner of a read receipt and the card of a receipt in another currency.
void AddTransactionScreen::setupNotices() {
    // Both boxes join the layout here whatever the state; renderNotices() decides when each is
    // visible.
    m_checkBanner = new NoticeBox(NoticeBox::Tone::Warning, this);
    m_checkBanner->setObjectName(QStringLiteral("checkBanner"));
    m_checkBanner->setIconName(QStringLiteral("visibility"));
    m_checkBanner->setText(tr2("Estos datos se leyeron de la imagen. Revísalos antes de guardar.",
                               "These were read off the picture. Check them before saving."));
    body()->addWidget(m_checkBanner);

    m_foreignCard = new NoticeBox(NoticeBox::Tone::Info, this);
    m_foreignCard->setObjectName(QStringLiteral("foreignCard"));
    m_foreignCard->setIconName(QStringLiteral("currency_exchange"));
    m_foreignCard->textLabel()->setObjectName(QStringLiteral("foreignLine"));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(Metrics::kSpace10);
    m_recordIn = new Pill({}, Pill::Kind::Choice, m_foreignCard);
    m_recordIn->setObjectName(QStringLiteral("recordInPill"));
    m_leaveIn = new Pill({}, Pill::Kind::Choice, m_foreignCard);
    m_leaveIn->setObjectName(QStringLiteral("leaveInPill"));
    for (Pill *pill : {m_recordIn, m_leaveIn}) {
        pill->setAccent(ColorRole::AccentBlue);
        pills->addWidget(pill, 1);
    }
    // Both pills go through setConverted(), which ignores a click on the one already chosen.
    connect(m_recordIn, &QAbstractButton::clicked, this, [this] { setConverted(true); });
    connect(m_leaveIn, &QAbstractButton::clicked, this, [this] { setConverted(false); });
    m_foreignCard->body()->addLayout(pills);
    body()->addWidget(m_foreignCard);
}

// The side pills over the amount card in the side's colours.
void AddTransactionScreen::setupAmount() {
    m_sides = new SidePills(this);
    connect(m_sides, &SidePills::otherPicked, this, &AddTransactionScreen::setType);
    body()->addWidget(m_sides);

    m_amountCard = new QFrame(this);
    m_amountCard->setObjectName(QStringLiteral("amountCard"));
    auto *col = new QVBoxLayout(m_amountCard);
    col->setContentsMargins(Metrics::kCardPadding, Metrics::kSpace14, Metrics::kCardPadding, Metrics::kSpace14);
    m_amountCaption = new TextLabel({}, TextStyle::Label, sideRole(m_type), m_amountCard);
    m_amountCaption->setAlignment(Qt::AlignCenter);
    col->addWidget(m_amountCaption);
    m_amount = new QLineEdit(m_amountCard);
    m_amount->setObjectName(QStringLiteral("amountInput"));
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QFont big = themeFont(TextStyle::Display);
    big.setPixelSize(kAmountPixels);
    m_amount->setFont(big);
    col->addWidget(m_amount);
    m_amountError = new TextLabel({}, TextStyle::Small, ColorRole::Danger, m_amountCard);
    m_amountError->setObjectName(QStringLiteral("amountError"));
    m_amountError->setAlignment(Qt::AlignCenter);
    // Hidden until save() finds the amount missing or unreadable; render() reserves the room for
    // its text.
    m_amountError->hide();
    col->addWidget(m_amountError);
    body()->addWidget(m_amountCard);
}

// Description, category and date.
void AddTransactionScreen::setupDetails() {
    body()->addWidget(caption(tr2("Descripción", "Description"), this, Case::Words));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setPlaceholderText(tr2("ej. Almuerzo con el equipo", "e.g. Lunch with team"));
    body()->addWidget(m_description);

    SectionHeader *category = caption(tr2("Categoría", "Category"), this, Case::Words);
    category->setAction(tr2("Gestionar", "Manage"), QStringLiteral("manageCategories"));
    connect(category, &SectionHeader::actionClicked, this, &AddTransactionScreen::manageCategories);
    body()->addWidget(category);
    m_categoryField = new CategoryField(this);
    m_categoryField->setObjectName(QStringLiteral("categoryTile"));
    connect(m_categoryField, &QAbstractButton::clicked, this, &AddTransactionScreen::pickCategory);
    body()->addWidget(m_categoryField);

    body()->addWidget(caption(tr2("Fecha", "Date"), this, Case::Words));
    m_dayField = new DayField(DayField::Format::Short, this);
    m_dayField->setObjectName(QStringLiteral("dateInput"));
    m_dayField->setIconName(QStringLiteral("calendar_today"));
    connect(m_dayField, &QAbstractButton::clicked, this, &AddTransactionScreen::pickDate);
    body()->addWidget(m_dayField);
}

// An expense spread over several days: the switch, then the days and what falls on each.
void AddTransactionScreen::setupSpread() {
    m_spreadBox = new QWidget(this);
    auto *col = new QVBoxLayout(m_spreadBox);
    col->setContentsMargins(0, Metrics::kSpace4, 0, Metrics::kSpace4);
    col->setSpacing(Metrics::kSpace8);
    m_spreadRow = new LabelledRow(tr2("Repartir en varios días", "Spread over several days"), m_spreadBox);
    m_spreadRow->addSwitch()->setObjectName(QStringLiteral("spreadSwitch"));
    // Switching on starts from 30 days, which the user can then change; switching off forgets the
    // number, so switching on again gives 30 and not the earlier count.
    connect(m_spreadRow, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_filling)
            return;
        m_spreadDays = on ? std::optional<int>(30) : std::nullopt;
        render();
    });
    col->addWidget(m_spreadRow);

    m_daysRow = new QWidget(m_spreadBox);
    auto *line = new QHBoxLayout(m_daysRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(Metrics::kSpace10);
    line->addWidget(new TextLabel(tr2("Días", "Days"), TextStyle::Label, ColorRole::Muted, m_daysRow));
    m_days = new QLineEdit(m_daysRow);
    m_days->setObjectName(QStringLiteral("spreadDaysInput"));
    m_days->setMaximumWidth(90);
    line->addWidget(m_days);
    m_perDay = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_daysRow);
    m_perDay->setObjectName(QStringLiteral("spreadPerDay"));
    line->addWidget(m_perDay, 1);
    col->addWidget(m_daysRow);
    // textEdited fires for the user's typing but not for setText(), so renderSpread() can write
    // the number back without coming round here again.
    connect(m_days, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int days = text.trimmed().toInt(&ok);
        // Text that isn't a whole number, such as an emptied field, leaves the last good count in
        // place: clearing "30" to type "7" keeps 30 until the 7 arrives.
        if (ok)
            m_spreadDays = days;
        render();
    });
    body()->addWidget(m_spreadBox);
}

// The receipt: a tile to attach one, the picture or the file once attached, and the read button.
void AddTransactionScreen::setupAttachment() {
    body()->addWidget(caption(tr2("Adjunto", "Attachment"), this, Case::Words));
    m_attachTile = new LabelledRow(tr2("Adjuntar un recibo o archivo", "Attach a receipt or file"), this);
    m_attachTile->setObjectName(QStringLiteral("attachTile"));
    m_attachTile->setCaption(tr2("Foto o documento (PDF, DOCX…) · opcional", "Photo or document (PDF, DOCX…) · optional"));
    m_attachTile->setIcon(QStringLiteral("attach_file"), ColorRole::Primary);
    m_attachTile->setFramed(true);
    m_attachTile->setClickable(true);
    connect(m_attachTile, &QAbstractButton::clicked, this, &AddTransactionScreen::showPhotoOptions);
    body()->addWidget(m_attachTile);

    // The picture across the whole width, with its edit button in the top right corner.
    m_photoPreview = new PhotoFill(Metrics::kControlRadius, this);
    m_photoPreview->setObjectName(QStringLiteral("photoPreview"));
    m_photoPreview->setFixedHeight(kDraftPhotoHeight);
    m_photoPreview->setCursor(Qt::PointingHandCursor);
    // The preview's clicks are caught in eventFilter(), which opens the same options as the edit
    // button in its corner.
    m_photoPreview->installEventFilter(this);
    auto *corner = new QHBoxLayout(m_photoPreview);
    corner->setContentsMargins(Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
    corner->addStretch(1);
    auto *edit = new IconButton(QStringLiteral("edit"), tr2("Cambiar el adjunto", "Change the attachment"),
                                m_photoPreview);
    edit->setObjectName(QStringLiteral("photoEditButton"));
    edit->setDiameter(kPhotoEditDiameter);
    edit->setFill(ColorRole::Scrim);
    edit->setRole(ColorRole::OnPrimary);
    connect(edit, &QAbstractButton::clicked, this, &AddTransactionScreen::showPhotoOptions);
    corner->addWidget(edit, 0, Qt::AlignTop);
    body()->addWidget(m_photoPreview);

    m_fileChip = new LabelledRow({}, this);
    m_fileChip->setObjectName(QStringLiteral("fileChip"));
    m_fileChip->setIcon(QStringLiteral("description"), ColorRole::Danger);
    m_fileChip->setTrailing(new IconView(QStringLiteral("edit"), Metrics::kIconMedium, ColorRole::Muted));
    m_fileChip->setFramed(true);
    m_fileChip->setClickable(true);
    connect(m_fileChip, &QAbstractButton::clicked, this, &AddTransactionScreen::showPhotoOptions);
    body()->addWidget(m_fileChip);

    m_readButton = new Button({}, Button::Kind::Outline, this);
    m_readButton->setObjectName(QStringLiteral("readReceiptButton"));
    m_readButton->setIconName(QStringLiteral("auto_awesome"));
    // Goes straight to readReceipt(), past maybeRead()'s check for a file already read, so the
    // user can have the same file read again. False marks a first attempt, which still has its one
    // retry.
    connect(m_readButton, &QAbstractButton::clicked, this, [this] { readReceipt(false); });
    body()->addWidget(m_readButton);
}

void AddTransactionScreen::setupSave() {
    body()->addSpacing(Metrics::kSpace8);
    m_saveButton = new Button({}, Button::Kind::Primary, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QAbstractButton::clicked, this, &AddTransactionScreen::save);
    body()->addWidget(m_saveButton);
    // The stretch takes up the spare height, so on a tall window the fields stay together at the
    // top.
    body()->addStretch(1);
}

// Copies the caller's values into the state and the fields, skipping blank texts and amounts of
// zero or less. It doesn't draw; the constructor calls render() afterwards.
void AddTransactionScreen::applyArgs(const AddTransactionArgs &args) {
    if (args.attachmentPath && !args.attachmentPath->isEmpty()) {
        m_attachmentPath = args.attachmentPath;
        // The name decides whether the file counts as an image, so a missing or empty one is
        // replaced by the last part of the path.
        m_attachmentName = args.attachmentName && !args.attachmentName->isEmpty() ? *args.attachmentName
                                                                                  : nameAfterSlash(*args.attachmentPath);
        m_attachmentIsImage = looksLikeImage(*m_attachmentName);
    }
    if (args.description && !args.description->trimmed().isEmpty()) {
        m_description->setText(args.description->trimmed());
        m_filledIn = true;
    }
    // A zero would look like a typed amount, so the field stays empty and shows its placeholder.
    if (args.amount && *args.amount > 0) {
        m_amount->setText(args.amount->fixedText());
        m_filledIn = true;
    }
    // The category name is looked up later, when loadCategories() has the list; here it just
    // counts as content worth asking about before leaving.
    if ((args.categoryName && !args.categoryName->trimmed().isEmpty()) || args.occurredAt)
        m_filledIn = true;
    m_unchecked = args.unchecked;
    // Unchecked values were already read from this file. Recording its path as read keeps
    // maybeRead() from sending it again and overwriting them.
    if (args.unchecked)
        m_lastReadPath = args.attachmentPath;
    if (args.occurredAt) {
        // Takes the day from the argument and the time from now: an entry for the 5th opened at
        // 14:37 becomes the 5th at 14:37, with the seconds dropped.
        const QTime t = m_date.time();
        m_date = localDateTime(args.occurredAt->date(), QTime(t.hour(), t.minute()));
    }
}

// Any change of the amount, by the user or by a pill, means the values are
// no longer just as read; it also moves the share of each spread day.
void AddTransactionScreen::watchAmount() {
    connect(m_amount, &QLineEdit::textChanged, this, [this] {
        // applyDraft() and fetchRate() write the amount with m_filling set; without this test
        // their own text would clear m_unchecked and save() would skip its question.
        if (m_filling)
            return;
        m_unchecked = false;
        render();
    });
    // Moving the cursor inside the focused amount counts as having looked at it, even if no digit
    // changes, so the banner goes and save() no longer asks.
    connect(m_amount, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_filling && m_amount->hasFocus() && m_unchecked) {
            m_unchecked = false;
            render();
        }
    });
}

// ---- Drawing from the state ----------------------------------------------------------

void AddTransactionScreen::render() {
    // Safe to call after any change of state, and at each keystroke: it doesn't write the amount
    // or the description, so their text and cursor stay put. Call it with m_filling already
    // cleared, because renderSpread() sets that flag and clears it again on its way.
    const bool income = m_type == TxnType::Income;
    appBar()->setTitle(income ? tr2("Agregar ingreso", "Add Income") : tr2("Agregar gasto", "Add Expense"));
    renderNotices();
    renderSide();
    renderDetails();
    renderSpread();
    renderAttachment();
    m_saveButton->setCaption(income ? tr2("Guardar ingreso", "Save income") : tr2("Guardar gasto", "Save expense"));
    // Save's check says what is wrong with the amount in room kept for it: nothing below moves.
    m_amountError->keepRoomFor(
        {AppLocalizations::current().amountMissing(), AppLocalizations::current().unreadableAmount()});
    m_saveButton->setRole(m_type == TxnType::Income ? ColorRole::Income : ColorRole::Expense);
    m_saveButton->setBusy(m_saving);
}

// The currency card appears when applyDraft() found a foreign currency. Its pills need a rate as
// well, since without one there is no second amount to choose.
void AddTransactionScreen::renderNotices() {
    m_checkBanner->setVisible(m_unchecked);
    m_foreignCard->setVisible(m_foreignCurrency.has_value());
    if (!m_foreignCurrency)
        return;
    const QString book = currencyCode();
    m_foreignCard->setTitle(tr2("Este comprobante está en ", "This receipt is in ") + *m_foreignCurrency);
    const Cents foreign = m_foreignAmount.value_or(Cents());
    // With a rate the card shows the whole sum, for example USD 20.00 × 3.750 = 75.00 in the
    // book's currency. The rate is printed to three decimals, but the conversion uses all of it.
    const bool known = m_rate.has_value();
    if (!known)
        m_foreignCard->setText(tr2(
            "No se pudo obtener el tipo de cambio. El monto quedó tal como está impreso; corrígelo tú si hace falta.",
            "The exchange rate could not be fetched. The amount is as printed; change it yourself if it needs it."));
    else
        m_foreignCard->setText(*m_foreignCurrency + QLatin1Char(' ') + foreign.fixedText() + QStringLiteral(" × ") +
                               QString::number(*m_rate, 'f', 3) + QStringLiteral(" = ") +
                               moneyInText(foreign.converted(*m_rate), book));
    m_recordIn->setVisible(known);
    m_leaveIn->setVisible(known);
    m_recordIn->setText(tr2("Registrar en ", "Record in ") + book);
    m_leaveIn->setText(tr2("Dejar en ", "Leave in ") + *m_foreignCurrency);
    // m_converted is the one source for both pills, so one of them is chosen and the other is not.
    m_recordIn->setChosen(m_converted);
    m_leaveIn->setChosen(!m_converted);
    m_recordIn->setProperty("selected", m_converted);
    m_leaveIn->setProperty("selected", !m_converted);
}

void AddTransactionScreen::renderSide() {
    const bool income = m_type == TxnType::Income;
    m_sides->setSide(m_type);
    paintSide(m_amountCard, m_type);
    m_amountCaption->setText(income ? tr2("MONTO DEL INGRESO", "INCOME AMOUNT")
                                    : tr2("MONTO DEL GASTO", "EXPENSE AMOUNT"));
    m_amountCaption->setColorRole(sideRole(m_type));
    m_amount->setPlaceholderText(currencySymbol(currencyCode()) + QStringLiteral("0.00"));
    // The placeholder takes the side's colour at 35% strength, so it can't be mistaken for a typed
    // amount. It is set again on each draw because the side can change.
    QPalette p = m_amount->palette();
    QColor hint = themeColor(sideRole(m_type));
    hint.setAlphaF(0.35f);
    p.setColor(QPalette::PlaceholderText, hint);
    m_amount->setPalette(p);
}

void AddTransactionScreen::renderDetails() {
    m_categoryField->setCategories(m_categories, m_categoryId, m_loadingCategories, true);
    m_dayField->setDay(m_date.date());
}

void AddTransactionScreen::renderSpread() {
    m_spreadBox->setVisible(m_type != TxnType::Income);
    // Keeps the switch's handler from treating setChecked() as the user's choice and resetting the
    // days to 30.
    m_filling = true;
    m_spreadRow->setChecked(m_spreadDays.has_value());
    m_daysRow->setVisible(m_spreadDays.has_value());
    // While the user is in the field its text is left alone; rewriting it would put back the digit
    // just deleted and move the cursor.
    if (m_spreadDays && !m_days->hasFocus())
        m_days->setText(QString::number(*m_spreadDays));
    m_filling = false;
    const std::optional<qint64> cents = typedCents(m_amount->text());
    // Shown when there is a positive amount and at least one day, which also rules out dividing by
    // zero: 90.00 over 30 days shows 3.00 a day.
    m_perDay->setText(cents && *cents > 0 && m_spreadDays && *m_spreadDays >= 1
                          ? money(centsAmount(*cents) / *m_spreadDays, currencyCode()) + tr2(" por día", " a day")
                          : QString());
}

void AddTransactionScreen::renderAttachment() {
    const bool attached = m_attachmentPath.has_value();
    // The picture is read once per file, not at every keystroke that draws the form again.
    if (attached && m_attachmentIsImage && m_previewPath != *m_attachmentPath) {
        // The path is stored before the read, so a file that fails to load isn't tried again at
        // each draw; its null image sends it to the file chip below.
        m_previewPath = *m_attachmentPath;
        QImageReader reader(*m_attachmentPath);
        // Turns the picture by the orientation stored in the file, as phone photos often need.
        reader.setAutoTransform(true);
        m_photoPreview->setImage(reader.read());
    }
    // A picture that cannot be read shows as a file, by its name.
    const bool picture = attached && m_attachmentIsImage && !m_photoPreview->image().isNull();
    // Exactly one of the three shows: the tile with no file, the preview for a picture that
    // loaded, the chip for everything else.
    m_attachTile->setVisible(!attached);
    m_photoPreview->setVisible(picture);
    m_fileChip->setVisible(attached && !picture);
    if (attached && !picture) {
        const QString name = m_attachmentName.value_or(QString());
        m_fileChip->setTitle(name.isEmpty() ? QStringLiteral("file") : name);
    }
    // Depends on the session's assistant status, which is why the constructor draws again when
    // that changes.
    m_readButton->setVisible(attached && m_session.aiEnabled());
    m_readButton->setEnabled(!m_reading);
    m_readButton->setBusy(m_reading);
    // m_readFailed covers a failed call as well as a reading that found no amount; both offer
    // another try.
    m_readButton->setCaption(m_reading      ? tr2("Leyendo…", "Reading…")
                             : m_readFailed ? tr2("Intentar leerlo otra vez", "Try reading it again")
                                            : tr2("Leer el comprobante", "Read the receipt"));
}

// ---- Choices -----------------------------------------------------------------------

void AddTransactionScreen::setType(TxnType type) {
    // Picking the side already shown changes nothing. A real change keeps the other fields as they
    // are and redraws the titles, colours and the spread box.
    if (m_type == type)
        return;
    m_type = type;
    render();
}

// Used when the screen opens and again after the categories screen closes. The loading mark is
// cleared on failure too, or the field would stay waiting and pickCategory() would ignore its
// clicks.
void AddTransactionScreen::loadCategories() {
    QPointer<AddTransactionScreen> self(this);
    m_categoriesCall = m_api.ledger().listCategories(this, [self](Result<QList<Category>> r) {
        if (!self)
            return;
        self->m_loadingCategories = false;
        // A failed load keeps the list already held.
        if (r.ok()) {
            self->m_categories = r.value();
            // An id already set, by the caller, the user or a reading, wins over the name in the
            // arguments. A name that matches nothing leaves the category empty.
            if (!self->m_categoryId)
                self->m_categoryId = categoryNamed(self->m_categories, self->m_args.categoryName.value_or(QString()));
        }
        self->render();
        // Sent after success and failure alike; manageCategories() waits for it to check the
        // chosen category.
        emit self->categoriesLoaded();
    });
}

// Whatever happened on the categories screen, the list is read again when it closes.
void AddTransactionScreen::manageCategories() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<AddTransactionScreen> self(this);
    navigator->push(new CategoriesScreen(m_api, m_session), this, [self](const QVariant &) {
        if (!self)
            return;
        // A category deleted there would make the save fail; let it go.
        connect(
            self, &AddTransactionScreen::categoriesLoaded, self,
            [self] {
                // Connected before the reload starts, so its signal can't be missed, and for one
                // shot, so repeated visits don't pile up handlers. After a failed reload this
                // still compares with the previous list, and a choice found there stays.
                const auto &list = self->m_categories;
                const auto same = [id = self->m_categoryId.value_or(0)](const Category &c) { return c.id == id; };
                if (self->m_categoryId && std::none_of(list.begin(), list.end(), same)) {
                    self->m_categoryId.reset();
                    self->render();
                }
            },
            Qt::SingleShotConnection);
        // Set before drawing, so the field shows the wait and pickCategory() doesn't open a list
        // that is about to be replaced.
        self->m_loadingCategories = true;
        self->render();
        self->loadCategories();
    });
}

void AddTransactionScreen::pickCategory() {
    // During a load an empty list doesn't yet mean there are no categories, so the click is
    // dropped and the user isn't sent off to create one.
    if (m_loadingCategories)
        return;
    // The empty tile offers to create a category, which is done on the categories screen.
    if (m_categories.isEmpty()) {
        manageCategories();
        return;
    }
    QPointer<AddTransactionScreen> self(this);
    // The name is qualified because this method would otherwise hide the helper of the same name.
    // The answer may be empty, which clears the category.
    entry_form::pickCategory(this, m_categories, m_categoryId, [self](std::optional<qint64> id) {
        if (!self)
            return;
        self->m_categoryId = id;
        self->render();
    });
}

// A picked day keeps the time of day the entry had, to the minute.
void AddTransactionScreen::pickDate() {
    QPointer<AddTransactionScreen> self(this);
    // One day ahead is allowed: 86400 seconds from now falls on tomorrow's date.
    const QDate last = Clock::now().addSecs(86400).date();
    pickDay(this, m_date.date(), QDate(2000, 1, 1), last, [self](const QDate &day) {
        if (!self)
            return;
        const QTime t = self->m_date.time();
        self->m_date = localDateTime(day, QTime(t.hour(), t.minute()));
        self->render();
    });
}

// Adds, replaces or removes the file. An answer without a file means removal, and m_lastReadPath
// is kept then, so attaching the same path again doesn't start a second reading by itself; the
// read button still can.
void AddTransactionScreen::showPhotoOptions() {
    QPointer<AddTransactionScreen> self(this);
    pickReceipt(this, m_attachmentPath.has_value(), [self](std::optional<PickedFile> file) {
        if (!self)
            return;
        if (file) {
            self->setAttachment(file->path, file->name);
            return;
        }
        // Whatever was read from the file stays in the form.
        self->m_attachmentPath.reset();
        self->m_attachmentName.reset();
        self->m_attachmentIsImage = false;
        self->render();
    });
}

// Draws the new file first and then lets maybeRead() decide on a reading, which starts if the path
// differs from the last one read and the assistant is on.
void AddTransactionScreen::setAttachment(const QString &path, const QString &name) {
    m_attachmentPath = path;
    m_attachmentName = name;
    m_attachmentIsImage = looksLikeImage(name);
    render();
    maybeRead();
}

bool AddTransactionScreen::eventFilter(QObject *watched, QEvent *event) {
    // Acts on the release, as buttons do, and takes the event. The edit button is a child widget
    // with mouse events of its own, so one click there doesn't open the options twice.
    if (watched == m_photoPreview && event->type() == QEvent::MouseButtonRelease) {
        showPhotoOptions();
        return true;
    }
    return Page::eventFilter(watched, event);
}

// ---- Reading the receipt ---------------------------------------------------------------

void AddTransactionScreen::maybeRead() {
    // The automatic way into a reading, called after opening, attaching and a change of the
    // assistant's status. These can follow each other closely, so a reading under way ends it
    // here.
    if (!m_attachmentPath || m_reading || !m_session.aiEnabled())
        return;
    // A file is read by itself once; this test stops a repeat when the assistant's status changes.
    // A final failure also counts as read.
    if (m_lastReadPath && *m_lastReadPath == *m_attachmentPath)
        return;
    readReceipt(false);
}

void AddTransactionScreen::readReceipt(bool isRetry) {
    // The retry may pass while m_reading is set; any other call waits for the reading under way to
    // end. With the file removed in the meantime, the retry stops here.
    if (!m_attachmentPath || (m_reading && !isRetry))
        return;
    m_reading = true;
    render();
    // Shared because the callback is held as a copyable function, and both it and this scope need
    // the same notice.
    auto notice = std::make_shared<ReadingNotice>(ReadingNotice::show(this));
    QPointer<AddTransactionScreen> self(this);
    const QString path = *m_attachmentPath;
    m_readCall = m_api.ledger().draftMovement(QString(), path, this,
                                              [self, notice, path, isRetry](Result<MovementDraft> r) {
                                                  // Dismissed before anything else, so the notice goes
                                                  // away on success, on failure and when the screen
                                                  // has been closed.
                                                  notice->dismiss();
                                                  if (!self)
                                                      return;
                                                  if (r.ok()) {
                                                      self->applyDraft(r.value(), path);
                                                      return;
                                                  }
                                                  // Cleared before the retry, so that if readReceipt()
                                                  // returns early the screen isn't left marked as
                                                  // reading.
                                                  self->m_reading = false;
                                                  // One quiet retry before the failure is told.
                                                  if (!isRetry) {
                                                      self->readReceipt(true);
                                                      return;
                                                  }
                                                  // Reached after the second failure. Storing the path
                                                  // stops maybeRead() from trying again unasked, and
                                                  // the button's caption changes to offer it.
                                                  self->m_lastReadPath = path;
                                                  self->m_readFailed = true;
                                                  self->render();
                                                  SnackBar::show(self, errorText(r.error()));
                                                  emit self->readFinished();
                                              });
}

// Puts a reading into the form. A field the draft lacks keeps what the form had, so a receipt
// without a date doesn't reset the day. The state is completed before render(), and readFinished
// comes last, when the form shows the result.
void AddTransactionScreen::applyDraft(const MovementDraft &d, const QString &path) {
    const QString book = currencyCode();
    const QString read = d.currency.toUpper();
    // Foreign needs a currency, a different one from the book's, and an amount: "usd" with 20.00
    // in a PEN book is foreign, while the same code with no amount is not.
    const bool foreign = !read.isEmpty() && read != book && d.amount > 0;
    m_filling = true;
    m_lastReadPath = path;
    m_readFailed = !(d.amount > 0);
    m_foreignCurrency = foreign ? std::optional<QString>(read) : std::nullopt;
    m_foreignAmount = foreign ? std::optional<Cents>(d.amount) : std::nullopt;
    // Drops the rate and choice of an earlier receipt, so the new amount can't be shown or noted
    // with them.
    m_rate.reset();
    m_converted = false;
    if (d.amount > 0)
        m_amount->setText(d.amount.fixedText());
    if (!d.description.isEmpty())
        m_description->setText(d.description);
    if (d.paidOn) {
        const QTime t = m_date.time();
        m_date = localDateTime(*d.paidOn, QTime(t.hour(), t.minute()));
    }
    // A name that matches no loaded category leaves the current choice alone.
    const std::optional<qint64> category = categoryNamed(m_categories, d.category);
    if (category)
        m_categoryId = category;
    // A draft that brought nothing doesn't by itself make leaving the screen ask.
    if (d.amount > 0 || !d.description.isEmpty() || d.paidOn || category)
        m_filledIn = true;
    // Set after the fields are written, so the banner appears and save() asks, even if the user
    // had already checked an earlier reading.
    m_unchecked = true;
    m_reading = false;
    m_filling = false;
    // The amount stands as printed until the rate arrives; fetchRate() then replaces it with the
    // converted one.
    if (foreign)
        fetchRate(read, book);
    const TxnType kind = d.isIncome() ? TxnType::Income : TxnType::Expense;
    // The side follows the receipt when an amount was read; without one the draft's side is
    // ignored and the user is asked to type the amount.
    if (d.amount > 0 && kind != m_type) {
        m_type = kind;
        SnackBar::show(this, kind == TxnType::Income ? tr2("El comprobante es un ingreso. Lo cambiamos por ti.",
                                                           "The receipt is money coming in. Switched for you.")
                                                     : tr2("El comprobante es un gasto. Lo cambiamos por ti.",
                                                           "The receipt is money going out. Switched for you."));
    } else if (!(d.amount > 0)) {
        SnackBar::show(this, tr2("No se encontró un monto en la imagen. Escríbelo tú.",
                                 "No amount was found in the picture. Type it in."));
    }
    render();
    emit readFinished();
}

// Asks for the rate and, when a usable one comes, records the receipt in the book's currency by
// default. At 3.75, a printed USD 20.00 puts 75.00 in the amount field.
void AddTransactionScreen::fetchRate(const QString &from, const QString &to) {
    QPointer<AddTransactionScreen> self(this);
    m_rateCall = m_api.ledger().exchangeRate(from, to, this, [self, from](Result<std::optional<double>> r) {
        // An answer for a currency the form no longer holds is dropped, for instance when another
        // receipt was read meanwhile.
        if (!self || self->m_foreignCurrency != from)
            return;
        // The call can succeed and still bring no rate; that is treated like a failure, and the
        // printed amount stays.
        self->m_rate = r.ok() ? r.value() : std::nullopt;
        if (self->m_rate && *self->m_rate > 0 && self->m_foreignAmount) {
            self->m_converted = true;
            // Without the flag the watcher would clear m_unchecked and draw halfway through. It is
            // cleared again before render(), which uses it itself.
            self->m_filling = true;
            self->m_amount->setText(self->m_foreignAmount->converted(*self->m_rate).fixedText());
            self->m_filling = false;
            // The converted figure is new to the user, so it needs the same check as the values
            // read.
            self->m_unchecked = true;
        }
        self->render();
    });
}

// Switches the amount between the printed and the converted figure, such as 20.00 and 75.00. Both
// are worked out from m_foreignAmount, so switching back and forth adds no rounding error, but an
// amount typed by hand is replaced.
void AddTransactionScreen::setConverted(bool converted) {
    if (converted == m_converted || !m_foreignAmount || !m_rate)
        return;
    m_converted = converted;
    // The pill's text counts as an edit of the amount: the review is over.
    m_amount->setText((converted ? m_foreignAmount->converted(*m_rate) : *m_foreignAmount).fixedText());
    // Needed when both figures have the same text: the field then sends no change, and the watcher
    // doesn't redraw the pills.
    render();
}

// Keeps the printed amount with an entry recorded in the book's currency: "Lunch" becomes "Lunch
// (USD 20.00)", and an empty description becomes "USD 20.00". An entry left in the printed figure
// gets no note.
void AddTransactionScreen::noteTheOriginal() {
    if (!m_converted || !m_foreignCurrency || !m_foreignAmount)
        return;
    const QString note = *m_foreignCurrency + QLatin1Char(' ') + m_foreignAmount->fixedText();
    const QString text = m_description->text().trimmed();
    // After a failed save the description still holds the note, and saving again mustn't add it
    // twice.
    if (text.contains(note))
        return;
    m_description->setText(text.isEmpty() ? note : text + QStringLiteral(" (") + note + QLatin1Char(')'));
}

// ---- Saving --------------------------------------------------------------------------

void AddTransactionScreen::save() {
    // A second press while the recorder is working would record the entry twice.
    if (m_saving)
        return;
    Navigator::takeFocusFromField(this);
    const std::optional<qint64> cents = typedCents(m_amount->text());
    if (!cents || *cents <= 0) {
        // Text that is no amount is said so; an empty or zero one asks for the amount.
        m_amountError->setText(!cents && !m_amount->text().trimmed().isEmpty()
                                   ? AppLocalizations::current().unreadableAmount()
                                   : AppLocalizations::current().amountMissing());
        m_amountError->show();
        return;
    }
    m_amountError->hide();
    const Cents value(*cents);
    // Typed or already reviewed values are saved at once; values still as read go through the
    // question below, which repeats the amount and the side.
    if (!m_unchecked) {
        doSave();
        return;
    }
    const QString shown = money(value, currencyCode());
    const QString kind = sideName(m_type);
    ConfirmOptions options;
    options.title = tr2("¿Los datos están bien?", "Are these right?");
    options.message = tr2(QStringLiteral("Se va a guardar ") + shown + QStringLiteral(" como ") + kind +
                              QStringLiteral(". ¿Está correcto?"),
                          QStringLiteral("This will be saved as ") + shown + QStringLiteral(" of ") + kind +
                              QStringLiteral(". Is that right?"));
    options.confirmText = tr2("Sí, guardar", "Yes, save");
    options.cancelText = tr2("Revisar", "Review");
    QPointer<AddTransactionScreen> self(this);
    // Answering no changes nothing: m_unchecked stays set, so the next save asks again unless the
    // amount has been looked at. The screen may be gone by the time the answer comes, hence the
    // test of self.
    ConfirmDialog::ask(this, options, this, [self](bool yes) {
        if (self && yes)
            self->doSave();
    });
}

void AddTransactionScreen::doSave() {
    // Tested again because the dialog answers later than save() made its own check.
    if (m_saving)
        return;
    m_saving = true;
    render();
    // Must come before the description is read into the entry, or the note would show in the form
    // but be missing from the record.
    noteTheOriginal();
    NewEntry entry;
    entry.type = m_type;
    // Read again from the field and not passed on by save(), which has already refused empty and
    // zero amounts.
    entry.amount = Cents::typed(m_amount->text()).value_or(Cents());
    entry.description = m_description->text().trimmed();
    entry.categoryId = m_categoryId;
    entry.occurredAt = m_date;
    entry.attachmentPath = m_attachmentPath;
    // A name without a file would mean nothing to the recorder, so it goes along only with a path.
    entry.attachmentName = m_attachmentPath ? m_attachmentName : std::nullopt;
    entry.spreadDays = m_spreadDays;
    QPointer<AddTransactionScreen> self(this);
    m_recorder.record(entry, this, [self](const RecordOutcome &outcome) {
        if (!self)
            return;
        // Saved and queued entries both leave the switch and close the screen as done; a failure
        // returns early and keeps the form open with its contents for another try.
        switch (outcome.kind) {
        case RecordOutcome::Kind::Saved: break;
        case RecordOutcome::Kind::Queued:
            SnackBar::show(self, tr2("Guardado en esta computadora. Se enviará cuando vuelva la conexión.",
                                     "Saved on this computer. It will be sent when the connection is back."));
            break;
        case RecordOutcome::Kind::Failed:
            SnackBar::show(self, errorText(outcome.error.value_or(CallError(CallError::Kind::Other, QString()))));
            self->finishSaving();
            return;
        }
        // The true given to finish() is the result that open() and sharedOpener() turn into
        // done(true).
        self->m_saving = false;
        if (Navigator *nav = Navigator::of(self))
            nav->finish(self, true);
    });
}

// The way back from a failed save: clearing m_saving lets save() run again, and the redraw takes
// the busy mark off the button.
void AddTransactionScreen::finishSaving() {
    m_saving = false;
    render();
}

// Pushes the screen and reports through done whether an entry was saved or queued. If from has no
// navigator, nothing opens and done isn't called.
void AddTransactionScreen::open(ApiService &api, Session &session, QWidget *from, const AddTransactionArgs &args,
                                QObject *context, std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new AddTransactionScreen(api, session, args), context, [done](const QVariant &result) {
        // A screen closed without saving gives no valid result, which counts as false.
        if (done)
            done(result.isValid() && result.toBool());
    });
}

// Gives the intake of shared files a function that opens this screen, so that it needs no
// ApiService or Session itself. Both are captured by reference and must outlive the returned
// function.
SharedIntake::OpenEntry AddTransactionScreen::sharedOpener(ApiService &api, Session &session) {
    return [&api, &session](Navigator *navigator, const SharedEntry &entry, QObject *context,
                            std::function<void(bool)> done) -> QWidget * {
        // A null return tells the caller that no screen opened; done isn't called in that case.
        if (!navigator)
            return nullptr;
        AddTransactionArgs args;
        args.type = entry.type;
        args.attachmentPath = entry.attachmentPath;
        args.attachmentName = entry.attachmentName;
        args.description = entry.description;
        args.amount = entry.amount;
        args.categoryName = entry.categoryName;
        args.categoryId = entry.categoryId;
        args.occurredAt = entry.occurredAt;
        // Carries over whether the values still need checking; applyArgs() then shows the banner
        // and doesn't have the same file read again.
        args.unchecked = entry.unchecked;
        auto *screen = new AddTransactionScreen(api, session, args);
        navigator->push(screen, context, [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result.isValid() && result.toBool());
        });
        // Unlike open(), this hands back the screen itself, which has already been pushed on the
        // navigator.
        return screen;
    };
}
