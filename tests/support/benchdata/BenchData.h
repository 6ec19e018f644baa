#pragma once
// The benchmarks' data set: a register database made by the register's own creation script and
// updater, then filled from a seed with clients, directories, statements and trainings whose list
// ids come from the sample deployment's configuration. The same seed and scale give the same rows.

#include "platform/base/string/CString.h"

#include <cstdint>
#include <string>
#include <vector>

class CxMySQL;

namespace benchdata {

struct Options {
    CString database = u"pelmar_benchdata";
    std::uint64_t seed = 1;
    // 1 is the full set (100 000 clients, 50 000 statements, 1 000 000 visit lines); 0.01 a quick run.
    double scale = 1.0;
    // The deployment's configuration, a native path; empty takes deploy/sample-config.xml.
    std::string configPath;
    // Progress lines on stderr.
    bool verbose = false;
    // The directories' size: the organisations (row 0 the own one, at least 2), the service points,
    // and towns added beside the configuration's, ten to a region of their own (0: none).
    int organisations = 5;
    int servicePoints = 200;
    int extraTowns = 0;
    // Returning clients: a tenth of the statements fall in the year before the working period, so
    // their clients are no new ones in it, and some clients of each organisation (up to 100) come to
    // its statements in turn, about four times a month each, so each is seen every month.
    bool returningClients = false;
};

// The settings row a data set made with returningClients holds (cVariable, cValue "1").
inline constexpr const char16_t* kReturningClientsSetting = u"BenchData.ReturningClients";

struct TableRows {
    std::string table;
    long long rows = 0;
};

struct Report {
    double seconds = 0;       // the whole run, creation and update included
    double schemaSeconds = 0; // creation script and updater
    std::vector<TableRows> tables;
};

// The sample deployment's configuration in the checkout.
std::string DefaultConfigPath();

// Drops and creates the database on the connection's server, brings it to the current schema version
// and fills it. The connection becomes the application's connection for the run (the updater works
// on it) and the previous one is put back. An application object must exist (the updater compares
// the register's name). False with the reason in error.
bool MakeBenchData(CxMySQL& sql, const Options& options, Report& report, std::string& error);

} // namespace benchdata
