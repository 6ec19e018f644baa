#pragma once
// The library's edit control. On top of the masked edit it draws a flat one-pixel frame and a
// background that tells the field's state (normal, read-only, disabled, required, in error), saves
// and loads its value as a state text checked by the data-exchange flags (integer, not negative,
// year, trimmed, required), completes words from the attached dictionary while the user types and
// offers the text to the dictionary when the focus leaves, shows a Russian context menu in the
// library's menu look, knows a few edit keys, can hold a fixed keyboard language and joins its form's
// co-window tree and a bound value. Derived edits (the combo's edit part, the date edit, the path
// edit, the database library's edits) chain to the public handlers.

#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/kits/maskededit/COXMaskedEdit.h"

class CBrush;

// Interface ids the flat edit answers with its window.
enum : UINT {
    idFlatEdit = 19170,
    idFlatEdit2 = 19171,
    idFlatEdit3 = 19172,
};

// The timer of the word look-up, started by each text change.
constexpr UINT_PTR kFlatEditLookupTimer = 5556;
constexpr UINT kFlatEditLookupDelay = 100;
// The context menu's "select all" command.
constexpr UINT ID_FLATEDIT_SELECTALL = 0x7400;
// No fixed keyboard language.
constexpr DWORD kFlatEditNoLanguage = 0xFFFFFFFF;

class CFlatEdit : public COXMaskedEdit,
                  public CCoWnd,
                  public CAutoCompleteControl,
                  public CxEditControl,
                  public CxStateInString {
    DECLARE_DYNAMIC(CFlatEdit)
public:
    CFlatEdit();
    CFlatEdit(const CFlatEdit&) = delete;
    CFlatEdit& operator=(const CFlatEdit&) = delete;
    ~CFlatEdit() override;

    // ---- own virtual operations, in slot order

    // Delete or Backspace was pressed; called before the look-up is suppressed for the next change.
    virtual void OnCancelAutoComplete();
    // Shows the value (null as an empty text); 1.
    virtual BOOL ConnectedItem_OnFieldChanged(CConnectedItem* pSender, LPCWSTR pszValue);
    using CxEditControl::ConnectedItem_OnFieldChanged;

    // ---- operations

    // Sets the window text only when it differs, so an unchanged value sends no notification.
    void SetText(LPCWSTR pszText);
    CString GetText() const;
    // Fixes the keyboard language of the field; kFlatEditNoLanguage switches it off.
    void SetLangID(DWORD dwLangID);
    DWORD GetLangID() const { return m_dwLangID; }
    // Arms the look-up suppression; while bActive is set, text changes start no word look-up.
    void DisableAutoComplete(BOOL bActive);
    // Replaces the text with the completion and selects what was added after the selection start.
    void AutoComplete(LPCWSTR pszText);
    // Looks the sounds up in the sound module (type "WAVE"). TRUE when the first sound was found and
    // no vertical or horizontal sound given was missing; only the scroll sounds are ever played.
    BOOL SetSounds(LPCWSTR pszFirst, LPCWSTR pszVertical, LPCWSTR pszHorizontal);
    BOOL SetResourceHandle(HINSTANCE hInstance);

    // ---- handlers that derived edits chain to

    // The reflected WM_CTLCOLOR*: the state's theme colour as background and brush.
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // Message 32773: the application's edit font unless the control was given a font.
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);

    // ---- the mix-ins' operations

    void OnModify(int bModified, int bChanged) override;
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;
    CWnd* ACCGetWnd() override;
    void ACCOnUpdateAutoCompleteList() override;
    void ACCOnCompleteWord(LPCWSTR pszWord) override;
    void SetDrawFlags(DWORD dwValue, DWORD dwMask) override;
    DX_RESULT SISSaveState(CxString& sValue) override;
    BOOL SISLoadState(LPCWSTR pszText) override;
    void SetDXFlags(DWORD dwFlags) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // The theme colour id of the background in the current state.
    UINT GetBackgroundColorID() const;

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The save without the error colour: normalises the value by the flags and sets the window text
    // to it when it changed.
    DX_RESULT SaveValue(CxString& sValue);

    void OnMouseMove(UINT nFlags, CPoint point);
    void OnSetFocus(CWnd* pOldWnd);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
    BOOL OnUpdate();
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // The index of the character before the caret: -1 when there is none, -2 when the caret stands
    // inside a word (the character after it is no delimiter).
    int WordEndBeforeCaret(const CString& sText);
    void LookUpWord();
    void ActivateFixedLayout();
    void DeleteBrush();
    LRESULT PaintFrame(WPARAM wParam, LPARAM lParam);
    void PlayScrollSound(const CString& sName, int bSet, int& bToggle);

    CBrush* m_pBrush = nullptr;
    int m_bExplicitFont = 0;
    int m_bCompleting = 0;
    int m_bSuppressArmed = 0;
    int m_bSuppressActive = 0;
    CString m_sLastOffered;
    HINSTANCE m_hSoundModule = nullptr;
    int m_bFrameShift = 0;
    CString m_sVScrollSound;
    CString m_sHScrollSound;
    CString m_sFirstSound;
    int m_bVScrollSound = 0;
    int m_bHScrollSound = 0;
    int m_bFirstSound = 0;
    int m_bHToggle = 1;
    int m_bVToggle = 1;
    CString m_sSoundType;
    HKL m_hLayout = reinterpret_cast<HKL>(static_cast<INT_PTR>(-1));
    DWORD m_dwLangID = kFlatEditNoLanguage;
    int m_bLangTipShown = 0;
    // The character the pump made of a key that only switched the layout.
    int m_bDropChar = 0;
};
