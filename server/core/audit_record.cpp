#include "core/audit_record.h"

#include <mutex>

namespace standin::audit {

namespace {

std::mutex &recorderMutex() {
    static std::mutex m;
    return m;
}

Recorder &recorderSlot() {
    static Recorder recorder;
    return recorder;
}

} // namespace

void setRecorder(Recorder recorder) {
    const std::lock_guard guard(recorderMutex());
    recorderSlot() = std::move(recorder);
}

void record(const ApiRequest &rq, const Event &event) {
    Recorder recorder;
    {
        const std::lock_guard guard(recorderMutex());
        recorder = recorderSlot();
    }
    if (recorder)
        recorder(rq, event);
}

} // namespace standin::audit
