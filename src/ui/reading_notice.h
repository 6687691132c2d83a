#pragma once

#include <memory>

class QWidget;

// The modal notice shown while the assistant reads a receipt: a spinner, a
// title and a hint that changes every 4 seconds. The user cannot close it;
// the caller dismisses it on every way out of the request it waits for.
class ReadingNotice {
public:
    // Opens the notice over the navigator of context and returns at once.
    static ReadingNotice show(QWidget *context);
    // Closes this notice; later calls (on any copy of the handle) do nothing.
    void dismiss();
    bool isOpen() const;

    // Tests shorten the 4-second step between hints.
    static void setHintInterval(int ms);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
