#pragma once
// The library's combo box: a window of the class "CxComboBase" holding an edit part, a row of small
// extension controls along its right edge (the drop button and the clear button by default) and,
// while it is open, a drop-down supplied by a CxComboBase_List object. What an item id is, how a
// typed text maps to one and which drop-down is shown is left to the derived combos. The keyboard
// stays in the edit part the whole time; it forwards the arrow and page keys to the drop-down.
// The combo works created by code, recreated over a placeholder of a dialog template (message
// WM_RECREATEWINDOW) and as the in-place editor of a list or grid cell.

#include <vector>

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "pelmarlib/lists/CxColumns.h"
#include "pelmarlib/lists/CxInplaceObject.h"
#include "platform/afx/CWnd.h"

class CxComboBase;
class CxSQLFilter;

// Interface ids of the combo family.
enum : UINT {
    idComboWnd = 19148,
    idComboList = 19149,
    idComboChecks = 19150,
    idComboCtrlExt = 20953,
    idComboButton = 20954,
    idComboStatic = 20955,
};

// A drop-down tells its combo which id the user clicked: wParam the id, lParam the control id of
// the drop-down's parent window.
constexpr UINT WM_COMBOSELECT = 32776;
// Ids of the combo's parts and commands.
constexpr UINT kComboEditID = 5561;
constexpr UINT kComboDropButtonID = 5564;
constexpr UINT kComboClearButtonID = 5607;
// The select action a drop-down's co-window may take over on Enter.
constexpr UINT kComboSelectCommand = 5619;
// Edit flag: no clear button.
constexpr DWORD kComboNoClearButton = 0x1;

// The edit part: the flat edit with a counter that keeps its text changes from reaching the combo.
class CxComboBase_Edit : public CFlatEdit {
    DECLARE_DYNAMIC(CxComboBase_Edit)
public:
    explicit CxComboBase_Edit(CxComboBase* pCombo) : m_pCombo(pCombo) {}

    void DisablePopup() { ++m_nPopupDisabled; }
    void EnablePopup() { --m_nPopupDisabled; }
    int IsPopupDisabled() const { return m_nPopupDisabled != 0; }

    int IsCoWndStyle(DWORD dwStyle) override { return (dwStyle & 2) != 0; }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void ConnectedItem_OnItemChanged() override;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The combo's own key handling; TRUE when the message was consumed.
    BOOL OnComboKey(UINT message, WPARAM wParam, LPARAM lParam);

    CxComboBase* m_pCombo; // not owned: the combo owns the edit part
    int m_nPopupDisabled = 0;
};

// The mix-in of every extension control: its width limits in multiples of the layout unit.
class CComboCtrlExt : public virtual CBaseClass {
public:
    CComboCtrlExt(double dMin, double dMax) : m_dMin(dMin), m_dMax(dMax) {}
    CComboCtrlExt(const CComboCtrlExt&) = default;
    CComboCtrlExt& operator=(const CComboCtrlExt&) = default;

    void SetMinMax(double dMin, double dMax) {
        m_dMin = dMin;
        m_dMax = dMax;
    }
    double GetMin() const { return m_dMin; }
    double GetMax() const { return m_dMax; }
    // The control's window.
    virtual CWnd* GetExtWnd() = 0;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    double m_dMin;
    double m_dMax;
};

// A small push button of the combo.
class CComboButton : public CExtButton, public CComboCtrlExt {
    DECLARE_DYNAMIC(CComboButton)
public:
    CComboButton() : CComboCtrlExt(1.0, 1.0) {}

    CWnd* GetExtWnd() override { return this; }
    // 20954 the button, 20953 its CComboCtrlExt part; the rest goes to CxButton.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

// A text beside the combo's buttons: an HTML static without scroll bars.
class CComboStatic : public CHTMLStatic, public CComboCtrlExt {
public:
    CComboStatic() : CComboCtrlExt(5.0, 5.0) {}

    CWnd* GetExtWnd() override { return this; }
    // 20955 and 20958 the static, 20953 its CComboCtrlExt part; the rest as the static answers.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

// The interface of a drop-down (a list, a tree, a check list). The combo creates it in ShowList,
// talks to it only through these operations and deletes it in HideList.
class CxComboBase_List {
public:
    virtual CString GetStringByID(long nID, LPCWSTR pszUnused) = 0;
    // Creates the drop-down window below the combo; non-zero on success.
    virtual int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) = 0;
    virtual void DestroyControl() = 0;
    virtual CCoWnd* GetCtrlCoWnd() = 0;
    virtual void OnExtMouseWheel(short nDelta) = 0;
    virtual int MoveNext() = 0;
    virtual int MovePrev() = 0;
    // The selected item's id; -1 or 0 for none.
    virtual long GetSelectedID() = 0;
    virtual int Select(long nID) = 0;
    // Selects the item that matches a typed text; non-zero when one was found.
    virtual int Select(LPCWSTR pszText, int nFlag) = 0;
    virtual ~CxComboBase_List() = default;
    // The database library's filters; the drop-downs of this library ignore them.
    virtual void AddFilter(CxSQLFilter* pFilter, UINT nFlags) = 0;
    virtual int AddItem(LPCWSTR pszText, long nID, long nParent) = 0;
    // The drop-down's first look at a key pressed in the edit part; non-zero consumes it.
    virtual int ProcessKey(UINT nKey, int bKeyUp) = 0;

    // The drop-down's window (through its co-window); null when it has none.
    CWnd* GetCtrlWnd();
};

class CxComboBase : public CWnd,
                    public CCoWnd,
                    public CxAppQuery,
                    public CxSelRequester,
                    public CxColumns,
                    public CxStateInString,
                    public CxInplaceObject,
                    public CxEditControl {
    DECLARE_DYNAMIC(CxComboBase)
public:
    CxComboBase();
    CxComboBase(const CxComboBase&) = delete;
    CxComboBase& operator=(const CxComboBase&) = delete;
    ~CxComboBase() override;

    // ---- virtual operations after those of the window, in slot order
    virtual void HideList();
    // bByTyping: 1 when typing opened it, 0 for the drop button and the arrow keys.
    virtual void ShowList(int bByTyping);
    virtual int ConnectedItem_OnFieldChanged(CConnectedItem* pItem, LPCWSTR pszText);
    virtual int Create(CWnd* pParent, CRect rect, UINT nID);
    virtual int Select(long nID) = 0;
    virtual int Select(LPCWSTR pszText, int nFlag) = 0;
    // The id of the current value, -1 when there is none; the flag gets 1 when the text is no item.
    virtual long GetRowID(int* pNotFound) = 0;
    virtual int SelectList(LPCWSTR pszText);
    virtual void OnCreateButtons();
    virtual void OnAfterCreateButton(UINT nID) { (void)nID; }
    virtual void Reload() {}
    virtual void OnKillChildFocus(CWnd* pNewFocus);
    virtual void OnSelectDone();
    virtual int OnEditMouseWheel(UINT nFlags, short nDelta, CPoint point);
    virtual void OnClear();
    virtual void OnEditChange();

    using CConnectedItem::ConnectedItem_OnFieldChanged;

    // ---- operations
    CComboButton* CreateButton(LPCWSTR pszText, DWORD nID, int bInsertFirst);
    // An HTML static with the text, placed like CreateButton's buttons; null when it cannot be made.
    CComboStatic* CreateStatic(LPCWSTR pszText, DWORD nID, int bInsertFirst);
    CComboButton* GetButton(UINT nID);
    CFlatEdit* GetEditCtrl() { return &m_edit; }
    CxComboBase_Edit* GetEditPart() { return &m_edit; }
    void SetEdit(int bEditable, DWORD dwFlags);
    void SetWidth(int nWidth) { m_nWidth = nWidth; }
    int GetWidth() const { return m_nWidth; }
    void UpdateButtonSizes();
    void OnComboPressed();
    CxComboBase_List* GetList() { return m_pList; }
    int IsListShown() const { return m_pList != nullptr; }
    int GetExtCount() const { return static_cast<int>(m_ext.size()); }
    CComboCtrlExt* GetExt(int nIndex) { return m_ext[static_cast<size_t>(nIndex)]; }
    // The combo's screen rectangle, widened to the drop-down width when one is set.
    CRect GetDropRect();

    // ---- mix-ins
    void OnModify(int bModified, int bChanged) override;
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    DX_RESULT SISSaveState(CxString& sValue) override;
    BOOL SISLoadState(LPCWSTR pszText) override;
    int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) override;
    void IOSetObjectRect(CRect& rect) override;
    int IOCreate(CxInplaceObject* pContainer) override;
    void IODestroy() override;
    void IOGetNowRect(CRect& rect) override;
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override;
    void IOSetFocus() override;
    void SetDrawFlags(DWORD dwValue, DWORD dwMask) override;
    BOOL GetDrawFlags(DWORD dwMask) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_RECREATEWINDOW: a combo that subclassed a template placeholder creates itself in its place.
    LRESULT OnRecreateWindow();
    // Sends WM_COMMAND with the notification code to the parent.
    void NotifyParent(UINT nCode);

    CxComboBase_Edit m_edit{this};
    std::vector<CComboCtrlExt*> m_ext; // owned; element 0 is the rightmost
    int m_bNoBorder = 0;
    int m_bCreating = 0;
    int m_bRecreated = 0;
    // A value loaded into the placeholder before its recreation; -1 none.
    long m_nLoadedBeforeRecreate = -1;
    int m_bReadOnly = 0;
    DWORD m_dwEditFlags = 0;
    CRect m_rcSaved;
    CxComboBase_List* m_pList = nullptr; // owned while open
    int m_bShowing = 0;
    int m_bNoButtons = 0;
    int m_nWidth = 0;
    // The derived combos' mode: the drop-down kind of the data-bound combo, the enumeration of the
    // check-list combo.
    INT_PTR m_nMode = 0;

private:
    void DestroyExtensions();
};
