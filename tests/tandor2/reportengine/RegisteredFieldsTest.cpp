// The registered report fields: the client attributes, the client counts and the places, taken
// from the catalogue and run over the report data as a report does, one row per client or grouped
// by a field; the person key over rows held in memory.

#include "tandor2/reportengine/CRFClient.h"
#include "tandor2/reportengine/CRFCount.h"
#include "tandor2/reportengine/CRFPlace.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CxResultBaseString.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The first quarter of 2011, end date included. Visits dated January to March fall inside it; the
// one dated 2010-12-01 is put before it on purpose. The age fields do not use the end date but the
// year: a client born in 1936 is 75 here.
const CxOleDateTime kStart(2011, 1, 1, 0, 0, 0);
const CxOleDateTime kEnd(2011, 3, 31, 0, 0, 0);

// The health ids are composed: 0x20000000, the disease shifted left by 8, and a state bit in the
// low byte. Disease 3 with state 8 gives 0x20000308. The treatment year 0x20000100 is disease 1
// with no state bit.
constexpr int kAgeGroup = 20573, kAgeGroup2 = 21363, kChildCount = 20964, kClientCode = 20437, kSex = 20439,
              kOldCode = 20567, kClients = 20441, kClientsProc = 20899, kWomen = 20605, kTrans = 20734,
              kMen = 20606, kUnique = 20589, kUniqueProc = 20902, kRegular = 20560, kNew = 20444,
              kDrugMain = 20582, kDrugSec = 20583, kDrugFreq = 20584, kTreatmentYear = 0x20000100,
              kMarital = 20965, kART = 20963, kPoint = 20581, kPointType = 20593, kTown = 20579,
              kRegion = 20580, kOrg = 20585, kFirstPoint = 20588, kFirstPointType = 20776, kAIDS = 20966,
              kRisk = 20438, kRisk2 = 20574, kVisits = 20568;

// The option ClipClientCode for the test's length.
class ClipOption {
public:
    // The old pointer is saved in the initializer list, before the body redirects the global to
    // this object's own options. Create the object before a report's texts are read, because the
    // option takes effect while they are being read.
    explicit ClipOption(int on) : m_saved(cfgRepParam) {
        cfgRepParam = &m_options;
        m_options.ClipClientCode.Set(on);
    }
    // The body runs before the members are destroyed, so the global is back on the saved options
    // by the time m_options goes away. Nested or successive objects restore correctly as long as
    // they end in reverse order of creation.
    ~ClipOption() { cfgRepParam = m_saved; }

private:
    COption_RepParam m_options{nullptr};
    COption_RepParam* m_saved;
};

// What a field yields for one row: its text, its group number and its value. The comparison is
// exact, doubles included, which works because the expected values are small whole numbers.
struct Cell {
    std::string text;
    int group = 0;
    double value = 0;
    bool operator==(const Cell&) const = default;
};

// Lets a failed comparison print the three parts of a cell instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << '"' << c.text << "\" group " << c.group << " value " << c.value;
}

class RegisteredFieldsTest : public ReportDataFixture {
protected:
    // The base fixture goes first, since the statements below need its connection and its tables.
    // When it left no open connection or recorded a fatal failure, nothing more is set up.
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // The default means a client whose date is not set holds the zero date, which the AIDS
        // centre field has to read as not registered.
        Run(u"ALTER TABLE clientdata ADD dAIDSCenterDate DATE NOT NULL DEFAULT '0000-00-00'");
        Run(u"CREATE TABLE healthstatus (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nClientID INT, "
            u"nDisease "
            u"INT, nStatus INT, nTreatmentStartDate INT DEFAULT 0)");
        // Swaps the contents of the AgeGroup list and keeps the rest. The left part stops before
        // the opening tag, so the new text repeats that tag; the right part begins with the
        // closing tag, so the new text omits it. A missing tag would give -1 and is caught before
        // the cut.
        CString lists = DefaultLists();
        const int ages = lists.Find(u"<AgeGroup>"), agesEnd = lists.Find(u"</AgeGroup>");
        ASSERT_TRUE(ages >= 0 && agesEnd > ages);
        lists = lists.Left(ages) + u"<AgeGroup><Item ID='0' Name=''/><Item ID='18' Name='взрослые'/>" +
                lists.Mid(agesEnd);
        // The lists are short on purpose: drug type 7 and marital status 7 are absent, so a test
        // can store them and expect the error text with the number.
        ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(
            lists +
            u"<DrugTypes><Item ID='1' Title='Опиаты'/><Item ID='2' Title='Стимуляторы'/></DrugTypes>"
            u"<Marital><Item ID='1' Title='Женат/замужем'/><Item ID='2' Title='Холост'/></Marital>")));
        // The configuration is in place before the static objects are initialised, and the points
        // are added after that. The points all get the same value; the names the tests expect are
        // the ones stored in the dir table.
        app.InitStaticObjects(srgAll);
        for (int point : {kPoint1, kPoint2, kPoint3, kPoint4})
            app.m_points.AddElement(point)->value = u"ПОУ";
    }

    // The card's dated attributes at the start of 2011.
    void Attributes(int client, int type, int type2, int children, int marital, int art) {
        Run(u"INSERT INTO clientdatachanges "
            u"(nClientID,dDate,nClientType,nClientType2,nChildCount,nMarital,bOnART) "
            u"VALUES (" +
            Num(client) + u",'2011-01-01'," + Num(type) + u"," + Num(type2) + u"," + Num(children) + u"," +
            Num(marital) + u"," + Num(art) + u")");
    }
    // The main and second drug are row numbers in dir, not drug types. The report goes through the
    // directory row to its nType: row 300 has type 1, which the list names.
    void Drugs(int client, int main, int second, int frequency) {
        Run(u"INSERT INTO drugusedata (nClientID,dDate,nBasicDrug,nSecondaryDrug,nUseFrequency) VALUES (" +
            Num(client) + u",'2011-01-01'," + Num(main) + u"," + Num(second) + u"," + Num(frequency) + u")");
    }

    // Runs the fields as a report does; the rows grouped by the grouping fields, else one per client.
    // Each row keyed by the texts of the key fields joined with "|".
    std::map<std::string, std::map<int, Cell>>
    Report(const std::vector<int>& ids, const std::vector<int>& keys, const std::vector<int>& grouping = {}) {
        // The catalogue hands out the same field object for the same id, and the key texts below
        // rely on it: a key field can be read only because it was bound through the list of ids.
        // So the ids in keys must also be in ids.
        CRFList catalogue;
        CRepBaseData data(nullptr, kStart, kEnd);
        CSimpleSelect select;
        std::vector<CRepField*> fields;
        for (int id : ids) {
            CRepField* field = catalogue.FindField(id);
            // An EXPECT with an early return, because the fatal ASSERT macros cannot be used in a
            // function that returns a value. The caller then gets an empty map and fails on its
            // own row lookup.
            EXPECT_NE(field, nullptr) << id;
            if (field == nullptr)
                return {};
            fields.push_back(field);
            field->AddToSelect(select, data);
        }
        const CString base = data.GetBaseTable();
        // These lookups are not checked for null, so pass only grouping ids that are also in ids,
        // where the loop above has already found them.
        for (int id : grouping)
            catalogue.FindField(id)->AddToGroupBy(select, data);
        // Without grouping fields the rows are grouped by client, yet a client can still come out
        // more than once when a column such as the point splits the rows: A1 in the counts test
        // appears under both points.
        if (grouping.empty())
            select.Group(base + u".nClientID");
        const CString statement = select.Build(base);
        CxResult result = SQL().Query(statement);
        EXPECT_TRUE(result.isValid()) << statement.ToUtf8() << "\n" << SQL().GetSqlErrorString().ToUtf8();
        // Binding needs the finished result and must come before the first fetch; from then on the
        // fields read the current row.
        for (CRepField* field : fields)
            field->Bind(&result);
        std::map<std::string, std::map<int, Cell>> rows;
        while (result.FetchRow()) {
            // The separator is added only once the key has text, so an empty first text leaves no
            // leading bar: the texts "" and "X" give "X", not "|X".
            std::string key;
            for (int id : keys)
                key += (key.empty() ? "" : "|") + catalogue.FindField(id)->GetDetValue().ToUtf8();
            // A second row with the same key overwrites the cells of the first, so choose key
            // fields that tell the rows apart.
            auto& row = rows[key];
            for (CRepField* field : fields)
                row[field->GetFieldID()] = {field->GetDetValue().ToUtf8(), field->GetGroupID(),
                                            field->GetValue()};
        }
        return rows;
    }
};

TEST_F(RegisteredFieldsTest, ClientAttributesOneCaseTable) {
    // The drug directory: a drug of a listed type, one of a type the list lacks.
    Run(u"INSERT INTO dir (ROWID,nDirType,cString,nType) VALUES (300,4,'Героин',1),(301,4,'Нечто',7)");
    // The birth years are chosen around 2011: ages 0, 75, -1 and -2, and no year at all. Sex 5 is
    // a code without a name. A null date leaves the column at its default.
    const struct {
        const char16_t* code;
        int sex, birth;
        const char* aids;
    } clients[] = {
        {u"AGE0", 1, 2011, nullptr},       {u"AGE75", 2, 1936, "2011-03-31"},
        {u"AGEM1", 3, 2012, "2011-04-01"}, {u"AGEM2", 8, 2013, "0000-00-00"},
        {u"NOYEAR", 9, 0, nullptr},        {u"SEX5", 5, 1981, nullptr},
        {u"OLD`7", 1, 1990, nullptr},
    };
    std::map<std::u16string, int> ids;
    for (const auto& c : clients) {
        const int id = Client(c.code, c.sex, c.birth);
        ids[c.code] = id;
        if (c.aids != nullptr)
            Run(u"UPDATE clientdata SET dAIDSCenterDate='" + CString::FromUtf8(c.aids) + u"' WHERE ROWID=" +
                Num(id));
        // A contact inside the period brings the client into the report.
        Visit(id, "2011-01-10");
    }
    Visit(ids[u"OLD`7"], "2010-12-01"); // came before the period
    // Three cases of dated attributes: all filled, some with codes the lists lack (type 4, marital
    // status 7), and all zero. The remaining clients have no such row.
    Attributes(ids[u"AGE0"], 1, 2, 2, 1, 1);
    Attributes(ids[u"AGE75"], 4, 0, 0, 7, 0);
    Attributes(ids[u"AGEM1"], 0, 0, 0, 0, 0);
    Drugs(ids[u"AGE0"], 300, 301, 3);
    Drugs(ids[u"AGE75"], kSyringe, 0, 0); // a directory row that is no drug
    // The status is a set of bits: 5 is 4 + 1, so states 1 and 4 answer yes and state 2 no.
    // Disease 3 has only bit 8 and no treatment year, so the year 2005 can come only from disease
    // 1.
    Run(u"INSERT INTO healthstatus (nClientID,nDisease,nStatus,nTreatmentStartDate) VALUES (" +
        Num(ids[u"AGE0"]) + u",1,5,2005),(" + Num(ids[u"AGE0"]) + u",3,8,0)");

    const std::vector<int> fields = {
        kOldCode,  kClientCode, kAgeGroup,      kAgeGroup2, kSex,       kNew,       kRegular,
        kDrugMain, kDrugSec,    kDrugFreq,      kMarital,   kART,       kAIDS,      kRisk,
        kRisk2,    kChildCount, kTreatmentYear, 0x20000101, 0x20000102, 0x20000104, 0x20000308};
    ClipOption clip(0);
    // The rows are keyed by the old code because it keeps the backquote part. The client code
    // field would turn OLD`7 into OLD, and the lookups below would miss it.
    const auto rows = Report(fields, {kOldCode});
    // A cell reads text, group, value. The one-year age group is the age plus 2: age -1 is group
    // 1, age 0 is group 2, and 70 and more is group 72; age -2 falls outside and gets -1. With two
    // configured groups, an unknown age becomes group 3. A code missing from its list keeps its
    // number as the group and shows an error text.
    const struct {
        const char* code;
        int field;
        Cell cell;
    } cases[] = {
        // Age at the end of 2011: one group per year from -1, 70 and more, no birth year unknown.
        {"AGE0", kAgeGroup2, {"0 год (лет)", 2, 0}},
        {"AGE75", kAgeGroup2, {"70 и более лет", 72, 0}},
        {"AGEM1", kAgeGroup2, {"-1 год (лет)", 1, 0}},
        {"AGEM2", kAgeGroup2, {"", -1, 0}},
        {"NOYEAR", kAgeGroup2, {"Возраст не определен", 73, 0}},
        {"NOYEAR", kAgeGroup, {"Возраст не определен", 3, 0}},
        {"SEX5", kAgeGroup, {"взрослые", 2, 0}},
        {"AGE0", kAgeGroup, {"0-17", 1, 0}},
        {"AGE0", kSex, {"Мужской", 1, 0}},
        {"AGEM2", kSex, {"Ребенок", 8, 0}},
        {"NOYEAR", kSex, {"Неизвестно", 9, 0}},
        {"SEX5", kSex, {"Ошибка", 5, 0}},
        {"AGE0", kNew, {"Новый клиент", 1, 1}},
        {"OLD`7", kNew, {"Старый клиент", 0, 0}},
        {"AGE0", kRegular, {"Нет", 0, 0}},
        {"AGE0", kDrugMain, {"Опиаты", 1, 0}},
        {"AGE0", kDrugSec, {"Ошибка: 7", 7, 0}},
        {"AGE75", kDrugMain, {"Нет данных", 0, 0}},
        {"AGE0", kDrugFreq, {"Несколько раз в неделю", 3, 0}},
        {"AGE75", kDrugFreq, {"Нет данных", -1, 0}},
        {"AGE0", kMarital, {"Женат/замужем", 1, 0}},
        {"AGE75", kMarital, {"Ошибка: 7", 7, 0}},
        {"AGEM1", kMarital, {"Не заполнена", 0, 0}},
        {"AGE0", kART, {"Принимает АРТ", 1, 1}},
        {"AGE75", kART, {"Не принимает АРТ", 0, 0}},
        // Registered on the end date counts; after it or on the zero date not.
        {"AGE75", kAIDS, {"Зарегистрирован с СПИД-центре", 1, 0}},
        {"AGEM1", kAIDS, {"Не зарегистрирован в СПИД-центре", 0, 0}},
        {"AGEM2", kAIDS, {"Не зарегистрирован в СПИД-центре", 0, 0}},
        {"AGE0", kRisk, {"ПИН", 1, 0}},
        {"AGE0", kRisk2, {"СР", 2, 0}},
        {"AGE75", kRisk, {"Ошибка: 4", 4, 0}},
        {"AGE75", kRisk2, {"Не заполнена", 0, 0}},
        {"AGE0", kChildCount, {"2", -1, 2}},
        {"AGE75", kChildCount, {"", -1, 0}},
        {"OLD`7", kClientCode, {"OLD", -1, -1}},
        {"AGE0", kTreatmentYear, {"2005", -1, -1}},
        {"AGE75", kTreatmentYear, {"", -1, -1}},
        // Status 5 of HIV: checked ever and knows positive.
        {"AGE0", 0x20000101, {"Да", -1, -1}},
        {"AGE0", 0x20000102, {"Нет", -1, -1}},
        {"AGE0", 0x20000104, {"Да", -1, -1}},
        {"AGE0", 0x20000308, {"Да", -1, -1}},
        {"AGE75", 0x20000101, {"Нет", -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.field));
        // Stops with the missing code named in the trace; at() on an absent row would throw
        // instead.
        ASSERT_TRUE(rows.count(c.code));
        EXPECT_EQ(rows.at(c.code).at(c.field), c.cell);
    }
}

TEST_F(RegisteredFieldsTest, FieldsTitlesAndCataloguePlaces) {
    CRFList catalogue;
    // Parent 0 marks an id the catalogue must not have. 0x20000203 is disease 2 with state 3,
    // which is two bits at once, while the registered states are the single bits 1, 2, 4 and 8.
    const struct {
        int id;
        const char* title;
        int parent, usage;
        const char* cssClass;
    } cases[] = {
        {kAgeGroup2, "По возрасту (с шагом 1 год)", 0x2000001, rfuSumRows | rfuDetailed, "cent"},
        {kClientCode, "Код клиента", 0x2000001, rfuDetailed | rfuGroup, "cl"},
        {kDrugSec, "Вторичный наркотик", 0x2000003, rfuSumRows | rfuDetailed, "cent"},
        {0x20000203, "", 0, 0, ""}, // no state 3
        {0x20000208, "Туберкулёз: Знает, -", 0x200000C, rfuDetailed, "cent"},
        {kVisits, "Котактов", 0x2000001, rfuDetailed | rfuSumCols, "num"},
        {kTown, "*Город оказания услуг", 0x2000005, rfuSumRows | rfuDetailed | rfuGroup, "cent"},
        {kRegion, "*Область оказания услуг", 0x2000005, rfuSumRows | rfuDetailed | rfuGroup, "d"},
        {kFirstPointType, "Тип первого ПОУ, на который пришел клиент", 0x2000005, rfuSumRows | rfuDetailed,
         "cent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        CRepField* field = catalogue.FindField(c.id);
        if (c.parent == 0) {
            EXPECT_EQ(field, nullptr);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetFieldTitle().ToUtf8(), c.title);
        EXPECT_EQ(field->GetParentID(), c.parent);
        EXPECT_EQ(field->GetUsage(), c.usage);
        EXPECT_EQ(field->GetCellClass().ToUtf8(), c.cssClass);
    }
    // After the folders, the registered fields in their fixed order, the health flags disease by disease.
    std::vector<int> order;
    // The filter also drops folder ids met later: 0x2000001 has the top byte 0x02 and is not below
    // 0x2000000, so it is left out, whereas 0x20000101 has the top byte 0x20 and stays. Plain
    // field ids such as 20573 pass the first test.
    for (INT_PTR i = 12; i < catalogue.GetSize(); ++i) {
        const int id = catalogue[i]->GetFieldID();
        if (id < 0x2000000 || (id & 0xFF000000) == 0x20000000)
            order.push_back(id);
    }
    std::vector<int> expected = {kAgeGroup, kAgeGroup2, kChildCount,  kClientCode,   kSex,
                                 kOldCode,  kClients,   kClientsProc, kWomen,        kTrans,
                                 kMen,      kUnique,    kUniqueProc,  kRegular,      kNew,
                                 kDrugMain, kDrugSec,   kDrugFreq,    kTreatmentYear};
    // Adds twenty ids, from 0x20000101 for disease 1, state 1 to 0x20000508 for disease 5, state
    // 8. The treatment year stands just before them and is not produced by this loop.
    for (int disease = 1; disease <= 5; ++disease)
        for (int state : {1, 2, 4, 8})
            expected.push_back(0x20000000 | disease << 8 | state);
    for (int id : {kMarital, kART, kPoint, kPointType, kTown, kRegion, kOrg, kFirstPoint, kFirstPointType,
                   kAIDS, kRisk, kRisk2, kVisits})
        expected.push_back(id);
    EXPECT_EQ(order, expected);
    // The rows page has every field that groups summary rows; the folders without any stay off it.
    std::set<int> rows;
    // The page holds folders as well as fields: a folder is listed when something under it can
    // group summary rows. Only membership is checked here, not order.
    for (CRepField* node : catalogue.GetPageNodes(rfuSumRows))
        rows.insert(node->GetFieldID());
    for (int id : {0x2000001, 0x2000003, 0x2000005, kSex, kAgeGroup, kPoint, kRisk2})
        EXPECT_TRUE(rows.count(id)) << id;
    for (int id : {0x200000C, kClients, kClientCode})
        EXPECT_FALSE(rows.count(id)) << id;
    std::vector<int> grouping;
    for (CRepField* node : catalogue.GetPageNodes(rfuGroup))
        grouping.push_back(node->GetFieldID());
    // Compared whole, so both the order and the absence of folders count. The first risk field is
    // on this page, the second is not.
    EXPECT_EQ(grouping, (std::vector<int>{kClientCode, kTown, kRegion, kRisk}));
}

TEST_F(RegisteredFieldsTest, ClientsCountOnceInEachLineTheyFallUnder) {
    // A man at both points, a woman at the first, clients of sex 9 and 8 at the second; the woman's
    // second card in another organisation is the same person.
    const int a = Client(u"A1", 1, 1981), b = Client(u"BB22", 2, 1995), b2 = Client(u"bb22`5", 2, 1995, 1),
              c = Client(u"C3", 9, 1990), d = Client(u"D4", 8, 2005);
    // The quantities differ from the number of visits on purpose: point 1 has 18 + 3 items in
    // hand-outs of 10, 5, 4 and 2 but only four contacts, and the contacts column must give 4.
    Visit(a, "2011-01-10", kSyringe, 10, kPoint1);
    Visit(a, "2011-02-10", kSyringe, 5, kPoint1);
    Visit(a, "2011-02-20", kCondom, 3, kPoint2);
    Visit(b, "2011-01-15", kSyringe, 4, kPoint1);
    Visit(b2, "2011-03-01", kSyringe, 2, kPoint1);
    Visit(c, "2011-03-05", kSyringe, 1, kPoint2);
    Visit(d, "2011-03-06", kSyringe, 1, kPoint2);
    const std::vector<int> columns = {kPoint, kOldCode, kClients, kClientsProc, kMen,
                                      kWomen, kTrans,   kUnique,  kUniqueProc,  kVisits};
    // Summary cells: distinct non-zero values of the distinct fields, sums of the others.
    std::map<std::string, std::map<int, std::set<double>>> distinct;
    std::map<std::string, std::map<int, double>> sums;
    CRFList catalogue;
    // The point is the first key field, so the text before the bar is the summary line, and the
    // code behind it keeps the clients of one point in separate rows.
    for (const auto& [key, row] : Report(columns, {kPoint, kOldCode})) {
        const std::string line = key.substr(0, key.find('|'));
        for (const auto& [id, cell] : row) {
            if (id == kPoint || id == kOldCode)
                continue;
            // Each cell goes to its point's line and to the total. In a set, client A1 seen at
            // both points stays one entry, so the total is 3 + 3 - 1 = 5 clients, while plain sums
            // add up: 4 + 3 = 7 contacts.
            for (const std::string& at : {line, std::string("Всего")}) {
                if (catalogue.FindField(id)->GetValueKind() & 1) {
                    // Zero means the row does not count in this column, as a woman in the men's
                    // column, and must not become a distinct value.
                    if (cell.value != 0)
                        distinct[at][id].insert(cell.value);
                } else {
                    sums[at][id] += cell.value;
                }
            }
        }
    }
    // By persons, point 1 has A1 and the woman, two in all; point 2 has A1 and two others;
    // together they are four. Clients of sex 8 and 9 count as clients and persons but in none of
    // the columns by sex.
    const struct {
        const char* line;
        size_t clients, men, women, trans, persons;
        double contacts;
    } cases[] = {
        {"ПОУ 1", 3, 1, 2, 0, 2, 4},
        {"ПОУ 2", 3, 1, 0, 0, 3, 3},
        {"Всего", 5, 1, 2, 0, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Indexing creates an empty set for a column that had no non-zero value, so the column for
        // sex that nobody matches reads as size 0 instead of failing.
        auto& cells = distinct[c.line];
        EXPECT_EQ(cells[kClients].size(), c.clients);
        EXPECT_EQ(cells[kClientsProc].size(), c.clients);
        EXPECT_EQ(cells[kMen].size(), c.men);
        EXPECT_EQ(cells[kWomen].size(), c.women);
        EXPECT_EQ(cells[kTrans].size(), c.trans);
        EXPECT_EQ(cells[kUnique].size(), c.persons);
        EXPECT_EQ(cells[kUniqueProc].size(), c.persons);
        EXPECT_EQ(sums[c.line][kVisits], c.contacts);
    }
}

TEST_F(RegisteredFieldsTest, ThePersonKeyTakesOddYearsAs1900AndNeverWraps) {
    // gROWID, birth year, sex per row; rows of one person give one key.
    const struct {
        const char* name;
        std::vector<std::vector<const char16_t*>> rows;
        size_t persons;
    } cases[] = {
        {"same person twice", {{u"7", u"1980", u"1"}, {u"7", u"1980", u"1"}}, 1},
        {"another birth year", {{u"7", u"1980", u"1"}, {u"7", u"1981", u"1"}}, 2},
        {"another sex", {{u"7", u"1980", u"1"}, {u"7", u"1980", u"2"}}, 2},
        {"years 0 and 2300 are 1900", {{u"7", u"0", u"1"}, {u"7", u"2300", u"1"}, {u"7", u"1900", u"1"}}, 1},
        {"2199 is a year, 2200 is not", {{u"7", u"2199", u"1"}, {u"7", u"2200", u"1"}}, 2},
        // 3300 × 2^30 is a multiple of 2^32: in 32 bits both keys would be one.
        {"keys 2^32 apart", {{u"5", u"1980", u"1"}, {u"1073741829", u"1980", u"1"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows held in memory take the place of a server's answer, so the field can be tested
        // without a query. Values are added in the order of the field names, and the rows are
        // complete before the result is made from them.
        auto* rows = new CxResultBaseString;
        for (LPCTSTR name : {u"gROWID", u"nBirthYear", u"nSex"})
            rows->AddField(name);
        for (const auto& row : c.rows) {
            rows->BeginRow();
            for (const char16_t* value : row)
                rows->AddValue(value);
        }
        CxResult result(rows);
        CRF_UniqClients field;
        field.Bind(&result);
        std::set<double> keys;
        while (result.FetchRow()) {
            // A key of zero would be dropped from a distinct count as "does not count", so even
            // the row with birth year 0 must give another value.
            EXPECT_NE(field.GetValue(), 0);
            // A double holds these keys exactly: the largest here is about 3.5 × 10^12, far below
            // 2^53, so different persons do not merge by rounding.
            keys.insert(field.GetValue());
            EXPECT_EQ(field.GetDetValue(), CString(u"1"));
        }
        EXPECT_EQ(keys.size(), c.persons);
    }
    // The year takes one of 300 values, 1900 to 2199, and the sex is scaled by 11, so a step of
    // one in gROWID moves the key by 3300. The LL suffix makes the expected value 64-bit too.
    EXPECT_EQ(CRF_UniqClients::PersonKey(1073741829LL, 1980, 1), (1073741829LL * 300 + 1980) * 11 + 1);
}

TEST_F(RegisteredFieldsTest, CodesAndPointNamesAreClippedOnlyWithTheOption) {
    // Two backquotes in the name show which one is cut at: the option leaves ПОУ`1, the part
    // before the last.
    Run(u"UPDATE dir SET cString='ПОУ`1`2' WHERE ROWID=" + Num(kPoint1));
    // The stored code (also the old code); the code the clients cache table keeps, the part before
    // the first backquote; and what the option makes of a code a result brings whole: the part
    // before its last backquote.
    const struct {
        const char16_t* code;
        const char* cached;
        const char* clipped;
    } cases[] = {{u"AB12", "AB12", "AB12"}, {u"CD34`3", "CD34", "CD34"}, {u"EF56`1.4`7", "EF56", "EF56`1.4"}};
    int year = 1980;
    for (const auto& c : cases)
        Visit(Client(c.code, 1, ++year), "2011-01-10");
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        // Made anew in each pass and before the report runs, so one pass cannot leave its setting
        // to the next.
        ClipOption clip(on);
        const auto rows = Report({kClientCode, kOldCode, kPoint}, {kOldCode});
        for (const auto& c : cases) {
            const std::string code = CString(c.code).ToUtf8();
            SCOPED_TRACE(code);
            ASSERT_TRUE(rows.count(code));
            const auto& row = rows.at(code);
            // The same text is expected with the option on and off: the cached code has already
            // lost everything from its first backquote, so there is nothing left to clip.
            EXPECT_EQ(row.at(kClientCode).text, c.cached);
            EXPECT_EQ(row.at(kPoint).text, on ? "ПОУ`1" : "ПОУ`1`2");
            // The same field over a result that brings the code whole. Here the option shows:
            // EF56`1.4`7 stays as it is when off and becomes EF56`1.4 when on.
            auto* held = new CxResultBaseString;
            held->AddField(u"cGClientCode");
            held->BeginRow();
            held->AddValue(c.code);
            CxResult result(held);
            CRF_ClientCode field;
            field.Bind(&result);
            result.FetchRow();
            EXPECT_EQ(field.GetDetValue().ToUtf8(), on ? std::string(c.clipped) : code);
            EXPECT_EQ(field.GetSumTitle(), nullptr);
        }
    }
}

TEST_F(RegisteredFieldsTest, PlacesTownsAndRegions) {
    // 5: a region entered as a point's town; 40..50: a chain of ten steps up to region 40; 60..71:
    // eleven steps; 80 and 81: each other's parent.
    Run(u"INSERT INTO towns VALUES (5,0,'Регион',''),(6,5,'Посёлок','')");
    // The second column is the parent, 0 at the top. Town 50 reaches 40 in exactly ten steps and
    // still gets its region; town 71 needs eleven to reach 60 and gets the error. The ring has no
    // top, so only a limit on the steps can end its walk.
    CString chain = u"INSERT INTO towns VALUES (40,0,'Край','')";
    for (int t = 41; t <= 50; ++t)
        chain += u",(" + Num(t) + u"," + Num(t - 1) + u",'Т" + Num(t) + u"','')";
    chain += u",(60,0,'Даль','')";
    for (int t = 61; t <= 71; ++t)
        chain += u",(" + Num(t) + u"," + Num(t - 1) + u",'Д" + Num(t) + u"','')";
    Run(chain + u",(80,81,'Кольцо',''),(81,80,'Круг','')");
    // The initializers give town before kind, the INSERT below takes kind before town. Kind 999
    // has a name of its own, 55 has none.
    const struct {
        int point, town, kind;
        const char* name;
    } points[] = {{111, 5, 999, "ПОУ регион"},
                  {112, 50, 7, "ПОУ цепь"},
                  {113, 71, 55, "ПОУ длинная"},
                  {114, 80, 1, "ПОУ кольцо"}};
    for (const auto& p : points) {
        Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown) VALUES (" + Num(p.point) +
            u",1,0,'" + CString::FromUtf8(p.name) + u"'," + Num(p.kind) + u"," + Num(p.town) + u")");
        app.m_points.AddElement(p.point)->value = u"ПОУ";
    }
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType) VALUES (115,1,1,'Папка ПОУ',1)");
    // The third client belongs to organisation 7, which has no row, so its number must survive as
    // the group while the text stays empty.
    const int a = Client(u"A1", 1, 1981), b = Client(u"B2", 2, 1990, 1), c = Client(u"C3", 1, 1990, 7);
    for (const auto& p : points)
        Visit(a, "2011-01-10", kSyringe, 1, p.point);
    // Entered after the other visits but dated a day earlier, so the first point must be found by
    // date and not by the order of entry.
    Visit(a, "2011-01-09", kSyringe, 1, kPoint1);
    Visit(b, "2011-01-09", kSyringe, 1, kPoint3);
    // C's first statement is at the folder.
    Visit(c, "2011-01-05", kSyringe, 1, 115);
    Visit(c, "2011-01-10", kSyringe, 1, kPoint2);

    ClipOption clip(0);
    // The keys are code and point, so A1 has a separate row for each of its five points. Grouping
    // by town runs the fields' own grouping as well as their selection.
    const auto rows =
        Report({kOldCode, kPoint, kPointType, kTown, kRegion, kOrg, kFirstPoint, kFirstPointType},
               {kOldCode, kPoint}, {kTown});
    const struct {
        const char* row;
        int field;
        Cell cell;
    } cases[] = {
        {"A1|ПОУ 1", kTown, {"Свк", 11, 0}},
        {"A1|ПОУ 1", kRegion, {"Сев", 1, 0}},
        {"A1|ПОУ 1", kPointType, {"Мобильный", 1, 0}},
        {"A1|ПОУ 1", kOrg, {"ORG0", 0, 0}},
        {"A1|ПОУ 1", kFirstPoint, {"ПОУ 1", kPoint1, 0}},
        {"A1|ПОУ 1", kFirstPointType, {"Мобильный", 1, 0}},
        // A town with towns under it is no town; as a top-level entry it is its own region.
        {"A1|ПОУ регион", kTown, {"Ошибка", -1, 0}},
        {"A1|ПОУ регион", kRegion, {"Регион", 5, 0}},
        {"A1|ПОУ регион", kPointType, {"Другие", 999, 0}},
        {"A1|ПОУ цепь", kTown, {"Т50", 50, 0}},
        {"A1|ПОУ цепь", kRegion, {"Край", 40, 0}},
        {"A1|ПОУ длинная", kTown, {"Д71", 71, 0}},
        {"A1|ПОУ длинная", kRegion, {"Ошибка", -1, 0}},
        {"A1|ПОУ длинная", kPointType, {"Ошибка", 55, 0}},
        {"A1|ПОУ кольцо", kRegion, {"Ошибка", -1, 0}},
        {"B2|ПОУ 3", kOrg, {"ORG1", 1, 0}},
        {"B2|ПОУ 3", kTown, {"Южк", 21, 0}},
        {"B2|ПОУ 3", kRegion, {"Юж", 2, 0}},
        // A first point that is a folder has no name and no kind; an organisation without a row no text.
        {"C3|ПОУ 2", kFirstPoint, {"", 115, 0}},
        {"C3|ПОУ 2", kFirstPointType, {"Ошибка", 0, 0}},
        {"C3|ПОУ 2", kOrg, {"", 7, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.field));
        ASSERT_TRUE(rows.count(c.row));
        EXPECT_EQ(rows.at(c.row).at(c.field), c.cell);
    }
    // The fields that split the clients' rows share one note.
    CRFList catalogue;
    // Shared by all the calls below: the first field adds the note, and the later ones must find
    // it there and return the same number 1. A field without a note returns an empty text and adds
    // nothing.
    CStringArrayX notes;
    for (int id : {kPoint, kPointType, kTown, kRegion})
        EXPECT_EQ(catalogue.FindField(id)->GetFootnote(notes), CString(u"<sup>1</sup>")) << id;
    for (int id : {kOrg, kFirstPoint, kSex})
        EXPECT_EQ(catalogue.FindField(id)->GetFootnote(notes), CString()) << id;
    // Fatal, because the next line reads the first note.
    ASSERT_EQ(notes.GetSize(), 1);
    EXPECT_EQ(notes[0], CString(u"Некоторые поля могут привести к дублированию количества клиентов"));
}

} // namespace
