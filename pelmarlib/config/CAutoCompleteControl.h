#pragma once
// Word completion for edit controls: a second base of the library's edit controls. The mix-in
// attaches the control to a dictionary manager, hands it the typed text and the requests for
// suggestions, owns the popup list the suggestions are shown in and takes the keys that work the
// list while it is shown. The concrete control supplies the edit window, decides when its text has
// changed and puts a chosen word into its text (ACCGetWnd, ACCOnUpdateAutoCompleteList,
// ACCOnCompleteWord).

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/afx/AfxTypes.h"
#include "platform/afx/controls/CListBox.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CAutoCompleteManager;
class CWnd;

// Interface ids answered by the mix-in.
enum : UINT {
    idAutoCompleteControl = 19145,
    idAutoCompleteEditWnd = 19170, // the edit window (ACCGetWnd)
};

class CAutoCompleteControl;

// The popup list of suggestions; a click on a row completes that row's word.
class CAutoCompleteListBox : public CListBox {
    DECLARE_DYNAMIC(CAutoCompleteListBox)
public:
    explicit CAutoCompleteListBox(CAutoCompleteControl* pOwner) : m_pOwner(pOwner) {}
    CAutoCompleteControl* GetOwnerControl() const { return m_pOwner; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The default handling, then the owner's completion; the owner destroys the list meanwhile.
    void OnLButtonDown(WPARAM wParam, LPARAM lParam);

    CAutoCompleteControl* m_pOwner; // not owned
};

class CAutoCompleteControl : public virtual CBaseClass {
public:
    CAutoCompleteControl();
    // A copy takes the manager link, the settings and the state values, never the popup list.
    CAutoCompleteControl(const CAutoCompleteControl& src);
    CAutoCompleteControl& operator=(const CAutoCompleteControl& src);
    // Detaches from the manager, then destroys the popup list.
    ~CAutoCompleteControl() override;

    // Called by the manager from its OnEditBoxChange. FALSE when nCheck equals the check value of
    // the list shown (the list stays; ACCAddDone then only moves it).
    virtual BOOL ACCAddBegin(CPoint pt, UINT nCheck);
    // Inserts the word as the first row, creating the list on the first word.
    virtual void ACCAddWord(LPCWSTR pszWord);
    // Sizes the list above the point and shows it; an empty visible list goes away.
    virtual void ACCAddDone();
    // FALSE without a manager; else the manager offers suggestions for the text.
    virtual BOOL ACCOnEditBoxChange(LPCWSTR pszText, CPoint pt);
    // Hands a finished text to the manager with the delimiters; FALSE while busy or without one.
    virtual BOOL ACCSaveAutoCompleteString(LPCWSTR pszText);
    // Detaches from the current manager (waiting until it lets go) and attaches the new one.
    virtual void ACCSetAutoCompleteManager(CAutoCompleteManager* pManager);
    virtual CWnd* ACCGetWnd() = 0;
    // The focus left for a window other than the list: hand the changed text to the dictionary.
    virtual void ACCOnUpdateAutoCompleteList() = 0;
    // Put the chosen word in place of the word being typed.
    virtual void ACCOnCompleteWord(LPCWSTR pszWord) = 0;
    virtual void ACCOnHideAutoCompleteList();
    // TRUE when the message was consumed; *pResult is then the message's answer where it has one.
    virtual BOOL ACCOnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    void ACCSetDelimiter(LPCWSTR pszDelimiters) { m_sDelimiters = pszDelimiters; }
    CString ACCGetDelimiterString() const { return m_sDelimiters; }
    BOOL ACCIsCharDelimiter(WCHAR ch) const;
    // Whether the auto-add text ends just before nPos in the text.
    BOOL ACCIsEndOfAutoADD(LPCWSTR pszText, int nPos) const;

    CAutoCompleteManager* ACCGetAutoCompleteManager() const { return m_pManager; }
    CListBox* ACCGetListBox() const { return m_pListBox.m_pObj; }
    BOOL ACCIsListShown() const { return m_bListShown; }
    void ACCSetMaxVisibleRows(int nRows) { m_nMaxVisibleRows = nRows; }
    int ACCGetMaxVisibleRows() const { return m_nMaxVisibleRows; }

    // The popup list's click: the row's word with the auto-add text, then hide the list.
    void ACCOnListClick();

protected:
    // Destroys the popup list's window and object.
    void DestroyListBox();
    // The text of the selected row with the auto-add text; FALSE when no row is selected.
    BOOL GetSelectedWord(CString& sWord) const;

    CAutoCompleteManager* m_pManager = nullptr; // not owned
    CxObj<CListBox*> m_pListBox;
    int m_nMaxVisibleRows = 20;
    UINT m_nShownCheck = 0xFFFFFFFFu;
    BOOL m_bListShown = FALSE;
    int m_nBusy = 0;
    CString m_sDelimiters;
    CPoint m_ptList;
    BOOL m_bSwallowChar = FALSE;
};
