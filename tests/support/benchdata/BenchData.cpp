/*
 * Drops and recreates a database, then fills it with generated rows that follow from the options,
 * the seed and the configuration's lists. MakeBenchData builds the schema, reads the lists, takes
 * secondary keys off, runs the Generator and builds the keys again. The Generator's later steps
 * use ids, pools and dates that earlier ones left in memory, so their order matters. Rows pass
 * through a Batch, which forms INSERT text, to a Sender, which runs it on its own connection and
 * thread. A failure reaches MakeBenchData as an exception and becomes its error text.
 */
#include "tests/support/benchdata/BenchData.h"

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/shell/TNConfiguration.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace benchdata {

std::string DefaultConfigPath() {
    return PELMAR_SAMPLE_CONFIG;
}

namespace {

using Lang = xConfiguration::xLanguage;

// Our own generator, so a seed gives the same rows with any standard library (splitmix64).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The state grows by a fixed step and the rest only mixes a copy of it, so the n-th value of a
    // stream depends on nothing but the seed and n. Unsigned arithmetic wraps by definition, which
    // the sums and products here rely on.
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Both ends count: Between(16, 62) chooses among 47 values. When hi is not above lo, Below
    // gives 0 without drawing, so the result is lo and the stream does not move on.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // Below(100) gives 0 to 99, so Chance(40) is true for 0 to 39. One number is drawn whatever
    // the answer.
    bool Chance(int percent) { return Below(100) < percent; }
    // The list must not be empty: Below gives index 0 even then. The result is a reference into
    // the list, so it holds only while the list is not changed.
    template <class T> const T& Pick(const std::vector<T>& items) { return items[Below(int(items.size()))]; }

private:
    std::uint64_t m_state;
};

// Each part of the set draws from its own stream, so a change in one part leaves the others' rows.
Random Stream(std::uint64_t seed, std::uint64_t part) {
    // Parts 1 to 6 are taken, in the order Directories, AssignClients, Statements, Clients,
    // DatedRows, Trainings. A further part needs a number of its own, or it would draw the same
    // sequence as the part it shares the number with.
    return Random(seed * 0x100000001B3ull + part * 0x9E3779B97F4A7C15ull);
}

// Days since 1970-01-01 to a date literal and back (the proleptic Gregorian calendar).
std::string DateText(int days) {
    // The count is moved to start on 1 March of year 0, so a leap day is the last day of its year,
    // and is cut into eras of 400 years or 146097 days. Day 0 becomes 719468: era 4, day 135080 in
    // it, year 369 of the era, day 306 of that year.
    int z = days + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = static_cast<int>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, and five of them make 153 days. Day 306 gives mp 10 and d 1;
    // mp 10 and 11 are January and February, which belong to the next calendar year, so 1969 is
    // raised and the text is 1970-01-01.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    return text;
}

// Undoes DateText with the same March-based year: 1970-01-01 is month 10 of 1969, day 135080 of
// era 4, and gives 0. The month and day are not checked, so the caller must pass a date that
// exists.
int DaysOf(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

int YearOf(int days) {
    // Reads the first four characters of the date text, so it holds for the years 0 to 9999.
    return std::stoi(DateText(days).substr(0, 4));
}

// A progress line with the time since the run began.
void ShowProgress(const Options& options, const char* what) {
    // One start time serves all callers. The call with nullptr sets it and must come before the
    // first message, or the times would count from the clock's own zero.
    static std::chrono::steady_clock::time_point start;
    if (what == nullptr)
        start = std::chrono::steady_clock::now();
    else if (options.verbose)
        std::fprintf(stderr, "MakeBenchData: %5.1f s, %s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), what);
}

// A further connection to the database the run fills. The rows are unique by construction and
// name only rows the run writes, so the server's checks would only cost time.
std::unique_ptr<CxMySQL> ConnectLike(CxMySQL& sql, const CString& database) {
    // The two settings belong to a session, so each further connection sets them for itself and
    // the caller's connection keeps its own. The database is selected because the statements name
    // their tables without one. A failure in one of the three steps throws with this connection's
    // error text.
    auto connection = std::make_unique<CxMySQL>();
    if (!connection->Connect(sql.GetConnectConfig()) || !connection->SelectDatabase(database) ||
        !connection->QueryA("SET SESSION unique_checks=0, foreign_key_checks=0").isValid())
        throw std::runtime_error("a further connection failed: " + connection->GetSqlErrorString().ToUtf8());
    return connection;
}

// Runs a table's statements in order on a connection and thread of its own, so the tables of one
// part of the set load side by side while the next rows are drawn. The first failure is kept and
// the statements after it are dropped; Finish reports it.
class Sender {
public:
    // The connection is opened on the caller's thread, so a failure throws from here before a
    // worker exists. The thread starts in the body, when the queue, the mutex and the other
    // members it uses are already built.
    Sender(CxMySQL& sql, const CString& database) : m_sql(ConnectLike(sql, database)) {
        m_thread = std::thread([this] { Work(); });
    }
    // Needed when an exception passes before Finish: destroying a thread that is still joinable
    // ends the program. The empty string goes in behind the queued statements, so the worker gets
    // through those first; an error they leave is not reported. After Finish the thread is no
    // longer joinable and nothing happens here.
    ~Sender() {
        if (m_thread.joinable()) {
            Push(std::string());
            m_thread.join();
        }
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // An empty string tells the worker to stop, so an empty statement must be kept out of the
    // queue. Send returns once the statement is queued; whether the server took it shows only in
    // Finish.
    void Send(std::string statement) {
        if (!statement.empty())
            Push(std::move(statement));
    }
    // To be called once, after the last Send. The worker stops behind what is queued and join
    // waits for that; only after the join may m_error be read without the lock. The throw comes
    // last, so the destructor then finds the thread already joined.
    void Finish() {
        Push(std::string());
        m_thread.join();
        if (!m_error.empty())
            throw std::runtime_error(m_error);
    }

private:
    // Two statements wait at most: the generator stays a little ahead of the server.
    static constexpr size_t kQueued = 2;

    // Blocks while kQueued statements wait, which limits the text held for a table to a few
    // megabytes however slow the server is. The worker goes on taking statements after a failure,
    // so this wait ends in that case too.
    void Push(std::string statement) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kQueued; });
        m_queue.push_back(std::move(statement));
        // The generator and the worker wait on the same condition variable, each with its own
        // test, so a change to the queue wakes whoever is waiting and lets the test decide.
        m_changed.notify_all();
    }
    void Work() {
        for (;;) {
            std::string statement;
            {
                // The lock covers only the taking of a statement. It is given up before the query
                // runs, so the generator can queue the next statement while the server works.
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty(); });
                statement = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            if (statement.empty())
                return;
            // After the first error statements are still taken, but dropped: left in place they
            // would fill the queue and block the generator for good. The message holds the first
            // 200 bytes only, as a statement may be a megabyte long.
            if (m_error.empty() && !m_sql->QueryA(statement.c_str()).isValid())
                m_error = m_sql->GetSqlErrorString().ToUtf8() + " in " + statement.substr(0, 200);
        }
    }

    std::unique_ptr<CxMySQL> m_sql;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_queue;
    std::string m_error; // written by the worker, read after it ended
    std::thread m_thread;
};

// Rows of one table sent as multi-row INSERTs of about a megabyte, each its own transaction, on the
// table's own connection (a second connection for one table gained nothing on the test server).
class Batch {
public:
    // The column list fixes the number and order of the values in a row. Batch does not compare it
    // with the calls between Begin and End, so a missing value is noticed only by the server, and
    // two swapped ones may not be noticed at all.
    Batch(CxMySQL& sql, const CString& database, const char* table, const char* columns)
        : m_sender(sql, database),
          m_head(std::string("INSERT INTO ") + table + " (" + columns + ") VALUES ") {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // An empty m_text means that no statement is open, which is so at the start and after a flush;
    // the head is then written again. Two rows of one value give "INSERT INTO t (a) VALUES
    // (1),(2)".
    Batch& Begin() {
        if (m_text.empty()) {
            // The 4096 bytes above the limit leave room for the row that crosses it, as End looks
            // at the size only when a row is complete.
            m_text.reserve(kFlushBytes + 4096);
            m_text = m_head;
            m_text += '(';
        } else {
            m_text += ",(";
        }
        m_first = true;
        return *this;
    }
    Batch& Int(long long value) {
        Separate();
        m_text += std::to_string(value);
        return *this;
    }
    // An id list item, or NULL for 0 (the column has no value).
    Batch& IdOrNull(long long value) { return value == 0 ? Null() : Int(value); }
    Batch& Null() {
        Separate();
        m_text += "NULL";
        return *this;
    }
    // Quotes and backslashes get a backslash before them, as MySQL's default mode reads them: d'Or
    // is sent as 'd\'Or'. Going byte by byte suits UTF-8, whose multi-byte characters contain
    // neither of the two bytes. An empty text is stored as an empty string; a missing value needs
    // Null().
    Batch& Text(std::string_view text) {
        Separate();
        m_text += '\'';
        for (char c : text) {
            if (c == '\'' || c == '\\')
                m_text += '\\';
            m_text += c;
        }
        m_text += '\'';
        return *this;
    }
    Batch& Date(int days) { return Text(DateText(days)); }
    // A row is not split between statements: the size is tested after the closing bracket, so a
    // statement exceeds kFlushBytes by no more than its last row.
    void End() {
        m_text += ')';
        ++m_rows;
        if (m_text.size() >= kFlushBytes)
            Flush();
    }
    // Sends the last, partly filled statement, then waits for the table's worker and throws its
    // first error. A Batch destroyed without Finish loses the rows still in m_text.
    void Finish() {
        Flush();
        m_sender.Finish();
    }
    long long Rows() const { return m_rows; }

private:
    static constexpr size_t kFlushBytes = 1 << 20;

    // The comma goes before a value, not after it, and Begin sets m_first again, so a row of any
    // length has no comma at either end.
    void Separate() {
        if (!m_first)
            m_text += ',';
        m_first = false;
    }
    void Flush() {
        if (m_text.empty())
            return;
        // A moved-from string has no specified value, so m_text is made empty explicitly: Begin
        // tests for that to know that a new head is due.
        m_sender.Send(std::move(m_text));
        m_text = std::string();
    }

    Sender m_sender;
    const std::string m_head;
    std::string m_text;
    bool m_first = true;
    long long m_rows = 0;
};

// For statements on the caller's own connection that the run cannot go on without: a refusal
// becomes an exception with the server's text and the first 200 characters of the statement.
void Must(CxMySQL& sql, const CString& statement) {
    if (!sql.Query(statement).isValid())
        throw std::runtime_error(sql.GetSqlErrorString().ToUtf8() + " in " + statement.Left(200).ToUtf8());
}

std::string U8(const CString& text) {
    return text.ToUtf8();
}

// What the rows take from the configuration: ids of its lists (and the titles some rows show).
struct ListItem {
    LONG id = 0;
    std::string title;
};

struct ReferralKind {
    LONG id = 0;
    std::string title;
    int kinds = 0; // the kind bits the consultation records: 2 referred ... 32 treated, 64 result
};

struct ConfigLists {
    std::vector<ListItem> settlements; // towns that hold no other town
    std::vector<LONG> mainRisk, secondRisk, marital, ethnicity, religion, clinics, participation;
    std::vector<LONG> workerTypes, projects;
    std::vector<ListItem> drugTypes, services, trainingTypes;
    std::vector<ReferralKind> referrals;
    struct Topic {
        LONG id;
        std::string title;
        int audience;
    };
    std::vector<Topic> topics;
    int periodStart = 0;
    std::string owner;
};

// Walks a list of the configuration model in its own order and hands f a reference to the current
// item. The model in ReadConfiguration ends with that function, so callers copy out the ids and
// texts they want to keep.
template <class List, class F> void ForEach(List& list, F&& f) {
    for (POSITION pos = list.InitScan(); list.ScanNext(pos);)
        f(*list.Current(pos));
}

template <class List> std::vector<LONG> IdsOf(List& list) {
    std::vector<LONG> ids;
    ForEach(list, [&](const auto& item) { ids.push_back(item.ID); });
    return ids;
}

// Reads the configuration through the program's model and stores its towns into the table towns.
ConfigLists ReadConfiguration(CxMySQL& sql, const std::string& path) {
    CString text;
    // A file that cannot be read, a text the model refuses and a configuration without a language
    // each throw here, before a town has been stored.
    if (!LoadXML(CString(platform::FromNativePath(path).c_str()), text))
        throw std::runtime_error("cannot read the configuration " + path);
    xTNConfiguration config;
    if (!config.ParseConfig(text, u""))
        throw std::runtime_error("the configuration " + path + " is refused: " + U8(config.GetErrorString()));
    Lang* language = config.GetCurrentConfigLanguage();
    if (language == nullptr)
        throw std::runtime_error("the configuration " + path + " has no language");

    ConfigLists lists;
    lists.owner = U8(config.m_SCOwner);
    std::unordered_set<LONG> parents;
    // Two passes, because a town may stand in the list before the towns that name it as their
    // group. With town 5 in group 0 and town 6 in group 5, the set is {0, 5}, and of the two only
    // town 6 becomes a settlement.
    ForEach(language->m_Towns, [&](const Lang::sTowns& town) { parents.insert(town.Group); });
    ForEach(language->m_Towns, [&](const Lang::sTowns& town) {
        if (parents.count(town.ID) == 0)
            lists.settlements.push_back({town.ID, U8(town.Title)});
    });
    // A group may be marked both main and second, so one id can be in both lists. DatedRows leaves
    // a client's main group out when it puts the second ones together.
    ForEach(language->m_RiskGroup, [&](const Lang::sRiskGroup& group) {
        if (group.Main)
            lists.mainRisk.push_back(group.ID);
        if (group.Second)
            lists.secondRisk.push_back(group.ID);
    });
    lists.marital = IdsOf(language->m_Marital);
    lists.ethnicity = IdsOf(language->m_Ethnicity);
    lists.religion = IdsOf(language->m_Religion);
    lists.clinics = IdsOf(language->m_Clinics);
    lists.participation = IdsOf(language->m_ParticipantProgram);
    lists.workerTypes = IdsOf(language->m_WorkerType);
    lists.projects = IdsOf(language->m_PrjList);
    ForEach(language->m_DrugTypes, [&](const Lang::sDrugTypes& type) {
        lists.drugTypes.push_back({type.ID, U8(type.Title)});
    });
    // The services that are not headings of others.
    std::unordered_set<LONG> headings;
    // The same two passes as for the towns: once the ids named as a group are known, what remains
    // are the services without any below them.
    ForEach(language->m_Services, [&](const Lang::sServices& service) { headings.insert(service.Group); });
    ForEach(language->m_Services, [&](const Lang::sServices& service) {
        if (headings.count(service.ID) == 0)
            lists.services.push_back({service.ID, U8(service.Title)});
    });
    ForEach(language->m_TrainingType, [&](const Lang::sTrainingType& type) {
        lists.trainingTypes.push_back({type.ID, U8(type.Title)});
    });
    ForEach(language->m_TrainingCat, [&](const Lang::sTrainingCat& topic) {
        // An audience of 0 or less is replaced by 1, so a training row has a positive audience
        // code.
        lists.topics.push_back({topic.ID, U8(topic.Title), topic.DefAudience > 0 ? topic.DefAudience : 1});
    });
    ForEach(language->m_ReferralTypes, [&](const Lang::sReferralTypes& type) {
        // VisitSheet and Statements test these same bits. A type with Referrals and Testing gets 2
        // | 8 = 10; a type with no kind at all gets 4, so the value is not 0.
        int kinds = 0;
        kinds |= type.Referrals ? 2 : 0;
        kinds |= type.Counselling ? 4 : 0;
        kinds |= type.Testing ? 8 : 0;
        kinds |= type.Service ? 16 : 0;
        kinds |= type.Treatment ? 32 : 0;
        kinds |= type.Result ? 64 : 0;
        lists.referrals.push_back({type.ID, U8(type.Title), kinds != 0 ? kinds : 4});
    });
    int y = 2025;
    unsigned m = 1, d = 1;
    // Three numbers must be read, or the run stops here. The date becomes the first day of the
    // period, from which Day, PeriodEnd and the statement dates count.
    if (std::sscanf(U8(config.m_Periods.ProjectStartDate).c_str(), "%d-%u-%u", &y, &m, &d) != 3)
        throw std::runtime_error("the configuration gives no project start date");
    lists.periodStart = DaysOf(y, m, d);

    // The rows index these lists by a modulo or through Pick, and neither works on an empty list,
    // so the run ends here rather than part of the way through the tables.
    if (lists.settlements.empty() || lists.mainRisk.empty() || lists.referrals.empty() ||
        lists.topics.empty() || lists.drugTypes.empty() || lists.projects.empty() ||
        lists.workerTypes.empty() || lists.trainingTypes.empty())
        throw std::runtime_error("the configuration lacks a list the data set needs");
    // Comes after the checks, so a refused configuration stores no towns, and before AddTowns,
    // which numbers its rows from the highest ROWID in the table.
    if (!config.StoreTowns(&sql))
        throw std::runtime_error("the towns were not stored: " + U8(sql.GetSqlErrorString()));
    return lists;
}

// Towns beside the configuration's, ten to a region of their own at the top level; the towns join
// the settlements the service points are placed in.
void AddTowns(CxMySQL& sql, ConfigLists& lists, int nTowns) {
    // Without this return the INSERT below would have no row after VALUES and be refused.
    if (nTowns <= 0)
        return;
    CxResult top = sql.QueryA("SELECT IFNULL(MAX(ROWID),0) FROM towns");
    // IFNULL makes 0 of an empty table, so ids then start at 1. With 200 as the highest, region
    // 201 is followed by its towns 202 to 211, and the next region is 212.
    LONG next = (top.isValid() && top.FetchRow(0) ? top.LFieldValue(LONG{0}) : 0) + 1;
    LONG region = 0;
    std::string regionName;
    std::string values;
    for (int t = 0; t < nTowns; ++t) {
        // A region is written at t = 0, 10, 20 and so on. The first pass therefore fills values
        // before a town is added, which is why the town's text can begin with a comma without a
        // test.
        if (t % 10 == 0) {
            region = next++;
            regionName = "Район №" + std::to_string(t / 10 + 1);
            values += (values.empty() ? "(" : ",(") + std::to_string(region) + ",0,'" + regionName + "','" +
                      regionName + "')";
        }
        const LONG id = next++;
        // The names go between quotes without escaping, which holds because they are made of fixed
        // words and numbers. Text from elsewhere would need what Batch::Text does.
        const std::string name = "Посёлок №" + std::to_string(t + 1);
        values += ",(" + std::to_string(id) + "," + std::to_string(region) + ",'" + name + "','" + name +
                  ", " + regionName + "')";
        // Joining at the end leaves the configuration's settlements at their old indexes.
        lists.settlements.push_back({id, name});
    }
    Must(sql, CString::FromUtf8("INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES " + values));
}

// The working period the dates fall in: two years from the project's start.
constexpr int kPeriodDays = 700;

// This is also the length of kNames in Organisations, whose first place is empty because
// organisation 0 takes the owner's name.
constexpr int kNamedOrganisations = 5;
constexpr int kWorkers = 300;
constexpr int kPacks = 10;
// The numbers from here to the trainings apply at scale 1. The Generator's constructor multiplies
// them by options.scale and sets lower limits.
constexpr int kFullClients = 100000;
constexpr int kFullStatements = 50000;
constexpr int kFullVisitLines = 1000000;
constexpr int kFullTrainings = 2000;

// Stored in dir.nDirType: one table holds these different kinds of entries and tells them apart by
// this number.
enum DirType { dtWorkPlace = 1, dtWorkers = 2, dtMaterials = 3, dtDrugs = 4, dtPacks = 11, dtDonors = 12 };

// Material type groups (the type code masked with 0x0FFF0000).
constexpr LONG kServiceGroup = 0x40000;
constexpr LONG kConsultationGroup = 0x70000;
// The mask gives the group back: 266239 is 0x40FFF and falls in 0x40000, 462847 is 0x70FFF and
// falls in 0x70000.
constexpr LONG kServiceType = 266239; // "Прочие услуги"
constexpr LONG kConsultationType = 462847; // "Консультации, перенаправления, специалиста"

// An entry of dir that a visit line can name. A specFlags other than 0 makes VisitSheet treat it
// as a consultation, whose count column holds kind bits instead of a quantity. The weights must
// add up to m_materialWeights.
struct Material {
    int rowid = 0;
    LONG type = 0;
    int specFlags = 0; // for a consultation: 1 (counted by client code) and its kind bits
    int weight = 1;    // how often it is handed out
};

// rowid is the id in dir that other tables store; org is the organisation's number from 0, which
// is also its ROWID in orginf.
struct Worker {
    int rowid = 0;
    int org = 0;
    std::string name;
};

struct Point {
    int rowid = 0;
    int org = 0;
};

// Index c in m_clients stands for the client with ROWID c + 1. Dates are days since 1970-01-01,
// and -1 means no visit. Statements fills in the visits; Clients adds the birth year and a
// firstVisit for those not seen.
struct Client {
    int org = 0;
    int firstVisit = -1;
    int lastVisit = -1;
    int birthYear = 0;
};

class Generator {
public:
    // The connection, options and lists are kept by reference and must outlive the generator.
    // Scale 0.01 gives 1000 clients, 500 statements, 10000 visit lines and 20 trainings; the added
    // 0.5 rounds to the nearest number, and a negative scale counts as 0.
    Generator(CxMySQL& sql, const Options& options, const ConfigLists& lists)
        : m_sql(sql), m_options(options), m_lists(lists) {
        const double scale = std::max(options.scale, 0.0);
        m_nClients = std::max(10, static_cast<int>(kFullClients * scale + 0.5));
        m_nStatements = std::max(1, static_cast<int>(kFullStatements * scale + 0.5));
        // No fewer lines than statements, so that Statements can give each at least one. At scale
        // 0 there remain 10 clients, 1 statement, 1 line and 1 training.
        m_nVisitLines = std::max(m_nStatements, static_cast<int>(kFullVisitLines * scale + 0.5));
        m_nTrainings = std::max(1, static_cast<int>(kFullTrainings * scale + 0.5));
        // At least two, because AssignClients draws the organisations other than the own one from
        // 1 to m_nOrgs - 1.
        m_nOrgs = std::max(2, options.organisations);
    }

    // The order follows what the steps leave behind: Directories fills donors, materials, points
    // and workers, AssignClients gives each organisation its pool of clients, and Statements notes
    // first and last visits. Clients makes card dates of those and sets the birth years, which
    // DatedRows reads.
    void Run() {
        Progress("organisations and directories");
        Organisations();
        Directories();
        Progress("statements");
        AssignClients();
        Statements();
        Progress("clients");
        Clients();
        Progress("dated client rows");
        DatedRows();
        Progress("trainings");
        Trainings();
    }

private:
    void Progress(const char* what) { ShowProgress(m_options, what); }
    // Below(700) gives 0 to 699, so the day lies between periodStart and PeriodEnd, both included.
    int Day(Random& random) { return m_lists.periodStart + random.Below(kPeriodDays); }
    int PeriodEnd() const { return m_lists.periodStart + kPeriodDays - 1; }

    void Organisations() {
        // The nullptr is not read, as organisation 0 takes the owner's name from the
        // configuration. From number 5 on the name is made from the number.
        static const char* const kNames[kNamedOrganisations] = {
            nullptr, "Фонд «Открытая дверь»", "Центр «Равный равному»", "АНО «Северный берег»",
            "Фонд «Кедровый дом»"};
        Batch orgs(m_sql, m_options.database, "orginf",
                   "ROWID,cOrgID,cOrgName,cPrjName,cSogName,cCity,cRegion,cAddress,cPhone,cEMail,cWWW,cBoss,"
                   "cBossPhone,cProjRuk,cProjRukPhone,cDonors,cProjectDate,cCloseCode,dLastLoadDate,"
                   "dLastReportDate");
        // Row 0 is the own organisation; the others are those whose data was loaded.
        for (int org = 0; org < m_nOrgs; ++org) {
            const std::string n = std::to_string(org + 1);
            // Settlements are taken in turn, starting again at the first when there are more
            // organisations than settlements.
            const std::string& town = m_lists.settlements[org % m_lists.settlements.size()].title;
            orgs.Begin()
                .Int(org)
                .Text("ORG" + n)
                .Text(org == 0                    ? m_lists.owner
                      : org < kNamedOrganisations ? kNames[org]
                                                  : "Организация №" + n)
                .Text("Снижение вреда, " + town)
                .Text("С-" + n + "/2025")
                .Text(town)
                .Text(town)
                .Text("ул. Береговая, д. " + n)
                .Text("+7 900 000-00-0" + n)
                .Text("org" + n + "@example.org")
                .Text("https://org" + n + ".example.org")
                .Text("Руководитель " + n)
                .Text("+7 901 000-00-0" + n)
                .Text("Координатор " + n)
                .Text("+7 902 000-00-0" + n)
                .Text("Фонд снижения вреда")
                .Text("2025-01-01 - 2026-12-31")
                .Text("")
                .Date(PeriodEnd())
                .Date(PeriodEnd())
                .End();
        }
        orgs.Finish();
    }

    void Directories() {
        Random random = Stream(m_options.seed, 1);
        Batch dir(
            m_sql, m_options.database, "dir",
            "ROWID,nDirType,nGroupID,bIsFolder,cString,cDescription,bHidden,nType,nTown,nConfigGroup,"
            "nUsluga,nDonorID,nSpecFlags,bByCode,nPubType,nAuditory,nCircul,nProdType,nUseType,nSortCode,"
            "nRegionDataID");
        // Ids are given out here, not by the server, so an id can be used at once while its row
        // still waits in the batch. One counter serves the whole directory, whatever the kind of
        // entry.
        int rowid = 0;
        // The defaults let each block below set only what its kind needs. A 0 becomes NULL in the
        // columns that add writes with IdOrNull and stays 0 in the others.
        struct Row {
            int dirType = 0, group = 0, folder = 0;
            std::string name, description;
            LONG type = 0, town = 0, configGroup = 0, service = 0, donor = 0;
            int specFlags = 0, byCode = 0, pubType = 0, audience = 0, circulation = 0, prodType = 0,
                useType = 0, sortCode = 100, org = 0;
        };
        // The 21 values must stay in the order of the column list above. The fixed 0 is bHidden.
        // The result is the id just given out, which callers keep for later references.
        auto add = [&](const Row& row) {
            dir.Begin()
                .Int(++rowid)
                .Int(row.dirType)
                .Int(row.group)
                .Int(row.folder)
                .Text(row.name)
                .Text(row.description)
                .Int(0)
                .IdOrNull(row.type)
                .Int(row.town)
                .Int(row.configGroup)
                .IdOrNull(row.service)
                .IdOrNull(row.donor)
                .Int(row.specFlags)
                .Int(row.byCode)
                .Int(row.pubType)
                .Int(row.audience)
                .IdOrNull(row.circulation)
                .IdOrNull(row.prodType)
                .IdOrNull(row.useType)
                .Int(row.sortCode)
                .Int(row.org)
                .End();
            return rowid;
        };

        // Funding sources, one or two per project.
        static const char* const kDonors[] = {
            "Глобальный фонд",          "Областной бюджет",           "Муниципальная программа",
            "Частные пожертвования",    "Фонд президентских грантов", "Международный фонд",
            "Фонд местного сообщества", "Корпоративный спонсор"};
        for (int i = 0; i < 8; ++i) {
            Row row;
            row.dirType = dtDonors;
            row.name = kDonors[i];
            row.description = "Источник финансирования";
            // Projects are taken in turn: with five of them, donors 0 to 4 get one each and donors
            // 5 to 7 begin again at the first.
            row.configGroup = m_lists.projects[i % m_lists.projects.size()];
            // Kept before the materials are made, as each handed-out material picks its donor from
            // this list.
            m_donors.push_back(add(row));
        }

        // Materials and services in folders by their type group, consultations last.
        struct Folder {
            const char* name;
            std::vector<LONG> groups;
            int rowid = 0;
        };
        std::vector<Folder> folders = {{"Шприцы и иглы", {0x10000, 0x20000}},
                                       {"Медикаменты и средства", {0x90000, 0x30000}},
                                       {"Презервативы и контрацептивы", {0x80000, 0x200000}},
                                       {"Информационные материалы", {0x50000}},
                                       {"Возвратные материалы", {0x60000}},
                                       {"Услуги", {kServiceGroup}},
                                       {"Консультации и перенаправления", {kConsultationGroup}}};
        // The folders are written before their contents, because an entry names its folder by the
        // rowid given out here.
        for (Folder& folder : folders) {
            Row row;
            row.dirType = dtMaterials;
            row.folder = 1;
            row.name = folder.name;
            folder.rowid = add(row);
        }
        // 0 means that no folder takes the group; the loop over the types leaves such a type out.
        auto folderOf = [&](LONG group) {
            for (const Folder& folder : folders)
                if (std::find(folder.groups.begin(), folder.groups.end(), group) != folder.groups.end())
                    return folder.rowid;
            return 0;
        };
        struct TypeRow {
            LONG id, group;
            const char16_t* title;
        };
        // TYPE_ROW turns the program's own list of material types into plain rows, so a type added
        // to that list comes in here by itself. The name argument of the macro is dropped.
        static const TypeRow kTypes[] = {
#define TYPE_ROW(id, name, title, group) {static_cast<LONG>(id), static_cast<LONG>(group), title},
            TANDOR_ENUM_MATERIALTYPE(TYPE_ROW)
#undef TYPE_ROW
        };
        // Runs on through the materials, services and consultations, so their sort codes are 10,
        // 20, 30 and so on across the three loops.
        int sort = 0;
        for (const TypeRow& type : kTypes) {
            // Group headings, the mask, services and consultations are not handed-out materials.
            if (type.id == type.group || type.group == 0 || type.group == kServiceGroup ||
                type.group == kConsultationGroup || folderOf(type.group) == 0)
                continue;
            Row row;
            row.dirType = dtMaterials;
            row.group = folderOf(type.group);
            row.name = U8(CString(type.title));
            row.type = type.id;
            row.sortCode = 10 * ++sort;
            row.donor = random.Pick(m_donors);
            if (type.group == 0x50000) {
                row.pubType = 2;
                row.audience = 1 | 4;
                row.circulation = 5000;
            }
            // Syringes, needles, wipes and condoms go out most.
            const int weight =
                type.group == 0x10000 || type.group == 0x20000 || type.group == 0x80000 || type.id == 196610
                    ? 8
                    : 1;
            m_materials.push_back({add(row), type.id, 0, weight});
        }
        for (const ListItem& service : m_lists.services) {
            Row row;
            row.dirType = dtMaterials;
            row.group = folderOf(kServiceGroup);
            row.name = service.title;
            row.type = kServiceType;
            row.sortCode = 10 * ++sort;
            // Services share one type code and are told apart by name and rowid. Their donor stays
            // 0 and is written as NULL.
            m_materials.push_back({add(row), kServiceType, 0, 3});
        }
        for (const ReferralKind& referral : m_lists.referrals) {
            Row row;
            row.dirType = dtMaterials;
            row.group = folderOf(kConsultationGroup);
            row.name = referral.title;
            row.type = kConsultationType;
            row.configGroup = referral.id;
            // Bit 1 stands beside the kind bits, so kinds 10 are stored as 11. The same value goes
            // into m_materials, where VisitSheet and Statements read it to choose the kinds of a
            // row.
            row.specFlags = 1 | referral.kinds;
            row.byCode = 1;
            row.sortCode = 10 * ++sort;
            m_materials.push_back({add(row), kConsultationType, row.specFlags, 2});
        }
        for (const Material& material : m_materials)
            m_materialWeights += material.weight;

        // Service points in the configuration's settlements, each organisation in towns of its own.
        static const LONG kNodeTypes[] = {1, 2, 8, 3, 6, 101, 103, 105, 107};
        for (int p = 0; p < m_options.servicePoints; ++p) {
            Row row;
            row.dirType = dtWorkPlace;
            row.org = p % m_nOrgs;
            const size_t towns = m_lists.settlements.size();
            // Four towns an organisation, or its share of the added towns.
            const size_t perOrg = m_options.extraTowns > 0 ? std::max<size_t>(1, towns / m_nOrgs) : 4;
            // With 5 organisations and four towns each, points 2, 7, 12 and 17 belong to
            // organisation 2 and take the towns of those numbers; point 22 returns to town 2.
            // Organisations share a town only when the list is shorter than m_nOrgs * perOrg and
            // the index wraps.
            const size_t townIndex = (row.org + m_nOrgs * ((p / m_nOrgs) % perOrg)) % towns;
            const ListItem& town = m_lists.settlements[townIndex];
            row.town = town.id;
            row.type = kNodeTypes[random.Below(int(std::size(kNodeTypes)))];
            row.name = "Пункт №" + std::to_string(p + 1) + ", " + town.title;
            row.description = "ул. Центральная, д. " + std::to_string(random.Between(1, 120));
            m_points.push_back({add(row), row.org});
        }

        // Workers: unique full names, each with a specialisation and a service.
        static const char* const kSurnamesM[] = {
            "Иванов",  "Петров",     "Сидоров",  "Кузнецов", "Смирнов", "Попов",   "Волков",
            "Соколов", "Лебедев",    "Козлов",   "Новиков",  "Морозов", "Павлов",  "Семёнов",
            "Голубев", "Виноградов", "Богданов", "Воробьёв", "Фёдоров", "Михайлов"};
        static const char* const kNamesM[] = {"Алексей", "Андрей", "Борис", "Виктор", "Глеб",
                                              "Денис",   "Егор",   "Иван",  "Кирилл", "Максим",
                                              "Никита",  "Олег",   "Павел", "Роман",  "Сергей"};
        static const char* const kNamesF[] = {"Анна",    "Валерия", "Галина", "Дарья",    "Елена",
                                              "Жанна",   "Ирина",   "Ксения", "Лариса",   "Марина",
                                              "Наталья", "Ольга",   "Полина", "Светлана", "Татьяна"};
        static const char* const kPatronymicsM[] = {"Алексеевич", "Борисович", "Викторович", "Дмитриевич",
                                                    "Игоревич",   "Олегович",  "Павлович",   "Сергеевич"};
        static const char* const kPatronymicsF[] = {"Алексеевна", "Борисовна", "Викторовна", "Дмитриевна",
                                                    "Игоревна",   "Олеговна",  "Павловна",   "Сергеевна"};
        // A worker names a service by its rowid in dir, so the services are picked out of
        // m_materials by their masked type, which works only after the loops above.
        std::vector<int> services;
        for (const Material& material : m_materials)
            if ((material.type & 0x0FFF0000) == kServiceGroup)
                services.push_back(material.rowid);
        for (int w = 0; w < kWorkers; ++w) {
            const bool female = w % 2 == 1;
            // The index pairs make the names unique: the surname changes with each i and the first
            // name after every 20. Worker 45 is female with i = 22, so she gets surname 2 and
            // first name 1, Сидорова Валерия. Beyond 600 workers the pairs would repeat.
            const int i = w / 2;
            Row row;
            row.dirType = dtWorkers;
            row.org = w % m_nOrgs;
            std::string surname = kSurnamesM[i % 20];
            // The listed surnames all form the feminine with a plain "а"; a surname that does not
            // would need its own form.
            if (female)
                surname += "а";
            row.name = surname + " " + (female ? kNamesF : kNamesM)[(i / 20) % 15] + " " +
                       (female ? kPatronymicsF : kPatronymicsM)[random.Below(8)];
            row.description = "Тел. +7 9" + std::to_string(10 + random.Below(90)) + " " +
                              std::to_string(100 + random.Below(900)) + "-" +
                              std::to_string(10 + random.Below(90));
            row.configGroup = random.Pick(m_lists.workerTypes);
            // 0 is written as NULL by add, so a configuration without services leaves the worker
            // without one.
            row.service = services.empty() ? 0 : random.Pick(services);
            m_workers.push_back({add(row), row.org, row.name});
        }
        // Later steps draw staff by organisation, so the indexes into m_workers are sorted into
        // lists once. The workers were given out in turn: 5 organisations get 60 each.
        m_workersOf.assign(m_nOrgs, {});
        for (size_t w = 0; w < m_workers.size(); ++w)
            m_workersOf[m_workers[w].org].push_back(static_cast<int>(w));

        // Drugs, one per type of the configuration.
        for (const ListItem& type : m_lists.drugTypes) {
            Row row;
            row.dirType = dtDrugs;
            row.name = type.title;
            row.type = type.id;
            row.prodType = random.Between(1, 2);
            // A single bit, one of 1, 2, 4 and 8.
            row.useType = 1 << random.Below(4);
            m_drugs.push_back(add(row));
        }

        // Packs of materials and services.
        for (int k = 0; k < kPacks; ++k) {
            Row row;
            row.dirType = dtPacks;
            row.name = "Набор №" + std::to_string(k + 1);
            row.description = k % 2 == 0 ? "Набор для аутрич-маршрута" : "Набор для пункта обмена";
            // The id is not kept, as no later step refers to a pack.
            add(row);
        }
        dir.Finish();
    }

    // Each client belongs to one organisation; the organisation's statements name its clients.
    void AssignClients() {
        Random random = Stream(m_options.seed, 2);
        m_clients.resize(m_nClients);
        m_clientsOf.assign(m_nOrgs, {});
        // The own organisation gets about 40 percent of the clients and the others share the rest
        // evenly, about 15 percent each when there are 5 organisations.
        for (int c = 0; c < m_nClients; ++c) {
            // The own organisation serves the most.
            const int org = random.Chance(40) ? 0 : random.Between(1, m_nOrgs - 1);
            m_clients[c].org = org;
            m_clientsOf[org].push_back(c);
        }
        // Statements and Trainings pick clients from an organisation's list without testing it, so
        // no list may stay empty, which can happen in a small set.
        for (int org = 0; org < m_nOrgs; ++org)
            if (m_clientsOf[org].empty()) {
                m_clients[org % m_nClients].org = org;
                m_clientsOf[org].push_back(org % m_nClients);
            }
    }

    const Material& PickMaterial(Random& random) {
        // Takes weights off a random number until it falls below 0. With weights 8, 1 and 3,
        // numbers 0 to 7 give the first entry, 8 the second and 9 to 11 the third. The last line
        // is not reached as long as m_materialWeights is the true sum.
        int n = random.Below(m_materialWeights);
        for (const Material& material : m_materials) {
            n -= material.weight;
            if (n < 0)
                return material;
        }
        return m_materials.back();
    }

    void Statements() {
        Random random = Stream(m_options.seed, 3);
        Batch reports(m_sql, m_options.database, "dailyreport",
                      "ROWID,dDate,nWorker1,nWorker2,nWorker3,nWorkPlace,cComment,nGroupID,bIsFolder,"
                      "nRegionDataID,nCrc,nProject");
        Batch visits(m_sql, m_options.database, "dailyvisits",
                     "ROWID,nReportID,nClientID,nItem,nCount,NPP,nVedID,nRegionDataID");
        Batch columns(m_sql, m_options.database, "dailyvisitssubhdr",
                      "nReportID,nVedID,nKeyFirst,nKeySecond,nWidth,nPos,nRegionDataID");
        Batch redirects(m_sql, m_options.database, "dailyredirects",
                        "nReportID,nItem,nCount,nVedID,nConsultKey,nRegionDataID");
        static const char* const kComments[] = {"Выезд по маршруту", "Работа в пункте", "Вечерняя смена",
                                                "Акция тестирования"};
        // Holds indexes into m_materials, not rowids, since the flags are needed later as well as
        // the id. It is not empty, because ReadConfiguration refuses a configuration without
        // referral types.
        std::vector<int> consultations;
        for (size_t m = 0; m < m_materials.size(); ++m)
            if (m_materials[m].specFlags != 0)
                consultations.push_back(static_cast<int>(m));

        // The regulars of each organisation, taken in turn by its statements.
        // As many as an organisation has statements in a month over four, so each comes about four
        // times a month; at most 100 and a tenth of the organisation's clients.
        const int nBefore = m_options.returningClients ? m_nStatements / 10 : 0;
        std::vector<std::vector<int>> regulars(m_nOrgs);
        std::vector<size_t> nextRegular(m_nOrgs, 0);
        // 50000 statements, 5000 of them before the period, and 5 organisations: 45000 * 30 / 700
        // is 1928 a month, 385 an organisation, and a quarter of that is 96. The divisions round
        // down, so a small set may give 0, which the max below raises to 1.
        const size_t nMonthly =
            static_cast<size_t>((m_nStatements - nBefore) * 30LL / kPeriodDays / m_nOrgs / 4);
        if (m_options.returningClients)
            for (int org = 0; org < m_nOrgs; ++org) {
                const std::vector<int>& pool = m_clientsOf[org];
                const size_t n = std::max<size_t>(1, std::min({nMonthly, size_t{100}, pool.size() / 10}));
                // The regulars are the first n clients of the pool, the same ones through the
                // whole run.
                regulars[org].assign(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(n));
            }

        // Handed to VisitSheet by reference, so the numbering of the lines runs on from sheet to
        // sheet and from statement to statement.
        long long visitRowid = 0;
        // The lines are shared out evenly and the first statements take what is left over: 10003
        // lines for 500 statements make 20 each, and 21 for the first three.
        const int base = m_nVisitLines / m_nStatements;
        const int extra = m_nVisitLines % m_nStatements;
        int swing = 0;
        // The dates rise with s. With returning clients, a tenth of the statements fall in the 365
        // days before the period: of 5000 such, number 2500 lies 183 days before its start.
        // Without them nBefore is 0 and the first branch, which divides by it, is not taken.
        for (int s = 0; s < m_nStatements; ++s) {
            const int report = s + 1;
            // Statements come day by day through the period.
            const int date =
                s < nBefore
                    ? m_lists.periodStart - 365 + static_cast<int>(static_cast<long long>(s) * 365 / nBefore)
                    : m_lists.periodStart + static_cast<int>(static_cast<long long>(s - nBefore) *
                                                             kPeriodDays / (m_nStatements - nBefore));
            // The point decides the organisation, and the staff, the clients and the organisation
            // number in the statement's rows follow from it.
            const Point& point = random.Pick(m_points);
            const int org = point.org;
            const std::vector<int>& staff = m_workersOf[org];
            const int worker1 = m_workers[random.Pick(staff)].rowid;
            // -1 stands for no worker. A third is drawn only if a second was, and a draw that
            // repeats an earlier worker is written as -1 below, so nobody is named twice in a
            // statement.
            const int worker2 = random.Chance(40) ? m_workers[random.Pick(staff)].rowid : -1;
            const int worker3 = worker2 != -1 && random.Chance(20) ? m_workers[random.Pick(staff)].rowid : -1;
            reports.Begin()
                .Int(report)
                .Date(date)
                .Int(worker1)
                .Int(worker2 == worker1 ? -1 : worker2)
                .Int(worker3 == worker1 || worker3 == worker2 ? -1 : worker3)
                .Int(point.rowid);
            if (random.Chance(30))
                reports.Text(kComments[random.Below(4)]);
            else
                reports.Null();
            reports.Int(0).Int(0).Int(org).Null().Int(random.Pick(m_lists.projects)).End();

            // Lines of this statement: pairs of statements swing around the mean, so the total is exact.
            int lines = base + (s < extra ? 1 : 0);
            // The even statement adds a random swing and the odd one after it takes the same off.
            // With base 20 and swing 7 they get 27 and 13, together 40. A last statement without a
            // partner gets no swing. As the swing is at most half of base, at least one line
            // remains.
            if (s % 2 == 0) {
                swing = s + 1 < m_nStatements ? random.Between(-base / 2, base / 2) : 0;
                lines += swing;
            } else {
                lines -= swing;
            }
            // With two sheets, 9 lines are split into 4 and 5: the last sheet takes what the
            // halving leaves, so the total is kept. The minimum of 8 gives each sheet at least 4.
            const int sheets = lines >= 8 && random.Chance(15) ? 2 : 1;
            for (int sheet = 0; sheet < sheets; ++sheet) {
                const int sheetLines = sheet + 1 < sheets ? lines / 2 : lines - (sheets - 1) * (lines / 2);
                int regular = -1;
                // Only the first sheet takes a regular, so a statement moves its organisation's
                // turn on by one. The list is empty when returningClients is off, and regular then
                // stays -1.
                if (sheet == 0 && !regulars[org].empty())
                    regular = regulars[org][nextRegular[org]++ % regulars[org].size()];
                VisitSheet(random, report, sheet, org, date, sheetLines, visits, columns, visitRowid,
                           regular);
            }
            // Some statements count consultations and referrals without client codes on a sheet of their own.
            if (random.Chance(30)) {
                // The visit sheets are numbered from 0 to sheets - 1, so this is the next free
                // number.
                const int sheet = sheets;
                std::vector<int> chosen;
                // A repeated draw is dropped and not replaced, so one to four different
                // consultations remain and no kind of one is written twice.
                for (int k = random.Between(1, 4); k > 0; --k) {
                    const int m = random.Pick(consultations);
                    if (std::find(chosen.begin(), chosen.end(), m) == chosen.end())
                        chosen.push_back(m);
                }
                // The loop over the kinds ends at 32, so the result bit 64 is not counted here. A
                // row holds a single kind, and each kind the consultation has is written in 60
                // percent of the cases.
                for (int m : chosen)
                    for (int kind = 2; kind <= 32; kind <<= 1)
                        if ((m_materials[m].specFlags & kind) != 0 && random.Chance(60))
                            redirects.Begin()
                                .Int(report)
                                .Int(m_materials[m].rowid)
                                .Int(random.Between(1, 8))
                                .Int(sheet)
                                .Int(kind)
                                .Int(org)
                                .End();
            }
        }
        // The four tables have been loading side by side, and each Finish waits for its own. If
        // one throws, the destructors of the other batches stop their threads.
        reports.Finish();
        visits.Finish();
        columns.Finish();
        redirects.Finish();
    }

    // One visits sheet: rows of distinct clients of the organisation, each with a few items, and the
    // sheet's column layout (the client column first, then one per item or consultation kind).
    // A regular (a client index, -1 for none) takes the sheet's first row.
    void VisitSheet(Random& random, int report, int sheet, int org, int date, int lines, Batch& visits,
                    Batch& columns, long long& visitRowid, int regular) {
        const std::vector<int>& pool = m_clientsOf[org];
        std::vector<int> rowClients;
        struct Column {
            int rowid;
            int key;
        };
        std::vector<Column> layout;
        // A column is one item with one key. Items come back in many rows, so a pair already in
        // the layout is left alone, and the order is that of first appearance.
        auto addColumn = [&](int rowid, int key) {
            for (const Column& column : layout)
                if (column.rowid == rowid && column.key == key)
                    return;
            layout.push_back({rowid, key});
        };
        int row = 0;
        // lines counts the rows still to write, one for each item of a client. The number of items
        // below is limited to what is left, so it ends at exactly 0 and the sheet has the number
        // asked for.
        while (lines > 0) {
            int client = row == 0 && regular >= 0 ? regular : random.Pick(pool);
            for (int tries = 0;
                 tries < 4 && std::find(rowClients.begin(), rowClients.end(), client) != rowClients.end();
                 ++tries)
                client = random.Pick(pool);
            // Reached after five draws that all met clients already on the sheet. While the pool
            // has more clients than the sheet has rows, the draw starts again; after that a client
            // may come twice, as the loop would not end otherwise.
            if (std::find(rowClients.begin(), rowClients.end(), client) != rowClients.end() &&
                rowClients.size() < pool.size())
                continue;
            rowClients.push_back(client);
            // Clients takes the entry and last visit dates from here, so a card is not dated after
            // its client's first visit.
            Client& visitor = m_clients[client];
            if (visitor.firstVisit < 0 || date < visitor.firstVisit)
                visitor.firstVisit = date;
            visitor.lastVisit = std::max(visitor.lastVisit, date);

            std::vector<int> items;
            // One to three different items. k falls only when a new item is found and a repeat is
            // drawn again, so the loop needs at least k entries in m_materials to end.
            for (int k = std::min(lines, random.Between(1, 3)); k > 0;) {
                const Material& material = PickMaterial(random);
                if (std::find(items.begin(), items.end(), material.rowid) != items.end())
                    continue;
                items.push_back(material.rowid);
                --k;
                int count;
                if (material.specFlags != 0) {
                    // A consultation: the kinds ticked on the row, and the result where it records one.
                    count = 0;
                    // The first kind that the consultation has is taken in any case, as count is
                    // still 0, and later ones in 40 percent of the cases. With specFlags 11 the
                    // count is 2 or 2 | 8 = 10. Each kind taken needs a column.
                    for (int kind = 2; kind <= 32; kind <<= 1)
                        if ((material.specFlags & kind) != 0 && (count == 0 || random.Chance(40))) {
                            count |= kind;
                            addColumn(material.rowid, kind);
                        }
                    if ((material.specFlags & 64) != 0 && random.Chance(50)) {
                        // Gives one of three results, 64, 128 or 256. They are shown in one
                        // column, so its key is 64 for all three.
                        count |= 64 << random.Below(3);
                        addColumn(material.rowid, 64);
                    }
                } else {
                    const LONG group = material.type & 0x0FFF0000;
                    count = group == kServiceGroup                 ? 1
                            : group == 0x10000 || group == 0x20000 ? random.Between(2, 30)
                            : group == 0x50000                     ? random.Between(1, 2)
                                                                   : random.Between(1, 10);
                    // An item that is not a consultation has a single column, marked by the key
                    // -1.
                    addColumn(material.rowid, -1);
                }
                // Client indexes start at 0 and ids at 1, hence client + 1. The lines of one
                // client share the row number, and the sheet number tells apart sheets of the same
                // statement.
                visits.Begin()
                    .Int(++visitRowid)
                    .Int(report)
                    .Int(client + 1)
                    .Int(material.rowid)
                    .Int(count)
                    .Int(row)
                    .Int(sheet)
                    .Int(org)
                    .End();
            }
            lines -= static_cast<int>(items.size());
            ++row;
        }
        // The client column has -1 for both the item and the key and stands at position 0.
        columns.Begin().Int(report).Int(sheet).Int(-1).Int(-1).Int(110).Int(0).Int(org).End();
        // Counted up before use, so the item columns begin at 1, behind the client column.
        int pos = 0;
        for (const Column& column : layout)
            columns.Begin()
                .Int(report)
                .Int(sheet)
                .Int(column.rowid)
                .Int(column.key)
                .Int(column.key == -1 ? 60 : 40)
                .Int(++pos)
                .Int(org)
                .End();
    }

    // The client's first visit is the day the card was entered; a client never seen was entered on
    // some day of the period.
    int EnterDate(int c, Random& random) {
        // The day drawn is stored as firstVisit, so DatedRows begins the history on the date of
        // the card. lastVisit stays -1, and Clients then writes no last visit.
        Client& client = m_clients[c];
        if (client.firstVisit < 0)
            client.firstVisit = Day(random);
        return client.firstVisit;
    }

    void Clients() {
        Random random = Stream(m_options.seed, 4);
        Batch clients(m_sql, m_options.database, "clientdata",
                      "ROWID,cClientCode,dEnterDate,dUpdateDate,nBirthYear,dStartInPrjDate,nSex,bSecondary,"
                      "bIsFolder,nGroupID,dBirthDate,cSurname,cName,cPatname,nSocRab,nRegionDataID,cAIDSCode,"
                      "bPDI,nEthnicity,bNewCode,dAIDSCenterDate,dLastVisitDate,nReligion,nClinic");
        Batch relatives(m_sql, m_options.database, "relat", "nMainID,nSubID,nRegionDataID");
        // The code: two letters of the mother's name, two of the father's and the year of birth.
        static const char* const kMothers[] = {"АН", "ВА", "ГА", "ЕЛ", "ИР", "ЛЮ", "МА", "НА", "ОЛ", "СВ",
                                               "ТА", "ЮЛ", "ЛА", "НИ", "ВЕ", "ЗО", "РА", "АЛ", "ЕВ", "КС"};
        static const char* const kFathers[] = {"АЛ", "АН", "ВЛ", "ВИ", "ГЕ", "ДМ", "ЕВ", "ИВ", "ИГ", "МИ",
                                               "НИ", "ОЛ", "ПЕ", "СЕ", "ЮР", "БО", "ФЁ", "ЯК", "РО", "ТИ"};
        static const char* const kSurnames[] = {"Орлов", "Зайцев",  "Медведев",
                                                "Ершов", "Никитин", "Соловьёв"};
        static const char* const kNames[] = {"Артём", "Илья", "Степан", "Юрий", "Фёдор", "Тимур"};
        // Holds the codes given out, with and without a number. 20 * 20 letter groups and 47 ages
        // make about 19000 codes, fewer than the 100000 clients at full scale, so many clients
        // need the number.
        std::unordered_set<std::string> codes;
        codes.reserve(static_cast<size_t>(m_nClients) * 2);
        for (int c = 0; c < m_nClients; ++c) {
            Client& client = m_clients[c];
            const int enter = EnterDate(c, random);
            // The age at entry is 16 to 62 years. The birth year is kept in the client because
            // DatedRows works out the first year of drug use from it.
            const int birthYear = YearOf(enter) - random.Between(16, 62);
            client.birthYear = birthYear;
            // 3 comes in 3 percent of the cases, 2 in 35 percent of the remaining ones, about 34
            // percent in all, and 1 otherwise.
            const int sex = random.Chance(3) ? 3 : random.Chance(35) ? 2 : 1;
            char year[8];
            std::snprintf(year, sizeof year, "%02d", birthYear % 100);
            std::string code = std::string(kMothers[random.Below(20)]) + kFathers[random.Below(20)] + year;
            // insert tells whether the code was new. If АНАЛ85 is taken, АНАЛ85-2 is tried, then
            // АНАЛ85-3. The successful insert records the numbered code, so the next client with
            // the same letters goes on from there.
            if (!codes.insert(code).second) {
                // A code already taken gets the next free number, as the card suggests.
                for (int n = 2;; ++n)
                    if (codes.insert(code + "-" + std::to_string(n)).second) {
                        code += "-" + std::to_string(n);
                        break;
                    }
            }
            const bool named = random.Chance(15);
            const bool aids = random.Chance(8);
            const std::vector<int>& staff = m_workersOf[client.org];
            // The row is written in pieces, as some columns depend on a condition. lastVisit is -1
            // for a client who was not seen, so max then gives the entry day as the day of the
            // update.
            clients.Begin()
                .Int(c + 1)
                .Text(code)
                .Date(enter)
                .Date(std::max(enter, client.lastVisit))
                .Int(birthYear);
            clients.Date(enter).Int(sex).Int(random.Chance(5) ? 1 : 0).Int(0).Int(0);
            // The day stops at 28, so that the date exists in every month.
            if (random.Chance(60))
                clients.Date(DaysOf(birthYear, static_cast<unsigned>(random.Between(1, 12)),
                                    static_cast<unsigned>(random.Between(1, 28))));
            else
                clients.Null();
            // Both branches write three values. With a different number the columns after them
            // would shift.
            if (named)
                clients.Text(kSurnames[random.Below(6)]).Text(kNames[random.Below(6)]).Null();
            else
                clients.Null().Null().Null();
            clients.Int(m_workers[random.Pick(staff)].rowid).Int(client.org);
            if (aids)
                clients.Text("СЦ-" + std::to_string(10000 + c));
            else
                clients.Null();
            // Without an entry for cAIDSCode the date column holds 1900-01-01 instead of NULL.
            clients.Int(0).Int(random.Pick(m_lists.ethnicity)).Int(1).Date(aids ? enter : DaysOf(1900, 1, 1));
            if (client.lastVisit >= 0)
                clients.Date(client.lastVisit);
            else
                clients.Null();
            clients.Int(random.Pick(m_lists.religion));
            // The configuration may have no clinics. The test stands first because Pick needs an
            // entry, and NULL is written in that case.
            if (!m_lists.clinics.empty() && random.Chance(20))
                clients.Int(random.Pick(m_lists.clinics));
            else
                clients.Null();
            clients.End();

            // Some clients have a relative among the organisation's clients.
            const std::vector<int>& pool = m_clientsOf[client.org];
            // A relative must be another client, so the pool needs two. If the draw hits the
            // client itself, the next one in the pool is taken, and the first after the last: in
            // {3, 8, 12} client 12 gets 3.
            if (pool.size() > 1 && random.Chance(5)) {
                int other = random.Pick(pool);
                if (other == c)
                    other = pool[(std::find(pool.begin(), pool.end(), c) - pool.begin() + 1) % pool.size()];
                relatives.Begin().Int(c + 1).Int(other + 1).Int(client.org).End();
            }
        }
        clients.Finish();
        relatives.Finish();
    }

    // The dates of one client's history: the card's date and up to four later ones in the period.
    std::vector<int> HistoryDates(Random& random, int enter) {
        std::vector<int> dates{enter};
        // The loop adds k - 1 dates, none to four, each 20 to 240 days after the one before. It
        // stops at the first that would pass the period's end, so the dates rise and the last is
        // the latest.
        for (int k = random.Between(1, 5); k > 1; --k) {
            const int next = dates.back() + random.Between(20, 240);
            if (next > PeriodEnd())
                break;
            dates.push_back(next);
        }
        return dates;
    }

    // Each client gets four separate histories, one a table, all starting on the entry day, and
    // health rows for that day alone. nLastLinkID holds the client's id in the last row of a
    // history and NULL in the earlier ones, which marks the latest row of a client.
    void DatedRows() {
        Random random = Stream(m_options.seed, 5);
        Batch changes(m_sql, m_options.database, "clientdatachanges",
                      "ROWID,nClientID,dDate,nClientType,cAddress,nLastLinkID,nRegionDataID,nClientType2,"
                      "nChildCount,nMarital,bOnART,nRelC_Male,nRelC_Female,nRelC_Trans");
        Batch risks(
            m_sql, m_options.database, "riskbehavior",
            "ROWID,nUseDirtySyr,nDesinfectionWay,nGivingUsed,nLastInjectWith,nUsingCondom,nLastSexualPart,"
            "dUpdateDate,dDate,nClientID,nLastLinkID,nRegionDataID");
        Batch drugs(
            m_sql, m_options.database, "drugusedata",
            "ROWID,dUpdateDate,nBasicDrug,nMainRoute,nSecondaryDrug,nUseFrequency,nParticipation,"
            "nDrugStartDate,dDate,nClientID,nRecordType,nDonorID,nLastLinkID,nRegionDataID,nDrugDepTr,"
            "bReintegration");
        Batch social(m_sql, m_options.database, "socialstatus",
                     "ROWID,nEploymentStatus,nPlaceOfLiving,nEducationLevel,nLegalProblem,nChildCount,"
                     "dUpdateDate,bRegPolice,bNarcoDisp,nClientID,dDate,bVolonter,nLastLinkID,nRegionDataID,"
                     "nOtherReg");
        Batch health(m_sql, m_options.database, "healthstatus",
                     "ROWID,nClientID,nDisease,nStatus,nTreatmentStartDate,dUpdateDate,"
                     "nRegionDataID");
        // The numbers passed to Below further down are the lengths of these arrays, written by
        // hand: 6 for the first, 5 for the second and so on. Whoever adds a value must raise the
        // number too.
        static const int kDesinfection[] = {1, 2, 3, 4, 5, 99};
        static const int kInjection[] = {1, 2, 3, 4, 99};
        static const int kCondom[] = {1, 0, 2, 99};
        static const int kPartner[] = {1, 0, 2, 3, 99};
        static const int kEmployment[] = {1, 2, 3, 4, 5, 6, 7, 99};
        static const int kLiving[] = {1, 2, 3, 99};
        static const int kEducation[] = {1, 2, 3, 4, 5, 6, 99};
        static const int kLegal[] = {1, 2, 3, 99};
        static const int kDrugDep[] = {1, 2, 999999};
        // Each table numbers its own rows from 1, whichever client they belong to.
        int changesId = 0, risksId = 0, drugsId = 0, socialId = 0, healthId = 0;
        for (int c = 0; c < m_nClients; ++c) {
            const int client = c + 1;
            const int org = m_clients[c].org;
            const int enter = m_clients[c].firstVisit;
            const int birthYear = m_clients[c].birthYear;

            std::vector<int> dates = HistoryDates(random, enter);
            // Drawn once, so the main group stays the same through the client's history. The
            // second groups are drawn again for each date and joined as bits: ids 2 and 8 make 10,
            // and no group makes 0, written as NULL.
            const LONG mainRisk = random.Pick(m_lists.mainRisk);
            for (size_t i = 0; i < dates.size(); ++i) {
                LONG second = 0;
                for (LONG group : m_lists.secondRisk)
                    if (group != mainRisk && random.Chance(15))
                        second |= group;
                changes.Begin().Int(++changesId).Int(client).Date(dates[i]).Int(mainRisk);
                if (random.Chance(30))
                    changes.Text(m_lists.settlements[random.Below(int(m_lists.settlements.size()))].title +
                                 ", ул. Лесная, д. " + std::to_string(random.Between(1, 90)));
                else
                    changes.Null();
                (i + 1 == dates.size() ? changes.Int(client) : changes.Null())
                    .Int(org)
                    .IdOrNull(second)
                    .Int(random.Between(0, 3))
                    .Int(random.Pick(m_lists.marital))
                    .Int(random.Chance(10) ? 1 : 0)
                    .Int(random.Between(0, 5))
                    .Int(random.Between(0, 5))
                    .Int(random.Chance(5) ? 1 : 0)
                    .End();
            }

            dates = HistoryDates(random, enter);
            for (size_t i = 0; i < dates.size(); ++i) {
                risks.Begin()
                    .Int(++risksId)
                    .Int(random.Chance(20) ? 1 : 0)
                    .Int(kDesinfection[random.Below(6)])
                    .Int(random.Chance(15) ? 1 : 0)
                    .Int(kInjection[random.Below(5)])
                    .Int(kCondom[random.Below(4)])
                    .Int(kPartner[random.Below(5)])
                    .Date(dates[i])
                    .Date(dates[i])
                    .Int(client);
                (i + 1 == dates.size() ? risks.Int(client) : risks.Null()).Int(org).End();
            }

            dates = HistoryDates(random, enter);
            // The basic drug and the start year are fixed for the client, while the route,
            // frequency and secondary drug change from row to row.
            const int basic = random.Pick(m_drugs);
            // Use starts at an age of 14 to 25, but not after the year of entry: born in 2005 and
            // entered in 2025, a draw of 25 gives 2030 and is cut to 2025.
            const int startYear = std::min(birthYear + random.Between(14, 25), YearOf(enter));
            for (size_t i = 0; i < dates.size(); ++i) {
                // Kept in a variable because it is used twice: only with the values 2 and 3 does
                // the row name a donor. Otherwise the donor is NULL and no number is drawn for it.
                const int participation = static_cast<int>(random.Pick(m_lists.participation));
                drugs.Begin().Int(++drugsId).Date(dates[i]).Int(basic).Int(1 << random.Below(4));
                if (random.Chance(40))
                    drugs.Int(random.Pick(m_drugs));
                else
                    drugs.Null();
                drugs.Int(random.Between(1, 5))
                    .Int(participation)
                    .Int(startYear)
                    .Date(dates[i])
                    .Int(client)
                    .Int(1)
                    .IdOrNull(participation == 2 || participation == 3 ? random.Pick(m_donors) : 0);
                (i + 1 == dates.size() ? drugs.Int(client) : drugs.Null())
                    .Int(org)
                    .Int(kDrugDep[random.Below(3)])
                    .Int(random.Chance(10) ? 1 : 0)
                    .End();
            }

            dates = HistoryDates(random, enter);
            for (size_t i = 0; i < dates.size(); ++i) {
                social.Begin()
                    .Int(++socialId)
                    .Int(kEmployment[random.Below(8)])
                    .Int(kLiving[random.Below(4)])
                    .Int(kEducation[random.Below(7)])
                    .Int(kLegal[random.Below(4)])
                    .Int(random.Between(0, 3))
                    .Date(dates[i])
                    .Text(random.Chance(20) ? "1" : "0")
                    .Text(random.Chance(25) ? "1" : "0")
                    .Int(client)
                    .Date(dates[i])
                    .Int(random.Chance(3) ? 1 : 0);
                (i + 1 == dates.size() ? social.Int(client) : social.Null())
                    .Int(org)
                    .Int(random.Chance(20) ? 1 << random.Below(4) : 0)
                    .End();
            }

            // Diseases the client was checked for: 1 to 3 of the five.
            int diseases = 0;
            // A disease drawn again sets the same bit, so three draws may leave one to three
            // diseases, and at least one is left.
            for (int k = random.Between(1, 3); k > 0; --k)
                diseases |= 1 << random.Below(5);
            for (int disease = 1; disease <= 5; ++disease) {
                if ((diseases & (1 << (disease - 1))) == 0)
                    continue;
                // Bit 1 is set in every row, bit 2 in half of them, and either 4 or 8 is added: 1
                // | 2 | 8 = 11, for example. Only a row with bit 4 may have a treatment year, up
                // to four years before entry; the others have 0.
                int status = 1 | (random.Chance(50) ? 2 : 0);
                status |= random.Chance(20) ? 4 : 8;
                health.Begin()
                    .Int(++healthId)
                    .Int(client)
                    .Int(disease)
                    .Int(status)
                    .Int((status & 4) != 0 && random.Chance(50) ? YearOf(enter) - random.Below(5) : 0)
                    .Date(enter)
                    .Int(org)
                    .End();
            }
        }
        changes.Finish();
        risks.Finish();
        drugs.Finish();
        social.Finish();
        health.Finish();
    }

    void Trainings() {
        Random random = Stream(m_options.seed, 6);
        Batch trainings(
            m_sql, m_options.database, "traininglist",
            "ROWID,nTopicID,nNumberOfClients,nTimeInHours,dDate,cTrainers,nForType,cName,nGroupID,"
            "bIsFolder,nDonorID,nRegionDataID,nTrainingType");
        Batch participants(m_sql, m_options.database, "trainingssubdata",
                           "nTrainingID,nClientID,nRegionDataID,nStuff,nOther");
        for (int t = 0; t < m_nTrainings; ++t) {
            const int org = random.Below(m_nOrgs);
            const int date = Day(random);
            const auto& topic = m_lists.topics[random.Below(int(m_lists.topics.size()))];
            const ListItem& type = random.Pick(m_lists.trainingTypes);
            const std::vector<int>& pool = m_clientsOf[org];
            std::vector<int> chosen;
            // Draws five to twenty different clients, or the whole pool if it is smaller. The
            // limit of 100 tries ends the search when repeats pile up in a small pool, so fewer
            // may be chosen than were asked for.
            for (int k = std::min<int>(int(pool.size()), random.Between(5, 20)), tries = 0;
                 k > 0 && tries < 100; ++tries) {
                const int c = random.Pick(pool);
                if (std::find(chosen.begin(), chosen.end(), c) != chosen.end())
                    continue;
                chosen.push_back(c);
                --k;
            }
            const std::vector<int>& staff = m_workersOf[org];
            std::string trainers = m_workers[random.Pick(staff)].name;
            if (random.Chance(30))
                trainers += ", " + m_workers[random.Pick(staff)].name;
            // The number of clients is taken from chosen, not from the number asked for, so it
            // agrees with the client rows written to trainingssubdata below.
            trainings.Begin()
                .Int(t + 1)
                .Int(topic.id)
                .Int(static_cast<long long>(chosen.size()))
                .Int(random.Between(1, 16))
                .Date(date)
                .Text(trainers)
                .Int(topic.audience)
                .Text(type.title + ": " + topic.title + ", " + DateText(date))
                .Int(0)
                .Int(0)
                .Int(random.Pick(m_donors))
                .Int(org)
                .Int(type.id)
                .End();
            // A row of trainingssubdata names either a client or a worker; the other column is
            // NULL.
            for (int c : chosen)
                participants.Begin().Int(t + 1).Int(c + 1).Int(org).Null().Null().End();
            std::vector<int> helpers;
            // Up to two workers. The continue still counts k down, so a repeat is not replaced and
            // one helper may remain.
            for (int k = random.Below(3); k > 0; --k) {
                const int w = m_workers[random.Pick(staff)].rowid;
                if (std::find(helpers.begin(), helpers.end(), w) != helpers.end())
                    continue;
                helpers.push_back(w);
                participants.Begin().Int(t + 1).Null().Int(org).Int(w).Null().End();
            }
        }
        trainings.Finish();
        participants.Finish();
    }

    CxMySQL& m_sql;
    const Options& m_options;
    const ConfigLists& m_lists;
    int m_nClients = 0, m_nStatements = 0, m_nVisitLines = 0, m_nTrainings = 0, m_nOrgs = 0;

    // These hold rowids of dir, ready to be written, whereas m_workersOf and m_clientsOf hold
    // indexes into the vectors beside them.
    std::vector<int> m_donors, m_drugs;
    std::vector<Material> m_materials;
    int m_materialWeights = 0;
    std::vector<Point> m_points;
    std::vector<Worker> m_workers;
    std::vector<std::vector<int>> m_workersOf; // worker indexes by organisation
    std::vector<Client> m_clients;
    std::vector<std::vector<int>> m_clientsOf; // client indexes by organisation
};

// The tables whose rows are counted for the report, and, without towns, those whose keys are taken
// off. A table newly filled by the Generator has to be added here for both.
const char* const kFilledTables[] = {"orginf",
                                     "towns",
                                     "dir",
                                     "clientdata",
                                     "clientdatachanges",
                                     "riskbehavior",
                                     "drugusedata",
                                     "socialstatus",
                                     "healthstatus",
                                     "relat",
                                     "dailyreport",
                                     "dailyvisits",
                                     "dailyvisitssubhdr",
                                     "dailyredirects",
                                     "traininglist",
                                     "trainingssubdata"};

// The secondary keys of the tables are taken off while the rows go in and built again after it from
// their own definitions, which the server does by sorting rather than row by row. Keys on ROWID stay:
// the table's row order and its AUTO_INCREMENT hang on them.
class KeysOffWhileLoading {
public:
    // Reads each table's definition line by line, as SHOW CREATE TABLE puts every key on a line of
    // its own. "KEY `a` (`b`)," gives " DROP KEY `a`" for now and " ADD KEY `a` (`b`)" for
    // Restore.
    KeysOffWhileLoading(CxMySQL& sql, const std::vector<std::string>& tables) : m_sql(sql) {
        for (const std::string& table : tables) {
            CxResult result = sql.QueryA(("SHOW CREATE TABLE " + table).c_str());
            if (!result.isValid() || !result.FetchRow(0))
                throw std::runtime_error("cannot read the definition of " + table);
            std::string definition = U8(result.SFieldValue(1)), drops, adds;
            for (size_t at = 0; at < definition.size();) {
                size_t end = definition.find('\n', at);
                if (end == std::string::npos)
                    end = definition.size();
                std::string line = definition.substr(at, end - at);
                at = end + 1;
                const size_t first = line.find_first_not_of(' ');
                if (first == std::string::npos)
                    continue;
                line = line.substr(first);
                // The comma divides the lines of the definition and would come twice when the
                // pieces are joined again below.
                if (!line.empty() && line.back() == ',')
                    line.pop_back();
                const bool unique = line.rfind("UNIQUE KEY ", 0) == 0;
                // The test is on the start of the line, so columns, the PRIMARY KEY and
                // constraints are passed over.
                if (!unique && line.rfind("KEY ", 0) != 0)
                    continue;
                if (line.find("(`ROWID`)") != std::string::npos)
                    continue;
                const size_t nameStart = line.find('`'), nameEnd = line.find('`', nameStart + 1);
                // The name is cut out with its backticks, hence the + 1, so it needs no quoting of
                // its own.
                drops += (drops.empty() ? "" : ",") + std::string(" DROP KEY ") +
                         line.substr(nameStart, nameEnd - nameStart + 1);
                adds += (adds.empty() ? "" : ",") + std::string(" ADD ") + line;
            }
            if (drops.empty())
                continue;
            // One ALTER takes off all the chosen keys of a table. The counterpart is noted only
            // after it has succeeded, so a key that is still there is not added a second time.
            Run("ALTER TABLE " + table + drops);
            m_restore.push_back("ALTER TABLE " + table + adds);
        }
    }
    // Builds the keys again, each table on a connection of its own; a unique key that the rows
    // break fails here.
    void Restore(const CString& database) {
        // Each thread writes only to the place of its own table, so the texts need no lock. They
        // are read after the joins.
        std::vector<std::string> errors(m_restore.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < m_restore.size(); ++i)
            threads.emplace_back([this, &errors, &database, i] {
                // ConnectLike throws, and an exception that leaves a thread's function ends the
                // program, so it is turned into a text here.
                try {
                    std::unique_ptr<CxMySQL> connection = ConnectLike(m_sql, database);
                    if (!connection->QueryA(m_restore[i].c_str()).isValid())
                        errors[i] = U8(connection->GetSqlErrorString()) + " in " + m_restore[i];
                } catch (const std::exception& failure) {
                    errors[i] = failure.what();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        // Cleared only when the threads, which read it, have ended, and before the throw, so the
        // destructor does not try the same statements again.
        m_restore.clear();
        for (const std::string& error : errors)
            if (!error.empty())
                throw std::runtime_error(error);
    }
    // Does its work only when Restore was not reached, for instance after a failed load: the keys
    // are then put back one table after the other. Results are ignored, since a destructor that
    // runs during an exception must not throw.
    ~KeysOffWhileLoading() {
        for (const std::string& statement : m_restore)
            m_sql.QueryA(statement.c_str());
    }
    KeysOffWhileLoading(const KeysOffWhileLoading&) = delete;
    KeysOffWhileLoading& operator=(const KeysOffWhileLoading&) = delete;

private:
    void Run(const std::string& statement) {
        if (!m_sql.QueryA(statement.c_str()).isValid())
            throw std::runtime_error(U8(m_sql.GetSqlErrorString()) + " in " + statement);
    }

    CxMySQL& m_sql;
    std::vector<std::string> m_restore;
};

// Puts the application's connection back however the run ends.
class AppConnectionScope {
public:
    // Remembers the previous connection, which may be none, before setting the new one. The one
    // passed in is not owned and must outlive the scope.
    explicit AppConnectionScope(CxSQL* pSQL) : m_pPrevious(CxSQL::GetAppConnection()) {
        CxSQL::SetAppConnection(pSQL);
    }
    ~AppConnectionScope() { CxSQL::SetAppConnection(m_pPrevious); }
    AppConnectionScope(const AppConnectionScope&) = delete;
    AppConnectionScope& operator=(const AppConnectionScope&) = delete;

private:
    CxSQL* m_pPrevious;
};

} // namespace

// Destroys a database of the given name, if there is one, and builds it anew. Returns false with
// the reason in error when a step throws a std::exception; the report is then incomplete and the
// database is left as far as it got.
bool MakeBenchData(CxMySQL& sql, const Options& options, Report& report, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    report = Report{};
    try {
        // Checked before the DROP, so a name that is refused changes nothing on the server.
        if (!IsValidDatabaseName(options.database))
            throw std::runtime_error("not a database name: " + U8(options.database));
        // Sets the start time for the messages that follow.
        ShowProgress(options, nullptr);
        ShowProgress(options, "creating the database at the current schema version");
        AppConnectionScope scope(&sql);
        Must(sql, u"DROP DATABASE IF EXISTS " + QuoteSQLName(options.database));
        CString script;
        if (!CreationScriptFor(options.database, script) || !sql.MultiQuery(script))
            throw std::runtime_error("the creation script failed: " + U8(sql.GetSqlErrorString()));
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        if (UpdateDatabase() != 1)
            throw std::runtime_error("the schema update failed");
        // The time up to here is reported by itself, so the schema's share can be told from the
        // loading.
        report.schemaSeconds = std::chrono::duration<double>(Clock::now() - start).count();

        ConfigLists lists =
            ReadConfiguration(sql, options.configPath.empty() ? DefaultConfigPath() : options.configPath);
        AddTowns(sql, lists, options.extraTowns);
        // Without towns: ReadConfiguration and AddTowns have already filled that table, so taking
        // its keys off would gain nothing.
        std::vector<std::string> loaded;
        for (const char* table : kFilledTables)
            if (std::string_view(table) != "towns")
                loaded.push_back(table);
        // Must stand before the Generator runs and live until Restore. If the Generator throws,
        // this object's destructor puts the keys back.
        KeysOffWhileLoading keys(sql, loaded);
        Generator(sql, options, lists).Run();
        ShowProgress(options, "building the keys again");
        // Run has finished every batch by now, so no connection is still writing when the keys are
        // built.
        keys.Restore(options.database);
        if (options.returningClients)
            Must(sql, u"REPLACE `dbsettings` (`cVariable`,`cValue`) VALUES('" +
                          CString(kReturningClientsSetting) + u"','1')");
        ShowProgress(options, "done");

        // The counts are asked of the server, towns included, so the report shows what has arrived
        // and not what was sent.
        for (const char* table : kFilledTables) {
            CxResult result = sql.QueryA((std::string("SELECT COUNT(*) FROM ") + table).c_str());
            if (!result.isValid() || !result.FetchRow(0))
                throw std::runtime_error("cannot count " + std::string(table));
            report.tables.push_back({table, result.LFieldValue(0)});
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    // Set on success only, and includes the building of the keys and the counting.
    report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return true;
}

} // namespace benchdata
