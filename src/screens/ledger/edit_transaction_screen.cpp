#include "screens/ledger/edit_transaction_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "platform/image_picker.h"
#include "screens/ledger/category_picker_sheet.h"
#include "screens/ledger/entry_card.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const AppLocalizations &L() { return AppLocalizations::current(); }
QString tr2(const char *es, const char *en) { return L().text(QString::fromUtf8(es), QString::fromUtf8(en)); }

QColor accentFor(TxnType type) { return type == TxnType::Income ? QColor(0x12B76A) : QColor(0xF04438); }
QColor softFor(TxnType type) { return type == TxnType::Income ? QColor(0xE7F8F0) : QColor(0xFDEDEC); }

TextLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new TextLabel(text.toUpper(), TextStyle::Overline, ColorRole::Muted, parent);
    label->setContentsMargins(2, 6, 0, 0);
    return label;
}

// A white row with an icon, a text and a chevron that opens a chooser.
QPushButton *tappable(const QString &name, const QString &icon, QWidget *parent) {
    auto *row = new QPushButton(parent);
    row->setObjectName(name);
    row->setMinimumHeight(52);
    row->setCursor(Qt::PointingHandCursor);
    row->setIcon(Icon::icon(icon, themeColor(ColorRole::Muted), 20));
    row->setIconSize(QSize(20, 20));
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 14px; border-radius: 14px;"
                                      " background: %1; border: 1px solid %2; color: %3; }")
                           .arg(themeColor(ColorRole::Surface).name(), themeColor(ColorRole::Divider).name(),
                                themeColor(ColorRole::Text).name()));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 12, 0);
    line->addStretch(1);
    auto *chevron = new IconView(QStringLiteral("chevron_right"), 20, ColorRole::Hint, row);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(chevron);
    return row;
}

QString dayText(const QDate &day) {
    const QLocale locale(L().isSpanish() ? QLocale::Spanish : QLocale::English);
    return locale.toString(day, L().isSpanish() ? QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")
                                                : QStringLiteral("dddd, MMMM d, yyyy"));
}

// A name on one line that ends in an ellipsis when the row is too narrow.
class OneLineName : public TextLabel {
public:
    explicit OneLineName(QWidget *parent) : TextLabel({}, TextStyle::BodyStrong, ColorRole::Text, parent) {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setName(const QString &name) {
        m_full = name;
        setToolTip(name);
        refresh();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        TextLabel::resizeEvent(event);
        refresh();
    }

private:
    void refresh() {
        const QString shown = width() > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, width()) : m_full;
        if (shown != text())
            setText(shown);
    }
    QString m_full;
};

// The calendar in a dialog; closes with the picked QDate, or nothing.
class DayPickerDialog : public QWidget {
public:
    DayPickerDialog(const QDate &initial, const QDate &first, const QDate &last) {
        setObjectName(QStringLiteral("dayPicker"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 18, 16, 14);
        col->setSpacing(10);
        auto *calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("dayPickerCalendar"));
        calendar->setLocale(QLocale(L().isSpanish() ? QLocale::Spanish : QLocale::English));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        calendar->setMinimumDate(first);
        calendar->setMaximumDate(last);
        // A day outside the range (an entry from before the first day)
        // opens on the nearest day that can be picked.
        calendar->setSelectedDate(std::clamp(initial, first, last));
        calendar->setMinimumHeight(260);
        col->addWidget(calendar);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Text, this);
        cancel->setObjectName(QStringLiteral("dayPickerCancel"));
        auto *ok = new Button(tr2("Aceptar", "OK"), Button::Kind::Text, this);
        ok->setObjectName(QStringLiteral("dayPickerOk"));
        row->addWidget(cancel);
        row->addWidget(ok);
        col->addLayout(row);
        auto finish = [this](const QVariant &result) {
            if (Navigator *nav = Navigator::of(this))
                nav->finish(this, result);
        };
        connect(cancel, &QAbstractButton::clicked, this, [finish] { finish({}); });
        connect(ok, &QAbstractButton::clicked, this, [finish, calendar] { finish(calendar->selectedDate()); });
        connect(calendar, &QCalendarWidget::activated, this, [finish](QDate day) { finish(day); });
    }
};

} // namespace

EditTransactionScreen::EditTransactionScreen(ApiService &api, const Transaction &entry, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_entry(entry), m_type(entry.type),
      m_categoryId(entry.categoryId), m_occurredAt(entry.occurredAt.toLocalTime()) {
    setObjectName(QStringLiteral("editTransactionScreen"));
    setMaxContentWidth(560);
    build();
    if (entry.description)
        m_description->setPlainText(entry.description->left(kMaxDescription));
    render();
    reloadCategories();
}

QDate EditTransactionScreen::firstDay() { return QDate(2020, 1, 1); }
QDate EditTransactionScreen::lastDay() { return QDateTime::currentDateTime().addSecs(86400).date(); }

bool EditTransactionScreen::isImagePath(const QString &path) {
    const QString lower = path.toLower();
    for (const char *suffix : {".jpg", ".jpeg", ".png", ".webp", ".heic"})
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

bool EditTransactionScreen::hasReceipt() const {
    if (m_pickedPath)
        return true;
    return m_entry.photoUrl.has_value() && !m_removePhoto;
}

void EditTransactionScreen::build() {
    appBar()->setTitle(tr2("Editar transacción", "Edit entry"));
    QVBoxLayout *body = this->body();
    body->setSpacing(8);
    // The desktop's stand-in for pulling the form down.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &EditTransactionScreen::reloadCategories);
    }

    // The locked amount with the side pills.
    m_amountCard = new QFrame(this);
    m_amountCard->setObjectName(QStringLiteral("lockedAmount"));
    {
        auto *col = new QVBoxLayout(m_amountCard);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        m_lock = new QLabel(m_amountCard);
        m_lock->setFixedSize(24, 24);
        top->addWidget(m_lock, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        m_amount = new TextLabel({}, TextStyle::Headline, ColorRole::Text, m_amountCard);
        m_amount->setObjectName(QStringLiteral("lockedAmountValue"));
        texts->addWidget(m_amount);
        auto *note = new TextLabel(
            tr2("El monto no se edita. Si está mal, anula la transacción y registra la correcta — así quedan las dos en el historial.",
                "The amount cannot be edited. If it is wrong, void this entry and record the right one — that way both stay in the history."),
            TextStyle::Small, ColorRole::Muted, m_amountCard);
        note->setObjectName(QStringLiteral("lockedAmountNote"));
        note->setWordWrap(true);
        texts->addWidget(note);
        top->addLayout(texts, 1);
        col->addLayout(top);
        auto *pills = new QHBoxLayout;
        pills->setSpacing(10);
        m_incomePill = new QPushButton(tr2("Ingresos", "Income"), m_amountCard);
        m_incomePill->setObjectName(QStringLiteral("incomePill"));
        m_expensePill = new QPushButton(tr2("Gastos", "Expense"), m_amountCard);
        m_expensePill->setObjectName(QStringLiteral("expensePill"));
        for (QPushButton *b : {m_incomePill, m_expensePill}) {
            b->setMinimumHeight(42);
            b->setIconSize(QSize(18, 18));
            pills->addWidget(b, 1);
            connect(b, &QPushButton::clicked, this, &EditTransactionScreen::flip);
        }
        col->addLayout(pills);
    }
    body->addWidget(m_amountCard);

    body->addWidget(caption(tr2("Descripción", "Description"), this));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 22);
    m_description->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 14px;"
                                                " padding: 4px 8px; }")
                                     .arg(themeColor(ColorRole::Surface).name(), themeColor(ColorRole::Divider).name()));
    body->addWidget(m_description);
    m_counter = new TextLabel({}, TextStyle::Caption, ColorRole::Muted, this);
    m_counter->setObjectName(QStringLiteral("descriptionCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    body->addWidget(m_counter);
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        // Longer text cannot be typed or pasted: what is past the limit is dropped.
        const QString text = m_description->toPlainText();
        if (text.size() > kMaxDescription) {
            QTextCursor cursor = m_description->textCursor();
            const int position = std::min<int>(cursor.position(), kMaxDescription);
            const QSignalBlocker block(m_description);
            m_description->setPlainText(text.left(kMaxDescription));
            cursor = m_description->textCursor();
            cursor.setPosition(position);
            m_description->setTextCursor(cursor);
        }
        m_counter->setText(QStringLiteral("%1/%2").arg(m_description->toPlainText().size()).arg(kMaxDescription));
    });

    body->addWidget(caption(tr2("Categoría", "Category"), this));
    m_categoryRow = tappable(QStringLiteral("categoryRow"), QStringLiteral("sell"), this);
    connect(m_categoryRow, &QPushButton::clicked, this, [this] {
        QPointer<EditTransactionScreen> self(this);
        CategoryPickerSheet::pick(this, m_categories, m_categoryId, this, [self](std::optional<CategoryPick> pick) {
            if (!self || !pick)
                return;
            self->m_categoryId = pick->id;
            self->render();
        });
    });
    body->addWidget(m_categoryRow);

    body->addWidget(caption(tr2("Fecha", "Date"), this));
    m_dateRow = tappable(QStringLiteral("dateRow"), QStringLiteral("calendar_today"), this);
    connect(m_dateRow, &QPushButton::clicked, this, &EditTransactionScreen::pickDate);
    body->addWidget(m_dateRow);

    body->addWidget(caption(tr2("Adjunto", "Attachment"), this));
    m_addReceipt = new QPushButton(tr2("Agregar comprobante", "Add a receipt"), this);
    m_addReceipt->setObjectName(QStringLiteral("addReceipt"));
    m_addReceipt->setMinimumHeight(52);
    m_addReceipt->setCursor(Qt::PointingHandCursor);
    m_addReceipt->setIcon(Icon::icon(QStringLiteral("add_photo_alternate"), themeColor(ColorRole::AccentBlue), 20));
    m_addReceipt->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 14px; border-radius: 14px;"
                                               " background: %1; border: 1px solid %2; color: %2; font-weight: 600; }")
                                    .arg(themeColor(ColorRole::AccentBlueTint).name(),
                                         themeColor(ColorRole::AccentBlue).name()));
    connect(m_addReceipt, &QPushButton::clicked, this, &EditTransactionScreen::offerSources);
    body->addWidget(m_addReceipt);
    m_receiptRow = new QFrame(this);
    m_receiptRow->setObjectName(QStringLiteral("receiptRow"));
    m_receiptRow->setStyleSheet(QStringLiteral("#receiptRow { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                    .arg(themeColor(ColorRole::Surface).name(), themeColor(ColorRole::Divider).name()));
    {
        auto *row = new QHBoxLayout(m_receiptRow);
        row->setContentsMargins(10, 8, 6, 8);
        row->setSpacing(10);
        m_receiptThumb = new QLabel(m_receiptRow);
        m_receiptThumb->setObjectName(QStringLiteral("receiptThumb"));
        m_receiptThumb->setFixedSize(42, 42);
        m_receiptThumb->setAlignment(Qt::AlignCenter);
        row->addWidget(m_receiptThumb);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new OneLineName(m_receiptRow);
        name->setObjectName(QStringLiteral("receiptName"));
        m_receiptName = name;
        texts->addWidget(m_receiptName);
        m_notUploaded = new TextLabel(tr2("Sin subir todavía", "Not uploaded yet"), TextStyle::Caption, ColorRole::Muted,
                                      m_receiptRow);
        m_notUploaded->setObjectName(QStringLiteral("notUploaded"));
        texts->addWidget(m_notUploaded);
        row->addLayout(texts, 1);
        auto *replace = new IconButton(QStringLiteral("swap_horiz"), tr2("Reemplazar", "Replace"), m_receiptRow);
        replace->setObjectName(QStringLiteral("replaceReceipt"));
        connect(replace, &QAbstractButton::clicked, this, &EditTransactionScreen::offerSources);
        row->addWidget(replace);
        auto *remove = new IconButton(QStringLiteral("delete_outline"), tr2("Eliminar", "Delete"), m_receiptRow);
        remove->setObjectName(QStringLiteral("removeReceipt"));
        remove->setRole(ColorRole::Expense);
        connect(remove, &QAbstractButton::clicked, this, &EditTransactionScreen::removeAttachment);
        row->addWidget(remove);
    }
    body->addWidget(m_receiptRow);

    m_errorLabel = new TextLabel({}, TextStyle::Small, ColorRole::Danger, this);
    m_errorLabel->setObjectName(QStringLiteral("saveError"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #F04438;"));
    m_errorLabel->setWordWrap(true);
    body->addSpacing(6);
    body->addWidget(m_errorLabel);
    m_saveButton = new Button(tr2("Guardar", "Save"), Button::Kind::Primary, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &EditTransactionScreen::save);
    body->addWidget(m_saveButton);
    body->addStretch(1);
}

void EditTransactionScreen::render() {
    const bool income = m_type == TxnType::Income;
    const QColor accent = accentFor(m_type);
    m_amountCard->setStyleSheet(QStringLiteral("#lockedAmount { background: %1; border-radius: 20px; }").arg(softFor(m_type).name()));
    m_lock->setPixmap(Icon::pixmap(QStringLiteral("lock"), accent, 22, devicePixelRatioF()));
    m_amount->setText(EntryCard::signedAmount(m_type, m_entry.amount));
    m_amount->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(accent.name()));

    const QString grey = themeColor(ColorRole::Muted).name();
    auto pill = [&](QPushButton *button, bool current, const QString &icon) {
        const QColor ink = current ? accent : themeColor(ColorRole::Muted);
        button->setIcon(Icon::icon(icon, ink, 18));
        button->setProperty("current", current);
        button->setStyleSheet(
            current ? QStringLiteral("QPushButton { background: white; border: 1.4px solid %1; color: %1; font-weight: bold;"
                                     " border-radius: 21px; }")
                          .arg(accent.name())
                    : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; color: %2;"
                                     " border-radius: 21px; }")
                          .arg(themeColor(ColorRole::Divider).darker(115).name(), grey));
        // The current side is no button; the other one flips, except while saving.
        button->setEnabled(!current && !m_saving);
        button->setCursor(current ? Qt::ArrowCursor : Qt::PointingHandCursor);
    };
    pill(m_incomePill, income, QStringLiteral("south_west"));
    pill(m_expensePill, !income, QStringLiteral("north_east"));

    QString categoryName = tr2("Sin categoría", "No category");
    for (const Category &c : m_categories)
        if (m_categoryId && c.id == *m_categoryId) {
            categoryName = c.name;
            break;
        }
    m_categoryRow->setText(QStringLiteral("  ") + categoryName);
    m_dateRow->setText(QStringLiteral("  ") + dayText(m_occurredAt.date()));

    const bool receipt = hasReceipt();
    m_addReceipt->setVisible(!receipt);
    m_receiptRow->setVisible(receipt);
    if (receipt) {
        QPixmap thumb;
        if (m_pickedPath && isImagePath(*m_pickedPath)) {
            QImageReader reader(*m_pickedPath);
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (!image.isNull())
                thumb = QPixmap::fromImage(image.scaled(42, 42, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                               .copy(0, 0, 42, 42));
        }
        const bool pictureIcon = !m_pickedPath && m_entry.isImageAttachment();
        m_receiptThumb->setProperty("kind", !thumb.isNull() ? QStringLiteral("thumbnail")
                                            : pictureIcon   ? QStringLiteral("image")
                                                            : QStringLiteral("document"));
        if (thumb.isNull())
            thumb = Icon::pixmap(pictureIcon ? QStringLiteral("image") : QStringLiteral("description"),
                                 themeColor(ColorRole::Primary), 28, devicePixelRatioF());
        m_receiptThumb->setPixmap(thumb);
        QString name = m_pickedName.value_or(QString());
        if (name.isEmpty() && !m_pickedPath)
            name = m_entry.attachmentName.value_or(QString());
        if (name.isEmpty())
            name = tr2("Adjunto", "Attachment");
        static_cast<OneLineName *>(m_receiptName)->setName(name);
        m_notUploaded->setVisible(m_pickedPath.has_value());
    }

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_saveButton->setBusy(m_saving);
    m_saveButton->setEnabled(!m_saving);
}

void EditTransactionScreen::reloadCategories() {
    QPointer<EditTransactionScreen> self(this);
    // A newer load replaces the older one: the last answer wins.
    m_categoriesCall = m_api.listCategories(this, [self](Result<QList<Category>> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_categories = r.value();
            self->render();
        }
        emit self->categoriesLoaded();
    });
}

void EditTransactionScreen::flip() {
    if (m_saving)
        return;
    const TxnType target = m_type == TxnType::Income ? TxnType::Expense : TxnType::Income;
    const QString amount = money(m_entry.amount);
    ConfirmOptions options;
    options.title = target == TxnType::Income ? tr2("¿Pasarlo a ingreso?", "Move it to income?")
                                              : tr2("¿Pasarlo a gasto?", "Move it to an expense?");
    options.message = L().text(QStringLiteral("El monto sigue siendo ") + amount +
                                   QStringLiteral(". Lo que cambia es de qué lado del libro está, y eso mueve tus totales "
                                                  "al doble de ese monto. Queda registrado."),
                               QStringLiteral("The amount stays ") + amount +
                                   QStringLiteral(". What changes is which side of the book it is on, which moves your "
                                                  "totals by twice that. It is recorded."));
    options.cancelText = tr2("Cancelar", "Cancel");
    options.confirmText = tr2("Sí, cambiarlo", "Yes, change it");
    QPointer<EditTransactionScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self, target](bool yes) {
        if (!self || !yes || self->m_saving)
            return;
        self->m_type = target;
        self->render();
    });
}

void EditTransactionScreen::setDay(const QDate &day) {
    if (!day.isValid())
        return;
    const QTime t = m_occurredAt.time();
    m_occurredAt = QDateTime(day, QTime(t.hour(), t.minute()));
    render();
}

void EditTransactionScreen::pickDate() {
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    QPointer<EditTransactionScreen> self(this);
    nav->showDialog(new DayPickerDialog(m_occurredAt.date(), firstDay(), lastDay()), this,
                    [self](const QVariant &result) {
                        if (self && result.isValid())
                            self->setDay(result.toDate());
                    });
}

void EditTransactionScreen::offerSources() {
    PickSourceLabels labels;
    labels.title = tr2("Adjuntar un recibo", "Attach a receipt");
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir de la galería", "Choose from gallery");
    labels.file = tr2("Subir un archivo", "Upload a file");
    QPointer<EditTransactionScreen> self(this);
    showPickSourceSheet(this, labels, this, [self](std::optional<PickSource> source) {
        if (!self || !source)
            return;
        if (*source == PickSource::File)
            self->pickFile();
        else if (*source == PickSource::Camera || *source == PickSource::Gallery)
            self->pickImage();
    });
}

void EditTransactionScreen::pickImage() {
    ImagePicker::Options options;
    options.maxWidth = 1600;
    options.quality = 70;
    QPointer<EditTransactionScreen> self(this);
    ImagePicker::pickFromGallery(this, options, this, [self](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->setPicked(*path, QFileInfo(*path).fileName());
    });
}

void EditTransactionScreen::pickFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr2("Subir un archivo", "Upload a file"), QString(),
        QStringLiteral("Documents (*.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx *.txt *.csv *.jpg *.jpeg *.png *.webp *.heic)"));
    if (path.isEmpty())
        return;
    setPicked(path, QFileInfo(path).fileName());
}

void EditTransactionScreen::setPicked(const QString &path, const QString &name) {
    m_pickedPath = path;
    m_pickedName = name;
    m_removePhoto = false;
    render();
}

void EditTransactionScreen::removeAttachment() {
    m_pickedPath.reset();
    m_pickedName.reset();
    m_removePhoto = true;
    render();
}

TransactionChanges EditTransactionScreen::changes() const {
    TransactionChanges c;
    if (m_type != m_entry.type)
        c.type = m_type;
    c.description = m_description->toPlainText().trimmed();
    c.categoryId = m_categoryId.value_or(0);
    c.occurredAt = m_occurredAt;
    if (m_pickedPath) {
        c.attachmentPath = m_pickedPath;
        c.attachmentName = m_pickedName;
    }
    c.removeAttachment = m_removePhoto && !m_pickedPath;
    return c;
}

void EditTransactionScreen::save() {
    if (m_saving)
        return;
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    m_saving = true;
    m_error.clear();
    render();
    QPointer<EditTransactionScreen> self(this);
    m_saveCall = m_api.updateTransaction(m_entry.id, changes(), this, [self](Result<Transaction> r) {
        if (!self)
            return;
        self->m_saving = false;
        if (r.ok()) {
            if (Navigator *nav = Navigator::of(self))
                nav->finish(self, true);
            return;
        }
        self->m_error = errorText(r.error());
        self->render();
        emit self->saveFailed();
    });
}

void EditTransactionScreen::open(ApiService &api, QWidget *from, const Transaction &entry, QObject *context,
                                 std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new EditTransactionScreen(api, entry), context, [done](const QVariant &result) {
        if (done)
            done(result.isValid() && result.toBool());
    });
}
