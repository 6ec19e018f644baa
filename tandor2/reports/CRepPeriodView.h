#pragma once
// The plain report views with a remembered period (the trainings-held form and the client visit
// form): the dates 5418 and 5419 kept as "FromCRepTrainings" and "ToCRepTrainings" under one state
// name, so both forms show one period; build 5412, new window 5413; the report shown over the
// parameter area 6854 once built, resting in the strip 6856 before.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CRepDoc.h"
#include "pelmarlib/resources/ReportDialogs.h"

constexpr UINT IDC_REPVIEW_PLACE = 6854;
constexpr UINT IDC_REPVIEW_RESTING = 6856;

class CRepPeriodView : public CRepView {
    DECLARE_DYNAMIC(CRepPeriodView)
public:
    explicit CRepPeriodView(UINT nIDTemplate);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

    CxOleDateTime m_dtFrom;
    CxOleDateTime m_dtTo;

protected:
    // The form's own controls: exchanged after the period, laid out before the parameter area.
    virtual void ExchangeParameters(CDataExchange* pDX) { (void)pDX; }
    virtual void FloatParameters() {}

    DECLARE_MESSAGE_MAP()
};
