#pragma once
// The library's data exchange of forms: a bound control also joins its co-window to the form's, sets
// itself up and keeps its state under a state-variable name; the edit keys of the editable lists.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "platform/afx/CDialog.h"

class CCoWnd;
class CFileEditCtrl;

// Sent to a control with both parameters 0 when a form loads it; the library's controls set
// themselves up.
constexpr UINT WM_PELMAR_SETUP_CONTROL = WM_APP + 1;

// The create-folder command of the lists (Insert with Ctrl held).
constexpr UINT ID_CREATE_FOLDER = 5592;

// Binds the dialog item to the control. With a state name the control's co-window stores (saving)
// or restores (loading) its state; 0 when the control has none. Otherwise 1 loading, 0 saving.
int DDX(CDataExchange* pDX, UINT nIDC, CWnd& rControl, LPCWSTR pszStateName = nullptr);
// The same; the control's co-window, or null.
CCoWnd* DDXEx(CDataExchange* pDX, UINT nIDC, CWnd& rControl, LPCWSTR pszStateName = nullptr);

// A path edit for one existing file, drawn flat (DDX_FileEditCtrl with FEC_FILEOPEN | FEC_FLAT).
// 1 loading, 0 saving.
int DDX(CDataExchange* pDX, UINT nIDC, CFileEditCtrl& rControl);

// Saving: a disabled item leaves the date alone (1); a valid date text is read into it (0); any
// other text makes the date invalid, shows the error balloon at the item and fails the exchange.
// Loading: the date control made by the installed factory is bound to the item, owned by the form's
// co-window, and restores its state (1). The form then sets the control's date itself.
int DDX(CDataExchange* pDX, UINT nIDC, CxOleDateTime& date, LPCWSTR pszStateName, UINT nPeriodFlags);
// The same; the co-window of the dialog item, or null.
CCoWnd* DDXEx(CDataExchange* pDX, UINT nIDC, CxOleDateTime& date, LPCWSTR pszStateName, UINT nPeriodFlags);

// The date control the loading date exchange binds (with its period menu for non-zero flags); the
// date control installs it. Returns the one it replaces.
using DateEditFactory = CWnd* (*)(UINT nPeriodFlags);
DateEditFactory SetDateEditFactory(DateEditFactory factory);

// The window object of the item. When it has one already, *pCreated is 0. Otherwise *pCreated is 1
// and, with a class, a new object of it (owned by the form's co-window) is bound to the item; without
// a class the form's subclassing turns the item into the library's control of its kind (a form
// without it leaves the item as it is). Null when the item is missing, the class is
// not a window or the form has no co-window to own the object.
CWnd* DDX(CDataExchange* pDX, UINT nIDC, int* pCreated, CRuntimeClass* pClass);

// Posts the edit command of the key to the target: Enter change (select with nSelectMode), Insert add
// (create folder with Ctrl), Delete remove. FALSE for any other key, posting nothing.
BOOL TranslateEditKeys(UINT nVirtualKey, CWnd* pTarget, int nSelectMode);
// The caption of the confirm key.
CString GetOKKeyName(EditActions action);
