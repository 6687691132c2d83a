#pragma once

// Header-only: what a guarded form asks before it is left.

#include "ui/kit/text_label.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QString>

// The title of the question on top of nav (a form asking before it is left),
// or an empty text when no question shows.
inline QString leaveQuestionShown(const Navigator *nav) {
    const QWidget *top = nav->topRoute();
    if (!top || top->objectName() != QLatin1String("confirmDialog"))
        return {};
    const auto *title = top->findChild<TextLabel *>();
    return title ? title->text() : QString();
}

// Answers the question on top of nav: "Discard" when discard, else "Cancel".
inline void answerLeaveQuestion(const Navigator *nav, bool discard) {
    if (QWidget *top = nav->topRoute())
        if (auto *button = top->findChild<QAbstractButton *>(discard ? QStringLiteral("confirmYes")
                                                                     : QStringLiteral("confirmNo")))
            button->click();
}
