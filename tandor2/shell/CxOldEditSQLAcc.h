#pragma once
// An edit that names a row of a table by its code: it offers the codes that begin with the typed
// text, gives the row's key as its value and shows the row's display text for a key. The table
// decides its columns by field flags: code 0x20000, key 0x10002, display text 0x1, folder mark.

#include <memory>

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/lists/CxInplaceObject.h"

class CxTable;
class CSQLAutoComplete;

constexpr UINT idOldEditSQLAcc = 19293;

class CxOldEditSQLAcc : public CFlatEdit, public CxInplaceObject {
    DECLARE_DYNCREATE(CxOldEditSQLAcc)
public:
    CxOldEditSQLAcc();
    ~CxOldEditSQLAcc() override;

    // Completion over the table (not owned) from now on.
    void SetAutoCompleteTable(CxTable* pTable);
    CxTable* GetAutoCompleteTable() const { return m_pTable; }

    // The key of the row whose code is the trimmed text: 1 with the key, 2 for an empty text,
    // 4 when no row has the code.
    DX_RESULT SISSaveState(CxString& sValue) override;
    // Shows the display text of the row with the key; 0 (text kept) when there is none.
    BOOL SISLoadState(LPCWSTR pszText) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) override;
    void IOSetObjectRect(CRect& rect) override;
    int IOCreate(CxInplaceObject* pContainer) override;
    void IODestroy() override;
    void IOGetNowRect(CRect& rect) override;
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override;
    void IOSetFocus() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CxTable* m_pTable = nullptr;
    CString m_sLoadedKey;  // the key SISLoadState showed
    CString m_sLoadedText; // and the text it showed for it
    std::unique_ptr<CSQLAutoComplete> m_pAutoComplete;
    int m_bInplace = 0;
};
