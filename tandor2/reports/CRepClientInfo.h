#pragma once
// The client visit information form: a period and a client. Its page is empty until its content is
// specified, so no menu offers it; the link "opendoc:CRepClientInfoDoc" opens it.

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "tandor2/reports/CRepPeriodView.h"

constexpr UINT IDD_REPVIEW_CLIENTINFO = 7172;
constexpr UINT IDC_CLIENTINFO_CLIENT = 5234;

class CRepClientInfoDoc : public CRepDoc {
    DECLARE_DYNCREATE(CRepClientInfoDoc)
public:
    CString GetReportTitle() override;
    void OnInitHTML(CAccStringT& acc) override { (void)acc; }
};

class CRepClientInfo : public CRepPeriodView {
    DECLARE_DYNCREATE(CRepClientInfo)
public:
    CRepClientInfo();

    CxSqlComboList m_client;

protected:
    void ExchangeParameters(CDataExchange* pDX) override;
    void FloatParameters() override;
};
