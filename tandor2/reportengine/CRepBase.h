#pragma once
// The configurable period reports' document: one run protocol for every such report. The run makes
// its data object from the view, checks that service points and (where needed) a preset are
// chosen, loads the page template and lets the report append its HTML; any text thrown on the way
// becomes the fatal page. The preset commands of the view's version 2 list come here too.

#include "pelmarlib/html/CRepDoc.h"
#include "tandor2/reportengine/CRepBaseData.h"

class CRepPresetSelList2;

constexpr UINT IDR_REPORT_PAGE_TEMPLATE = 7284;
constexpr UINT IDR_REPORT_FATAL_TEMPLATE = 7411;

class CRepBase : public CRepDoc {
    DECLARE_DYNAMIC(CRepBase)
public:
    CRepBase();
    ~CRepBase() override;

    void OnInitHTML(CAccStringT& acc) override;
    int ProcessRepViewCommand(UINT nID, int bQuery) override;

    // ---- added virtual operations, in slot order
    virtual void OnReportHook() {}
    virtual void OnGenerateReport(CAccStringT& html) = 0;
    virtual BOOL CheckServicePoints();
    virtual BOOL CheckReportKind();
    virtual void LoadReportTemplate();
    // A new data object of the view's period; the caller owns it.
    virtual CRepBaseData* CreateReportData();
    // What the view asks of the document when it is set up; nothing here.
    virtual void OnViewInit() {}
    // The view's version 2 preset list; null for a view without one or with a version 1 list.
    virtual CRepPresetSelList2* GetPresetList2();

    // The fatal page in place of everything accumulated; the title "Ошибка" when none. The texts
    // are HTML already: whoever throws or passes them escapes what came from outside.
    BOOL DieMessage(LPCTSTR pszMessage, LPCTSTR pszDescription, LPCTSTR pszTitle = nullptr);

    // The run's data object; null outside a run.
    CRepBaseData* m_pData = nullptr;
};
