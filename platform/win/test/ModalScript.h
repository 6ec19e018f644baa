#pragma once
// Scripts for modal loops: what happens when a modal loop (a dialog's DoModal, a message box, a
// picker, TrackPopupMenu, a child-modal loop) becomes idle. A test queues one-shot responders per kind
// of loop; the loop takes the next one when it starts waiting. In test mode a loop with no script
// fails the test at once (through the failure hook) and ends as if cancelled, instead of waiting for
// a person. Outside test mode loops run for real.

#include <functional>

#include "platform/win/Handles.h"

namespace platform::test {

// The kinds the layer and the framework use; later units may add their own names.
inline constexpr const char* kModalDialog = "DoModal";
inline constexpr const char* kModalMessageBox = "MessageBox";
inline constexpr const char* kModalPopupMenu = "TrackPopupMenu";
inline constexpr const char* kModalChildLoop = "ChildModal";
inline constexpr const char* kModalFilePicker = "FilePicker";
inline constexpr const char* kModalFolderPicker = "FolderPicker";

// What a responder is told about the loop.
struct ModalContext {
    const char* kind = nullptr;
    HWND hwnd = nullptr;    // the loop's window (the dialog, the menu's owner), when it has one
    LPCTSTR text = nullptr; // a message box's text, a picker's title
    LPCTSTR caption = nullptr;
    UINT flags = 0;          // MB_* flags, TPM_* flags, ...
    void* details = nullptr; // loop-specific record (the menu, the picker's settings)
};

// Acts on the loop (presses a button, types, ends the dialog) and returns the loop's result where
// the loop returns one without a window (the message box's button, the menu command, 0 = none).
typedef std::function<INT_PTR(ModalContext&)> ModalResponder;

void ScriptModal(const char* kind, ModalResponder responder);
// Scripts still waiting for their loop (a test may check that all were used).
int PendingModalScripts(const char* kind = nullptr);
void ClearModalScripts();

enum class ModalOutcome {
    RunForReal, // not in test mode: the loop waits as usual
    Scripted,   // a responder ran; result holds what it returned
    Unscripted, // test mode without a script: the failure was reported; end the loop as cancelled
};

// Called by a modal loop when it becomes idle (once per loop, before it would wait).
ModalOutcome RunModalScript(ModalContext& context, INT_PTR& result);

} // namespace platform::test
