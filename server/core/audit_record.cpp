/*
 * Passes each audit event on to the one recorder held in a function-local slot, and drops the
 * event silently while the recorder is empty.
 */
#include "core/audit_record.h"

#include "core/hook_slot.h"

namespace standin::audit {

namespace {

HookSlot<Recorder> &recorderSlot() {
    static HookSlot<Recorder> slot;
    return slot;
}

} // namespace

void setRecorder(Recorder recorder) { recorderSlot().set(std::move(recorder)); }

void record(const ApiRequest &rq, const Event &event) {
    if (const Recorder recorder = recorderSlot().get())
        recorder(rq, event);
}

} // namespace standin::audit
