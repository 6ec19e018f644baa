#pragma once
// Select mode: a field that refers to a record of a directory (the requester) lets the user pick the
// record in the directory's own window (the selection window). The window comes to the front in
// select mode, and the chosen id goes back to the requester, whose form comes back to the front. A
// requester that dies meanwhile ends select mode without a call.

#include "pelmarlib/core/CBaseClass.h"

constexpr UINT idSelWindow = 19201;
constexpr UINT idSelRequester = 19202;

// The registration is a direct base, so every requester gets the id that links name it by.
class CxSelRequester : public CRemovebleParent {
public:
    CxSelRequester() : CRemovebleParent(1) {}

    // The record the user chose in the selection window, with the text given at the start.
    virtual void OnSelect(LONG nID, LPCWSTR pszText) = 0;

    // idSelRequester gives the requester; the rest goes to CRemovebleParent.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CxSelWindow : public virtual CBaseClass {
public:
    CxSelWindow() = default;

    // Stores the requester, text and value and brings the window to the front.
    virtual void StartSelectMode(CBaseClass* pRequester, LPCWSTR pszText, LONG nValue);

    // 1 while a live requester waits.
    int IsSelectMode();
    CxSelRequester* GetSelectRequester();
    // Forgets the requester and the text; the value stays.
    void ClearSelectRequester();
    LPCWSTR GetSelectText() const { return m_sSelectText.GetString(); }
    LONG GetSelectValue() const { return m_nSelectValue; }

    // idSelWindow gives the mix-in, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    // The user confirmed the record: the requester gets it and its form comes to the front. 0 when
    // not in select mode.
    int ReturnSelect(LONG nID);

private:
    CBaseClass* m_pRequester = nullptr;
    CString m_sSelectText;
    LONG m_nSelectValue = -1;
};
