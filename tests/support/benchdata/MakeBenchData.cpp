// MakeBenchData: creates the benchmarks' data set on a server (see --help).
#include "bench/BenchServer.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tests/support/benchdata/BenchData.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Turns the command line into an Options value, connects to a MySQL server through a socket, has
// benchdata::MakeBenchData build the database, and prints the row counts and times from its
// Report. Parsing finishes before the connection is tried, so a bad argument leaves the server
// untouched. Results go to stdout, while errors go to stderr, so the summary can be redirected
// alone. The exit code tells a caller what happened: 0 for success or help, 2 for a bad command
// line, 1 when connecting or building fails.
const char kUsage[] =
    "Usage: MakeBenchData [options]\n"
    "Creates (or replaces) a register database at the current schema version and fills it with the\n"
    "benchmarks' data set, drawn from a seed with the lists of the sample deployment's configuration.\n"
    "The same seed and scale always give the same rows.\n"
    "\n"
    "  --seed N          the seed (default 1)\n"
    "  --scale X         the share of the full set (default 1: 100 000 clients, 50 000 statements,\n"
    "                    1 000 000 visit lines, 2 000 trainings; 0.01 for a quick run)\n"
    "  --orgs N          organisations, the own one included (default 5, at least 2)\n"
    "  --points N        service points (default 200)\n"
    "  --towns N         towns added beside the configuration's, ten to a region (default 0)\n"
    "  --database NAME   the database to make (default pelmar_benchdata); an existing one is dropped\n"
    "  --socket PATH     the server's socket (default: PELMAR_BENCH_MYSQL_SOCKET, else\n"
    "                    PELMAR_TEST_MYSQL_SOCKET, as the benchmarks find their server)\n"
    "  --user NAME       the server account (default root)\n"
    "  --config PATH     the configuration whose lists the rows use (default deploy/sample-config.xml)\n"
    "  --returning       returning clients: a tenth of the statements in the year before the\n"
    "                    period, and clients of each organisation seen every month\n"
    "  --quiet           no progress lines\n"
    "  --help            this text\n"
    "\n"
    "At the end it prints the time taken and the rows of every table it filled.\n"
    "Example, on the test server:\n"
    "  D=$(mktemp -d) && bash scripts/testdb start $D\n"
    "  build/default/bin/MakeBenchData --socket $D/mysqld.sock --scale 0.01\n";

// Returns the exit code instead of exiting, so main must return its result. The callers pass
// c_str() of a temporary string, which lives until this call has returned; the pointer must not be
// kept.
int Usage(const char* problem) {
    std::fprintf(stderr, "MakeBenchData: %s\n\n%s", problem, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    benchdata::Options options;
    options.verbose = true;
    // A std::string must not be built from a null pointer, so a missing socket becomes the empty
    // string that the check after the loop looks for.
    std::string socket = BenchServerSocket() != nullptr ? BenchServerSocket() : "";
    std::string user = "root";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Options without a value have to be handled, with continue, above the fetch of the next
        // argument; below it they would swallow the option that follows them.
        if (arg == "--returning") {
            options.returningClients = true;
            continue;
        }
        if (arg == "--quiet") {
            options.verbose = false;
            continue;
        }
        // From here on each option needs a value, so even an unknown option in last place is
        // reported as having none.
        if (i + 1 >= argc)
            return Usage(("no value after " + std::string(arg)).c_str());
        const char* value = argv[++i];
        if (arg == "--seed" || arg == "--scale") {
            char* end = nullptr;
            if (arg == "--seed")
                options.seed = std::strtoull(value, &end, 10);
            else
                options.scale = std::strtod(value, &end);
            // Rejects text with no digits as well as trailing characters: for "12x" end stops at
            // the x, so the value is refused rather than read as 12.
            if (end == value || *end != '\0')
                return Usage(("not a number: " + std::string(value)).c_str());
            // Written as a negated range so that "nan", which strtod accepts, fails too: every
            // comparison with it is false. After --seed the test sees the default or an already
            // checked scale and passes.
            if (!(options.scale > 0 && options.scale <= 10))
                return Usage("the scale lies above 0 and at most 10");
        } else if (arg == "--orgs" || arg == "--points" || arg == "--towns") {
            char* end = nullptr;
            // An overflowing number comes back as the largest or smallest long and so falls
            // outside 0 to 1000000; what passes fits the int fields.
            const long n = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || n < 0 || n > 1000000)
                return Usage(("not a count: " + std::string(value)).c_str());
            (arg == "--orgs"     ? options.organisations
             : arg == "--points" ? options.servicePoints
                                 : options.extraTowns) = static_cast<int>(n);
        } else if (arg == "--database") {
            options.database = CString::FromUtf8(value);
        } else if (arg == "--socket") {
            socket = value;
        } else if (arg == "--user") {
            user = value;
        } else if (arg == "--config") {
            options.configPath = value;
        } else {
            return Usage(("unknown option " + std::string(arg)).c_str());
        }
    }
    if (socket.empty())
        return Usage("no server: give --socket or set PELMAR_BENCH_MYSQL_SOCKET");

    // The program's own application object: the database takes the register's name from it.
    CTandor2App app;
    // Declared after app, so it is destroyed first and the application object outlives the
    // connection.
    CxMySQL sql;
    CMySQLConnectSettings settings;
    // For the MySQL client library on Unix, localhost means the socket file rather than TCP.
    settings.m_Server = u"localhost";
    settings.m_User = CString::FromUtf8(user);
    settings.m_Socket = CString::FromUtf8(socket);
    if (!sql.Connect(&settings)) {
        std::fprintf(stderr, "MakeBenchData: cannot connect: %s\n", sql.GetSqlErrorString().ToUtf8().c_str());
        return 1;
    }
    benchdata::Report report;
    std::string error;
    if (!benchdata::MakeBenchData(sql, options, report, error)) {
        std::fprintf(stderr, "MakeBenchData: %s\n", error.c_str());
        return 1;
    }
    long long total = 0;
    std::printf("database %s, seed %llu, scale %g\n", options.database.ToUtf8().c_str(),
                static_cast<unsigned long long>(options.seed), options.scale);
    for (const benchdata::TableRows& table : report.tables) {
        std::printf("  %-20s %10lld rows\n", table.table.c_str(), table.rows);
        total += table.rows;
    }
    std::printf("  %-20s %10lld rows\n", "(all)", total);
    // The whole time already includes the schema part, so the rows' share is the difference: 12.5
    // s in all with 4.0 s for the schema prints 8.5 s.
    std::printf("time: %.1f s (creation and schema update %.1f s, rows %.1f s)\n", report.seconds,
                report.schemaSeconds, report.seconds - report.schemaSeconds);
    return 0;
}
