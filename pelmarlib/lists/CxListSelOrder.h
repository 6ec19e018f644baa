#pragma once
// The selection-order list: a child dialog in which the user chooses items from the list on the left
// and puts the chosen ones in an order in the list on the right, with buttons between them (add, add
// all, remove, remove all, top, up, down, bottom, separator, duplicate). The form hands it an array
// of offered items; the choice comes back through the form's data exchange (the array refilled,
// chosen first), as an array of XML id items or as the cfgCxListSelOrder element.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CxDialogControl.h"
#include "pelmarlib/lists/cfgCxListSelOrder.h"
#include "pelmarlib/resources/SelOrderDialogs.h"
#include "platform/afx/collections/CMap.h"
#include "platform/afx/controls/CListBox.h"

class CAccStringT;

// Behaviour flags of the selection-order controls.
constexpr UINT kSelOrderFixedOrder = 0x1; // top, up, down and bottom stay disabled
constexpr UINT kSelOrderSeparator = 0x2;  // the separator button is enabled
constexpr UINT kSelOrderMultiple = 0x4;   // an item may be chosen several times; duplicate enabled

// A chosen-list entry that separates groups: this text and the id -1.
constexpr const char16_t* kSelOrderSeparatorText = u"--------------------";
constexpr UINT kSelOrderSeparatorID = static_cast<UINT>(-1);

// Sent to the parent after every update of the buttons, both parameters 0.
constexpr UINT WM_SELORDER_CHANGED = 32770;

// One item offered to or returned by a selection-order control.
class CxListSelOrder_Struct : public CxPointer {
public:
    explicit CxListSelOrder_Struct(LPCWSTR pszTitle = u"", UINT nID = 0, int bChosen = 0, UINT nParentID = 0,
                                   int bNotChoosable = 0)
        : m_bChosen(bChosen), m_sTitle(pszTitle != nullptr ? pszTitle : u""), m_nID(nID),
          m_nParentID(nParentID), m_bNotChoosable(bNotChoosable) {}
    CxListSelOrder_Struct(const CxListSelOrder_Struct&) = default;
    CxListSelOrder_Struct& operator=(const CxListSelOrder_Struct&) = default;

    // The title, id and chosen flag; the tree's values are left 0.
    CxListSelOrder_Struct* Clone() const { return new CxListSelOrder_Struct(m_sTitle, m_nID, m_bChosen); }

    int m_bChosen;
    CString m_sTitle;
    UINT m_nID;
    // Read only by the tree variant: the parent item's id (0 for none) and a group heading that
    // cannot be chosen.
    UINT m_nParentID;
    int m_bNotChoosable;
};

using CxListSelOrderArray = CxObjArray<CxListSelOrder_Struct*>;
using CxXMLIDArray = CxObjArray<_xmlIDItem*>;

namespace selorder {
// What a key does in a selection-order control.
enum class KeyAction { None, Top, Bottom, Up, Down };
// Ctrl with Page Up or Home moves to the top, with Page Down or End to the bottom, with the arrows one
// step; other keys do nothing.
KeyAction KeyActionOf(const MSG& msg);
// The layout of both variants: the two lists share the width, the buttons and the chosen label stay
// on the middle.
void RegisterLayout(CCoWndEx& form);
// Enables the ten buttons of the dialog from their states, in the order of the button ids; then tells
// the parent (WM_SELORDER_CHANGED).
struct ButtonStates {
    bool add, addAll, remove, removeAll, top, up, down, bottom, separator, duplicate;
};
void ApplyButtonStates(CWnd& dialog, const ButtonStates& states);
// Gives the ten buttons their icons; a button whose icon does not load keeps its text mark.
void SetButtonIcons(CWnd& dialog);
// Runs the action of one of the ten buttons on either variant; false for any other id.
template <class Control> bool RunButton(Control& control, UINT nID) {
    switch (nID) {
    case IDC_SELORDER_ADD:
        control.AddSelected();
        return true;
    case IDC_SELORDER_ADDALL:
        control.AddAll();
        return true;
    case IDC_SELORDER_REMOVE:
        control.RemoveSelected();
        return true;
    case IDC_SELORDER_REMOVEALL:
        control.RemoveAll();
        return true;
    case IDC_SELORDER_TOP:
        control.MoveTop();
        return true;
    case IDC_SELORDER_UP:
        control.MoveUpOne();
        return true;
    case IDC_SELORDER_DOWN:
        control.MoveDownOne();
        return true;
    case IDC_SELORDER_BOTTOM:
        control.MoveBottom();
        return true;
    case IDC_SELORDER_SEPARATOR:
        control.AddSeparator();
        return true;
    case IDC_SELORDER_DUPLICATE:
        control.Duplicate();
        return true;
    default:
        return false;
    }
}
} // namespace selorder

// Every source value becomes a target key whose value is the source key.
void RemapIntString2StringInt(CxMap<int, CString>& source, CxMap<CString, int>& target);

class CxListSelOrder : public CxDialogControl {
    DECLARE_DYNAMIC(CxListSelOrder)
public:
    explicit CxListSelOrder(CWnd* pParent = nullptr);
    ~CxListSelOrder() override;

    // Creates and shows the child dialog and sets up its buttons.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    UINT GetResourceID() override { return IDD_LISTSELORDER; }

    // From the form's data exchange: remembers the array (which must outlive the exchange); saving
    // writes the choice back into it; then binds the control to the placeholder.
    BOOL DX(CDataExchange* pDX, UINT nIDC, CxListSelOrderArray* pItems);
    void SetListArray(CxListSelOrderArray* pItems);
    // The chosen entries in order (separators included), each with chosen 1.
    void GetSelectedArray(CxListSelOrderArray& out);
    BOOL HasSelected();
    void SetFlags(UINT nFlags);
    UINT GetFlags() const { return m_nFlags; }

    int SaveToXMLIDArray(CxXMLIDArray& ids);
    int LoadFromXMLIDArray(const CxXMLIDArray& ids);
    int SaveToObject(cfgCxListSelOrder& cfg);
    int LoadFromObject(cfgCxListSelOrder& cfg);
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName = nullptr);
    // The Items element or a whole saved element; 0 for text that is not such XML (nothing changes).
    int ParseXML(LPCTSTR pszText);

    // The apply step of the form's saving: the array becomes the chosen entries (chosen 1) followed by
    // the others (chosen 0). 1.
    virtual int OnApplySelOrder();

    CListBox& GetFreeList() { return m_free; }
    CListBox& GetChosenList() { return m_chosen; }

    // The buttons' actions, as the buttons and the keys run them.
    void AddSelected() { MoveSelected(m_free, m_chosen); }
    void RemoveSelected() { MoveSelected(m_chosen, m_free); }
    void AddAll() { MoveAll(m_free, m_chosen); }
    void RemoveAll() { MoveAll(m_chosen, m_free); }
    void MoveTop();
    void MoveUpOne();
    void MoveDownOne();
    void MoveBottom();
    void AddSeparator();
    void Duplicate();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFloatingInit(UINT nFlag) override;

    void FillLists();
    void MoveSelected(CListBox& source, CListBox& target);
    void MoveAll(CListBox& source, CListBox& target);
    // The selected chosen entries at or after p end as one block starting at p.
    void MoveUp(int p);
    // The selected chosen entries at or before p end as one block ending at p.
    void MoveDown(int p);
    void UpdateButtons();
    void ChooseSaved(const CArray<int, int>& ids);

private:
    bool IsFree(const CListBox& list) const { return &list == &m_free; }
    int AppendEntry(CListBox& list, LPCWSTR pszText, UINT nID);
    void InsertEntry(CListBox& list, int nIndex, LPCWSTR pszText, UINT nID);
    void AfterChange();
    bool IsFreeID(UINT nID) const;
    bool HasWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }

    CListBox m_free;
    CListBox m_chosen;
    CMap<int, int, int, int> m_freeIDs;
    CxListSelOrderArray* m_pItems = nullptr; // the form's
    UINT m_nFlags = 0;
};
