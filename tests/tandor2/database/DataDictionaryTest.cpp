/*
 * Checks the data dictionary the register declares: tables, fields, joins, sub-tables and links,
 * read back through g_pDatabase and the global table holders. The fixture builds the dictionary
 * before a test body and takes it out afterwards. Tests that need a list source or translations
 * create the schema themselves, after that setup, because SQL columns and captions take them up
 * while the tables are being created. The last test reaches the table creation through the
 * registration group instead of the fixture. Schema and holders are global, so the tests work on
 * one dictionary at a time.
 */
#include "tandor2/database/DataDictionary.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "tandor2/database/RegisterEnums.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// GoogleTest makes a new fixture object for each test, so the member's constructor creates and
// links the tables before the body runs, and its destructor releases them after it. A change one
// body makes to the schema is gone before the next begins.
class DataDictionaryTest : public ::testing::Test {
protected:
    DictionarySchema schema;
};

// Turns text into a UTF-8 string that compares by content and prints readably when a check fails;
// comparing the raw pointers would compare addresses. A null pointer reads as the empty text, so
// the two cannot be told apart here.
std::string U8(LPCTSTR text) {
    return CString(text ? text : u"").ToUtf8();
}

// The names in braces that a text uses, "{TABLE}" and "{MAINTABLE}" left out.
std::set<std::string> Aliases(const CString& text) {
    std::set<std::string> out;
    const std::string s = text.ToUtf8();
    // The search resumes one character past the last opening brace. A brace that is not closed
    // ends the scan, and the names found up to there are returned.
    for (size_t at = s.find('{'); at != std::string::npos; at = s.find('{', at + 1)) {
        const size_t end = s.find('}', at);
        if (end == std::string::npos)
            break;
        // The braces stay part of the name, as they do in a join's alias such as "{FOLDER}", so
        // the two compare without trimming. From "{FOLDER}.ROWID={TABLE}.nGroupID" the set
        // receives just "{FOLDER}".
        const std::string alias = s.substr(at, end - at + 1);
        if (alias != "{TABLE}" && alias != "{MAINTABLE}")
            out.insert(alias);
    }
    return out;
}

// Compares addresses and does not read through p, so it can be given directory data of any kind.
// For a field that refers to a directory, that data has to be a table; for an enumeration field it
// is a list, which gives false here.
bool IsDictionaryTable(const void* p) {
    const auto& tables = g_pDatabase->GetTables();
    return std::find(tables.begin(), tables.end(), p) != tables.end();
}

// The rows below stand in the order of the Tb values as well as in the order of creation. A table
// put in the middle shifts all rows after it, so its row has to go in at the same place.
TEST_F(DataDictionaryTest, CatalogueIsRegisteredInCreationOrder) {
    // Several rows may name the same SQL table: the directories are views over "dir", told apart
    // by the filter in where. An empty where or link means that the table is expected to have
    // none.
    struct Case {
        const char16_t* internal;
        const char16_t* table;
        const char16_t* caption;
        const char16_t* where;
        const char16_t* link;
    } const cases[] = {
        {u"ClientData", u"clientdata", u"Клиенты", u"", u"opendoc:CJClients:%d:%d"},
        {u"ClientDataChanges", u"clientdatachanges", u"Клиенты. Последние данные", u"", u""},
        {u"RiskBehavior", u"riskbehavior", u"Рискованное поведение", u"", u""},
        {u"DrugUseData", u"drugusedata", u"Информация о употреблении наркотиков", u"", u""},
        {u"SocialStatus", u"socialstatus", u"Социальный статус", u"", u""},
        {u"HealthStatus", u"healthstatus", u"Состояние здоровья", u"", u""},
        {u"TrainingList", u"traininglist", u"Тренинги", u"", u""},
        {u"TrainingsSubData", u"trainingssubdata", u"Клиенты тренингов", u"", u""},
        {u"DailyReport", u"dailyreport", u"Ежедневный отчет", u"", u""},
        {u"DailyVisitsSubHDR", u"dailyvisitssubhdr", u"Внутрення дополнительная таблица", u"", u""},
        {u"DailyRedirects", u"dailyredirects", u"Консультации и перенаправления клиентов", u"", u""},
        {u"DailyVisits", u"dailyvisits", u"Визиты клиентов", u"", u""},
        {u"Dir", u"dir", u"Справочники", u"", u""},
        {u"WorkPlace", u"dir", u"Пункты предоставления услуг", u"{TABLE}.nDirType=1",
         u"opendoc:CJDirectories:CJDirectoriesTab_Posh:%d:%d"},
        {u"Materials", u"dir", u"Раздаточные материалы", u"{TABLE}.nDirType=3",
         u"opendoc:CJDirectories:CJDirectoriesTab_Mat:%d:%d"},
        {u"Workers", u"dir", u"Социальные работники", u"{TABLE}.nDirType=2",
         u"opendoc:CJDirectories:CJDirectoriesTab_Soc:%d:%d"},
        {u"DrugList", u"dir", u"Наркотические вещества", u"{TABLE}.nDirType=4",
         u"opendoc:CJDirectories:CJDirectoriesTab_Drug:%d:%d"},
        {u"Trainings", u"dir", u"Типы (тренинги, занятия)", u"{TABLE}.nDirType=7",
         u"opendoc:CJDirectories:CJDirectoriesTab_Training:%d:%d"},
        {u"MatGroups", u"dir", u"Группы материалов", u"{TABLE}.nDirType=10",
         u"opendoc:CJDirectories:CJDirectoriesTab_MatGroup:%d:%d"},
        {u"MatPack", u"dir", u"Пакет материалов и услуг", u"{TABLE}.nDirType=11",
         u"opendoc:CJDirectories:CJDirectoriesTab_MatPack:%d:%d"},
        {u"Donors", u"dir", u"Источники финансирования", u"{TABLE}.nDirType=12",
         u"opendoc:CJDirectories:CJDirectoriesTab_Donors:%d:%d"},
        {u"StrToID", u"strtoid", u"Преобразование строк в число", u"", u""},
        {u"Towns", u"towns", u"Города", u"", u""},
        {u"OrgInf", u"orginf", u"Ифн. об организации", u"", u""},
        {u"Relat", u"relat", u"Близкое окружение", u"", u""},
    };
    const auto& tables = g_pDatabase->GetTables();
    // Has to stop the test when the counts differ, since the loop uses the index of a table to
    // read cases.
    ASSERT_EQ(tables.size(), std::size(cases));
    for (size_t i = 0; i < tables.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(U8(c.internal));
        CxTable* table = tables[i];
        // Ties the position in the schema to the enumeration: the table at index 0 must be the one
        // DictionaryTable gives for value 0, and so on.
        EXPECT_EQ(table, DictionaryTable(static_cast<Tb>(i)));
        EXPECT_EQ(U8(table->GetTableInternalName()), U8(c.internal));
        EXPECT_EQ(U8(table->GetTableName()), U8(c.table));
        EXPECT_EQ(U8(table->GetTableDesc()), U8(c.caption));
        EXPECT_EQ(U8(table->GetWhere()), U8(c.where));
        EXPECT_EQ(U8(table->GetOpenURL()), U8(c.link));
        EXPECT_TRUE(table->IsFlagSet(xtfReport));
        // The flag test is compared with exactly 1 or 0. The towns table is the one table that
        // must not be exportable, and the client table the one report default.
        EXPECT_EQ(table->IsFlagSet(xtfExportable), table != g_pTableTowns ? 1 : 0);
        EXPECT_EQ(table->IsFlagSet(xtfReportDefault), table == g_pTableClientData ? 1 : 0);
    }
    // The lookup goes by SQL name, not by internal name. "clientdata" belongs to a single table,
    // whereas "dir" is shared by nine and would not name one view.
    EXPECT_EQ(g_pDatabase->FindTable(u"clientdata"), g_pTableClientData);
}

// The count covers each form of an id separately, so a number field and its text form count as
// two. The first and last columns show that the list begins and ends where it should, which a
// count alone would not. Rows are found through their Tb value, so their order is free here.
TEST_F(DataDictionaryTest, FieldCountsFollowTheDeclarations) {
    struct {
        Tb table;
        size_t fields;
        const char* first;
        const char* last;
    } const cases[] = {
        {Tb::ClientData, 41, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::ClientDataChanges, 17, "{TABLE}.ROWID", "{TABLE}.nLastLinkID"},
        {Tb::RiskBehavior, 17, "{TABLE}.ROWID", "{TABLE}.nClientID"},
        {Tb::DrugUseData, 25, "{TABLE}.ROWID", "{TABLE}.nClientID"},
        {Tb::SocialStatus, 22, "{TABLE}.ROWID", "{TABLE}.nLastLinkID"},
        {Tb::HealthStatus, 7, "{TABLE}.ROWID", "{TABLE}.nTreatmentStartDate"},
        {Tb::Relat, 2, "{TABLE}.nMainID", "{TABLE}.nSubID"},
        {Tb::DailyReport, 20, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::DailyVisits, 16, "{TABLE}.ROWID", "{REPORT}.cComment"},
        {Tb::DailyVisitsSubHDR, 7, "{TABLE}.nReportID", "{TABLE}.nRegionDataID"},
        {Tb::DailyRedirects, 7, "{TABLE}.nItem", "{REPORT}.dDate"},
        {Tb::TrainingList, 24, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::TrainingsSubData, 9, "{TABLE}.nTrainingID", "{TABLE}.nRegionDataID"},
        {Tb::Dir, 8, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::WorkPlace, 15, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::Materials, 27, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::Workers, 14, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::DrugList, 16, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::Trainings, 10, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::MatGroups, 11, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::MatPack, 11, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::Donors, 12, "{TABLE}.ROWID", "{TABLE}.nGroupID"},
        {Tb::StrToID, 5, "{TABLE}.ROWID", "{TABLE}.cStr"},
        {Tb::Towns, 4, "{TABLE}.ROWID", "{TABLE}.cFullName"},
        {Tb::OrgInf, 20, "{TABLE}.ROWID", "{TABLE}.dLastReportDate"},
    };
    for (const auto& c : cases) {
        CxTable* table = DictionaryTable(c.table);
        SCOPED_TRACE(U8(table->GetTableInternalName()));
        const auto& fields = table->GetFields();
        // Stops before front() and back() are used, which need at least one field. Some last
        // columns belong to a joined table, such as "{REPORT}.cComment" for the visits.
        ASSERT_EQ(fields.size(), c.fields);
        EXPECT_EQ(U8(fields.front()->GetColumn()), c.first);
        EXPECT_EQ(U8(fields.back()->GetColumn()), c.last);
    }
}

// Every declaration walked: roles, forms of one id, values, joins and flags hold together.
TEST_F(DataDictionaryTest, EveryFieldIsDeclaredConsistently) {
    // Keys are the table's internal name, a dot and the column with its "{TABLE}" prefix, the form
    // in which they are put together below. A new field that must stay out of exports needs its
    // key here.
    const std::set<std::string> notExported = {
        "ClientData.{TABLE}.cSurname", "ClientData.{TABLE}.cName", "ClientData.{TABLE}.cPatname",
        "ClientDataChanges.{TABLE}.cComment", "ClientDataChanges.{TABLE}.cAddress"};
    const std::set<std::string> withoutRowID = {"DailyVisitsSubHDR", "DailyRedirects", "TrainingsSubData",
                                                "Relat"};
    for (CxTable* table : g_pDatabase->GetTables()) {
        const std::string tableName = U8(table->GetTableInternalName());
        SCOPED_TRACE(tableName);
        const auto& fields = table->GetFields();
        // Compares two truth values, so it fails both when a table loses its ROWID and when one of
        // the four listed tables gains one.
        EXPECT_EQ(table->FindField(static_cast<DWORD>(ftROWID)) == nullptr,
                  withoutRowID.count(tableName) == 1);
        // A folder tree names its parent through the self-join "{FOLDER}".
        bool folderTree = false;
        for (const auto& field : fields)
            for (const auto& join : field->GetJoins())
                folderTree = folderTree || (join->sAlias == u"{FOLDER}" && join->pTable == table);
        // Counts the fields flagged as folder names. After the loop a folder tree must have
        // exactly one and any other table none.
        int folderNames = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            CxField* field = fields[i].get();
            const std::string column = U8(field->GetColumn());
            SCOPED_TRACE(column);
            const DWORD type = field->GetType();
            EXPECT_TRUE(field->IsFlagSet(xtfReport));
            // Both sides must agree, so a listed column that became exportable fails just as an
            // unlisted one that stopped being so.
            EXPECT_EQ(field->IsFlagSet(xtfExportable) == 0, notExported.count(tableName + "." + column) == 1);
            EXPECT_NE(std::string(U8(field->GetTitle())), "");
            // The base type is asked for apart from GetType(), whose value also carries flags and
            // roles and could not be compared with the four plain types.
            const DWORD base = field->GetFieldType();
            EXPECT_TRUE(base == ftString || base == ftInteger || base == ftDouble || base == ftDate) << base;
            if (field->IsFlagSet(xtfFolderName)) {
                ++folderNames;
                EXPECT_TRUE(folderTree);
            }

            // Tested against the whole of ftEnum, so a type that shares just some of its bits is
            // not taken for a text form. The number form, ftEnumID, is handled by the next branch.
            if ((type & ftEnum) == ftEnum) {
                // The text form follows its number form: same id, same list, the list's SQL over it.
                ASSERT_GT(i, 0u);
                // Relies on the declaration order: the number form must stand directly before its
                // text form. The check above keeps i - 1 from running below zero.
                CxField* number = fields[i - 1].get();
                EXPECT_EQ(number->GetID(), field->GetID());
                EXPECT_EQ(number->GetType(), static_cast<DWORD>(ftEnumID));
                ASSERT_NE(field->GetDirData(), nullptr);
                EXPECT_EQ(number->GetDirData(), field->GetDirData());
                // What the directory data points to depends on the field's role: a list for the
                // enumeration forms, a table for ftDirID. The cast holds only inside this branch.
                auto* list = static_cast<CEnum2*>(field->GetDirData());
                // The column of the text form is no stored column but the SQL expression the list
                // builds over the number column. It must match what the list gives now, so a list
                // changed after the tables were created would show up as a difference.
                EXPECT_EQ(column, U8(list->GetSQL(number->GetColumn())));
            }
            if (type == static_cast<DWORD>(ftEnumID)) {
                EXPECT_NE(field->GetDirData(), nullptr);
            }
            if (type == static_cast<DWORD>(ftDirID)) {
                // The name (and flat code) forms that follow join the same directory.
                ASSERT_TRUE(IsDictionaryTable(field->GetDirData()));
                // Forms of one id stand next to each other, so the walk ends at the first field
                // with a different id. Each of them must have a single join, checked before that
                // join is read.
                for (size_t j = i + 1; j < fields.size() && fields[j]->GetID() == field->GetID(); ++j) {
                    ASSERT_EQ(fields[j]->GetJoins().size(), 1u);
                    EXPECT_EQ(fields[j]->GetJoins()[0]->pTable, field->GetDirData());
                }
            }
            // Aliases are declared by the field's own joins, each before it is used.
            std::set<std::string> declared;
            // The alias is added before its condition is read, so a condition may use its own
            // alias and those of earlier joins, but not one that a later join declares.
            for (const auto& join : field->GetJoins()) {
                EXPECT_TRUE(IsDictionaryTable(join->pTable));
                // With a left join a row whose reference matches nothing keeps its place in the
                // result; an inner join would drop it.
                EXPECT_TRUE(join->bLeft);
                declared.insert(U8(join->sAlias));
                for (const std::string& used : Aliases(join->sOn))
                    EXPECT_EQ(declared.count(used), 1u) << used << " in " << U8(join->sOn);
            }
            // Runs after all joins are known, because a column may use any alias its field
            // declares. One missing here would leave a brace name in the SQL that no join
            // explains.
            for (const std::string& used : Aliases(field->GetColumn()))
                EXPECT_EQ(declared.count(used), 1u) << used;
        }
        EXPECT_EQ(folderNames, folderTree ? 1 : 0);
    }
}

TEST_F(DataDictionaryTest, FormsOfOneIdAreFoundByType) {
    // An id stands for a group of fields, not one: the forms of the same value share it, and
    // FindByType picks the one wanted. The array must exist before it is asked.
    const CxDatabase::CxFieldsArray* sex = g_pDatabase->FindFieldsArray(17080);
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->FindByType(static_cast<DWORD>(ftEnumID)), g_pTableClientData->m_pnSex);
    // The text form is asked for with role and base type combined, while the number form goes by
    // ftEnumID alone.
    EXPECT_EQ(sex->FindByType(static_cast<DWORD>(ftEnum | ftString)), g_pTableClientData->m_pnSexText);
    EXPECT_EQ(U8(g_pTableClientData->m_pnSex->GetColumn()), "{TABLE}.nSex");
    EXPECT_EQ(g_pTableClientData->m_pnSex->GetDirData(), g_pSex.Get());

    const CxDatabase::CxFieldsArray* worker = g_pDatabase->FindFieldsArray(18308);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->FindByType(static_cast<DWORD>(ftDirID)), g_pTableClientData->m_pnSocRab);
    EXPECT_EQ(worker->FindByType(static_cast<DWORD>(ftFlatCode)), g_pTableClientData->m_pSocrabFlatCode);
    EXPECT_EQ(g_pTableClientData->m_pnSocRab->GetDirData(), g_pTableWorkers);

    // The material's second type field is the material-group list over the same column, so a type
    // code shows the title of its group once the groups are retitled at start-up.
    EXPECT_EQ(g_pTableMaterials->m_pnTypeGroupText->GetDirData(), g_pMaterialGroup.Get());
    // Both fields read nType but hold different list objects, which is what lets one stored code
    // show two titles.
    EXPECT_EQ(g_pTableMaterials->m_pnTypeText->GetDirData(), g_pMaterialType.Get());
    EXPECT_NE(U8(g_pTableMaterials->m_pnTypeGroupText->GetColumn()).find("nType"), std::string::npos);
    // So the two columns of one stored code differ: the medicament shows its own title under the
    // type and its group's under "Группа материалов", the caption the column carries.
    RetitleMaterialGroups();
    auto* types = static_cast<xMaterialType*>(g_pTableMaterials->m_pnTypeText->GetDirData());
    auto* groups = static_cast<xMaterialType*>(g_pTableMaterials->m_pnTypeGroupText->GetDirData());
    // 0x30003 masked would be 0x30000, but the list files it under group 0x90000, so the group
    // column shows the title of 0x90000 and the type column the item's own.
    EXPECT_EQ(CString(types->IDToString(0x30003)).ToUtf8(), "Хлоргексидин");
    EXPECT_EQ(CString(groups->IDToString(0x30003)).ToUtf8(), "Медикаменты");
    EXPECT_EQ(CString(g_pTableMaterials->m_pnTypeGroupText->GetTitle()).ToUtf8(), "Группа материалов");
}

// In MySQL "&" binds tighter than "=", so each comparison tests the masked type. With nCount=5, a
// type in group 262144 counts as 1, a type in group 458752 has the 5 read through the referral
// list's SQL, and a type such as 65536 gives 5. A count of 0 gives 0 before any type is looked at.
TEST_F(DataDictionaryTest, VisitCountExpressionUsesTheReferralKinds) {
    const std::string column = U8(g_pTableDailyVisits->m_pCountOrService->GetColumn());
    const std::string kinds = U8(g_pIndRefer.Get()->GetSQL(u"nCount", u""));
    EXPECT_EQ(column,
              "if(nCount=0,0,if({MATERIAL}.nType&268369920=262144,1,IF({MATERIAL}.nType&268369920=458752," +
                  kinds + ",nCount)))");
    // The expression names {MATERIAL}, so the field must bring the join to the materials table
    // itself.
    ASSERT_EQ(g_pTableDailyVisits->m_pCountOrService->GetJoins().size(), 1u);
    EXPECT_EQ(g_pTableDailyVisits->m_pCountOrService->GetJoins()[0]->pTable, g_pTableMaterials);
}

// The same table may be attached twice under different conditions: through nLastLinkID and through
// nClientID, or for Relat through either end of the pair. The table pointer alone therefore does
// not identify an entry, and the condition is compared with it.
TEST_F(DataDictionaryTest, ClientTableHoldsItsSubTablesInOrder) {
    std::vector<std::pair<CxTable*, std::string>> expected = {
        {g_pTableClientDataChanges, "{MAINTABLE}.ROWID={TABLE}.nLastLinkID"},
        {g_pTableClientDataChanges, "{MAINTABLE}.ROWID={TABLE}.nClientID"},
        {g_pTableRiskBehavior, "{MAINTABLE}.ROWID={TABLE}.nLastLinkID"},
        {g_pTableRiskBehavior, "{MAINTABLE}.ROWID={TABLE}.nClientID"},
        {g_pTableDrugUseData, "{MAINTABLE}.ROWID={TABLE}.nLastLinkID"},
        {g_pTableDrugUseData, "{MAINTABLE}.ROWID={TABLE}.nClientID"},
        {g_pTableSocialStatus, "{MAINTABLE}.ROWID={TABLE}.nLastLinkID"},
        {g_pTableSocialStatus, "{MAINTABLE}.ROWID={TABLE}.nClientID"},
        {g_pTableHealthStatus, "{MAINTABLE}.ROWID={TABLE}.nClientID"},
        {g_pTableRelat, "{MAINTABLE}.ROWID={TABLE}.nMainID"},
        {g_pTableRelat, "{MAINTABLE}.ROWID={TABLE}.nSubID"},
    };
    // Copied into plain pairs so that one comparison covers number, order, table and condition at
    // once.
    std::vector<std::pair<CxTable*, std::string>> actual;
    for (const auto& sub : g_pTableClientData->GetSubTables())
        actual.emplace_back(sub->pTable, U8(sub->sCondition));
    EXPECT_EQ(actual, expected);
    for (CxTable* table : g_pDatabase->GetTables())
        if (table != g_pTableClientData) {
            EXPECT_TRUE(table->GetSubTables().empty()) << U8(table->GetTableInternalName());
        }
}

TEST_F(DataDictionaryTest, LinksNameTheReferringColumns) {
    const auto& links = g_pDatabase->GetLinks();
    // Twelve links belong to the folder trees and 34 to references between tables, 46 together. A
    // new link changes one of the two figures and perhaps the positions used below.
    ASSERT_EQ(links.size(), 12u + 34u);
    for (const auto& link : links) {
        ASSERT_NE(link.pFirst, nullptr);
        ASSERT_NE(link.pSecond, nullptr);
        EXPECT_EQ(link.mode, 0);
        // The first end of a link is the ROWID of the table referred to, the second the column
        // that holds the reference.
        EXPECT_EQ(link.pFirst, link.pFirst->GetTable()->FindField(static_cast<DWORD>(ftROWID)));
    }
    // Folder trees first: each ROWID to its own parent column.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(links[i].pFirst->GetTable(), links[i].pSecond->GetTable());
        EXPECT_EQ(links[i].pSecond->GetType(), static_cast<DWORD>(ftGroup));
    }
    EXPECT_EQ(links[0].pFirst->GetTable(), g_pTableClientData);
    EXPECT_EQ(links[11].pFirst->GetTable(), g_pTableDonors);

    // Matches the table on the ROWID side and the very field object on the other, so two columns
    // of the same name in different tables are not confused.
    auto linked = [&](CxTable* target, CxField* referring) {
        return std::any_of(links.begin(), links.end(), [&](const CxDatabase::SxLink& link) {
            return link.pFirst->GetTable() == target && link.pSecond == referring;
        });
    };
    EXPECT_TRUE(linked(g_pTableWorkPlace, g_pTableDailyReport->m_pnWorkPlace));
    EXPECT_TRUE(linked(g_pTableWorkers, g_pTableClientData->m_pnSocRab));
    EXPECT_TRUE(linked(g_pTableMaterials, g_pTableDailyVisits->m_pnItem));
    EXPECT_TRUE(linked(g_pTableOrgInf, g_pTableStrToID->m_pnRegionDataID));
    EXPECT_TRUE(linked(g_pTableClientData, g_pTableRelat->m_pnSubID));
    // References that carry no link.
    EXPECT_FALSE(linked(g_pTableMaterials, g_pTableWorkers->m_pnUsluga));
    EXPECT_FALSE(linked(g_pTableDonors, g_pTableMaterials->m_pnDonorID));
    EXPECT_FALSE(linked(g_pTableTowns, g_pTableWorkPlace->m_pnTown));
    EXPECT_FALSE(linked(g_pTableOrgInf, g_pTableDailyVisits->m_pnRegionDataID));
    // Indexes 0 to 11 hold the folder trees, so 12 is the first reference between tables.
    EXPECT_EQ(links[12].pSecond, g_pTableClientDataChanges->m_pnLastLinkID);
    EXPECT_EQ(links.back().pSecond, g_pTableRelat->m_pnSubID);

    // Declaring the links again keeps one entry each.
    g_SelfTablesTandor.LinkTables();
    // Appending without looking for an existing pair would have given 92 entries after the second
    // call.
    EXPECT_EQ(g_pDatabase->GetLinks().size(), 46u);
}

TEST_F(DataDictionaryTest, DirectoryViewsDifferOnlyInTheirType) {
    const std::pair<Tb, int> views[] = {{Tb::WorkPlace, 1}, {Tb::Materials, 3}, {Tb::Workers, 2},
                                        {Tb::DrugList, 4},  {Tb::Trainings, 7}, {Tb::MatGroups, 10},
                                        {Tb::MatPack, 11},  {Tb::Donors, 12}};
    int overDir = 0;
    for (CxTable* table : g_pDatabase->GetTables())
        if (U8(table->GetTableName()) == "dir")
            ++overDir;
    // Eight views and the unfiltered Dir table itself.
    EXPECT_EQ(overDir, 9);
    for (const auto& [view, type] : views)
        EXPECT_EQ(U8(DictionaryTable(view)->GetWhere()), "{TABLE}.nDirType=" + std::to_string(type));
    EXPECT_EQ(g_pTableDir->FindField(static_cast<DWORD>(ftDirType)), g_pTableDir->m_pnDirType);
    EXPECT_EQ(g_pTableDir->FindField(static_cast<DWORD>(ftFolder)), nullptr);
    EXPECT_EQ(g_pTableDir->m_pcFlatCode->GetType(), static_cast<DWORD>(ftFlatKey));
    // The type is compared whole, with its extra flag. A search by ftROWID must still find a field
    // in this table, since it is not among those listed as having no ROWID.
    EXPECT_EQ(g_pTableOrgInf->m_pROWID->GetType(), static_cast<DWORD>(ftNoDebugCheck | ftROWID));
}

// The SQL combos of the register's forms open the flat list drop-down for every table: none of its
// tables, the directories with folders included, is picked from a tree.
TEST_F(DataDictionaryTest, EveryTableIsPickedFromAList) {
    // Without a table the loop would run no check at all and the test would pass.
    ASSERT_FALSE(g_pDatabase->GetTables().empty());
    for (CxTable* table : g_pDatabase->GetTables())
        EXPECT_EQ(table->GetTableType(), ttList) << U8(table->GetTableInternalName());
}

// Stands in for the source of language lists and knows one tag, answering null for the rest. The
// list is static and filled on the first call, so later calls return the same address, which lets
// a test compare it with what a field holds.
CEnum2* TestLists(LPCTSTR tag) {
    static CEnum2Tpl<sEnum2> religions;
    if (CString(tag) != u"RELIGION")
        return nullptr;
    if (religions.GetCount() == 0)
        religions.AddElement(5, u"Other", u"Другая");
    return &religions;
}

TEST(DataDictionaryLanguageTest, LanguageListsGiveTheirSQLAtRegistration) {
    // The source has to be in place before the schema is created, because the text columns take
    // their SQL from it at that moment.
    SetLanguageListSource(&TestLists);
    {
        // The inner block ends the schema's life while the source is still set; the source is
        // cleared only after that.
        DictionarySchema schema;
        EXPECT_EQ(g_pTableClientData->m_pnReligion->GetDirData(), TestLists(u"RELIGION"));
        EXPECT_NE(U8(g_pTableClientData->m_pnReligionText->GetColumn()).find("Другая"), std::string::npos);
        // A list the source does not know is empty: the text form reads as the empty text.
        EXPECT_EQ(U8(g_pTableClientData->m_pnEthnicityText->GetColumn()), "''");
    }
    // The source is process-wide and would otherwise reach the schemas of later tests.
    SetLanguageListSource(nullptr);
}

TEST(DataDictionaryTranslationTest, CaptionsPassThroughTheDictionary) {
    // Declared and filled before the schema, so the captions find their translations while the
    // tables are created. Locals are destroyed in reverse order, so the tables are released while
    // the app still exists.
    CPelmarApp app;
    app.MapString(u"Клиенты", u"Clients");
    app.MapString(u"Пол", u"Sex");
    app.MapString(u"Справочники", u"Directories");
    DictionarySchema schema;
    EXPECT_EQ(U8(g_pTableClientData->GetTableDesc()), "Clients");
    EXPECT_EQ(U8(g_pTableDir->GetTableDesc()), "Directories");
    EXPECT_EQ(U8(g_pTableClientData->m_pnSex->GetTitle()), "Sex");
    // Number and text form carry the same caption, so one dictionary entry translates both.
    EXPECT_EQ(U8(g_pTableClientData->m_pnSexText->GetTitle()), "Sex");
    // A caption the dictionary lacks stays Russian and is added for the translators.
    EXPECT_EQ(U8(g_pTableClientData->m_pnBirthYear->GetTitle()), "Год рождения");
    CString added;
    EXPECT_TRUE(app.GetDictionary()->Lookup(u"Год рождения", added));
    // The entry is stored under the whole text, with the tilde and what follows it.
    EXPECT_TRUE(app.GetDictionary()->Lookup(u"На АРТ~On ART", added));
}

TEST(DataDictionaryRegistrationTest, TableGroupBuildsTheDictionary) {
    // Called twice on purpose: the group must still hold this object once, which the count of
    // members checks below.
    g_SelfTablesTandor.Init(1);
    g_SelfTablesTandor.Init(1);
    int members = 0;
    CxDatabase::SetPrefix(u"");
    g_pDatabase = new CxDatabase;
    // What the database library's table initialisation does with the group.
    std::vector<CSelfTablesTandor*> group;
    // A null position starts the walk; GetNext moves it on and gives null after the last entry.
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* entry = s_pGlobalRegisterObject->GetNext(pos, srgTables)) {
        // Every member is a table registrar; the database library's own joins when a start-up
        // pass ran before this test.
        ASSERT_NE(dynamic_cast<CxTableSelfRegBase*>(entry->m_pObject), nullptr);
        if (auto* tables = dynamic_cast<CSelfTablesTandor*>(entry->m_pObject)) {
            // The members are gathered first so that creation and linking can run as two separate
            // passes over them.
            group.push_back(tables);
            ++members;
        }
    }
    EXPECT_EQ(members, 1);
    for (CSelfTablesTandor* tables : group)
        tables->CreateTables();
    // Linking waits until the tables exist, since a link is made from the fields of two of them.
    for (CSelfTablesTandor* tables : group)
        tables->LinkTables();
    EXPECT_EQ(g_pDatabase->GetTables().size(), 25u);
    EXPECT_EQ(g_pDatabase->GetLinks().size(), 46u);
    // The holders are emptied while the schema still exists, because the table definitions leave
    // it as they go. The schema itself is dropped last.
    ReleaseDictionaryTables();
    EXPECT_TRUE(g_pDatabase->GetTables().empty());
    EXPECT_EQ(g_pTableClientData.m_pObj, nullptr);
    g_pDatabase = nullptr;
}

} // namespace
