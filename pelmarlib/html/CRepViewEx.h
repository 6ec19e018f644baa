#pragma once
// A report view on a ready-made form: the derived report's header dialog with the parameters at the
// top, the report area below it that pops up over the header while the mouse is on it, and a
// "Дополнительно" button with a menu of the derived view's actions. The body the view builds is
// put into the page frame and style of the library's template 5558.

#include "pelmarlib/html/CRepDoc.h"
#include "platform/afx/controls/CButton.h"

#include <vector>

class CRepViewEx;

class CRepDocEx : public CRepDoc {
    DECLARE_DYNCREATE(CRepDocEx)
public:
    // The view builds the report.
    void OnInitHTML(CAccStringT&) override {}
    // The view's title; a view that supplies none gets the document's own title.
    CString GetReportTitle() override;

private:
    bool m_bAskingView = false;
};

class CRepViewEx : public CRepView {
    DECLARE_DYNAMIC(CRepViewEx)
public:
    struct AD {
        UINT nID = 0; // 0: a separator
        CString sText;
    };

    // The header: a dialog living as a child control whose template, data exchange and commands
    // belong to the view.
    class CRepViewEx_Header : public CxDialog {
    public:
        explicit CRepViewEx_Header(CRepViewEx* pView) : CxDialog(0u), m_pView(pView) {}
        UINT GetResourceID() override;
        void DoDataExchange(CDataExchange* pDX) override;
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
        void OnFloatingInit(UINT nFlag) override;

    private:
        CRepViewEx* m_pView;
    };

    explicit CRepViewEx(UINT nIDTemplate = 5582);

    CString GenerateHTML() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    // The derived view writes the report body.
    void OnInitHTML(CAccStringT& acc) override = 0;

    // ---- added virtual operations, in slot order
    virtual UINT GetHeaderResourceID() = 0;
    virtual void DoHeaderDataExchange(CDataExchange* pDX) = 0;

    UINT AddAction(UINT nID, LPCTSTR pszText);
    int RemoveAction(UINT nID);
    void OnMore();
    const std::vector<AD>& GetActions() const { return m_actions; }
    CRepViewEx_Header& GetHeader() { return m_header; }

protected:
    void OnBuildCommand() { OnBuild(); }
    void OnCloneCommand() { OnCloneReport(); }

    CRepViewEx_Header m_header;
    CxPlace m_headerPlace;
    CButton m_moreButton;
    std::vector<AD> m_actions;
    BOOL m_bHeaderCreated = FALSE;

    DECLARE_MESSAGE_MAP()
};

// A text usable as a worksheet name: backslash, slash, apostrophe and double quote become "_".
CString SafeSheetName(LPCTSTR pszText);
