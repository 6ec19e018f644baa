/*
 * Turns spreadsheet workbooks into statement drafts through a wizard. The start page keeps the
 * chosen path and the batch flag as wizard variables; the process pane expands them into a list of
 * files, loads each as a book, has the builder fill a draft from it and passes the draft to the
 * current opener. The builder finds its cells relative to a marker row and turns names and codes
 * into database row numbers, logging what it cannot resolve. One builder serves a whole run, so
 * its consultation names and client codes are shared by the files. The consultation names must be
 * read before the first Build, or no outcome column is recognised.
 */
#include "tandor2/exchange/CXMLLoad.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/fs/CFileFind.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/exchange/CExcelXML.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/statements/CDDiary.h"

// The runtime class data made here is what lets Process find the start page with RUNTIME_CLASS.
IMPLEMENT_DYNAMIC(CXMLLoad, CWizardDlg)
IMPLEMENT_DYNAMIC(CXMLLoadStartPage, CWizardPane)
IMPLEMENT_DYNAMIC(CXMLLoadProcess, CWizardPaneProcessor)

namespace {

constexpr LPCTSTR kProcessKey = u"CXMLLoadProcess::Process";
constexpr LPCTSTR kSocRabKey = u"CXMLLoadProcess::LoadSocRab";
constexpr LPCTSTR kPageKey = u"CXMLLoadStartPage::DoDataExchange";
// The material-group mask of a type code and the group of consultations and referrals.
constexpr int kGroupMask = 0x0FFF0000;
// The query in ReadConsultationNames holds this value and the mask above in decimal (458752 and
// 268369920), so a change here must be made there too.
constexpr int kConsultationGroup = 0x70000;

// Without an application object the source text itself is returned, so the log and the pages still
// have wording.
CString Tr(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

CString Num(long long n) {
    CString text;
    text.Format(u"%lld", n);
    return text;
}

// A null cell text becomes an empty string, so callers need only test IsEmpty.
CString CellText(const CExcelXML& book, int nRow, int nColumn) {
    LPCTSTR psz = book.GetCellText(nRow, nColumn, 0);
    return psz != nullptr ? CString(psz) : CString();
}

CString Trimmed(const CExcelXML& book, int nRow, int nColumn) {
    CString text = CellText(book, nRow, nColumn);
    text.Trim();
    return text;
}

CString DirTable() {
    return g_pTableMaterials != nullptr ? CString(g_pTableMaterials->GetTableName()) : CString(u"dir");
}

// A bit without a title gives an empty string; the key built from it in ReadConsultationNames then
// ends in the colon.
CString OutcomeTitle(int nBit) {
    LPCTSTR psz = g_pConsAndDir.Get()->IDToString(nBit);
    return psz != nullptr ? CString(psz) : CString();
}

// Digits, perhaps with a fraction: a day number as spreadsheet programs count days.
bool IsSerialDate(const CString& text) {
    const int n = text.GetLength();
    int i = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    // One to six digits are accepted before the fraction; longer runs and texts that start with
    // something else are left to the date parser.
    if (i == 0 || i > 6)
        return false;
    if (i < n && text[i] == u'.')
        for (++i; i < n && text[i] >= u'0' && text[i] <= u'9';)
            ++i;
    // The whole text must have been used up. "45123" and "45123.5" pass, while a date written
    // day.month.year stops at its second dot and fails.
    return i == n;
}

// Holds the one opener that all runs share. It is created on first use with CDDiary::OpenDraft as
// its default and stays until SetDraftOpener replaces it.
CXMLLoadProcess::DraftOpener& Opener() {
    static CXMLLoadProcess::DraftOpener opener = [](const CStatementDraft& draft) {
        CDDiary::OpenDraft(draft);
    };
    return opener;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The page code reaches the controls by their IDC_XMLLOAD_ identifiers, so these must stay in step
// with DoDataExchange, SetBatch and WindowProc. The folder field is read-only because the folder
// comes from the wizard and not from this page.
const DLGITEMTEMPLATE kStartItems[] = {
    {u"STATIC", u"", IDC_XMLLOAD_INFO, kChild, 0, 5, 5, 250, 40},
    {u"STATIC", u"Для продолжения выберите файл импорта и нажмите далее:", 7310, kChild, 0, 5, 50, 250, 10},
    {u"EDIT", u"", IDC_XMLLOAD_PATH, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 62, 250, 14},
    {u"BUTTON", u"Пакетная загрузка", IDC_XMLLOAD_BATCH, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 80, 150,
     10},
    {u"STATIC", u"Загрузка в папку:", 7311, kChild, 0, 5, 97, 250, 10},
    {u"EDIT", u"", IDC_XMLLOAD_FOLDER, kChild | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 0, 5, 109, 250, 14},
    {u"STATIC",
     u"Для выбора папки, войдите в журнал «Визиты клиентов» и внутри нужной папки, нажмите правую кнопку "
     u"мышки.",
     7312, kChild, 0, 5, 127, 250, 20},
    {u"STATIC",
     u"Для каждого файла будет создан документ и открыт на редактирование. Поэтому не рекомендуется "
     u"одновременный импорт большого числа документов.",
     IDC_XMLLOAD_ADVICE, kChild, 0, 5, 152, 250, 30},
};
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,       0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    static_cast<WORD>(std::size(kStartItems))};
// Registers the template while static objects are initialised, before a page can be created from
// IDD_XMLLOAD_START.
const platform::DialogRegistration s_start(u"tandor2", platform::ResourceModuleKind::Program,
                                           IDD_XMLLOAD_START, kStart);

} // namespace

// ---- one workbook

void CWorkbookStatementBuilder::ReadConsultationNames() {
    // Cleared before the connection is looked up, so without a database the map is empty rather
    // than left from an earlier call.
    m_consultations.clear();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    const CString D = DirTable();
    CxResult r =
        pSQL->Query(u"SELECT ROWID,cString,nSpecFlags FROM " + D + u" WHERE " + D + u".nDirType=3 AND (" + D +
                    u".nSpecFlags&1)<>0 AND (" + D + u".nType&268369920)=458752 ORDER BY " + D + u".cString");
    while (r.isValid() && r.FetchRow()) {
        const int nID = static_cast<int>(r.LFieldValue(u"ROWID"));
        // Bit 1 only selects the row in the query and is no outcome, so it is removed. Bit 0x40
        // brings 0x80 and 0x100 with it, which also raises the loop's upper limit: flags 0x41
        // become 0x40, then 0x1C0, and the loop files the eight bits from 2 to 256.
        int nFlags = static_cast<int>(r.LFieldValue(u"nSpecFlags")) & ~1;
        if ((nFlags & 0x40) != 0)
            nFlags |= 0x80 | 0x100;
        const CString name = r.SFieldValue(u"cString");
        // Every bit below the highest flag, set or not: a name the workbook may hold.
        for (int nBit = 2; nBit <= nFlags && nBit <= 512; nBit <<= 1) {
            // This is the text a column heading must have: name, colon, outcome title. Both this
            // key and the heading in Build are trimmed, so outer blanks do not prevent a match.
            CString key = name + u":" + OutcomeTitle(nBit);
            key.Trim();
            // When two rows give the same key, the one read later replaces the earlier.
            m_consultations[key] = {nID, nBit};
        }
    }
}

// Returns the lowest row number with this exact type and name, so duplicates resolve the same way
// each time. -1 stands for no connection as well as for no match. Build passes type 1 for the
// place, and LoadSocRab passes type 2 for workers.
LONG CWorkbookStatementBuilder::FindDirRow(int nDirType, const CString& name) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return -1;
    const CString D = DirTable();
    CxResult r =
        pSQL->Query(u"SELECT ROWID FROM " + D + u" WHERE " + D + u".nDirType=" + Num(nDirType) + u" AND " +
                    D + u".cString=" + SafeSQL(name) + u" ORDER BY " + D + u".ROWID LIMIT 1");
    if (r.isValid() && r.FetchRow())
        return static_cast<LONG>(r.LFieldValue(u"ROWID"));
    return -1;
}

// Finds the material's row and tells whether it belongs to the consultation group, because Build
// treats the two kinds differently. When nothing is found the result keeps its default values.
CWorkbookStatementBuilder::Material CWorkbookStatementBuilder::FindMaterial(const CString& name) {
    Material m;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return m;
    const CString D = DirTable();
    CxResult r = pSQL->Query(u"SELECT ROWID,nType FROM " + D + u" WHERE " + D + u".nDirType=3 AND " + D +
                             u".cString=" + SafeSQL(name) + u" ORDER BY " + D + u".ROWID LIMIT 1");
    if (r.isValid() && r.FetchRow()) {
        m.nID = static_cast<int>(r.LFieldValue(u"ROWID"));
        // Only the group bits are compared: a type of 0x70005 masks to 0x70000 and counts as a
        // consultation, whatever its low bits are.
        m.bConsultation = (static_cast<int>(r.LFieldValue(u"nType")) & kGroupMask) == kConsultationGroup;
    }
    return m;
}

// Adds an entry to m_clients for each code asked for, including codes that match nobody, so a
// missing client is not queried again for later rows or files. Without a connection nothing is
// added.
void CWorkbookStatementBuilder::ReadClients(const std::vector<CString>& codes) {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return;
    const CString C =
        g_pTableClientData != nullptr ? CString(g_pTableClientData->GetTableName()) : CString(u"clientdata");
    // The codes not known yet, a few hundred to a statement: one round trip for a whole sheet.
    std::vector<CString> wanted;
    // Codes already in m_clients are skipped, and this set drops repeats within the call, so a
    // code enters the lists once.
    std::set<CString> seen;
    for (const CString& code : codes)
        if (m_clients.count(code) == 0 && seen.insert(code).second)
            wanted.push_back(code);
    // 1200 new codes, for example, make three statements with 500, 500 and 200 codes. Each list
    // appears twice in its statement, once for the current and once for the former code.
    constexpr size_t kChunk = 500;
    for (size_t nStart = 0; nStart < wanted.size(); nStart += kChunk) {
        const size_t nEnd = std::min(wanted.size(), nStart + kChunk);
        CString list;
        for (size_t i = nStart; i < nEnd; ++i)
            list += (i > nStart ? u"," : u"") + SafeSQL(wanted[i]);
        struct Row {
            int nID;
            CString sCode, sOld;
        };
        // The rows are copied first because each code of the chunk has to go through all of them.
        // Their order by ROWID decides which client is the first match; folders are left out, and
        // a null folder flag counts as no folder.
        std::vector<Row> rows;
        CxResult r = pSQL->Query(u"SELECT ROWID,cClientCode,cOClientCode FROM " + C + u" WHERE (" + C +
                                 u".cClientCode IN (" + list + u") OR " + C + u".cOClientCode IN (" + list +
                                 u")) AND IFNULL(" + C + u".bIsFolder,0)=0 ORDER BY " + C + u".ROWID");
        while (r.isValid() && r.FetchRow())
            rows.push_back({static_cast<int>(r.LFieldValue(u"ROWID")), r.SFieldValue(u"cClientCode"),
                            r.SFieldValue(u"cOClientCode")});
        for (size_t i = nStart; i < nEnd; ++i) {
            const CString& code = wanted[i];
            // The first client whose current code it is (ignoring case), else the one client that had
            // it before; several such clients name none of them.
            int nClient = -1, nOld = -1, nOldCount = 0;
            // A current code ends the search at once, so it wins over former codes found in
            // earlier rows. Former codes are only counted until the rows are exhausted, since a
            // second holder changes the result.
            for (const Row& row : rows) {
                if (row.sCode.CompareNoCase(code) == 0) {
                    nClient = row.nID;
                    break;
                }
                if (row.sOld.CompareNoCase(code) == 0) {
                    nOld = row.nID;
                    ++nOldCount;
                }
            }
            if (nClient == -1 && nOldCount == 1)
                nClient = nOld;
            // One former holder gives {its row, false}, two give {-1, true}, and no holder gives
            // {-1, false}. The flag is set only when no current code matched.
            m_clients[code] = {nClient, nClient == -1 && nOldCount > 1};
        }
    }
}

// Build reads the sheet's codes beforehand, so this is normally a lookup in the map; the single
// read covers a code that was not prepared. If there is still no entry, the result is -1 and not
// ambiguous.
int CWorkbookStatementBuilder::FindClient(const CString& code, bool& bAmbiguous) {
    if (m_clients.count(code) == 0)
        ReadClients({code});
    auto it = m_clients.find(code);
    bAmbiguous = it != m_clients.end() && it->second.second;
    return it != m_clients.end() ? it->second.first : -1;
}

// Looks up one worker and logs the outcome. The word is the translated ordinal for the log line
// and plays no part in the search; -1 means not found, and Build carries on with it.
LONG CWorkbookStatementBuilder::LoadSocRab(LPCTSTR pszWord, const CString& name) {
    // The placeholders are filled after translation, so a translated sentence may place them in
    // its own order.
    CString line = Tr(u"--> {socnom} социальный работник {soc}...", kSocRabKey);
    line.Replace(u"{socnom}", pszWord);
    line.Replace(u"{soc}", name);
    m_log.Info(line, 1);
    const LONG nID = FindDirRow(2, name);
    if (nID != -1) {
        m_log.Info(Tr(u"Ок", kSocRabKey), 0);
        return nID;
    }
    CString warning = Tr(u"{soc} не найден в базе социальных работников", kSocRabKey);
    warning.Replace(u"{soc}", name);
    m_log.Warning(warning);
    return -1;
}

// Fills the draft from the first sheet. Only a missing marker makes it return FALSE; other
// problems are logged and leave their field unresolved, so the user can complete the draft. The
// cell positions used after the search are offsets from the marker row, so rows inserted above it
// do no harm.
BOOL CWorkbookStatementBuilder::Build(const CExcelXML& book, LPCTSTR pszPath, int nFolder,
                                      CStatementDraft& draft) {
    namespace wb = workbook;
    // Resets the draft, so no visits or fields remain from an earlier use of the same object.
    draft = CStatementDraft();
    draft.nGroupID = nFolder;
    const int nLast = book.GetLastRow(0);
    const int nMarkerLength = static_cast<int>(wcslen(wb::kMarker));
    int M = -1;
    // The first row whose first cell begins with the marker is taken; text after the marker in
    // that cell is ignored.
    for (int r = 0; r <= nLast && M < 0; ++r)
        if (CellText(book, r, 0).Left(nMarkerLength) == wb::kMarker)
            M = r;
    if (M < 0) {
        m_log.Warning(Tr(u"Не найдена сигнатура {HdrStart}. Вы удалили ее?", kProcessKey));
        return FALSE;
    }

    CxOleDateTime date;
    // A day number loses its fraction through _wtol, so "45123.5" is read as day 45123. From other
    // texts only the first ten characters are parsed, which is the length of a full date with a
    // four-digit year, so a time behind it is dropped.
    const CString dateText = Trimmed(book, M + wb::kDateRow, wb::kDateColumn);
    // A date cell saved without its date format holds the spreadsheet's day number.
    const bool bDate =
        IsSerialDate(dateText)
            ? (date = CxOleDateTime(static_cast<DATE>(_wtol(dateText.GetString())))).GetStatus() ==
                  COleDateTime::valid
            : date.ParseDateTime(dateText.Left(10), 0, LANG_USER_DEFAULT);
    if (!bDate) {
        m_log.Warning(Tr(u"Поле дата не заполнено или заполнено с ошибками", u"msgDataNeZapoln"));
        // The draft is still built, but its date carries the invalid status so that a failed parse
        // cannot pass for a real date.
        date.SetStatus(COleDateTime::invalid);
    }
    draft.date = date;
    CString dateLine = Tr(u"--> дата: {data}", u"msgDataDT");
    dateLine.Replace(u"{data}", date.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT));
    m_log.Info(dateLine, 1);

    const CString place = Trimmed(book, M + wb::kPlaceRow, wb::kPlaceColumn);
    CString placeLine = Tr(u"--> место работы {workplace}...", kProcessKey);
    placeLine.Replace(u"{workplace}", place);
    m_log.Info(placeLine, 1);
    draft.nWorkPlace = static_cast<int>(FindDirRow(1, place));
    if (draft.nWorkPlace != -1)
        m_log.Info(Tr(u"Ок", kProcessKey), 0);
    else
        m_log.Warning(Tr(u"Пункт предоставления не найден в базе", kProcessKey));

    // An empty first worker is reported and an empty second or third is passed over silently. In
    // each case the draft's field keeps its default.
    const CString worker1 = Trimmed(book, M + wb::kWorker1Row, wb::kWorker1Column);
    if (worker1.IsEmpty())
        m_log.Warning(Tr(u"Первый социальный работник должен быть заполнен", kProcessKey));
    else
        draft.nWorker1 = static_cast<int>(LoadSocRab(Tr(u"первый", kProcessKey), worker1));
    const CString worker2 = Trimmed(book, M + wb::kWorker2Row, wb::kWorker2Column);
    if (!worker2.IsEmpty())
        draft.nWorker2 = static_cast<int>(LoadSocRab(Tr(u"второй", kProcessKey), worker2));
    const CString worker3 = Trimmed(book, M + wb::kWorker3Row, wb::kWorker3Column);
    if (!worker3.IsEmpty())
        draft.nWorker3 = static_cast<int>(LoadSocRab(Tr(u"третий", kProcessKey), worker3));

    // The project is looked up only when the application, a configuration of the expected type and
    // its current language are all there; otherwise the draft's default stays.
    const CString project = Trimmed(book, M + wb::kProjectRow, wb::kProjectColumn);
    if (auto* pConfig =
            g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr)
        if (auto* pLanguage = pConfig->GetCurrentConfigLanguage())
            if (!project.IsEmpty())
                draft.nProject = static_cast<int>(pLanguage->m_PrjList.FindString(project, 1));

    // The comment is read untrimmed, so a cell holding only blanks counts as filled and suppresses
    // the generated text.
    draft.sComment = CellText(book, M + wb::kCommentRow, wb::kCommentColumn);
    if (draft.sComment.IsEmpty()) {
        draft.sComment = Tr(u"Загружено из файла {file}. Дата: {date}", kProcessKey);
        draft.sComment.Replace(u"{file}", pszPath != nullptr ? pszPath : u"");
        draft.sComment.Replace(u"{date}", CxOleDateTime(COleDateTime::GetCurrentTime()).Str());
    }

    // The counted columns in column order: a material counted plainly, or a consultation's outcome.
    struct Column {
        int nColumn;
        int nMaterial;
        int nBit; // 0 for a plain count
    };
    // The headings are resolved once, before the client rows, so each row only has to read the
    // cells of the columns kept here. A heading that cannot be resolved adds no entry, and its
    // counts are not imported.
    std::vector<Column> columns;
    for (int c = wb::kFirstMaterialColumn; c <= wb::kLastMaterialColumn; ++c) {
        const CString name = Trimmed(book, M + wb::kMaterialRow, c);
        if (name.IsEmpty())
            continue;
        // The order of the tests matters. A plain material is taken first, then a "name:outcome"
        // heading, which supplies the consultation's row and its bit. A bare consultation name
        // finds a row but no outcome, so it gets its own warning instead of being reported as
        // unknown.
        const Material m = FindMaterial(name);
        if (m.nID != -1 && !m.bConsultation) {
            columns.push_back({c, m.nID, 0});
        } else if (auto it = m_consultations.find(name); it != m_consultations.end()) {
            columns.push_back({c, it->second.first, it->second.second});
        } else if (m.nID != -1) {
            // A consultation's count is its outcome bits: a column without an outcome has none.
            CString warning =
                Tr(u"Для консультации {mat} не выбран результат: столбец не загружен", kProcessKey);
            warning.Replace(u"{mat}", name);
            m_log.Warning(warning);
        } else {
            CString warning = Tr(u"{mat} не найден в базе материалов", kProcessKey);
            warning.Replace(u"{mat}", name);
            m_log.Warning(warning);
        }
    }

    // Collecting the codes first lets ReadClients fetch them in chunks; otherwise FindClient would
    // send a query for each new code.
    std::vector<CString> codes;
    for (int r = M + wb::kFirstClientRow; r <= nLast; ++r) {
        const CString code = Trimmed(book, r, wb::kClientColumn);
        if (!code.IsEmpty())
            codes.push_back(code);
    }
    ReadClients(codes);

    // The consultation marks of a client (per row for a client not found), in first-seen order.
    std::map<std::pair<long long, int>, size_t> marks;
    int n = 0;
    for (int r = M + wb::kFirstClientRow; r <= nLast; ++r) {
        // Counted before the blank test, so the number follows the sheet's rows: with the second
        // client row empty, the first and third get 1 and 3.
        ++n;
        const CString code = Trimmed(book, r, wb::kClientColumn);
        if (code.IsEmpty())
            continue;
        bool bAmbiguous = false;
        const int nClient = FindClient(code, bAmbiguous);
        bool bTold = false;
        for (const Column& col : columns) {
            LPCTSTR psz = book.GetCellText(r, col.nColumn, 0);
            // _wtol reads the leading whole number: "2.5" gives 2, while text without a leading
            // number gives 0 and is skipped like an empty cell.
            const int q = psz != nullptr ? static_cast<int>(_wtol(psz)) : 0;
            if (q == 0)
                continue;
            // Tested only after a nonzero count was found, so an unknown code without counts
            // causes no warning, and one with several counts causes a single warning.
            if (nClient == -1 && !bTold) {
                bTold = true;
                CString warning =
                    bAmbiguous ? Tr(u"Код {client} был прежним кодом нескольких клиентов: клиент не выбран",
                                    kProcessKey)
                               : Tr(u"{client} не найден в базе клиентов", kProcessKey);
                warning.Replace(u"{client}", code);
                m_log.Warning(warning);
            }
            if (col.nBit == 0) {
                // Plain counts are not merged: a client listed in two rows gets two visits. A
                // client not found is kept as -1, and the row number still tells the visits apart.
                draft.visits.push_back({nClient, col.nMaterial, q, n, 0});
                continue;
            }
            // Clients not found all have -1, so the row takes the place of the identity: rows 12
            // and 13 become -1000012 and -1000013. Without this, the marks of different unknown
            // people would merge into one visit.
            const long long nWho = nClient != -1 ? nClient : -1000000LL - r;
            // The map stores the index that the push_back below is about to fill, so nothing may
            // be added to the visits in between. An index also stays valid when the vector grows,
            // unlike a pointer or reference.
            auto [it, bNew] = marks.try_emplace({nWho, col.nMaterial}, draft.visits.size());
            if (bNew)
                draft.visits.push_back({nClient, col.nMaterial, 0, n, 0});
            // Outcomes combine as bits: columns with bits 2 and 8 leave one visit with a count of
            // 10, even when they come from two rows of the same client. That visit keeps the
            // number of the first row.
            draft.visits[it->second].nCount |= col.nBit;
        }
    }
    return TRUE;
}

// ---- the wizard

CXMLLoad::CXMLLoad(int nFolder, CWnd* pParent) : CWizardDlg(pParent), m_nFolder(nFolder) {}

CXMLLoad::~CXMLLoad() = default;

CString CXMLLoad::GetWizardTitle() {
    return Tr(u"Загузка ведомостей", u"CXMLLoad::GetWizardTitle");
}

// Process refuses to run when it cannot find the start page, so that page has to be registered
// here along with the processor.
void CXMLLoad::OnInitPages() {
    RegisterPage(new CXMLLoadStartPage);
    SetProcessorPage(new CXMLLoadProcess, 1);
}

CString CXMLLoadStartPage::GetPaneTitle() {
    return Tr(u"Начало", u"CXMLLoadStartPage::GetPaneTitle");
}

// IsValid and Process both use this, so the run follows the same rule as the check. An empty path,
// a missing file and a folder without matching files all give an empty list.
std::vector<CString> CXMLLoadStartPage::FilesOf(const CString& path, BOOL bFolder) {
    std::vector<CString> files;
    if (path.IsEmpty())
        return files;
    if (!bFolder) {
        if (isFile(path))
            files.push_back(path);
        return files;
    }
    CFileFind find;
    // FindFile only starts the search; the first file's data is available after FindNextFile. That
    // call returns zero on the last file while its data is still valid, so the entry is handled
    // before the loop condition is tested again. Subfolders are not searched.
    BOOL bMore = find.FindFile(ClipDir(path) + u"\\*.xml");
    while (bMore) {
        bMore = find.FindNextFile();
        if (!find.IsDirectory())
            files.push_back(find.GetFilePath());
    }
    return files;
}

// Keeps the path control's picking mode, the "batch" variable and the check box in agreement.
// OnModify comes last, so that the wizard is told when all three already have the new state.
void CXMLLoadStartPage::SetBatch(BOOL bBatch) {
    if (m_path.GetSafeHwnd() != nullptr)
        m_path.SetFlags(bBatch ? FEC_FOLDER : FEC_FILEOPEN);
    SetVar(u"batch", bBatch ? u"1" : u"0");
    if (CWnd* pBox = GetDlgItem(IDC_XMLLOAD_BATCH))
        pBox->SendMessage(BM_SETCHECK, bBatch ? BST_CHECKED : BST_UNCHECKED);
    OnModify(1, 1);
}

void CXMLLoadStartPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    DDX(pDX, IDC_XMLLOAD_INFO, m_info);
    DDX_FileEditCtrl(pDX, IDC_XMLLOAD_PATH, m_path,
                     GetVar(u"batch", u"0") == u"1" ? FEC_FOLDER : FEC_FILEOPEN);
    // The control bindings above run on every exchange; the filling below runs once, on the first
    // load with an existing window, so later exchanges do not overwrite what the user entered.
    if (pDX->m_bSaveAndValidate || m_bInitialized || m_hWnd == nullptr)
        return;
    m_bInitialized = true;
    m_info.DisableScroll(3);
    m_info.SetWindowText(u"<h1>" + Tr(u"Загрузка ведомостей", kPageKey) + u"</h1>\n\n" +
                         Tr(u"Этот помощник предназначен для загрузки ведомостей сформированных в MS Excel и "
                            u"сохраненных в формате XML",
                            kPageKey));
    m_path.SetFilter(Tr(u"Файлы отчетов", kPageKey) + u" (Report*.xml)|Report*.xml|" +
                         Tr(u"Все файлы", kPageKey) + u" (*.*)|*||",
                     FALSE);
    // The cast relies on this page being used only inside a CXMLLoad wizard. Folder 0 means that
    // none was chosen.
    const int nFolder = GetWizard() != nullptr ? static_cast<CXMLLoad*>(GetWizard())->GetFolder() : 0;
    CString folder = Tr(u"Папка не задана", u"msgNotSelectedPath");
    if (nFolder != 0) {
        // This text stays in place unless the query delivers a row, so a missing connection or an
        // unknown folder shows up in the field.
        folder = Tr(u"Ошибка", kPageKey);
        if (CxSQL* pSQL = CxSQL::Resolve(nullptr)) {
            const CString R = g_pTableDailyReport->GetTableName();
            CxResult r =
                pSQL->Query(u"SELECT cComment FROM " + R + u" WHERE " + R + u".ROWID=" + Num(nFolder));
            if (r.isValid() && r.FetchRow())
                folder = r.SFieldValue(u"cComment");
        }
    }
    SetDlgItemText(IDC_XMLLOAD_FOLDER, folder);
    // Puts back the path kept in the wizard variable, if there is one.
    const CString path = GetVar(u"filename", u"");
    if (!path.IsEmpty())
        m_path.SetWindowText(path);
}

// The check box click is handled completely here. A change of the path only reports the
// modification and then continues to the base class, so its normal handling still takes place.
LRESULT CXMLLoadStartPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_XMLLOAD_BATCH && HIWORD(wParam) == BN_CLICKED) {
        CWnd* pBox = GetDlgItem(IDC_XMLLOAD_BATCH);
        SetBatch(pBox != nullptr && pBox->SendMessage(BM_GETCHECK) == BST_CHECKED);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_XMLLOAD_PATH && HIWORD(wParam) == EN_CHANGE)
        OnModify(1, 1);
    return CWizardPane::WindowProc(message, wParam, lParam);
}

// The path is stored before the base class is told, so whatever reacts to the change reads the new
// value.
void CXMLLoadStartPage::OnModify(int bModified, int bChanged) {
    if (m_path.GetSafeHwnd() != nullptr)
        SetVar(u"filename", m_path.GetPath());
    CWizardPane::OnModify(bModified, bChanged);
}

// The page is valid when the path yields at least one file at this moment. It stores the path as
// well, because Process later reads the variable and not the control.
int CXMLLoadStartPage::IsValid(CWizardPane*) {
    if (m_path.GetSafeHwnd() == nullptr)
        return 0;
    const CString path = m_path.GetPath();
    SetVar(u"filename", path);
    return FilesOf(path, GetVar(u"batch", u"0") == u"1").empty() ? 0 : 1;
}

// ---- the run

CXMLLoadProcess::DraftOpener CXMLLoadProcess::SetDraftOpener(DraftOpener opener) {
    // The previous opener is handed back so that a caller can restore it afterwards. An empty
    // opener is allowed: ProcessFiles then builds and logs the drafts without opening them.
    DraftOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

// Returns 0 when the pane is not inside a CXMLLoad wizard that has a start page. The file list is
// built anew here, so a batch run takes the folder's content as it is at the start of the run.
int CXMLLoadProcess::Process() {
    auto* pWizard = dynamic_cast<CXMLLoad*>(GetWizard());
    if (pWizard == nullptr || pWizard->FindPage(RUNTIME_CLASS(CXMLLoadStartPage)) == nullptr)
        return 0;
    const std::vector<CString> files =
        CXMLLoadStartPage::FilesOf(GetVar(u"filename", u""), GetVar(u"batch", u"0") == u"1");
    return ProcessFiles(files, pWizard->GetFolder());
}

// A file that cannot be loaded or has no marker is logged and skipped, and the rest still run. The
// result is 1 whatever happened to the single files, so failures show only in the log.
int CXMLLoadProcess::ProcessFiles(const std::vector<CString>& files, int nFolder) {
    CWorkbookStatementBuilder builder(*this);
    builder.ReadConsultationNames();
    for (const CString& path : files) {
        CString line = Tr(u"- Анализ файла {file}...", kProcessKey);
        line.Replace(u"{file}", NativePathText(path));
        Info(line, 1);
        CStatementDraft draft;
        {
            // The block destroys the book before the opener runs, so a large workbook is not held
            // in memory meanwhile. The draft is declared outside because it has to outlive the
            // book.
            CExcelXML book;
            if (!book.Load(path)) {
                CString warning = Tr(u"Ошибка загрузки файла:\n{errorinfo}", u"msgFileLoadError");
                warning.Replace(u"{errorinfo}",
                                g_pThisAPP != nullptr ? g_pThisAPP->GetErrorMessage(TRUE) : CString());
                Warning(warning);
                continue;
            }
            if (!builder.Build(book, path, nFolder, draft))
                continue;
        }
        if (Opener())
            Opener()(draft);
        Info(Tr(u"Создан документ", kProcessKey), 1);
    }
    return 1;
}
