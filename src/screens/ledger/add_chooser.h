#pragma once

#include <QWidget>

#include <functional>

class ApiService;
class Session;

// The sheet behind the home screen's Add button: income, expense, scan a
// receipt, or say it to the assistant. Each row closes the sheet first.
class AddChooser : public QWidget {
    Q_OBJECT
public:
    enum class Choice { Income, Expense, Scan, Say };

    explicit AddChooser(QWidget *parent = nullptr);

    // The whole flow from the home screen: the chooser, then the new-entry
    // screen; reload runs when an entry was saved (and after any scan). On a
    // wide window the chooser drops down from anchor (the Add button) when given.
    static void run(ApiService &api, Session &session, QWidget *home, std::function<void()> reload,
                    QWidget *anchor = nullptr);
    // Hands run() to the home screen's Add button.
    static void install(ApiService &api, Session &session);

private:
    static void openAdd(ApiService &api, Session &session, QWidget *home, int type, std::function<void()> reload);
    static void scanReceipt(ApiService &api, Session &session, QWidget *home, std::function<void()> reload);
    static void speakMovement(ApiService &api, Session &session, QWidget *home, std::function<void()> reload);
};
