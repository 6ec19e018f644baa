#pragma once
// The option dialog of the newer report forms: the period, the tree of service points with its
// mark, unmark and grouping buttons (ReportPeriodAndPoints.h), and printing of the shown report.
// The concrete report adds its own controls, builds the HTML and names the report.

#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CReport.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/ReportPeriodAndPoints.h"

#include <memory>
#include <vector>

class CTandorReport_Dialog : public CReport_Dialog {
    DECLARE_DYNAMIC(CTandorReport_Dialog)
public:
    explicit CTandorReport_Dialog(UINT nIDTemplate);
    ~CTandorReport_Dialog() override;

    void DoDataExchange(CDataExchange* pDX) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    // The month of the from date, first to last day.
    void SetMonthPeriod();

    void OnCheckPosh();
    void OnUncheckPosh();
    void OnPoshGrouping();

    // The layout of the concrete report dialogs: the tree grows with the window.
    void FloatPoshTree(UINT nFlag);

    std::vector<std::unique_ptr<CExtButton>> m_buttons;
    CPoshList m_poshList;
    CxOleDateTime m_dtFrom;
    CxOleDateTime m_dtTo;

protected:
    DECLARE_MESSAGE_MAP()
};
