#pragma once
// Layer-private: the dialog manager's record per dialog window and the helpers its sources share.

#include <memory>
#include <vector>

#include "platform/win/controls/ControlStyles.h"
#include "platform/win/dialog/Dialog.h"

namespace platform::dlg {

// a * b / c rounded to the nearest, as Win32's MulDiv.
inline int MulDivRound(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

struct DialogState {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{8, 16};
    int defId = 0; // DM_SETDEFID; 0 when none was set
    HWND savedFocus = nullptr;
    bool focusGiven = false; // the first focus (an edit's text selected) has been given
    bool ended = false;
    INT_PTR result = 0;
    HWND disabledOwner = nullptr; // enabled again by EndDialog
};

// The record of a dialog window (null for other windows).
std::shared_ptr<DialogState> StateOf(HWND hDlg);
// Creation: the record the next dialog window takes on its first DefDlgProc call (or at the end of
// its CreateWindowEx).
void SetPendingState(std::shared_ptr<DialogState> state);
std::shared_ptr<DialogState> TakePendingState();
void BindState(HWND hDlg, std::shared_ptr<DialogState> state);
void DropState(HWND hDlg);

UINT DlgCode(HWND hwnd, const MSG* msg = nullptr);
// The dialog that navigation works in: embedded dialogs (WS_EX_CONTROLPARENT children) belong to
// their parent's.
HWND NavigationRoot(HWND hDlg);
// The controls of a dialog in z-order, embedded dialogs replaced by their controls.
std::vector<HWND> FlatControls(HWND hDlg);
bool Usable(HWND hwnd); // visible and enabled, as far up as the dialog
// Focus by the dialog manager: the focus moves, an edit's text is selected, the default button's
// look follows the focus.
void DlgSetFocus(HWND hDlg, HWND hCtl, bool selectText);
// Gives BS_DEFPUSHBUTTON to the push button that Enter would press with the focus on hFocus.
void UpdateDefaultButtonLook(HWND hDlg, HWND hFocus);
int DefaultId(HWND hDlg);
// A control by id among the dialog's own and its embedded dialogs' controls.
HWND ControlById(HWND hDlg, int id);

} // namespace platform::dlg
