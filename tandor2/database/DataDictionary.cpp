/*
 * Builds the tables, fields and links of the data dictionary from the macro lists in its headers.
 * CreateTables makes each definition and then calls its Init(), where each row becomes a FieldDecl
 * that RegisterDecl turns into a registered field with its joins and flags. LinkTables then
 * connects ROWID fields to the columns that refer to them, so it needs the holders and fields
 * CreateTables has filled. Language lists are looked up while the rows are built, so a source
 * installed after Init() does not change the pointers already registered.
 */
#include "tandor2/database/DataDictionary.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"

#include <map>
#include <memory>
#include <string>

namespace {

LanguageListSource s_languageSource = nullptr;

// Stands in for a list the configuration does not supply: no items, so GetSQL gives ''.
class xEmptyList : public CEnum2Tpl<sEnum2> {};

// Looks up a caption under a key made of class and method name. Without an application object the
// source caption is returned unchanged, so definitions can still be built.
LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    if (g_pThisAPP == nullptr)
        return pszText;
    return g_pThisAPP->TranslateString(pszText, pszKey, TRUE);
}

FieldValues None() {
    return {};
}
template <class T> FieldValues Enum(CxObjAutoAlloc<T>& holder) {
    return {FieldValues::kEnum, holder.Get(), nullptr, Tb::Count};
}
FieldValues Lang(LPCTSTR pszTag) {
    return {FieldValues::kLanguage, LanguageList(pszTag), pszTag, Tb::Count};
}
FieldValues Dir(Tb table) {
    return {FieldValues::kDir, nullptr, nullptr, table};
}
FieldJoin Join(Tb table, LPCTSTR pszAlias, LPCTSTR pszOn) {
    return {table, pszAlias, pszOn};
}

// A visit line counted as a service: 0 for quantity 0, 1 for a service, the referral kinds held in
// nCount for a consultation or referral, else the quantity.
CString CountOrServiceColumn() {
    CString sql;
    // With nCount 4 the expression gives 1 for a service and 4 for an ordinary material; with
    // nCount 0 the outer test gives 0 before the item's type is looked at.
    sql.Format(u"if(nCount=0,0,if({MATERIAL}.nType&%ld=%ld,1,IF({MATERIAL}.nType&%ld=%ld,",
               static_cast<long>(mtGroupMask), static_cast<long>(mtServicesGroup),
               static_cast<long>(mtGroupMask), static_cast<long>(mtConsultationsGroup));
    // GetSQL supplies the value for the innermost IF's true branch, and the text added next holds
    // its else branch and the three brackets that close the nested ifs.
    sql += g_pIndRefer.Get()->GetSQL(u"nCount", u"");
    sql += u",nCount)))";
    return sql;
}

// A row with a null column needs a case here under its id; any other id yields an empty column
// string.
CString BuiltColumn(UINT nID) {
    switch (nID) {
    case 18455:
        return CountOrServiceColumn();
    default:
        return CString();
    }
}

// Joins and directory data are resolved through DictionaryTable, so the holders must be filled
// before this runs. The language tag is not passed on, only the list pointer found for it.
CxField* RegisterDecl(CxTable* pTable, LPCTSTR pszKey, const FieldDecl& decl) {
    const CString column = decl.pszColumn != nullptr ? CString(decl.pszColumn) : BuiltColumn(decl.nID);
    CEnum2* pEnum = decl.values.kind == FieldValues::kEnum || decl.values.kind == FieldValues::kLanguage
                        ? decl.values.pEnum
                        : nullptr;
    CxField* field =
        pTable->RegisterField(decl.nID, column, Translate(decl.pszCaption, pszKey), decl.type, pEnum);
    if (decl.values.kind == FieldValues::kDir)
        field->SetDirData(DictionaryTable(decl.values.dir));
    // Unused slots keep Tb::Count and are skipped. Order matters where a condition uses an earlier
    // alias, as {WORKER1} uses {REPORT}.
    for (const FieldJoin& join : decl.joins)
        if (join.table != Tb::Count)
            field->LeftJoin(DictionaryTable(join.table), join.pszAlias, join.pszOn, 0);
    field->SetFlag(xtfReport);
    if ((decl.notes & fdNoExport) == 0)
        field->SetFlag(xtfExportable);
    if ((decl.notes & fdFolderName) != 0)
        field->SetFlag(xtfFolderName);
    return field;
}

template <class T> struct TableRow {
    CxField* T::*member;
    FieldDecl decl;
};

template <class T, size_t N> void RegisterRows(T* pTable, LPCTSTR pszKey, const TableRow<T> (&rows)[N]) {
    for (const TableRow<T>& row : rows)
        pTable->*row.member = RegisterDecl(pTable, pszKey, row.decl);
}

void SetTableFlags(CxTable* pTable, int notes) {
    pTable->SetFlag(xtfReport);
    if ((notes & tdNoExport) == 0)
        pTable->SetFlag(xtfExportable);
    if ((notes & tdReportDefault) != 0)
        pTable->SetFlag(xtfReportDefault);
}

struct SubTableRow {
    Tb table;
    LPCTSTR conditions[2];
};

const SubTableRow kClientSubTables[] = {
#define TANDOR_SUBTABLE_ROW(N, ...) {Tb::N, {__VA_ARGS__}},
    TANDOR_CLIENT_SUBTABLES(TANDOR_SUBTABLE_ROW)
#undef TANDOR_SUBTABLE_ROW
};

// Uses g_pTableClientData, so ClientData must be created before its sub-tables. Tables missing
// from the list register nothing, and an unfilled second condition is null and skipped.
void RegisterClientSubTable(Tb table) {
    for (const SubTableRow& row : kClientSubTables)
        if (row.table == table)
            for (LPCTSTR condition : row.conditions)
                if (condition != nullptr)
                    g_pTableClientData->RegisterSubTable(DictionaryTable(table), condition);
}

// Indexed by Tb: both come from TANDOR_TABLES, so the positions agree.
const int kTableNotes[] = {
#define TANDOR_TABLE_NOTES(N, table, caption, filter, link, notes) notes,
    TANDOR_TABLES(TANDOR_TABLE_NOTES)
#undef TANDOR_TABLE_NOTES
};

} // namespace

void SetLanguageListSource(LanguageListSource source) {
    s_languageSource = source;
}

CEnum2* LanguageList(LPCTSTR pszTag) {
    if (s_languageSource != nullptr)
        if (CEnum2* list = s_languageSource(pszTag))
            return list;
    // Lists are kept for the program's lifetime behind unique_ptr, so a returned pointer stays
    // valid as more tags are added, and the same tag gets the same list again.
    static std::map<std::u16string, std::unique_ptr<xEmptyList>> empty;
    std::unique_ptr<xEmptyList>& list = empty[std::u16string(pszTag ? pszTag : u"")];
    if (!list)
        list = std::make_unique<xEmptyList>();
    return list.get();
}

#define TANDOR_FIELD_ROW(member, id, column, caption, type, values, notes, ...)                              \
    {&Self::member, {id, column, caption, static_cast<DWORD>(type), values, notes, {__VA_ARGS__}}},

// The text #N also forms the translation keys, so renaming a table changes the keys its captions
// are looked up under. A null link leaves m_sOpenURL as the base class set it.
#define TANDOR_DEFINE_TABLE(N, table, caption, filter, link, notes)                                          \
    CxObj<CxTable_##N*> g_pTable##N;                                                                         \
    CxTable_##N::CxTable_##N()                                                                               \
        : CxTable(table, Translate(caption, u"CxTable_" #N "::CxTable_" #N), u"" #N, filter) {}              \
    void CxTable_##N::Init() {                                                                               \
        using Self = CxTable_##N;                                                                            \
        const TableRow<Self> rows[] = {TANDOR_FIELDS_##N(TANDOR_FIELD_ROW)};                                 \
        RegisterRows(this, u"CxTable_" #N "::Init", rows);                                                   \
        if (LPCTSTR open = link)                                                                             \
            m_sOpenURL = open;                                                                               \
    }

TANDOR_TABLES(TANDOR_DEFINE_TABLE)

#undef TANDOR_DEFINE_TABLE
#undef TANDOR_FIELD_ROW

CxTable* DictionaryTable(Tb table) {
    switch (table) {
#define TANDOR_TABLE_CASE(N, ...)                                                                            \
    case Tb::N:                                                                                              \
        return g_pTable##N;
        TANDOR_TABLES(TANDOR_TABLE_CASE)
#undef TANDOR_TABLE_CASE
    case Tb::Count:
        break;
    }
    return nullptr;
}

CSelfTablesTandor g_SelfTablesTandor;

void CSelfTablesTandor::CreateTables() {
    if (g_pDatabase == nullptr)
        g_pDatabase = new CxDatabase;
        // Every definition exists before any Init(), since fields join definitions made later.
#define TANDOR_CREATE_TABLE(N, table, caption, filter, link, notes)                                          \
    g_pTable##N = new CxTable_##N;                                                                           \
    SetTableFlags(g_pTable##N, notes);                                                                       \
    RegisterClientSubTable(Tb::N);
    TANDOR_TABLES(TANDOR_CREATE_TABLE)
#undef TANDOR_CREATE_TABLE
#define TANDOR_INIT_TABLE(N, ...) g_pTable##N->Init();
    TANDOR_TABLES(TANDOR_INIT_TABLE)
#undef TANDOR_INIT_TABLE
    for (int i = 0; i < static_cast<int>(Tb::Count); ++i) {
        // Folder tables need one field found by ftROWID and one by ftGroup, since the pair is
        // linked here to tie a row to its parent in the same table.
        if ((kTableNotes[i] & tdFolderTree) == 0)
            continue;
        CxTable* pTable = DictionaryTable(static_cast<Tb>(i));
        g_pDatabase->LinkData(pTable->FindField(static_cast<DWORD>(ftROWID)),
                              pTable->FindField(static_cast<DWORD>(ftGroup)), 0);
    }
}

// Each target is found by its ftROWID field, while the referring member is named directly, so a
// removed member fails to compile but a missing ROWID row does not.
void CSelfTablesTandor::LinkTables() {
#define TANDOR_LINK(target, table, member)                                                                   \
    g_pDatabase->LinkData(g_pTable##target->FindField(static_cast<DWORD>(ftROWID)), g_pTable##table->member, \
                          0);
    TANDOR_TABLE_LINKS(TANDOR_LINK)
#undef TANDOR_LINK
}
