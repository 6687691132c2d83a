#include "screens/ledger/add_transaction_screen.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/session.h"
#include "core/money.h"
#include "l10n/app_localizations.h"
#include "platform/image_picker.h"
#include "screens/ledger/amount_text.h"
#include "screens/ledger/categories_screen.h"
#include "screens/ledger/category_picker_sheet.h"
#include "shell/entry_recorder.h"
#include "ui/confirm_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/navigator.h"
#include "ui/pick_source_sheet.h"
#include "ui/reading_notice.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const AppLocalizations &L() { return AppLocalizations::current(); }
QString tr2(const char *es, const char *en) { return L().text(QString::fromUtf8(es), QString::fromUtf8(en)); }

TextLabel *formLabel(const QString &text, QWidget *parent) {
    auto *label = new TextLabel(text, TextStyle::Small, ColorRole::Muted, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QFrame *box(const QString &name, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

QString nameAfterSlash(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

AddTransactionScreen::AddTransactionScreen(ApiService &api, Session &session, const AddTransactionArgs &args,
                                           EntryRecorder *recorder, QWidget *parent)
    : Page(QString(), parent), m_api(api), m_session(session),
      m_recorder(recorder ? *recorder : EntryRecorder::instance()), m_args(args),
      m_type(args.type), m_date(QDateTime::currentDateTime()), m_categoryId(args.categoryId) {
    setObjectName(QStringLiteral("addTransactionScreen"));
    build();
    loadCategories();
    if (args.attachmentPath && !args.attachmentPath->isEmpty()) {
        m_attachmentPath = args.attachmentPath;
        m_attachmentName = args.attachmentName && !args.attachmentName->isEmpty() ? *args.attachmentName
                                                                                   : nameAfterSlash(*args.attachmentPath);
        m_attachmentIsImage = looksLikeImage(*m_attachmentName);
    }
    if (args.description && !args.description->trimmed().isEmpty())
        m_description->setText(args.description->trimmed());
    if (args.amount && *args.amount > 0)
        m_amount->setText(amountFieldText(*args.amount));
    m_unchecked = args.unchecked;
    if (args.unchecked)
        m_lastReadPath = args.attachmentPath;
    if (args.occurredAt) {
        const QTime t = m_date.time();
        m_date = QDateTime(args.occurredAt->date(), QTime(t.hour(), t.minute()));
    }
    // Any change of the amount, by the user or by a pill, means the values
    // are no longer just as read.
    connect(m_amount, &QLineEdit::textChanged, this, [this] {
        if (!m_filling) {
            m_unchecked = false;
            render();
        }
    });
    connect(m_amount, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!m_filling && m_amount->hasFocus() && m_unchecked) {
            m_unchecked = false;
            render();
        }
    });
    render();
    QPointer<AddTransactionScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->maybeRead();
    });
}

bool AddTransactionScreen::looksLikeImage(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    static const QStringList kinds = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
                                      QStringLiteral("gif")};
    return kinds.contains(name.mid(dot + 1).toLower());
}

QColor AddTransactionScreen::accent() const {
    return m_type == TxnType::Income ? QColor(0x12B76A) : QColor(0xF04438);
}
QColor AddTransactionScreen::accentSoft() const {
    return m_type == TxnType::Income ? QColor(0xE7F8F0) : QColor(0xFDEDEC);
}
QString AddTransactionScreen::currencyCode() const { return m_session.currencyCode().toUpper(); }

void AddTransactionScreen::build() {
    QVBoxLayout *body = this->body();
    body->setSpacing(10);

    // Review banner
    m_checkBanner = box(QStringLiteral("checkBanner"), this);
    {
        auto *row = new QHBoxLayout(m_checkBanner);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(new IconView(QStringLiteral("visibility"), 20, ColorRole::Warning, m_checkBanner));
        auto *text = new TextLabel(tr2("Estos datos se leyeron de la imagen. Revísalos antes de guardar.",
                                       "These were read off the picture. Check them before saving."),
                                   TextStyle::Small, ColorRole::Text, m_checkBanner);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        m_checkBanner->setStyleSheet(QStringLiteral("#checkBanner { background: #FEF0C7; border: 1px solid #F79009; "
                                                    "border-radius: 12px; }"));
    }
    body->addWidget(m_checkBanner);

    // Foreign currency card
    m_foreignCard = box(QStringLiteral("foreignCard"), this);
    {
        m_foreignCard->setStyleSheet(QStringLiteral("#foreignCard { background: #EFF8FF; border: 1px solid #2E90FA; "
                                                    "border-radius: 12px; }"));
        auto *col = new QVBoxLayout(m_foreignCard);
        col->setContentsMargins(12, 10, 12, 10);
        auto *top = new QHBoxLayout;
        top->addWidget(new IconView(QStringLiteral("currency_exchange"), 20, ColorRole::AccentBlue, m_foreignCard));
        m_foreignTitle = new TextLabel({}, TextStyle::Body, ColorRole::Text, m_foreignCard);
        top->addWidget(m_foreignTitle, 1);
        col->addLayout(top);
        m_foreignLine = new TextLabel({}, TextStyle::Small, ColorRole::Text, m_foreignCard);
        m_foreignLine->setObjectName(QStringLiteral("foreignLine"));
        m_foreignLine->setWordWrap(true);
        col->addWidget(m_foreignLine);
        auto *pills = new QHBoxLayout;
        m_recordIn = new QPushButton(m_foreignCard);
        m_recordIn->setObjectName(QStringLiteral("recordInPill"));
        m_leaveIn = new QPushButton(m_foreignCard);
        m_leaveIn->setObjectName(QStringLiteral("leaveInPill"));
        for (QPushButton *b : {m_recordIn, m_leaveIn}) {
            b->setMinimumHeight(40);
            b->setCursor(Qt::PointingHandCursor);
            pills->addWidget(b);
        }
        connect(m_recordIn, &QPushButton::clicked, this, [this] { setConverted(true); });
        connect(m_leaveIn, &QPushButton::clicked, this, [this] { setConverted(false); });
        col->addLayout(pills);
    }
    body->addWidget(m_foreignCard);

    // Type pills
    auto *pillsRow = new QHBoxLayout;
    pillsRow->setSpacing(10);
    m_incomePill = new QPushButton(this);
    m_incomePill->setObjectName(QStringLiteral("incomePill"));
    m_expensePill = new QPushButton(this);
    m_expensePill->setObjectName(QStringLiteral("expensePill"));
    for (QPushButton *b : {m_incomePill, m_expensePill}) {
        b->setMinimumHeight(46);
        b->setCursor(Qt::PointingHandCursor);
        pillsRow->addWidget(b);
    }
    connect(m_incomePill, &QPushButton::clicked, this, [this] { setType(TxnType::Income); });
    connect(m_expensePill, &QPushButton::clicked, this, [this] { setType(TxnType::Expense); });
    body->addLayout(pillsRow);

    // Amount card
    m_amountCard = box(QStringLiteral("amountCard"), this);
    {
        auto *col = new QVBoxLayout(m_amountCard);
        col->setContentsMargins(16, 14, 16, 14);
        m_amountCaption = new TextLabel({}, TextStyle::Small, ColorRole::Text, m_amountCard);
        m_amountCaption->setAlignment(Qt::AlignCenter);
        col->addWidget(m_amountCaption);
        m_amount = new QLineEdit(m_amountCard);
        m_amount->setObjectName(QStringLiteral("amountInput"));
        m_amount->setAlignment(Qt::AlignCenter);
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        QFont f = m_amount->font();
        f.setPointSizeF(26);
        f.setWeight(QFont::ExtraBold);
        m_amount->setFont(f);
        m_amount->setFrame(false);
        col->addWidget(m_amount);
        m_amountError = new TextLabel({}, TextStyle::Small, ColorRole::Danger, m_amountCard);
        m_amountError->setObjectName(QStringLiteral("amountError"));
        m_amountError->setAlignment(Qt::AlignCenter);
        m_amountError->hide();
        col->addWidget(m_amountError);
    }
    body->addWidget(m_amountCard);

    // Description
    body->addWidget(formLabel(tr2("Descripción", "Description"), this));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setPlaceholderText(tr2("ej. Almuerzo con el equipo", "e.g. Lunch with team"));
    m_description->setMinimumHeight(44);
    body->addWidget(m_description);

    // Category
    {
        auto *line = new QHBoxLayout;
        line->addWidget(formLabel(tr2("Categoría", "Category"), this), 1);
        auto *manage = new Button(tr2("Gestionar", "Manage"), Button::Kind::Text, this);
        manage->setObjectName(QStringLiteral("manageCategories"));
        manage->setCompact(true);
        // Whatever happened on the categories screen, the list is read again when it closes.
        connect(manage, &QAbstractButton::clicked, this, [this] {
            Navigator *navigator = Navigator::of(this);
            if (!navigator)
                return;
            QPointer<AddTransactionScreen> self(this);
            navigator->push(new CategoriesScreen(m_api, m_session), this, [self](const QVariant &) {
                if (!self)
                    return;
                // A category deleted there would make the save fail; let it go.
                connect(self, &AddTransactionScreen::categoriesLoaded, self, [self] {
                    const auto &list = self->m_categories;
                    if (self->m_categoryId && std::none_of(list.begin(), list.end(), [id = *self->m_categoryId](const Category &c) {
                            return c.id == id;
                        })) {
                        self->m_categoryId.reset();
                        self->render();
                    }
                }, Qt::SingleShotConnection);
                self->m_loadingCategories = true;
                self->render();
                self->loadCategories();
            });
        });
        line->addWidget(manage);
        body->addLayout(line);
    }
    m_categoryTile = new QPushButton(this);
    m_categoryTile->setObjectName(QStringLiteral("categoryTile"));
    m_categoryTile->setMinimumHeight(48);
    m_categoryTile->setCursor(Qt::PointingHandCursor);
    connect(m_categoryTile, &QPushButton::clicked, this, &AddTransactionScreen::pickCategory);
    body->addWidget(m_categoryTile);

    // Date
    body->addWidget(formLabel(tr2("Fecha", "Date"), this));
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setObjectName(QStringLiteral("dateInput"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setMinimumHeight(44);
    m_dateEdit->setMinimumDate(QDate(2000, 1, 1));
    m_dateEdit->setMaximumDate(QDateTime::currentDateTime().addSecs(86400).date());
    m_dateEdit->setDisplayFormat(L().isSpanish() ? QStringLiteral("d MMM yyyy") : QStringLiteral("MMM d, yyyy"));
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (m_filling || day == m_date.date())
            return;
        const QTime t = m_date.time();
        m_date = QDateTime(day, QTime(t.hour(), t.minute()));
    });
    body->addWidget(m_dateEdit);

    // Spread
    m_spreadBox = new QWidget(this);
    {
        auto *col = new QVBoxLayout(m_spreadBox);
        col->setContentsMargins(0, 4, 0, 4);
        m_spreadSwitch = new QCheckBox(tr2("Repartir en varios días", "Spread over several days"), m_spreadBox);
        m_spreadSwitch->setObjectName(QStringLiteral("spreadSwitch"));
        col->addWidget(m_spreadSwitch);
        m_daysRow = new QWidget(m_spreadBox);
        auto *line = new QHBoxLayout(m_daysRow);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(formLabel(tr2("Días", "Days"), m_daysRow));
        m_days = new QLineEdit(m_spreadBox);
        m_days->setObjectName(QStringLiteral("spreadDaysInput"));
        m_days->setMaximumWidth(90);
        line->addWidget(m_days);
        m_perDay = new TextLabel({}, TextStyle::Small, ColorRole::Muted, m_spreadBox);
        m_perDay->setObjectName(QStringLiteral("spreadPerDay"));
        line->addWidget(m_perDay, 1);
        col->addWidget(m_daysRow);
        connect(m_spreadSwitch, &QCheckBox::toggled, this, [this](bool on) {
            if (m_filling)
                return;
            m_spreadDays = on ? std::optional<int>(30) : std::nullopt;
            render();
        });
        connect(m_days, &QLineEdit::textEdited, this, [this](const QString &text) {
            bool ok = false;
            const int days = text.trimmed().toInt(&ok);
            if (ok)
                m_spreadDays = days;
            render();
        });
        connect(m_amount, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                render();
        });
    }
    body->addWidget(m_spreadBox);

    // Attachment
    body->addWidget(formLabel(tr2("Adjunto", "Attachment"), this));
    m_attachTile = new QPushButton(this);
    m_attachTile->setObjectName(QStringLiteral("attachTile"));
    m_attachTile->setMinimumHeight(64);
    m_attachTile->setIcon(Icon::icon(QStringLiteral("attach_file"), themeColor(ColorRole::Primary), 22));
    m_attachTile->setText(tr2("Adjuntar un recibo o archivo\nFoto o documento (PDF, DOCX…) · opcional",
                              "Attach a receipt or file\nPhoto or document (PDF, DOCX…) · optional"));
    m_attachTile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: 1px dashed %1;"
                                               " border-radius: 14px; background: %2; }")
                                    .arg(themeColor(ColorRole::Divider).name(), themeColor(ColorRole::Surface).name()));
    connect(m_attachTile, &QPushButton::clicked, this, &AddTransactionScreen::showPhotoOptions);
    body->addWidget(m_attachTile);
    m_photoPreview = new QLabel(this);
    m_photoPreview->setObjectName(QStringLiteral("photoPreview"));
    m_photoPreview->setFixedHeight(200);
    m_photoPreview->setAlignment(Qt::AlignCenter);
    m_photoPreview->setCursor(Qt::PointingHandCursor);
    m_photoPreview->installEventFilter(this);
    body->addWidget(m_photoPreview);
    m_fileChip = new QPushButton(this);
    m_fileChip->setObjectName(QStringLiteral("fileChip"));
    m_fileChip->setIcon(Icon::icon(QStringLiteral("description"), themeColor(ColorRole::Danger), 20));
    m_fileChip->setMinimumHeight(40);
    connect(m_fileChip, &QPushButton::clicked, this, &AddTransactionScreen::showPhotoOptions);
    body->addWidget(m_fileChip);
    m_readButton = new Button({}, Button::Kind::Outline, this);
    m_readButton->setObjectName(QStringLiteral("readReceiptButton"));
    m_readButton->setIconName(QStringLiteral("auto_awesome"));
    connect(m_readButton, &QAbstractButton::clicked, this, [this] { readReceipt(false); });
    body->addWidget(m_readButton);

    body->addSpacing(8);
    m_saveButton = new Button({}, Button::Kind::Primary, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QAbstractButton::clicked, this, &AddTransactionScreen::save);
    body->addWidget(m_saveButton);
    body->addStretch(1);
    m_amount->setFocus();
}

void AddTransactionScreen::render() {
    const bool income = m_type == TxnType::Income;
    const QColor a = accent(), soft = accentSoft();
    appBar()->setTitle(income ? tr2("Agregar ingreso", "Add Income") : tr2("Agregar gasto", "Add Expense"));

    m_checkBanner->setVisible(m_unchecked);

    m_foreignCard->setVisible(m_foreignCurrency.has_value());
    if (m_foreignCurrency) {
        const QString book = currencyCode();
        m_foreignTitle->setText(tr2("Este comprobante está en ", "This receipt is in ") + *m_foreignCurrency);
        const double foreign = m_foreignAmount.value_or(0);
        const bool known = m_rate.has_value();
        if (!known) {
            m_foreignLine->setText(tr2("No se pudo obtener el tipo de cambio. El monto quedó tal como está impreso; corrígelo tú si hace falta.",
                                       "The exchange rate could not be fetched. The amount is as printed; change it yourself if it needs it."));
        } else {
            m_foreignLine->setText(*m_foreignCurrency + QLatin1Char(' ') + QString::number(foreign, 'f', 2) +
                                   QStringLiteral(" × ") + QString::number(*m_rate, 'f', 3) + QStringLiteral(" = ") +
                                   money(foreign * *m_rate, book));
        }
        m_recordIn->setVisible(known);
        m_leaveIn->setVisible(known);
        m_recordIn->setText(tr2("Registrar en ", "Record in ") + book);
        m_leaveIn->setText(tr2("Dejar en ", "Leave in ") + *m_foreignCurrency);
        const QString on = QStringLiteral("QPushButton { background: white; border: 1.4px solid #2E90FA; color: #2E90FA;"
                                          " font-weight: bold; border-radius: 20px; }");
        const QString off = QStringLiteral("QPushButton { background: transparent; border: 1px solid #98A2B3; color: #667085;"
                                           " border-radius: 20px; }");
        m_recordIn->setStyleSheet(m_converted ? on : off);
        m_leaveIn->setStyleSheet(m_converted ? off : on);
        m_recordIn->setProperty("selected", m_converted);
        m_leaveIn->setProperty("selected", !m_converted);
    }

    auto pillStyle = [&](bool selected) {
        return selected ? QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2; color: %2; font-weight: bold;"
                                         " border-radius: 23px; }")
                              .arg(soft.name(), a.name())
                        : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; border-radius: 23px; }")
                              .arg(themeColor(ColorRole::FieldFill).name(), themeColor(ColorRole::Divider).name(),
                                   themeColor(ColorRole::Muted).name());
    };
    m_incomePill->setText(tr2("Ingresos", "Income"));
    m_incomePill->setIcon(Icon::icon(QStringLiteral("south_west"), income ? a : themeColor(ColorRole::Muted), 20));
    m_incomePill->setStyleSheet(pillStyle(income));
    m_expensePill->setText(tr2("Gastos", "Expense"));
    m_expensePill->setIcon(Icon::icon(QStringLiteral("north_east"), !income ? a : themeColor(ColorRole::Muted), 20));
    m_expensePill->setStyleSheet(pillStyle(!income));

    m_amountCard->setStyleSheet(QStringLiteral("#amountCard { background: %1; border-radius: 18px; }"
                                               " QLineEdit { background: transparent; color: %2; }")
                                    .arg(soft.name(), a.name()));
    m_amountCaption->setText(income ? tr2("MONTO DEL INGRESO", "INCOME AMOUNT") : tr2("MONTO DEL GASTO", "EXPENSE AMOUNT"));
    m_amountCaption->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(a.name()));
    m_amount->setPlaceholderText(currencySymbol(currencyCode()) + QStringLiteral("0.00"));
    {
        QPalette p = m_amount->palette();
        QColor hint = a;
        hint.setAlphaF(0.35);
        p.setColor(QPalette::PlaceholderText, hint);
        m_amount->setPalette(p);
    }

    // Category tile
    QString categoryText;
    bool grey = false;
    if (m_loadingCategories) {
        categoryText = QStringLiteral("…");
        grey = true;
    } else if (m_categories.isEmpty()) {
        categoryText = tr2("Aún no hay categorías — toca para crear una", "No categories yet — tap to create one");
        grey = true;
    } else {
        categoryText = tr2("Sin categoría", "No category");
        grey = true;
        for (const Category &c : m_categories)
            if (m_categoryId && c.id == *m_categoryId) {
                categoryText = c.name;
                grey = false;
                break;
            }
    }
    m_categoryTile->setText(categoryText);
    m_categoryTile->setIcon(Icon::icon(QStringLiteral("label"), themeColor(ColorRole::Muted), 20));
    m_categoryTile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 14px; border-radius: 12px;"
                                                 " background: %1; color: %2; }")
                                      .arg(themeColor(ColorRole::FieldFill).name(),
                                           themeColor(grey ? ColorRole::Muted : ColorRole::Text).name()));

    m_filling = true;
    m_dateEdit->setDate(m_date.date());
    m_spreadBox->setVisible(!income);
    m_spreadSwitch->setChecked(m_spreadDays.has_value());
    m_daysRow->setVisible(m_spreadDays.has_value());
    if (m_spreadDays && !m_days->hasFocus())
        m_days->setText(QString::number(*m_spreadDays));
    m_filling = false;
    const std::optional<double> amount = parseAmountText(m_amount->text());
    m_perDay->setVisible(m_spreadDays.has_value());
    m_perDay->setText(amount && m_spreadDays && *m_spreadDays >= 1
                          ? money(*amount / *m_spreadDays, currencyCode()) + tr2(" por día", " a day")
                          : QString());

    // Attachment
    const bool attached = m_attachmentPath.has_value();
    m_attachTile->setVisible(!attached);
    m_photoPreview->setVisible(attached && m_attachmentIsImage);
    m_fileChip->setVisible(attached && !m_attachmentIsImage);
    if (attached && m_attachmentIsImage) {
        QImageReader reader(*m_attachmentPath);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            m_photoPreview->setPixmap(QPixmap::fromImage(image.scaledToHeight(200, Qt::SmoothTransformation)));
        else
            m_photoPreview->setText(m_attachmentName.value_or(QString()));
    }
    if (attached && !m_attachmentIsImage) {
        const QString name = m_attachmentName.value_or(QString());
        m_fileChip->setText(name.isEmpty() ? QStringLiteral("file") : name);
    }
    const bool canRead = attached && m_session.aiEnabled();
    m_readButton->setVisible(canRead);
    m_readButton->setEnabled(!m_reading);
    m_readButton->setBusy(m_reading);
    m_readButton->setCaption(m_reading ? tr2("Leyendo…", "Reading…")
                             : m_readFailed ? tr2("Intentar leerlo otra vez", "Try reading it again")
                                            : tr2("Leer el comprobante", "Read the receipt"));

    m_saveButton->setCaption(income ? tr2("Guardar ingreso", "Save income") : tr2("Guardar gasto", "Save expense"));
    m_saveButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }").arg(a.name()));
    m_saveButton->setBusy(m_saving);
}

void AddTransactionScreen::setType(TxnType type) {
    if (m_type == type)
        return;
    m_type = type;
    render();
}

void AddTransactionScreen::loadCategories() {
    QPointer<AddTransactionScreen> self(this);
    m_categoriesCall = m_api.listCategories(this, [self](Result<QList<Category>> r) {
        if (!self)
            return;
        self->m_loadingCategories = false;
        if (r.ok()) {
            self->m_categories = r.value();
            const QString wanted = self->m_args.categoryName.value_or(QString()).trimmed().toLower();
            if (!self->m_categoryId && !wanted.isEmpty()) {
                for (const Category &c : self->m_categories)
                    if (c.name.trimmed().toLower() == wanted) {
                        self->m_categoryId = c.id;
                        break;
                    }
            }
        }
        self->render();
        emit self->categoriesLoaded();
    });
}

void AddTransactionScreen::pickCategory() {
    if (m_loadingCategories)
        return;
    if (m_categories.isEmpty()) {
        m_loadingCategories = true;
        render();
        loadCategories();
        return;
    }
    QPointer<AddTransactionScreen> self(this);
    CategoryPickerSheet::pick(this, m_categories, m_categoryId, this, [self](std::optional<CategoryPick> pick) {
        if (!self || !pick)
            return;
        self->m_categoryId = pick->id;
        self->render();
    });
}

void AddTransactionScreen::showPhotoOptions() {
    PickSourceLabels labels;
    labels.title = tr2("Adjuntar un recibo", "Attach a receipt");
    labels.camera = tr2("Tomar una foto", "Take a photo");
    labels.gallery = tr2("Elegir de la galería", "Choose from gallery");
    labels.file = tr2("Subir un archivo", "Upload a file");
    if (m_attachmentPath)
        labels.remove = tr2("Quitar adjunto", "Remove attachment");
    QPointer<AddTransactionScreen> self(this);
    showPickSourceSheet(this, labels, this, [self](std::optional<PickSource> source) {
        if (!self || !source)
            return;
        switch (*source) {
        case PickSource::Remove:
            self->m_attachmentPath.reset();
            self->m_attachmentName.reset();
            self->m_attachmentIsImage = false;
            self->render();
            break;
        case PickSource::File:
            self->pickFile();
            break;
        case PickSource::Camera:
        case PickSource::Gallery: {
            ImagePicker::Options options;
            options.maxWidth = 1600;
            options.quality = 70;
            ImagePicker::pickFromGallery(self, options, self, [self](std::optional<QString> path) {
                if (!self || !path)
                    return;
                self->setAttachment(*path, nameAfterSlash(*path));
            });
            break;
        }
        }
    });
}

void AddTransactionScreen::pickFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr2("Subir un archivo", "Upload a file"), QString(),
        QStringLiteral("Documents (*.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx *.txt *.csv *.jpg *.jpeg *.png *.webp *.heic)"));
    if (path.isEmpty())
        return;
    setAttachment(path, QFileInfo(path).fileName());
}

void AddTransactionScreen::setAttachment(const QString &path, const QString &name) {
    m_attachmentPath = path;
    m_attachmentName = name;
    m_attachmentIsImage = looksLikeImage(name);
    render();
    maybeRead();
}

void AddTransactionScreen::maybeRead() {
    if (!m_attachmentPath || m_reading || !m_session.aiEnabled())
        return;
    if (m_lastReadPath && *m_lastReadPath == *m_attachmentPath)
        return;
    readReceipt(false);
}

void AddTransactionScreen::readReceipt(bool isRetry) {
    if (!m_attachmentPath || (m_reading && !isRetry))
        return;
    m_reading = true;
    render();
    auto notice = std::make_shared<ReadingNotice>(ReadingNotice::show(this));
    QPointer<AddTransactionScreen> self(this);
    const QString path = *m_attachmentPath;
    m_readCall = m_api.draftMovement(QString(), path, this, [self, notice, path, isRetry](Result<MovementDraft> r) {
        notice->dismiss();
        if (!self)
            return;
        if (!r.ok()) {
            self->m_reading = false;
            if (!isRetry) {
                self->readReceipt(true);
                return;
            }
            self->m_lastReadPath = path;
            self->m_readFailed = true;
            self->render();
            SnackBar::show(self, errorText(r.error()));
            emit self->readFinished();
            return;
        }
        const MovementDraft &d = r.value();
        const QString book = self->currencyCode();
        const QString read = d.currency.toUpper();
        const bool foreign = !read.isEmpty() && read != book && d.amount > 0;
        self->m_filling = true;
        self->m_lastReadPath = path;
        self->m_readFailed = !(d.amount > 0);
        self->m_foreignCurrency = foreign ? std::optional<QString>(read) : std::nullopt;
        self->m_foreignAmount = foreign ? std::optional<double>(d.amount) : std::nullopt;
        self->m_rate.reset();
        self->m_converted = false;
        if (d.amount > 0)
            self->m_amount->setText(amountFieldText(d.amount));
        if (!d.description.isEmpty())
            self->m_description->setText(d.description);
        if (d.paidOn) {
            const QTime t = self->m_date.time();
            self->m_date = QDateTime(*d.paidOn, QTime(t.hour(), t.minute()));
        }
        const QString wanted = d.category.trimmed().toLower();
        if (!wanted.isEmpty())
            for (const Category &c : self->m_categories)
                if (c.name.trimmed().toLower() == wanted) {
                    self->m_categoryId = c.id;
                    break;
                }
        self->m_unchecked = true;
        self->m_reading = false;
        self->m_filling = false;
        if (foreign)
            self->fetchRate(read, book);
        const TxnType kind = d.isIncome() ? TxnType::Income : TxnType::Expense;
        if (d.amount > 0 && kind != self->m_type) {
            self->m_type = kind;
            SnackBar::show(self, kind == TxnType::Income
                                     ? tr2("El comprobante es un ingreso. Lo cambiamos por ti.",
                                           "The receipt is money coming in. Switched for you.")
                                     : tr2("El comprobante es un gasto. Lo cambiamos por ti.",
                                           "The receipt is money going out. Switched for you."));
        } else if (!(d.amount > 0)) {
            SnackBar::show(self, tr2("No se encontró un monto en la imagen. Escríbelo tú.",
                                     "No amount was found in the picture. Type it in."));
        }
        self->render();
        emit self->readFinished();
    });
}

void AddTransactionScreen::fetchRate(const QString &from, const QString &to) {
    QPointer<AddTransactionScreen> self(this);
    m_rateCall = m_api.exchangeRate(from, to, this, [self, from](Result<std::optional<double>> r) {
        if (!self || self->m_foreignCurrency != from)
            return;
        self->m_rate = r.ok() ? r.value() : std::nullopt;
        if (self->m_rate && *self->m_rate > 0 && self->m_foreignAmount) {
            self->m_converted = true;
            self->m_filling = true;
            self->m_amount->setText(amountFieldText(*self->m_foreignAmount * *self->m_rate));
            self->m_filling = false;
            self->m_unchecked = true;
        }
        self->render();
    });
}

void AddTransactionScreen::setConverted(bool converted) {
    if (converted == m_converted || !m_foreignAmount || !m_rate)
        return;
    m_converted = converted;
    // The pill's text counts as an edit of the amount: the review is over.
    m_amount->setText(amountFieldText(converted ? *m_foreignAmount * *m_rate : *m_foreignAmount));
    render();
}

void AddTransactionScreen::noteTheOriginal() {
    if (!m_converted || !m_foreignCurrency || !m_foreignAmount)
        return;
    const QString note = *m_foreignCurrency + QLatin1Char(' ') + QString::number(*m_foreignAmount, 'f', 2);
    const QString text = m_description->text().trimmed();
    if (text.contains(note))
        return;
    m_description->setText(text.isEmpty() ? note : text + QStringLiteral(" (") + note + QLatin1Char(')'));
}

void AddTransactionScreen::save() {
    if (m_saving)
        return;
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    if (!parseAmountText(m_amount->text())) {
        m_amountError->setText(tr2("Ingresa un monto", "Enter an amount"));
        m_amountError->show();
        return;
    }
    m_amountError->hide();
    if (!m_unchecked) {
        doSave();
        return;
    }
    const QString raw = m_amount->text().trimmed();
    const std::optional<double> value = parseAmountText(raw);
    const QString shown = value ? money(*value, currencyCode()) : raw;
    const QString kind = m_type == TxnType::Income ? tr2("Ingresos", "Income") : tr2("Gastos", "Expense");
    ConfirmOptions options;
    options.title = tr2("¿Los datos están bien?", "Are these right?");
    options.message = L().text(QStringLiteral("Se va a guardar ") + shown + QStringLiteral(" como ") + kind +
                                   QStringLiteral(". ¿Está correcto?"),
                               QStringLiteral("This will be saved as ") + shown + QStringLiteral(" of ") + kind +
                                   QStringLiteral(". Is that right?"));
    options.confirmText = tr2("Sí, guardar", "Yes, save");
    options.cancelText = tr2("Revisar", "Review");
    QPointer<AddTransactionScreen> self(this);
    ConfirmDialog::ask(this, options, this, [self](bool yes) {
        if (self && yes)
            self->doSave();
    });
}

void AddTransactionScreen::doSave() {
    if (m_saving)
        return;
    m_saving = true;
    render();
    noteTheOriginal();
    NewEntry entry;
    entry.type = m_type;
    entry.amount = parseAmountText(m_amount->text()).value_or(0);
    entry.description = m_description->text().trimmed();
    entry.categoryId = m_categoryId;
    entry.occurredAt = m_date;
    entry.attachmentPath = m_attachmentPath;
    entry.attachmentName = m_attachmentPath ? m_attachmentName : std::nullopt;
    entry.spreadDays = m_spreadDays;
    QPointer<AddTransactionScreen> self(this);
    m_recorder.record(entry, this, [self](const RecordOutcome &outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
        case RecordOutcome::Kind::Saved:
            break;
        case RecordOutcome::Kind::Queued:
            SnackBar::show(self, tr2("Guardado en este teléfono. Se enviará cuando vuelva la conexión.",
                                     "Saved on this phone. It will be sent when the connection is back."));
            break;
        case RecordOutcome::Kind::Failed:
            SnackBar::show(self, errorText(outcome.error.value_or(CallError(CallError::Kind::Other, QString()))));
            self->finishSaving();
            return;
        }
        self->m_saving = false;
        if (Navigator *nav = Navigator::of(self))
            nav->finish(self, true);
    });
}

bool AddTransactionScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_photoPreview && event->type() == QEvent::MouseButtonRelease) {
        showPhotoOptions();
        return true;
    }
    return Page::eventFilter(watched, event);
}

void AddTransactionScreen::finishSaving() {
    m_saving = false;
    render();
}

void AddTransactionScreen::open(ApiService &api, Session &session, QWidget *from, const AddTransactionArgs &args,
                                QObject *context, std::function<void(bool)> done) {
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    nav->push(new AddTransactionScreen(api, session, args), context, [done](const QVariant &result) {
        if (done)
            done(result.isValid() && result.toBool());
    });
}
