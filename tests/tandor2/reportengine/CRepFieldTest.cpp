/*
 * Checks the list of fields a report can show and the values these fields bring back from a query.
 * The list tests build a CRFList from the configuration and look at ids, parents, order, titles
 * and pages. The value tests follow the order the fields need: AddToSelect puts the column into
 * the query, Bind ties the field to the result, and after each FetchRow the getters read the
 * current row. One of them uses a hand-made result that counts column reads, the other runs real
 * queries over rows laid in its SetUp. The last test concerns the clipping of client codes and
 * uses no field.
 */
#include "tandor2/reportengine/CRepField.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxResultBase.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRFConfig.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Rows = std::vector<TestDatabase::Row>;

const CxOleDateTime kYearStart(2010, 1, 1, 0, 0, 0);
const CxOleDateTime kYearEnd(2010, 12, 31, 0, 0, 0);

class CRepFieldTest : public ReportDataFixture {
protected:
    // Gives the position in the list, which the tests compare to check the order. An id that is
    // not there gives -1, which lies before every real position.
    static INT_PTR IndexOf(const CRFList& list, int id) {
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list[i]->GetFieldID() == id)
                return i;
        return -1;
    }
};

TEST_F(CRepFieldTest, TheCatalogueHangsEveryFieldUnderItsFolderOrGroup) {
    CRFList list;
    // The twelve folders first, in their order.
    const int folders[] = {0x2000001, 0x2000002, 0x2000004, 0x2000003, 0x200000C, 0x2000005,
                           0x2000006, 0x2000007, 0x200000A, 0x200000B, 0x2000008, 0x2000009};
    for (int i = 0; i < 12; ++i) {
        // The order is not that of the numbers: 0x2000004 comes before 0x2000003, and 0x200000C
        // stands fifth.
        EXPECT_EQ(list[i]->GetFieldID(), folders[i]) << i;
        EXPECT_EQ(list[i]->GetParentID(), 0);
    }
    EXPECT_EQ(list[11]->GetFieldTitle(), CString(u"Clients received referrals"));
    // The outcome's title is taken from the program's own table, so the expected texts follow it.
    const auto title = [](int flag) { return CString(g_pConsAndDir.Get()->Lookup(flag)->Title); };
    const struct {
        // A referral field packs its type and outcome flag into the id as type * 2049 + flag. Type
        // 9 with flag 4 gives 18441 + 4 = 18445, so the id is 0x800480D. The clients' field of the
        // same pair has 0x9000000 in front instead. In the same way 0x4... pairs with 0x5...,
        // 0x10... with 0x11... and 0xA... with 0xB....
        int id, parent;
        CString title;
    } cases[] = {
        {0x4010000, 0x2000006, u"Шприцы"},
        {0x5010000, 0x2000007, u"Шприцы. Количество клиентов получивших услугу"},
        {0x4010001, 0x4010000, u"Шприц 1мл"},
        // Medicaments hang under their own group, not under the group their codes mask to.
        {0x4030003, 0x4090000, u"Хлоргексидин"},
        {0x5030003, 0x5090000, u"Хлоргексидин. Количество клиентов получивших услугу"},
        {0x4030002, 0x4030000, u"Спиртовые салфетки"},
        {0x10000001, 0x200000A, u"Медицинские"},
        {0x10000002, 0x10000001, u"Осмотр"},
        {0x11000003, 0x11000001, u"Перевязка. Количество клиентов получивших услугу"},
        {0xA000009, 0x2000008, u"Юрист"},
        {0xB000009, 0x2000009, u"Юрист. Количество клиентов получивших услугу"},
        {0x8000000 | (9 * 2049 + 4), 0xA000009, u"Юрист, " + title(4)},
        {0x9000000 | (9 * 2049 + 512), 0xB000009,
         u"Юрист, " + title(512) + u". Количество клиентов получивших услугу"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CRepField* field = list.FindField(c.id);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetParentID(), c.parent);
        EXPECT_EQ(field->GetFieldTitle(), c.title);
        // Whoever builds a tree from the list in one pass relies on this order, since a node's
        // parent must already exist.
        EXPECT_LT(IndexOf(list, c.parent), IndexOf(list, c.id)) << "a parent comes before its nodes";
    }
    // Groups before members; materials, services and referrals in that order.
    EXPECT_LT(IndexOf(list, 0x4090000), IndexOf(list, 0x4010001));
    EXPECT_LT(IndexOf(list, 0x5200001), IndexOf(list, 0x10000001));
    EXPECT_LT(IndexOf(list, 0x11000004), IndexOf(list, 0xA000001));
    // No field for "by code", for consultations, services or trainings as material types.
    for (int id :
         {0x8000000 | (1 * 2049 + 1), 0x4070FFF, 0x4040FFF, 0x4FF00000 & 0xFFFFFFF, 0x4FFF0000 & 0xFFFFFFF})
        EXPECT_EQ(list.FindField(id), nullptr) << id;
    // A second catalogue is the same, node for node.
    CRFList again;
    // The sizes are asserted first, so the loop below cannot run past the end of the second list.
    ASSERT_EQ(again.GetSize(), list.GetSize());
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        EXPECT_EQ(again[i]->GetFieldID(), list[i]->GetFieldID());
        EXPECT_EQ(again[i]->GetParentID(), list[i]->GetParentID());
        EXPECT_EQ(again[i]->GetFieldTitle(), list[i]->GetFieldTitle());
    }
}

TEST_F(CRepFieldTest, AReferralTypeTooLargeForItsIdsKeepsOnlyItsFolders) {
    // The configuration has to be in place before the list is built. Type 8192 times 2049 is
    // 0x1002000, which does not fit below 0x1000000: joined with 0x8000000 it would run into the
    // ids of the clients' fields at 0x9000000.
    ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(
        u"<ReferralTypes><Item ID='8192' Title='Большой'/><Item ID='3' Title='Малый'/></ReferralTypes>")));
    // The length of the log so far lets the test count just the errors that building this list
    // adds.
    const std::string before = InternalErrorLog();
    CRFList list;
    EXPECT_NE(list.FindField(0xA002000), nullptr);
    EXPECT_NE(list.FindField(0xB002000), nullptr);
    // The small type beside it still has its fields, so one bad type does not cost the others
    // theirs.
    EXPECT_NE(list.FindField(0x8000000 | (3 * 2049 + 2)), nullptr);
    int referralFields = 0;
    // Each comparison adds 0 or 1, which counts the nodes hanging under either folder of the large
    // type.
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        referralFields += list[i]->GetParentID() == 0xA002000 || list[i]->GetParentID() == 0xB002000;
    EXPECT_EQ(referralFields, 0);
    const std::string log = InternalErrorLog().substr(before.size());
    size_t errors = 0;
    for (size_t at = log.find("20996"); at != std::string::npos; at = log.find("20996", at + 1))
        ++errors;
    EXPECT_EQ(errors, 9u) << "one per outcome flag but \"by code\"";
}

TEST_F(CRepFieldTest, FoldersWithoutFieldsAppearOnNoPage) {
    CRFList list;
    for (int page : {rfuSumRows, rfuDetailed, rfuSumCols, rfuGroup}) {
        SCOPED_TRACE(page);
        std::set<int> ids;
        for (CRepField* node : list.GetPageNodes(page))
            ids.insert(node->GetFieldID());
        // Both folders are in the list itself, as the first test shows, but have nothing under
        // them to offer.
        EXPECT_FALSE(ids.count(0x2000002));
        EXPECT_FALSE(ids.count(0x2000004));
        if (page == rfuDetailed) {
            // A group's field is offered and is the folder of its members.
            EXPECT_TRUE(ids.count(0x4090000));
            EXPECT_TRUE(ids.count(0x2000006));
            EXPECT_TRUE(ids.count(0xA000001));
        }
    }
}

// A result of one row whose column reads are counted.
class CountingResult : public CxResultBase {
public:
    // Every fetch succeeds, so the test decides how many rows there are. A loop that runs until
    // the rows end would not stop on this result.
    int FetchRow(LONG) override { return 1; }
    LONG FieldsCount() override { return 1; }
    LONG RowsCount() override { return 2; }
    LPCTSTR FieldName(LONG) override { return u"sum_4010001"; }
    // Just this one name has a position, so a field that asked for its column under another name
    // would find none.
    LONG FieldPos(LPCTSTR pszName, int) override { return CString(pszName) == u"sum_4010001" ? 0 : -1; }
    int isDataFetched() override { return 1; }
    LPCTSTR FieldValue(LONG) override { return u"12"; }
    LPCTSTR RFieldValue(LONG) override { return u"12"; }
    // Counts the reads of the number, whichever getter of the field caused them.
    LONG FieldValue_Long(LONG) override {
        ++reads;
        return value;
    }
    LPCSTR FieldValue_String(LONG) override { return "12"; }
    LONG AffectedRows() override { return 0; }
    ULONG FieldDataLen(LONG) override { return 2; }
    void* VoidFieldValue(LONG) override { return nullptr; }
    int VoidFieldSize(LONG) override { return 0; }
    int reads = 0;
    // The test changes this before a fetch to give the next row another value.
    LONG value = 12;
};

TEST_F(CRepFieldTest, AFieldReadsItsColumnOncePerRowWhateverItIsAskedFirst) {
    // The pointer is kept beside the result so that the count can be read and the value changed
    // while the result is in use. The test does not delete it.
    auto* counting = new CountingResult;
    CxResult result(counting);
    CRF_Config field(0x4010001, u"Шприц 1мл", 0, 0x4010000);
    CSimpleSelect select;
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    field.AddToSelect(select, data);
    // The column name is the prefix sum_ and the field's id in hexadecimal.
    EXPECT_EQ(field.GetColumnName(), CString(u"sum_4010001"));
    field.Bind(&result);
    result.FetchRow();
    EXPECT_EQ(field.GetGroupID(), -1);
    EXPECT_EQ(field.GetDetValue(), CString(u"12"));
    EXPECT_EQ(field.GetValue(), 12);
    // Three getters were asked and the column was read once, so they share the value kept for the
    // row.
    EXPECT_EQ(counting->reads, 1);
    counting->value = 0;
    result.FetchRow();
    // The getters are asked in another order than on the first row, so the reading does not hang
    // on one of them being first.
    EXPECT_EQ(field.GetValue(), 0);
    EXPECT_EQ(field.GetDetValue(), CString()) << "a zero shows as nothing";
    EXPECT_EQ(field.GetGroupID(), -1);
    // One read for each of the two rows. The second value is 0, so a field that took a kept zero
    // for "not read yet" would read again and raise the count.
    EXPECT_EQ(counting->reads, 2);
}

// The fields over the sum tables, one summary row per client as the report groups without
// grouping fields.
class ConfigFieldsTest : public CRepFieldTest {
protected:
    void SetUp() override {
        CRepFieldTest::SetUp();
        // A skip in the base SetUp ends that function but not this one, so it has to be asked for
        // here before any row is written.
        if (IsSkipped())
            return; // no test server
        if (HasFatalFailure())
            return;
        a = Client(u"AB12", 1, 1980);
        b = Client(u"CD34", 2, 1990);
        int r = Statement("2010-03-01");
        Line(r, a, kChlorhexidine, 3);
        Line(r, a, kCotton, 4);
        // The amount of a consultation is a set of outcome flags: 2 and 8 are set, 4 is not. The
        // cases below expect 1 for flag 2 and 0 for flag 4.
        Line(r, a, kConsultHIV, 2 | 8);
        Line(r, a, kServiceExam, 1);
        r = Statement("2010-04-01");
        Line(r, b, kCotton, 1);
        Line(r, b, kServiceLegal, 5);
        // This statement holds lines of both clients, so client and statement are not one and the
        // same in the data.
        Line(r, a, kSyringe, 7);
    }
    // Per field the sum of its values over the clients' rows and the number of distinct ids.
    std::map<int, std::pair<double, int>> Report(std::vector<std::unique_ptr<CRepField>>& fields) {
        CRepBaseData data(nullptr, kYearStart, kYearEnd);
        CSimpleSelect select;
        // All fields go into one query, which also checks that their columns and joins can stand
        // side by side.
        for (auto& field : fields)
            field->AddToSelect(select, data);
        const CString base = data.GetBaseTable();
        // Gives one row per client, which the fields' values are then gathered from.
        select.Group(base + u".nClientID");
        CxResult result = SQL().Query(select.Build(base));
        EXPECT_TRUE(result.isValid()) << select.Build(base).ToUtf8() << SQL().GetSqlErrorString().ToUtf8();
        for (auto& field : fields)
            field->Bind(&result);
        std::map<int, std::pair<double, std::set<double>>> seen;
        while (result.FetchRow()) {
            for (auto& field : fields) {
                auto& cell = seen[field->GetFieldID()];
                // Kind 1 means that the value is an id to be counted and not a quantity to be
                // added. Ids go into a set, so a repeated one counts once, and 0 means that the
                // row has none.
                if (field->GetValueKind() == 1) {
                    if (field->GetValue() != 0)
                        cell.second.insert(field->GetValue());
                } else {
                    cell.first += field->GetValue();
                }
            }
        }
        std::map<int, std::pair<double, int>> cells;
        for (const auto& [id, cell] : seen)
            cells[id] = {cell.first, static_cast<int>(cell.second.size())};
        return cells;
    }
    int a = 0, b = 0;
};

TEST_F(ConfigFieldsTest, QuantitiesAndClientsOfMaterialsServicesAndReferrals) {
    const CString clients = u". Количество клиентов получивших услугу";
    const struct {
        int id;
        // Chooses the class of the field: CRF_ConfigCC counts clients, CRF_Config sums quantities.
        // A case fills the matching one of the two results below and leaves the other at 0.
        bool clientsField;
        int flag; // referral or service-clients flag
        // The group 0x4090000 gives 3 + 4 from client a and 1 from client b, which makes 8.
        double sum;
        // Client a received two members of the group 0x5090000 and client b one of them, yet the
        // result is 2 and not 3.
        int clientsCounted;
    } cases[] = {
        // A group sums its members; the medicaments count under their own group only.
        {0x4090000, false, 0, 8, 0},
        {0x4030003, false, 0, 3, 0},
        {0x4030000, false, 0, 0, 0},
        {0x4010001, false, 0, 7, 0},
        {0x4010000, false, 0, 7, 0},
        // A client who received two members counts once in the group.
        {0x5090000, true, 0, 0, 2},
        {0x5030003, true, 0, 0, 1},
        {0x5030005, true, 0, 0, 2},
        {0x8000000 | (1 * 2049 + 2), false, 1, 1, 0},
        {0x8000000 | (1 * 2049 + 4), false, 1, 0, 0},
        {0x9000000 | (1 * 2049 + 8), true, 1, 0, 1},
        // A referral group without types: nothing to join, the field is 0.
        {0x8000000 | (0x100 * 2049 + 2), false, 1, 0, 0},
    };
    std::vector<std::unique_ptr<CRepField>> fields;
    for (const auto& c : cases) {
        if (c.clientsField)
            fields.push_back(std::make_unique<CRF_ConfigCC>(c.id, u"", c.flag, 0));
        else
            fields.push_back(std::make_unique<CRF_Config>(c.id, u"", c.flag, 0));
    }
    // The service 2 hangs under 1.
    fields.push_back(std::make_unique<CRF_Config_Services>(0x10000001, u"", 0, 0));
    fields.push_back(std::make_unique<CRF_Config_Services>(0x10000002, u"", 0, 0));
    // This field must stay the last one added, because the column name at the end is read from
    // fields.back().
    fields.push_back(std::make_unique<CRF_Config_Services>(0x11000004, u"", 1, 0));
    const auto cells = Report(fields);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(cells.at(c.id).first, c.sum);
        EXPECT_EQ(cells.at(c.id).second, c.clientsCounted);
    }
    // The exam was entered under service 2 and is counted in its parent 1 as well.
    EXPECT_EQ(cells.at(0x10000001).first, 1);
    EXPECT_EQ(cells.at(0x10000002).first, 1);
    // The line has a quantity of 5 but belongs to one client, and this field counts clients.
    EXPECT_EQ(cells.at(0x11000004).second, 1);
    EXPECT_EQ(fields.back()->GetColumnName(), CString(u"clisrv_11000004"));
}

TEST_F(CRepFieldTest, ClientCodesAreClippedAtTheirLastBackquoteOnlyWithTheOption) {
    COption_RepParam options(nullptr);
    COption_RepParam* saved = cfgRepParam;
    // The program reads its options through this global pointer. It points at a local object from
    // here on, so the old value must be put back before the test returns. The checks are EXPECT
    // and not ASSERT, so no failure leaves the function early.
    cfgRepParam = &options;
    // Only what follows the last backquote goes: a code typed with a backquote of its own keeps it.
    const struct {
        const char16_t* code;
        const char16_t* clipped;
    } cases[] = {{u"AB12", u"AB12"}, {u"AB12`5", u"AB12"}, {u"AB12`1`5", u"AB12`1"}, {u"`5", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        options.ClipClientCode.Set(0);
        // With the option off the code comes back whole, backquotes included.
        EXPECT_EQ(ClipClientCode(c.code), CString(c.code));
        options.ClipClientCode.Set(1);
        // The cut is made at the last backquote, and the backquote goes with it: "AB12`1`5"
        // becomes "AB12`1". A code that starts with its last backquote becomes empty, and one
        // without any stays as it is.
        EXPECT_EQ(ClipClientCode(c.code), CString(c.clipped));
    }
    options.ClipClientCode.Set(0);
    cfgRepParam = saved;
}

} // namespace
