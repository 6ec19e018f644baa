// The conversion of the previous version's tables, as the loader module leaves them ("mekt3_" + the
// old name), into the tables of database version 160. It runs in the scratch database that the
// restore swaps in afterwards, so the live tables are never half converted.

#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/datetime/TimeFormat.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/string/CodePage.h"
#include "pelmarlib/core/Yell.h"
#include "tandor2/database/DataDictionary.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Marks a key of the conversion file whose value has not been filled in. Lookup treats a stored
// -999 like an absent key, so no real code may use this number. A value of -1 is different: it is
// a valid answer, which the referral and health steps take as an instruction to leave the record
// out.
constexpr int kMissing = -999;

// Without an application object the given text comes back untranslated, so messages can still be
// built.
CString T(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}
const char16_t* const kProcessKey = u"CSQLRestoreWizard_Converter_Tandor1::Process";

// Keeps a database null as the SQL word NULL. Other values go through SafeSQL, whose result is
// placed in the statement as a complete literal.
CString Lit(const CxResult& row, LPCTSTR pszColumn) {
    LPCTSTR value = row.RSFieldValue(pszColumn);
    return value != nullptr ? SafeSQL(value) : CString(u"NULL");
}
CString Num(LONG nValue) {
    CString text;
    text.Format(u"%ld", static_cast<long>(nValue));
    return text;
}

// Rows of one table written together in one statement.
class RowBatch {
public:
    // The column list is fixed for the life of the batch, so each pushed row must give its values
    // in this order and number. Rows wait in memory until Flush; nothing sends them on
    // destruction, so a caller that leaves out the last Flush loses them.
    RowBatch(CSQLRestoreWizard_Converter_Tandor1* pConverter, LPCWSTR pszVerb, LPCWSTR pszTable,
             LPCWSTR pszColumns)
        : m_pConverter(pConverter),
          m_sHead(CString(pszVerb) + u" INTO " + pszTable + u" (" + pszColumns + u") VALUES ") {}
    // Pushing "1,2" and then "3,NULL" builds "(1,2),(3,NULL)". The text is joined in as it stands,
    // so it must already be valid SQL, made with Lit, Num or SafeSQL.
    void Push(const CString& values) { m_sValues += (m_nRows++ == 0 ? u"(" : u",(") + values + u")"; }
    int Rows() const { return m_nRows; }
    bool Flush() {
        // An empty batch counts as success, because a VALUES clause without rows is an SQL error.
        // A step can therefore end with a plain Flush even when its source table had no rows.
        if (m_nRows == 0)
            return true;
        const bool ok = m_pConverter->Query(m_sHead + m_sValues).isValid() != 0;
        // Cleared whether or not the query succeeded: the batch can be filled again at once under
        // the same head, but failed rows cannot be sent a second time.
        m_sValues.Empty();
        m_nRows = 0;
        return ok;
    }

private:
    CSQLRestoreWizard_Converter_Tandor1* m_pConverter;
    CString m_sHead, m_sValues;
    int m_nRows = 0;
};

// The rows of a source table read in pages, so that a large table is never held whole in memory.
// Nothing writes the table meanwhile, so the pages follow its one stored order.
class PagedRows {
public:
    // The first page is read here, so a caller can test IsValid before its loop. It must test
    // again after the loop, because FetchRow returns false for a failed later page just as it does
    // for the real end.
    PagedRows(CSQLRestoreWizard_Converter_Tandor1* pConverter, const CString& select)
        : m_pConverter(pConverter), m_sSelect(select) {
        Next();
    }
    // The current page; the same object for every page.
    CxResult& Rows() { return m_page; }
    bool IsValid() const { return !m_bFailed; }
    // The next row, reading the next page when this one ends; false at the end or on a failure.
    bool FetchRow() {
        while (!m_bFailed) {
            if (m_page.FetchRow())
                return true;
            // A page shorter than the limit must be the last one. A full page proves nothing, so
            // another is read: with 200000 rows and pages of 100000, the third page comes back
            // empty and ends the loop.
            if (m_page.RowsCount() < s_nPageSize)
                return false;
            Next();
        }
        return false;
    }

    // Shared by all readers. SetReadPageSize keeps it at 1 or more.
    static LONG s_nPageSize;

private:
    void Next() {
        CString limit;
        limit.Format(u" LIMIT %ld,%ld", static_cast<long>(m_nOffset), static_cast<long>(s_nPageSize));
        // Assigned in place, which is why the reference handed out by Rows() serves for all pages.
        // The limits run "0,100000", then "100000,100000", and so on.
        m_page = m_pConverter->Query(m_sSelect + limit);
        m_bFailed = !m_page.isValid();
        m_nOffset += s_nPageSize;
    }

    CSQLRestoreWizard_Converter_Tandor1* m_pConverter;
    CString m_sSelect;
    CxResult m_page;
    LONG m_nOffset = 0;
    bool m_bFailed = false;
};
LONG PagedRows::s_nPageSize = 100000;

// The old entry's name: a leading "(...)" removed, then the white space around it.
CString EntryName(CString name) {
    // "(7) Main office" becomes "Main office". Only the first pair of brackets goes, and a name
    // with no closing bracket, such as "(7 Main", keeps its opening one.
    if (name.Left(1) == u"(") {
        const int close = name.Find(u')');
        if (close >= 0)
            name = name.Mid(close + 1);
    }
    name.Trim();
    return name;
}

CString KeyText(CString text) {
    // Tabs and line breaks separate the fields and lines of the conversion file. A key that held
    // one would be split when read back and would not be found again.
    text.Replace(u"\t", u" ");
    text.Replace(u"\n", u" ");
    text.Replace(u"\r", u" ");
    return text;
}

} // namespace

// ---- the scope of a source table

CSQLRestoreWizard_Converter_Tandor1::CConvertingTable::CConvertingTable(
    CSQLRestoreWizard_Converter_Tandor1* pConverter, LPCWSTR pszSource, LPCWSTR pszTarget)
    : m_pConverter(pConverter), m_sSource(pszSource) {
    const LPCWSTR key = u"CSQLRestoreWizard_Converter_Tandor1::CConvertingTable::CConvertingTable";
    CString line;
    // Without a target the table is not converted, and the scope only announces and performs its
    // removal.
    if (pszTarget != nullptr)
        line.Format(T(u"Преобразование таблицы %s в %s.", key).GetString(), pszSource, pszTarget);
    else
        line.Format(T(u"Удаление таблицы %s", key).GetString(), pszSource);
    m_pConverter->AddInfoMessage(line, 1);
}

CSQLRestoreWizard_Converter_Tandor1::CConvertingTable::~CConvertingTable() {
    // Runs on every way out of the scope, after a failed step too, so a new attempt needs the
    // source tables loaded again. The steps declare the scope before their reader, so the reader
    // is destroyed before the table is dropped.
    if (!m_sSource.IsEmpty())
        m_pConverter->RunQuery((u"drop table if exists " + QuoteSQLName(m_sSource)).GetString());
}

// ---- the conversion file

CSQLRestoreWizard_Converter_Tandor1::ConversionMap
CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(const std::u16string& text) {
    // The first token of a line is the key, the second its value, and further tokens are ignored.
    // A key without a value gets 0, and a repeated key keeps the value of its last line.
    ConversionMap map;
    size_t start = !text.empty() && text[0] == 0xFEFF ? 1 : 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        // The last line may lack a line break. The next start then lies past the end of the text,
        // which stops the loop.
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line;
        for (size_t i = start; i < end; ++i)
            if (text[i] != u'\r')
                line += text[i];
        start = end + 1;
        // Tab-separated tokens: leading tabs skipped, a run of tabs counts as one.
        std::vector<std::u16string> tokens;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && line[i] == u'\t')
                ++i;
            if (i >= line.size())
                break;
            const size_t tab = line.find(u'\t', i);
            tokens.push_back(line.substr(i, tab == std::u16string::npos ? std::u16string::npos : tab - i));
            i = tab == std::u16string::npos ? line.size() : tab;
        }
        if (tokens.empty() || tokens[0].empty())
            continue;
        int value = 0;
        if (tokens.size() > 1) {
            const std::u16string& number = tokens[1];
            // A value may be written as a sum: "196608+5" gives 196613, which ConvertReferrals
            // splits into type 3 and key 5. The loop also admits i equal to the length, so a
            // trailing plus yields an empty part that counts 0.
            for (size_t i = 0; i <= number.size();) {
                const size_t plus = number.find(u'+', i);
                const std::u16string part =
                    number.substr(i, plus == std::u16string::npos ? std::u16string::npos : plus - i);
                // Non-numeric text counts 0; a number beyond an int is held at its limit.
                long long n = 0;
                bool negative = false;
                size_t k = 0;
                if (k < part.size() && (part[k] == u'-' || part[k] == u'+'))
                    negative = part[k++] == u'-';
                for (; k < part.size() && part[k] >= u'0' && part[k] <= u'9'; ++k)
                    n = std::min(n * 10 + (part[k] - u'0'), 10000000000LL);
                n = negative ? -n : n;
                n = std::max(std::min(n, 2147483647LL), -2147483648LL);
                // Each part fits an int but their sum may not. Adding as unsigned makes it wrap,
                // where signed overflow would be undefined.
                value = static_cast<int>(static_cast<unsigned>(value) +
                                         static_cast<unsigned>(static_cast<int>(n)));
                if (plus == std::u16string::npos)
                    break;
                i = plus + 1;
            }
        }
        map[tokens[0]] = value;
    }
    return map;
}

// The counterpart of ReadConversionFile: one "key, tab, value" line per entry, as UTF-16 bytes.
// Keys that Lookup found missing are written with -999, so whoever fills in the file can see which
// ones need a value.
std::string CSQLRestoreWizard_Converter_Tandor1::WriteConversionFile(const ConversionMap& map) {
    std::u16string text;
    // A first key that begins with a byte-order mark keeps it only behind one of its own.
    if (!map.empty() && map.begin()->first[0] == 0xFEFF)
        text += u'\xFEFF';
    for (const auto& [key, value] : map) {
        text += key;
        text += u'\t';
        for (char c : std::to_string(value))
            text += static_cast<char16_t>(c);
        text += u"\r\n";
    }
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Low byte first, the order in which ConvertDirectories puts the pairs together again.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void CSQLRestoreWizard_Converter_Tandor1::SetReadPageSize(LONG nRows) {
    // Zero and negative sizes become 1. With a size of 0 each page would be empty yet never count
    // as short, and FetchRow would not end.
    PagedRows::s_nPageSize = nRows > 0 ? nRows : 1;
}

CString CSQLRestoreWizard_Converter_Tandor1::ConversionFilePath() {
    return ReplaceFolderNames(u"%AppData%\\dir3converter.txt");
}

// On a miss nValue stays untouched, the key is entered in m_file as missing and m_bAllFound goes
// down for the rest of the run. The steps carry on after a miss, so one run collects the missing
// keys of both the directories and the referrals.
bool CSQLRestoreWizard_Converter_Tandor1::Lookup(const CString& key, int& nValue) {
    const std::u16string name(key.GetString());
    auto it = m_file.find(name);
    if (it == m_file.end() || it->second == kMissing) {
        m_file[name] = kMissing;
        m_bAllFound = false;
        return false;
    }
    nValue = it->second;
    return true;
}

// ---- the steps

int CSQLRestoreWizard_Converter_Tandor1::ConvertOrganisations() {
    CConvertingTable scope(this, u"mekt3_orginfo", u"orginfo");
    // Old row 4 becomes row 5, for example. A row whose number is not listed, such as 3, is not
    // carried over. The new numbers are all different, so two old rows cannot collide.
    static const std::map<LONG, LONG> kNewIDs = {{2, 2},  {4, 5},   {5, 6},   {7, 7},   {8, 9},
                                                 {9, 8},  {11, 10}, {12, 12}, {13, 13}, {14, 11},
                                                 {15, 3}, {18, 4},  {24, 15}, {26, 14}, {2147483640, 1}};
    PagedRows paged(this, u"SELECT * FROM mekt3_orginfo WHERE nRegionID<1");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    RowBatch batch(this, u"INSERT", u"orginfo", u"ROWID,cValue,nRegionID,nUpdateID");
    while (paged.FetchRow()) {
        auto it = kNewIDs.find(rows.LFieldValue(u"ROWID"));
        if (it != kNewIDs.end())
            batch.Push(Num(it->second) + u"," + Lit(rows, u"cValue") + u",0,-1");
    }
    if (!paged.IsValid())
        return 0;
    return batch.Flush() ? 1 : 0;
}

int CSQLRestoreWizard_Converter_Tandor1::ConvertTrainings() {
    CConvertingTable scope(this, u"mekt3_traininglist", u"traininglist");
    // Created anew and left empty by this step; the rows converted below go to traininglist alone.
    if (!RunQuery(u"drop table if exists trainingssubdata") ||
        !RunQuery(
            u"CREATE TABLE `trainingssubdata`(`nTrainingID` int(11) default NULL,`nClientID` int(11) default "
            u"NULL,UNIQUE KEY `nTrainingID` (`nTrainingID`,`nClientID`)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 "
            u"COLLATE=ucs2_unicode_ci"))
        return -1;
    PagedRows paged(this, u"SELECT * FROM mekt3_traininglist");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    static const LPCWSTR kColumns[] = {
        u"ROWID",    u"nTopicID", u"nNumberOfClients", u"nTimeInHours", u"dDate", u"cTrainers",
        u"cComment", u"nForType", u"nGroupID",         u"bIsFolder",    u"cName"};
    CString columns;
    // These columns have the same names in both tables, so one array drives the column list and
    // the values and keeps them in step. The trailing comma is closed by nRegionID here and by its
    // value 0 in each row.
    for (LPCWSTR column : kColumns)
        columns += CString(column) + u",";
    RowBatch batch(this, u"INSERT", u"traininglist", columns + u"nRegionID");
    while (paged.FetchRow()) {
        CString values;
        for (LPCWSTR column : kColumns)
            values += Lit(rows, column) + u",";
        batch.Push(values + u"0");
    }
    if (!paged.IsValid())
        return 0;
    return batch.Flush() ? 1 : 0;
}

// Besides filling dir, this prepares what later steps rely on: m_file for Lookup, m_ids for
// ConvertClients and m_nLargestOldID for the entries that ConvertReferrals generates. It must
// therefore run before them.
int CSQLRestoreWizard_Converter_Tandor1::ConvertDirectories() {
    AddInfoMessage(u" - " + T(u"загрузка файла конвертации справочников", u"msgLoadingDirConvert"), 1);
    {
        CFile file;
        const CString path = ConversionFilePath();
        CreatePath(GetFolderPath(path));
        // Opens the file for reading and creates an empty one if there is none. Without
        // modeNoTruncate the values already filled in would be wiped. An empty file gives an empty
        // map, and each key looked up then counts as missing.
        if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead)) {
            AddWarning(T(u"Ошибка работы с файлом:", u"CFile2::GetError") + path, 0);
            return -1;
        }
        std::string bytes;
        char buffer[65536];
        try {
            for (UINT n; (n = file.Read(buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, n);
            file.Close();
        } catch (CException* e) {
            e->Delete();
            AddWarning(T(u"Ошибка работы с файлом:", u"CFile2::GetError") + path, 0);
            return -1;
        }
        std::u16string text;
        // The bytes 0x1F 0x04 give the character 0x041F. The casts to unsigned char keep a byte
        // above 0x7F from spreading its sign into the upper half. A single byte left over at the
        // end is ignored.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        m_file = ReadConversionFile(text);
    }
    CConvertingTable scope(this, u"mekt3_directories", u"dir");
    PagedRows paged(this, u"SELECT * FROM mekt3_directories");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    std::set<CString> used;
    while (paged.FetchRow()) {
        const LONG nGroup = rows.LFieldValue(u"nGroupID");
        if (nGroup == 0)
            continue;
        const LONG nRowID = rows.LFieldValue(u"ROWID");
        // Old row numbers are kept in dir, so generated entries are numbered above the largest one
        // to avoid a clash.
        m_nLargestOldID = std::max(m_nLargestOldID, nRowID);
        const LONG nType = rows.LFieldValue(u"nDirectoryType");
        const CString name = EntryName(rows.SFieldValue(u"cString"));
        CString suffix, candidate;
        // Makes names unique within a type, ignoring case. If type 1 has "Depot" and then "depot",
        // the second finds "1.DEPOT" taken, moves on to "1.DEPOT." and is stored as "depot.". The
        // same name under another type does not clash.
        for (;;) {
            candidate.Format(u"%ld.%s", static_cast<long>(nType), name.GetString());
            candidate += suffix;
            candidate.MakeUpper();
            if (used.count(candidate) == 0)
                break;
            suffix += u".";
        }
        used.insert(candidate);
        const CString newName = SafeSQL(name + suffix);
        // The start shared by all types. A group equal to the entry's own type becomes 0; other
        // group numbers stay valid because row numbers do not change.
        CString columns = u"ROWID,nGroupID,bIsFolder",
                values =
                    Num(nRowID) + u"," + Num(nGroup == nType ? 0 : nGroup) + u"," + Lit(rows, u"bIsFolder");
        switch (nType) {
        case 1:
            columns += u",nDirType,nType,cDescription,cString";
            values +=
                u",1," + Lit(rows, u"nWorkplaceType") + u"," + Lit(rows, u"cDescription") + u"," + newName;
            break;
        case 2:
            columns += u",nDirType,cString,cDescription";
            // The two old texts are joined with a space into the one description column.
            values += u",2," + newName + u"," +
                      SafeSQL(rows.SFieldValue(u"cDescription") + u" " + rows.SFieldValue(u"cOtherInfo"));
            break;
        case 3:
            columns += u",nDirType,cString,nType,nPubType,nSource,nAuditory,nCircul,cDescription";
            // The old columns are reused differently from type to type: nMinValue goes to
            // nAuditory here but to nProdType for type 4. Columns and values must be changed
            // together within a case.
            values += u",3," + newName + u"," + Lit(rows, u"nType") + u"," + Lit(rows, u"nMaxValue") + u"," +
                      Lit(rows, u"nDefValue") + u"," + Lit(rows, u"nMinValue") + u"," +
                      Lit(rows, u"nCircul") + u"," + Lit(rows, u"cDescription");
            break;
        case 4:
            columns += u",nDirType,cString,cDescription,nType,nProdType,nUseType";
            values += u",4," + newName + u"," + Lit(rows, u"cDescription") + u"," + Lit(rows, u"nType") +
                      u"," + Lit(rows, u"nMinValue") + u"," + Lit(rows, u"nMaxValue");
            break;
        case 5:
        case 6: {
            // The key uses the name without the dots added above, so entries of one type with the
            // same name share a line such as "5:Name". The code found is kept under the old row
            // number, by which ConvertClients looks it up.
            CString key;
            key.Format(u"%ld:%s", static_cast<long>(nType), KeyText(name).GetString());
            int nCode = 0;
            if (Lookup(key, nCode))
                m_ids[nRowID] = nCode;
            break;
        }
        case 7:
            columns += u",nDirType,cString,cDescription";
            values += u",7," + newName + u"," + Lit(rows, u"cDescription");
            break;
        default:
            // Leaves the loop body before the insert, so entries of other types are not carried
            // over.
            continue;
        }
        // The column list depends on the type, so each entry needs a statement of its own.
        RowBatch row(this, u"INSERT", u"dir", columns);
        row.Push(values);
        if (!row.Flush())
            return 0;
    }
    if (!paged.IsValid())
        return 0;
    return 1;
}

// Splits the old daily figures in two: the counts go to dailyredirects, and each referral type met
// on the way becomes one generated dir entry that those rows point to through nItem.
int CSQLRestoreWizard_Converter_Tandor1::ConvertReferrals() {
    CConvertingTable scope(this, u"mekt3_dailygeneral", u"dailyredirects");
    PagedRows paged(this, u"SELECT * FROM mekt3_dailygeneral");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    RowBatch batch(this, u"INSERT", u"dailyredirects", u"nItem,nConsultKey,nVedID,nReportID,nCount");
    while (paged.FetchRow()) {
        // Rows without a count are passed over before the lookup, so they never ask for a line in
        // the conversion file.
        if (rows.LFieldValue(u"nCount") == 0)
            continue;
        CString key;
        key.Format(u"DG.%ld", static_cast<long>(rows.LFieldValue(u"ROWID")));
        int nValue = 0;
        if (!Lookup(key, nValue) || nValue == -1)
            continue;
        // The value packs two numbers: 196613 is 0x30005, so the type is 3 and the key is 5.
        const ULONG nType = static_cast<ULONG>(nValue) >> 16, nKey = static_cast<ULONG>(nValue) & 0xFFFF;
        LONG nItem;
        auto it = m_referrals.find(nType);
        if (it != m_referrals.end()) {
            // Keys of one type are gathered as bits: rows with keys 1 and 4 share one entry whose
            // nSpecFlags become 5.
            it->second.second |= nKey;
            nItem = it->second.first;
        } else {
            nItem = ++m_nLargestOldID;
            m_referrals[nType] = {nItem, nKey};
        }
        // After the first missing key Convert will stop anyway, so nothing more is queued, but the
        // loop goes on to collect further missing keys.
        if (!m_bAllFound)
            continue;
        batch.Push(Num(nItem) + u"," + Num(static_cast<LONG>(nKey)) + u",0," + Lit(rows, u"nGroupID") + u"," +
                   Lit(rows, u"nCount"));
        // Checked straight after a push, so the count is at least 1 here; Flush sets it back to 0
        // after each hundred.
        if (batch.Rows() % 100 == 0 && !batch.Flush())
            return 0;
    }
    if (!paged.IsValid())
        return 0;
    if (!batch.Flush())
        return 0;
    const CString generated = SafeSQL(T(u"Сгенерировано при конвертации", u"msgGenWhileConverting"));
    CEnum2* pTypes = LanguageList(u"REFERRALTYPES");
    // Written only after the loop, because the flags of a type are complete only when all rows
    // have been seen.
    RowBatch entries(
        this, u"INSERT", u"dir",
        u"ROWID,nGroupID,bIsFolder,nDirType,cString,nType,nPubType,nSource,nAuditory,nCircul,nSpecFlags,"
        u"nConfigGroup,cDescription");
    for (const auto& [nType, entry] : m_referrals) {
        // Without a title for the type the entry is called just " (Auto-3)"; the number keeps the
        // generated names apart.
        const sEnum2* pItem = pTypes != nullptr ? pTypes->Lookup_sEnum2(static_cast<LONG>(nType)) : nullptr;
        CString title;
        title.Format(u"%s (Auto-%lu)", pItem != nullptr ? pItem->Title.GetString() : u"",
                     static_cast<unsigned long>(nType));
        entries.Push(Num(entry.first) + u",0,0,3," + SafeSQL(title) + u"," + Num(0x70FFF) + u",0,0,0,0," +
                     Num(static_cast<LONG>(entry.second)) + u"," + Num(static_cast<LONG>(nType)) + u"," +
                     generated);
    }
    if (!entries.Flush())
        return 0;
    // Two more entries, for collected syringes and needles. ConvertVisits puts their numbers in
    // place of the old codes -3 and -2, so this step must come first.
    m_nSyringesID = ++m_nLargestOldID;
    m_nNeedlesID = ++m_nLargestOldID;
    RowBatch collected(this, u"INSERT", u"dir",
                       u"ROWID,nGroupID,bIsFolder,nDirType,cString,nType,nPubType,nSource,nAuditory,nCircul,"
                       u"nSpecFlags,nConfigGroup,cDescription");
    collected.Push(Num(m_nSyringesID) + u",0,0,3," +
                   SafeSQL(T(u"Собрано шприцев", u"msgSyrBack") + u" (Auto)") + u"," + Num(0x60001) +
                   u",0,0,0,0,0,0," + generated);
    collected.Push(Num(m_nNeedlesID) + u",0,0,3," +
                   SafeSQL(T(u"Собрано игл", u"msgNeedleBack") + u" (Auto)") + u"," + Num(0x60002) +
                   u",0,0,0,0,0,0," + generated);
    return collected.Flush() ? 1 : 0;
}

// Loads the visits into a table stripped of its row number and indexes, then puts these back in
// one go, so that the server need not maintain them for each inserted batch.
int CSQLRestoreWizard_Converter_Tandor1::ConvertVisits() {
    CConvertingTable scope(this, u"mekt3_dailyvisits", u"dailyvisits");
    if (!Query(u"ALTER TABLE dailyvisits DROP ROWID,DROP INDEX nClientID,DROP INDEX nReportID").isValid())
        return 0;
    CxResult count = Query(u"SELECT COUNT(*) FROM mekt3_dailyvisits");
    if (!count.isValid() || !count.FetchRow())
        return 0;
    // Sets the total for the progress display. Step is called once per row before any row is
    // skipped, so the progress matches this count.
    SetInfo(nullptr, count.LFieldValue(static_cast<LONG>(0)));
    PagedRows paged(this, u"SELECT * FROM mekt3_dailyvisits");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    RowBatch batch(this, u"INSERT", u"dailyvisits", u"nReportID,nClientID,nCount,NPP,nItem");
    int nCounter = 0;
    while (paged.FetchRow()) {
        Step(nullptr, 1);
        LONG nItem = rows.LFieldValue(u"nItem");
        // Other negative codes are dropped. Zero and positive ones are used as they are, since
        // ConvertDirectories keeps the old row numbers.
        if (nItem == -3)
            nItem = m_nSyringesID;
        else if (nItem == -2)
            nItem = m_nNeedlesID;
        else if (nItem < 0)
            continue;
        if (!m_bAllFound)
            continue;
        batch.Push(Lit(rows, u"nReportID") + u"," + Lit(rows, u"nClientID") + u"," + Lit(rows, u"nCount") +
                   u"," + Lit(rows, u"NPP") + u"," + Num(nItem));
        // Keeps a statement at 1000 rows at most; what remains is sent after the loop.
        if (++nCounter == 1000) {
            if (!batch.Flush())
                return 0;
            nCounter = 0;
        }
        if (nCounter % 20 == 0)
            Yell();
    }
    if (!paged.IsValid())
        return 0;
    if (!batch.Flush())
        return 0;
    AddInfoMessage(T(u"Восстановление индексов... Может занять много времени", u"msgIndexRestoring"), 1);
    // The old ROWID is not copied: adding the AUTO_INCREMENT column makes MySQL number the loaded
    // rows itself.
    return Query(u"ALTER TABLE dailyvisits add ROWID bigint NOT NULL AUTO_INCREMENT PRIMARY KEY, ADD INDEX "
                 u"nClientID "
                 u"(nClientID,nReportID), ADD INDEX nReportID(nReportID,nClientID)")
                   .isValid()
               ? 1
               : 0;
}

// Converts the client tables one after another, each in its own block so that its source is
// dropped before the next begins. Needs m_ids from ConvertDirectories, and Convert calls it only
// when no key was missing.
int CSQLRestoreWizard_Converter_Tandor1::ConvertClients() {
    {
        CConvertingTable scope(this, u"mekt3_clientdata", u"clientdata");
        PagedRows paged(this, u"SELECT * FROM mekt3_clientdata");
        CxResult& rows = paged.Rows();
        if (!paged.IsValid())
            return 0;
        while (paged.FetchRow()) {
            RowBatch client(
                this, u"INSERT", u"clientdata",
                u"ROWID,cClientCode,dEnterDate,dUpdateDate,nBirthYear,dStartInPrjDate,nSex,cComment,"
                u"nGroupID,bIsFolder,nClientType,bSecondary,bFromOther");
            CString values =
                Lit(rows, u"ROWID") + u"," + Lit(rows, u"cClientCode") + u"," + Lit(rows, u"dFirstDate");
            for (LPCWSTR column : {u"dUpdateDate", u"nBirthYear", u"dStartInPrjDate", u"nSex", u"cComment",
                                   u"nGroupID", u"bIsFolder", u"nClientType", u"bSecondary", u"bFromOther"})
                values += u"," + Lit(rows, column);
            client.Push(values);
            // Each client also gets a first entry in the history of changes, dated with the start
            // in the project and marked as the latest.
            RowBatch changes(this, u"INSERT", u"clientdatachanges", u"nClientID,dDate,nClientType,bLast");
            changes.Push(Lit(rows, u"ROWID") + u"," + Lit(rows, u"dStartInPrjDate") + u"," +
                         Lit(rows, u"nClientType") + u",1");
            if (!client.Flush() || !changes.Flush())
                return 0;
        }
        if (!paged.IsValid())
            return 0;
    }
    {
        CConvertingTable scope(this, u"mekt3_drugusedata", u"drugusedata");
        PagedRows paged(this, u"SELECT * FROM mekt3_drugusedata");
        CxResult& rows = paged.Rows();
        if (!paged.IsValid())
            return 0;
        // Taken once before the loop, so all rows carry the same date even if the run passes
        // midnight.
        const CString today = SafeSQL(COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d"));
        while (paged.FetchRow()) {
            LONG nParticipation = rows.LFieldValue(u"nParticipation");
            // A value of -1 is kept as it is. Any other must be a directory entry of type 5 or 6
            // that m_ids knows; an unknown one ends the whole conversion, whereas the health block
            // below only skips such a row.
            if (nParticipation != -1) {
                auto it = m_ids.find(nParticipation);
                if (it == m_ids.end()) {
                    AddWarning(
                        u"18218, " + T(u"Внутренняя ошибка", kProcessKey) + u": " + Num(nParticipation), 0);
                    return -1;
                }
                nParticipation = it->second;
            }
            RowBatch row(
                this, u"INSERT", u"drugusedata",
                u"nClientID,dUpdateDate,nBasicDrug,nMainRoute,nSecondaryDrug,nUseFrequency,nParticipation,"
                u"nDrugStartDate,dDate,bLast");
            // The row number of this old table is the client's number, so it becomes nClientID;
            // the next two blocks do the same.
            row.Push(Lit(rows, u"ROWID") + u"," + Lit(rows, u"dUpdateDate") + u"," +
                     Lit(rows, u"nBasicDrug") + u"," + Lit(rows, u"nMainRoute") + u"," +
                     Lit(rows, u"nSecondaryDrug") + u"," + Lit(rows, u"nUseFrequency") + u"," +
                     Num(nParticipation) + u"," + Lit(rows, u"nDrugStartDate") + u"," + today + u",1");
            if (!row.Flush())
                return 0;
        }
        if (!paged.IsValid())
            return 0;
    }
    {
        CConvertingTable scope(this, u"mekt3_riskbehavior", u"riskbehavior");
        PagedRows paged(this, u"SELECT * FROM mekt3_riskbehavior");
        CxResult& rows = paged.Rows();
        if (!paged.IsValid())
            return 0;
        while (paged.FetchRow()) {
            const LONG nPartner = rows.LFieldValue(u"nLastSexualPart");
            RowBatch row(this, u"INSERT", u"riskbehavior",
                         u"nClientID,nUseDirtySyr,nDesinfectionWay,nGivingUsed,nLastInjectWith,nUsingCondom,"
                         u"nLastSexualPart,dDate,dUpdateDate");
            row.Push(Lit(rows, u"ROWID") + u"," + Lit(rows, u"nUseDirtySyr") + u"," +
                     Lit(rows, u"nDesinfectionWay") + u"," + Lit(rows, u"nGivingUsed") + u"," +
                     Lit(rows, u"nLastInjectWith") + u"," + Lit(rows, u"nUsingCondom") + u"," +
                     Num(nPartner == 1 ? 0 : (nPartner == 2 ? 1 : 99)) + u"," + Lit(rows, u"dFirstDate") +
                     u"," + Num(rows.LFieldValue(u"dUpdateDate")));
            if (!row.Flush())
                return 0;
        }
        if (!paged.IsValid())
            return 0;
    }
    {
        CConvertingTable scope(this, u"mekt3_socialstatus", u"socialstatus");
        PagedRows paged(this, u"SELECT * FROM mekt3_socialstatus");
        CxResult& rows = paged.Rows();
        if (!paged.IsValid())
            return 0;
        while (paged.FetchRow()) {
            RowBatch row(
                this, u"INSERT", u"socialstatus",
                u"nClientID,nEploymentStatus,cOtherEployment,nPlaceOfLiving,nEducationLevel,nLegalProblem,"
                u"nChildCount,dUpdateDate,bRegPolice,bNarcoDisp");
            row.Push(Lit(rows, u"ROWID") + u"," + Lit(rows, u"nEploymentStatus") + u"," +
                     Lit(rows, u"cOtherEployment") + u"," + Lit(rows, u"nPlaceOfLiving") + u"," +
                     Lit(rows, u"nEducationLevel") + u"," + Lit(rows, u"nLegalProblem") + u"," +
                     Lit(rows, u"nChildCount") + u"," + Num(rows.LFieldValue(u"dUpdateDate")) + u"," +
                     Num(rows.LFieldValue(u"bRegPolice")) + u"," + Num(rows.LFieldValue(u"bNarcoDisp")));
            if (!row.Flush())
                return 0;
        }
        if (!paged.IsValid())
            return 0;
    }
    {
        CConvertingTable scope(this, u"mekt3_healthstatus", u"healthstatus");
        // Records with status 0 are left out by the query itself.
        PagedRows paged(this, u"SELECT * FROM mekt3_healthstatus WHERE nStatus<>0");
        CxResult& rows = paged.Rows();
        if (!paged.IsValid())
            return 0;
        while (paged.FetchRow()) {
            const LONG nOld = rows.LFieldValue(u"nDisease");
            if (nOld == -1)
                continue;
            auto it = m_ids.find(nOld);
            if (it == m_ids.end()) {
                // A disease without an entry in m_ids costs only this one record: it is reported
                // with its old code and the loop goes on.
                CString warning = T(u"Пропущена запись с ошибкой, код заболевания: {code}",
                                    u"msgMissedErrorRecordHealthCode");
                warning.Replace(u"{code}", Num(nOld));
                AddWarning(warning, 0);
                continue;
            }
            // Here the conversion file has the value -1 for the disease, so the record is dropped
            // without a message.
            if (it->second == -1)
                continue;
            COleDateTime start;
            // Only the year is kept: a start date in March 2005 becomes 2005. Text that cannot be
            // read as a date becomes NULL.
            const CString year =
                start.ParseDateTime(rows.SFieldValue(u"nTreatmentStartDate"), VAR_DATEVALUEONLY)
                    ? Num(start.GetYear())
                    : CString(u"NULL");
            // Two old diseases may be given the same new code. Where that meets a unique key of
            // the table, REPLACE lets the later row win, while INSERT would fail and end the step.
            RowBatch row(this, u"REPLACE", u"healthstatus",
                         u"nClientID,nStatus,nTreatmentStartDate,nDisease");
            row.Push(Lit(rows, u"nClientID") + u"," + Lit(rows, u"nStatus") + u"," + year + u"," +
                     Num(it->second));
            if (!row.Flush())
                return 0;
        }
        if (!paged.IsValid())
            return 0;
    }
    CConvertingTable scope(this, u"mekt3_dailyreport", u"dailyreport");
    PagedRows paged(this, u"SELECT * FROM mekt3_dailyreport");
    CxResult& rows = paged.Rows();
    if (!paged.IsValid())
        return 0;
    // ROWID is copied too, because the visits converted earlier keep their old nReportID.
    static const LPCWSTR kColumns[] = {u"ROWID",      u"dDate",    u"nWorker1", u"nWorker2", u"nWorker3",
                                       u"nWorkPlace", u"cComment", u"nGroupID", u"bIsFolder"};
    while (paged.FetchRow()) {
        CString columns, values;
        for (LPCWSTR column : kColumns) {
            // Both lists grow in the same loop, so names and values stay in the same order.
            columns += (columns.IsEmpty() ? u"" : u",") + CString(column);
            values += (values.IsEmpty() ? u"" : u",") + Lit(rows, column);
        }
        RowBatch row(this, u"INSERT", u"dailyreport", columns);
        row.Push(values);
        if (!row.Flush())
            return 0;
    }
    if (!paged.IsValid())
        return 0;
    return 1;
}

// 1 converted; 0 failed with the error logged here; -1 failed, already said.
int CSQLRestoreWizard_Converter_Tandor1::Convert() {
    // State left by an earlier run is cleared first; otherwise old codes, referral types or a
    // lowered m_bAllFound would leak into this one.
    m_file.clear();
    m_ids.clear();
    m_referrals.clear();
    m_nLargestOldID = -1;
    m_bAllFound = true;
    // Each step needs what earlier ones left behind, so the first result other than 1 ends the run
    // and is passed on unchanged.
    if (int n = ConvertOrganisations(); n != 1)
        return n;
    if (int n = ConvertTrainings(); n != 1)
        return n;
    if (int n = ConvertDirectories(); n != 1)
        return n;
    if (int n = ConvertReferrals(); n != 1)
        return n;
    if (int n = ConvertVisits(); n != 1)
        return n;
    // Tested only after the steps that call Lookup have gone through their tables, so the file
    // lists what they missed together. The next run reads the same path, and keys still at -999
    // count as missing again.
    if (!m_bAllFound) {
        // Written whole beside the old one and renamed over it, so a reader never sees half a file.
        const CString path = ConversionFilePath();
        const CString temporary = path + u".tmp";
        try {
            CFile file(temporary, CFile::modeCreate | CFile::modeWrite);
            const std::string bytes = WriteConversionFile(m_file);
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            file.Close();
        } catch (CException* e) {
            e->Delete();
        }
        ::MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING);
        CString message =
            T(u"Дополнительный файл конвертации не содержит некоторую информацию. Вышлите файл {file} "
              u"разработчику",
              u"msgDir3FileGenerated");
        // Named as the desktop's file manager shows it, so that the user finds the file to send.
        message.Replace(u"{file}", NativePathText(path));
        AddWarning(message, 0);
        return -1;
    }
    if (int n = ConvertClients(); n != 1)
        return n;
    // The profiles table starts out empty; no old rows are copied into it.
    if (!RunQuery(u"drop table if exists profiles") ||
        !RunQuery(
            u"CREATE TABLE `profiles` (`cUser` char(32) COLLATE ucs2_unicode_ci DEFAULT NULL,`cPath` "
            u"varchar(255) COLLATE ucs2_unicode_ci DEFAULT NULL,`cValue` mediumtext COLLATE ucs2_unicode_ci,"
            u"UNIQUE KEY `cUser` (`cUser`,`cPath`)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 "
            u"COLLATE=ucs2_unicode_ci"))
        return 0;
    // These tables have no target. Each scope lasts for one turn of the loop, so its table is
    // dropped at once.
    for (LPCWSTR table :
         {u"mekt3_blanks", u"mekt3_config", u"mekt3_dataprocessorscripts", u"mekt3_epidmain",
          u"mekt3_epiddata", u"mekt3_exchange", u"mekt3_exchangedata", u"mekt3_qmlinks", u"mekt3_qmpolls",
          u"mekt3_qmpollsdet", u"mekt3_qmquestionnaires", u"mekt3_qmquestions", u"mekt3_qmvariants",
          u"mekt3_rellist", u"mekt3_reports", u"mekt3_settings"})
        CConvertingTable scope(this, table, nullptr);
    return 1;
}
