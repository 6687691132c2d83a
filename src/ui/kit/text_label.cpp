#include "ui/kit/text_label.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>

TextLabel::TextLabel(const QString &text, TextStyle style, ColorRole role, QWidget *parent)
    : QLabel(parent), m_role(role) {
    setTextFormat(Qt::PlainText);
    setFont(themeFont(style));
    applyColour();
    setText(text);
}

void TextLabel::setTextStyle(TextStyle style) { setFont(themeFont(style)); }

void TextLabel::setColorRole(ColorRole role) {
    if (role == m_role)
        return;
    m_role = role;
    applyColour();
}

namespace {

// The layout that holds w, searched through the layouts nested in layout.
QLayout *layoutHolding(QLayout *layout, const QWidget *w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return layout;
        if (QLayout *inner = item->layout())
            if (QLayout *found = layoutHolding(inner, w))
                return found;
    }
    return nullptr;
}

} // namespace

void TextLabel::keepRoomFor(const QStringList &texts) {
    if (texts == m_roomFor)
        return;
    m_roomFor = texts;
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(!texts.isEmpty());
    // A label that has shown no text yet has not told its layout that its
    // height follows its width: the room of a text that wraps in a narrow
    // column would be taken at a wide one, a line short.
    if (wordWrap() && !texts.isEmpty())
        policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A hidden widget lays itself out again only once shown: the layouts
    // nested in it would go on giving the size they had before the room was
    // kept, and a line coming in would still move what is around it.
    if (QWidget *parent = parentWidget(); parent && parent->layout())
        for (QLayout *l = layoutHolding(parent->layout(), this); l; l = qobject_cast<QLayout *>(l->parent()))
            l->invalidate();
    // A shorter text stands at the top of the room, where the line starts,
    // not halfway down it.
    if (!texts.isEmpty())
        setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    updateGeometry();
}

int TextLabel::roomAt(int width) const {
    if (m_roomFor.isEmpty())
        return 0;
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    const int flags = wordWrap() ? int(Qt::TextWordWrap) : 0;
    int tallest = 0;
    for (const QString &text : m_roomFor)
        tallest = std::max(tallest,
                           fontMetrics().boundingRect(QRect(0, 0, inner, QWIDGETSIZE_MAX), flags, text).height());
    return tallest + margins.top() + margins.bottom();
}

int TextLabel::heightForWidth(int width) const { return std::max(QLabel::heightForWidth(width), roomAt(width)); }

// A hint takes the room at the width a label of wrapped text asks for when
// nothing else says, never the room of the texts cut into a narrow column.
int TextLabel::hintRoom(int hintWidth) const {
    return roomAt(wordWrap() ? std::min(fontMetrics().averageCharWidth() * 80, maximumWidth()) : hintWidth);
}

QSize TextLabel::sizeHint() const {
    const QSize size = QLabel::sizeHint();
    return {size.width(), std::max(size.height(), hintRoom(size.width()))};
}

QSize TextLabel::minimumSizeHint() const {
    const QSize size = QLabel::minimumSizeHint();
    return {size.width(), std::max(size.height(), hintRoom(size.width()))};
}

void TextLabel::setFaded(bool faded) {
    if (faded == m_faded)
        return;
    m_faded = faded;
    applyColour();
}

// The colour is the label's own palette rather than a style-sheet rule: one
// rule per role made every label of the app match them all when polished. A
// palette switch re-applies the style sheet, which tells every widget with a
// StyleChange, and the label takes the new palette's colour then.
void TextLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::StyleChange)
        applyColour();
    QLabel::changeEvent(event);
}

void TextLabel::applyColour() {
    QColor colour = themeColor(m_role);
    if (m_faded)
        colour.setAlphaF(0.8f);
    // Every role a label may write its text in: inside a button it takes the
    // button's background role, and so writes in ButtonText.
    QPalette p = palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, foregroundRole()})
        p.setColor(role, colour);
    setPalette(p);
}
