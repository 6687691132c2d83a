/*
 * Ties two pills to a text field and a speech recognizer. prepare() connects the recognizer's
 * signals and asks whether it can run; both pills stay hidden until the answer is yes. toggle()
 * saves the field's text in m_prefix, and each result then rewrites the field as that prefix plus
 * the words. render() derives the pills' look from m_available, m_listening, m_enabled and the
 * field's text, so a change to any of these has to be followed by it. Callbacks given to the
 * recognizer hold a QPointer, because the recognizer can outlive the button.
 */
#include "ui/dictate_button.h"

#include "l10n/locale_controller.h"
#include "platform/speech_recognizer.h"
#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr int kPillIcon = 17;
constexpr int kPillGap = 6;

// Both sizeHint() and paintEvent() use this font; measuring with another one would cut the label
// or leave a gap.
QFont pillFont() {
    QFont font = themeFont(TextStyle::Label);
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

// A rounded pill: an icon, 6 pixels, a label; colours set by its owner.
class DictatePill : public QAbstractButton {
public:
    DictatePill(int padX, int iconSize, QWidget *parent) : QAbstractButton(parent), m_padX(padX), m_iconSize(iconSize) {
        setCursor(Qt::PointingHandCursor);
    }
    void setLook(const QString &icon, const QColor &foreground, const QColor &background) {
        m_icon = icon;
        m_foreground = foreground;
        m_background = background;
        updateGeometry();
        update();
    }
    QString iconName() const { return m_icon; }
    QSize sizeHint() const override {
        // With padding 12 and a 17 pixel icon the width is 2 * 12 + 17 + 6 = 47 plus the label,
        // rounded up so a fractional advance does not clip the last letter.
        return {qCeil(2 * m_padX + m_iconSize + kPillGap + QFontMetricsF(pillFont()).horizontalAdvance(text())),
                qMax(m_iconSize, qCeil(QFontMetricsF(pillFont()).height())) + 16};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Metrics::kRadius12, Metrics::kRadius12);
        p.fillPath(shape, m_background);
        const QRectF icon(m_padX, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        Icon::paint(&p, icon, m_icon, m_foreground);
        p.setFont(pillFont());
        p.setPen(m_foreground);
        // QRectF::right() is x plus width, so with padding 12 and a 17 pixel icon the label starts
        // at 12 + 17 + 6 = 35.
        p.drawText(QRectF(icon.right() + kPillGap, 0, width() - icon.right() - kPillGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    int m_padX;
    int m_iconSize;
    QString m_icon;
    QColor m_foreground;
    QColor m_background;
};

} // namespace

// Neither the field nor the recognizer is owned here; both are held by QPointer and read as null
// once destroyed.
DictateButton::DictateButton(QWidget *field, bool enabled, QWidget *parent, SpeechRecognizer *recognizer)
    : QWidget(parent), m_field(field), m_recognizer(recognizer ? recognizer : &SpeechRecognizer::shared()),
      m_enabled(enabled) {
    setObjectName(QStringLiteral("dictateButton"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kPillGap);
    m_main = new DictatePill(12, kPillIcon, this);
    m_main->setObjectName(QStringLiteral("dictatePill"));
    m_clear = new DictatePill(10, 15, this);
    m_clear->setObjectName(QStringLiteral("dictateClear"));
    m_row->addWidget(m_main);
    m_row->addWidget(m_clear);
    m_row->addStretch();
    // m_enabled is checked in the click handlers, not in toggle() or clearField(), so calling
    // those directly works on an inactive button too.
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_enabled)
            toggle();
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_enabled)
            clearField();
    });
    // Typing must reach render() because the clear pill shows only while the field has text. A
    // field of another type gets no connection, and fieldText() reads it as empty.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        connect(line, &QLineEdit::textChanged, this, &DictateButton::render);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        connect(plain, &QPlainTextEdit::textChanged, this, &DictateButton::render);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        connect(rich, &QTextEdit::textChanged, this, &DictateButton::render);
    connect(&Theme::instance(), &Theme::changed, this, &DictateButton::render);
    onLanguageChange(this, [this] { render(); });
    prepare();
}

// Stops only a session this button started, as the recognizer may be shared with other buttons.
DictateButton::~DictateButton() {
    // Not waited for: the view is going.
    if (m_listening && m_recognizer)
        m_recognizer->stop();
}

void DictateButton::prepare() {
    if (!m_recognizer) {
        m_available = false;
        render();
        return;
    }
    // A shared recognizer signals every button connected to it; the m_listening test makes the
    // idle ones ignore a session that is not theirs.
    connect(m_recognizer, &SpeechRecognizer::errorOccurred, this, [this] {
        if (m_listening)
            setListening(false);
    });
    connect(m_recognizer, &SpeechRecognizer::statusChanged, this, [this](const QString &status) {
        if ((status == QLatin1String("done") || status == QLatin1String("notListening")) && m_listening)
            setListening(false);
    });
    QPointer<DictateButton> self(this);
    // m_available stays unset until this callback runs, which is how isAvailable() tells "not
    // known yet" from "no".
    m_recognizer->initialize([self](bool available) {
        if (!self)
            return;
        self->m_available = available;
        self->render();
    });
    render();
}

// The pills stay enabled as widgets; only the click handlers and the cursor shape follow this
// flag.
void DictateButton::setActive(bool enabled) {
    m_enabled = enabled;
    render();
}

// A destroyed field gives an empty string, since qobject_cast of null is null.
QString DictateButton::fieldText() const {
    if (auto *line = qobject_cast<QLineEdit *>(m_field.data()))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(m_field.data()))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(m_field.data()))
        return rich->toPlainText();
    return {};
}

void DictateButton::setFieldText(const QString &text) {
    // The caret goes to the end with nothing selected.
    if (auto *line = qobject_cast<QLineEdit *>(m_field.data())) {
        line->setText(text);
        line->setCursorPosition(int(text.size()));
        line->deselect();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_field.data())) {
        plain->setPlainText(text);
        plain->moveCursor(QTextCursor::End);
    } else if (auto *rich = qobject_cast<QTextEdit *>(m_field.data())) {
        rich->setPlainText(text);
        rich->moveCursor(QTextCursor::End);
    }
}

void DictateButton::setListening(bool listening) {
    m_listening = listening;
    render();
}

void DictateButton::toggle() {
    if (!m_recognizer)
        return;
    QPointer<DictateButton> self(this);
    // m_listening is not cleared here but when the stop is confirmed, by this callback or by a
    // closing status, so the pill reads as listening until then.
    if (m_listening) {
        m_recognizer->stop([self] {
            if (self)
                self->setListening(false);
        });
        return;
    }
    // What the field held, with exactly one space before the new words.
    QString kept = fieldText();
    // "Buy milk" followed by three spaces becomes the prefix "Buy milk ", and the words "and eggs"
    // then give "Buy milk and eggs". A field of spaces alone gives an empty prefix, so the words
    // start at the front.
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    m_prefix = kept.isEmpty() ? QString() : kept + u' ';
    // Set before listen(), so that an error or closing status raised during that call finds
    // m_listening true and resets it.
    setListening(true);
    SpeechRecognizer::ListenOptions options;
    options.languageCode = isSpanish() ? QStringLiteral("es") : QStringLiteral("en");
    m_recognizer->listen(options, [self](const QString &words, bool) {
        if (!self)
            return;
        // Each result is the whole reading so far: it replaces the last one.
        self->setFieldText(self->m_prefix + words);
        self->render();
    });
}

// A running session is stopped first and the field emptied in the stop callback; otherwise a
// further result could write the prefix and words back.
void DictateButton::clearField() {
    QPointer<DictateButton> self(this);
    auto empty = [self] {
        if (!self)
            return;
        self->m_prefix.clear();
        self->setFieldText(QString());
        self->render();
    };
    if (m_listening && m_recognizer) {
        m_recognizer->stop([self, empty] {
            // Set directly rather than through setListening(), as empty() renders right after.
            if (self)
                self->m_listening = false;
            empty();
        });
        return;
    }
    empty();
}

void DictateButton::render() {
    // An unanswered initialize() counts as unavailable, so the pills do not flash up and vanish.
    const bool shown = m_available.value_or(false);
    m_main->setVisible(shown);
    // Text made only of spaces counts as empty and leaves the clear pill hidden.
    m_clear->setVisible(shown && !fieldText().trimmed().isEmpty());
    if (!shown)
        return;
    // The cast holds because the constructor makes both pills as DictatePill, a type the header
    // cannot name since it is local to this source.
    auto *main = static_cast<DictatePill *>(m_main);
    if (m_listening) {
        QColor tint = themeColor(ColorRole::Danger);
        tint.setAlphaF(0.12);
        main->setText(tr2(QStringLiteral("Escuchando…"), QStringLiteral("Listening…")));
        main->setToolTip(tr2(QStringLiteral("Detener"), QStringLiteral("Stop")));
        main->setLook(QStringLiteral("stop"), themeColor(ColorRole::Danger), tint);
    } else {
        main->setText(tr2(QStringLiteral("Dictar"), QStringLiteral("Dictate")));
        main->setToolTip(tr2(QStringLiteral("Dictar"), QStringLiteral("Dictate")));
        main->setLook(QStringLiteral("mic"), AppColors::indigo(), AppColors::brandTint());
    }
    auto *clear = static_cast<DictatePill *>(m_clear);
    clear->setText(tr2(QStringLiteral("Borrar"), QStringLiteral("Clear")));
    clear->setToolTip(tr2(QStringLiteral("Borrar"), QStringLiteral("Clear")));
    clear->setLook(QStringLiteral("backspace"), themeColor(ColorRole::Muted), themeColor(ColorRole::FieldFill));
    m_main->setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_clear->setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
