/*
 * Draws a blank form as HTML: three header lines with places to write on, then a bordered grid
 * under the captions in m_arrColumns. The captions have to be in the array before the build. The
 * request parameter is neither read nor changed, so the same page is made for whatever kind of
 * output is asked.
 */
#include "tandor2/reports/CRepPrintTemplate.h"

#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/reportengine/ReportConfig.h"

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Нажмите Формировать для продолжение", 0xFFFF, WS_CHILD | WS_VISIBLE, 0, 7, 7, 250, 8},
};
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 264, 30, u"", u"MS Shell Dlg", 8, kItems, std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REP_PRINT_TEMPLATE, kTemplate);

constexpr int kEmptyColumns = 10;
constexpr int kRows = 30;
// The page is 21 cm wide beside the client code.
constexpr double kWidthCm = 21.0;

using reportconfig::Translate;

} // namespace

IMPLEMENT_DYNAMIC(CRepPrintTemplate, CTandorReport_Dialog)

CRepPrintTemplate::CRepPrintTemplate() : CTandorReport_Dialog(IDD_REP_PRINT_TEMPLATE) {}

CRepPrintTemplate::~CRepPrintTemplate() = default;

void CRepPrintTemplate::DoDataExchange(CDataExchange* pDX) {
    CTandorReport_Dialog::DoDataExchange(pDX);
}

CString CRepPrintTemplate::GetReportTitle() {
    return Translate(u"Трафарет", u"msgTrafaret");
}

void CRepPrintTemplate::BuildReport(CAccStringT& acc, BHTMLPARAM&) {
    // Besides giving a usable grid, this keeps the width division below from dividing by zero. The
    // ten captions stay in the member, so a later build finds them and adds no more.
    if (m_arrColumns.GetSize() == 0)
        for (int i = 0; i < kEmptyColumns; ++i)
            m_arrColumns.Add(CString());
    // An inline span takes no width: the line to write on is an inline block.
    const CString line =
        u"<span style='display:inline-block;border-bottom:1px solid black;width:10cm'>&nbsp;</span></td>";
    const struct {
        LPCTSTR pszLeft, pszLeftKey, pszRight, pszRightKey;
    } header[] = {
        {u"Организация", u"msgOrganization", u"Социальный работник", u"msgSocWorker"},
        {u"Пункт предоставления услуг", u"msgPOU", u"Социальный работник 2", u"msgSocWroker2"},
        {u"Дата", u"msgDate", u"Социальный работник 3", u"msgSocWroker3"},
    };
    acc.Append(u"<table>");
    // Only opening cell tags are written here: the closing one is the tail of the line constant,
    // which follows each label.
    for (const auto& h : header) {
        acc.Append(u"<tr><td>");
        acc.Append(Translate(h.pszLeft, h.pszLeftKey));
        acc.Append(line);
        acc.Append(u"<td>");
        acc.Append(Translate(h.pszRight, h.pszRightKey));
        acc.Append(line);
        acc.Append(u"</tr>");
    }
    acc.Append(u"</table><br><br>");
    acc.Append(
        u"<table style='border-collapse:collapse;border:1px solid black'><tr><td style='border:1px solid "
        u"black;width:10cm'>");
    acc.Append(Translate(u"Код клиента", u"msgClientCode"));
    acc.Append(u"</td>");
    const INT_PTR nColumns = m_arrColumns.GetSize();
    // The 21 cm are shared evenly: ten columns get 2.1 cm each, three get 7 cm. The 10 cm column
    // for the client code comes on top.
    const CString width = DoubleToString(kWidthCm / static_cast<double>(nColumns), u"%f");
    for (INT_PTR i = 0; i < nColumns; ++i) {
        acc.Append(u"<td style='border:1px solid black;width:");
        acc.Append(width);
        acc.Append(u"cm;' align=center valign=middle>");
        // Captions are HTML as the visits grid shows them: it escapes the directory names.
        acc.Append(m_arrColumns.GetAt(i));
        acc.Append(u"</td>");
    }
    acc.Append(u"</tr>");
    // One cell for the client code plus one for each caption, so the rows match the heading. The
    // non-breaking space gives an empty cell a line of text, and so the row a height.
    for (int nRow = 0; nRow < kRows; ++nRow) {
        acc.Append(u"<tr><td style='border:1px solid black'>&nbsp;</td>");
        for (INT_PTR i = 0; i < nColumns; ++i)
            acc.Append(u"<td style='border:1px solid black'>&nbsp;</td>");
        acc.Append(u"</tr>");
    }
    acc.Append(u"</table>");
}
