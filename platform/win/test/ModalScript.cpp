/*
 * Holds a mutex-guarded queue of one-shot responders that tests fill and modal loops drain.
 * ScriptModal appends, and RunModalScript takes the oldest entry of the loop's kind and lets it
 * answer. Outside test mode the queue is left untouched and the loop runs for real.
 */
#include "platform/win/test/ModalScript.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "platform/win/test/TestDriver.h"

namespace platform::test {

namespace {

struct Entry {
    std::string kind;
    ModalResponder responder;
};

struct Scripts {
    std::mutex mutex;
    std::deque<Entry> entries;
};

Scripts& TheScripts() {
    // Allocated once and never deleted, so the queue stays usable during static destruction.
    static auto* s = new Scripts;
    return *s;
}

} // namespace

void ScriptModal(const char* kind, ModalResponder responder) {
    Scripts& s = TheScripts();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.entries.push_back(Entry{kind != nullptr ? kind : "", std::move(responder)});
}

int PendingModalScripts(const char* kind) {
    Scripts& s = TheScripts();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const Entry& e : s.entries) {
        // A null kind counts every entry.
        n += kind == nullptr || e.kind == kind ? 1 : 0;
    }
    return n;
}

void ClearModalScripts() {
    Scripts& s = TheScripts();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.entries.clear();
}

ModalOutcome RunModalScript(ModalContext& context, INT_PTR& result) {
    result = 0;
    if (!IsTestMode()) {
        return ModalOutcome::RunForReal;
    }
    ModalResponder responder;
    {
        // The entry is moved out and erased under the lock but called after its release: a
        // responder may then queue scripts or start a nested loop without locking the
        // non-recursive mutex twice.
        Scripts& s = TheScripts();
        std::lock_guard<std::mutex> lock(s.mutex);
        const std::string kind = context.kind != nullptr ? context.kind : "";
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            if (it->kind == kind) {
                responder = std::move(it->responder);
                s.entries.erase(it);
                break;
            }
        }
    }
    if (!responder) {
        std::string message = "a modal loop (";
        message += context.kind != nullptr ? context.kind : "?";
        message += ") ran in test mode without a script";
        ReportFailure(message.c_str());
        return ModalOutcome::Unscripted;
    }
    result = responder(context);
    return ModalOutcome::Scripted;
}

} // namespace platform::test
