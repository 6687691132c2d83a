/*
 * Puts a modal waiting notice on a navigator and gives the caller a handle that closes exactly
 * that notice. All copies of the handle share one State, which holds the navigator, the view and a
 * closed flag, so dismissing through one copy closes it for the rest. Meanwhile the view runs on
 * its own: a timer moves the hint through its three texts and stops changing it at the last.
 */
#include "ui/reading_notice.h"

#include "l10n/locale_controller.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/navigator.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// In milliseconds. It is read when a NoticeView is built, so a new value affects only notices
// opened afterwards.
int s_hintInterval = 4000;

// Steps outside 0 to 2 are clamped, so step 5 still gives the last hint.
QString hintFor(int step) {
    switch (qBound(0, step, 2)) {
    case 0: return tr2(QStringLiteral("Estamos importando tus datos…"), QStringLiteral("Bringing your details in…"));
    case 1:
        return tr2(QStringLiteral("Buscando el monto y la fecha…"),
                   QStringLiteral("Looking for the amount and the date…"));
    default: return tr2(QStringLiteral("Ya casi. Un momento más…"), QStringLiteral("Almost there. One more moment…"));
    }
}

class NoticeView : public QWidget {
public:
    NoticeView() {
        setObjectName(QStringLiteral("readingNotice"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(Metrics::kSpace14);
        column->addWidget(new Spinner(40, ColorRole::Primary, this), 0, Qt::AlignHCenter);
        m_title = new TextLabel({}, TextStyle::TitleMedium, ColorRole::Text, this);
        QFont bold = m_title->font();
        bold.setWeight(QFont::ExtraBold);
        m_title->setFont(bold);
        m_title->setAlignment(Qt::AlignCenter);
        column->addWidget(m_title);
        m_hint = new TextLabel({}, TextStyle::Small, ColorRole::Muted, this);
        m_hint->setObjectName(QStringLiteral("readingHint"));
        m_hint->setAlignment(Qt::AlignCenter);
        // The height is held at two lines so the notice keeps its size when hints of different
        // length follow one another.
        m_hint->setFixedHeight(m_hint->fontMetrics().lineSpacing() * 2);
        m_hint->setWordWrap(true);
        column->addWidget(m_hint);
        m_fade = new QGraphicsOpacityEffect(m_hint);
        m_fade->setOpacity(1.0);
        m_hint->setGraphicsEffect(m_fade);

        auto *timer = new QTimer(this);
        timer->setInterval(s_hintInterval);
        // At 4000 ms the hint changes after 4 and 8 seconds; the tick at 12 raises m_step to 3 and
        // from then on the text stays.
        connect(timer, &QTimer::timeout, this, [this] {
            ++m_step;
            if (m_step <= 2)
                crossFade();
        });
        timer->start();
        // Both labels are created empty and get their texts here. The hint is taken from m_step,
        // so a language change keeps the step already reached.
        onLanguageChange(this, [this] {
            m_title->setText(tr2(QStringLiteral("Leyendo tu comprobante"), QStringLiteral("Reading your receipt")));
            m_hint->setText(hintFor(m_step));
        });
    }

private:
    void crossFade() {
        m_hint->setText(hintFor(m_step));
        // With a duration of zero the new text simply appears, as the opacity stays at 1.
        // Otherwise the text is swapped first and fades in from 0, and the animation deletes
        // itself when it ends.
        if (const int duration = Motion::ms(300); duration > 0) {
            auto *animation = new QPropertyAnimation(m_fade, "opacity", this);
            animation->setDuration(duration);
            animation->setStartValue(0.0);
            animation->setEndValue(1.0);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }

    TextLabel *m_title;
    TextLabel *m_hint;
    QGraphicsOpacityEffect *m_fade;
    int m_step = 0;
};

} // namespace

// The pointers are guarded because the navigator or the view may be destroyed before the caller
// dismisses; they then read as null and dismiss has nothing to remove.
struct ReadingNotice::State {
    QPointer<Navigator> navigator;
    QPointer<QWidget> view;
    bool closed = false;
};

// A null context means the root navigator. When no navigator is found the handle comes back
// already closed, so isOpen() is false and dismiss() does nothing.
ReadingNotice ReadingNotice::show(QWidget *context) {
    ReadingNotice notice;
    notice.m_state = std::make_shared<State>();
    Navigator *navigator = context ? Navigator::of(context) : Navigator::root();
    if (!navigator) {
        notice.m_state->closed = true;
        return notice;
    }
    auto *view = new NoticeView;
    notice.m_state->navigator = navigator;
    notice.m_state->view = view;
    navigator->showDialog(view, nullptr, {}, false);
    return notice;
}

void ReadingNotice::dismiss() {
    if (!m_state || m_state->closed)
        return;
    // Set before the route is removed, so a dismiss that arrives during the removal returns at the
    // check above.
    m_state->closed = true;
    // Close exactly this notice: whatever was opened above it meanwhile stays.
    if (m_state->navigator && m_state->view)
        m_state->navigator->removeRoute(m_state->view);
}

bool ReadingNotice::isOpen() const { return m_state && !m_state->closed; }

void ReadingNotice::setHintInterval(int ms) { s_hintInterval = ms; }
