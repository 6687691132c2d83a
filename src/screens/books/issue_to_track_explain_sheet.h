#pragma once

#include <QWidget>

class QVBoxLayout;

// What an issue to track is: a short explanation with examples of books
// people keep and what the app does with them. Opened from the chooser's
// help button; keeps no state and returns nothing.
class IssueToTrackExplainSheet : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget *from);

private:
    IssueToTrackExplainSheet();
    void setupTop(QVBoxLayout *column);
    void setupExamples(QVBoxLayout *column);
    void setupFeatures(QVBoxLayout *column);
};
