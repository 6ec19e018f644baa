#pragma once
// "Трафарет": a blank daily statement to fill in by hand, a header of labelled lines and 30 empty
// rows under the captions of the statement's visits grid. The visits page hands it the captions.

#include "platform/afx/collections/CStringArray.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

constexpr UINT IDD_REP_PRINT_TEMPLATE = 7654;

class CRepPrintTemplate : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRepPrintTemplate)
public:
    CRepPrintTemplate();
    ~CRepPrintTemplate() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override;
    CString GetReportTitle() override;

    // The captions as HTML, in order; a build that finds none makes 10 empty ones.
    CStringArray m_arrColumns;
};
