#pragma once
// The rows both trainings reports show, as a hand statement gives them: a row a block and key, its
// block (0 the period, 1 per topic, 2 per audience), key, trainings, listeners, unique people and
// hours. On the page each block's head row, its sums and the period's unique people, stands before
// the block's rows; a row's label is its topic's or audience's title.

#include "pelmarlib/dbmodel/CxSQL.h"
#include "tests/support/benchdata/BenchData.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reportbench {

// A row's counts: trainings, listeners, unique people, then the hours.
using TrainingCounts = std::vector<long>;

// The topics' titles by id, as the sample configuration's list "TrainingCat" gives them, read from
// its file.
inline std::map<long, std::string> TrainingTopicTitles() {
    std::ifstream in(benchdata::DefaultConfigPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string config = text.str();
    std::map<long, std::string> titles;
    const size_t start = config.find("<TrainingCat>"), end = config.find("</TrainingCat>");
    if (start == std::string::npos || end == std::string::npos)
        return titles;
    const std::string list = config.substr(start, end - start);
    const auto attribute = [](const std::string& item, const char* name) {
        const std::string key = std::string(" ") + name + "=\"";
        const size_t at = item.find(key);
        return at == std::string::npos
                   ? std::string()
                   : item.substr(at + key.size(), item.find('"', at + key.size()) - at - key.size());
    };
    for (size_t item = list.find("<Item"); item != std::string::npos; item = list.find("<Item", item + 5)) {
        const std::string element = list.substr(item, list.find("/>", item) - item);
        titles[std::strtol(attribute(element, "ID").c_str(), nullptr, 10)] = attribute(element, "Title");
    }
    return titles;
}

// The audiences' titles, as the program names them.
inline std::string AudienceTitle(long nFor) {
    static const char* const kTitles[] = {"для клиентов проекта", "для работников",  "для милиции",
                                          "для докторов",         "для журналистов", "для других категорий"};
    return nFor >= 1 && nFor <= 6 ? kTitles[nFor - 1] : "audience " + std::to_string(nFor);
}

// The page's rows from the statement's (none when pRows is null), with their labels in pLabels
// (when not null); false, written, when it fails.
inline bool TrainingRowsByHand(CxSQL& sql, const CString& statement, std::vector<TrainingCounts>* pRows,
                               std::vector<std::string>* pLabels = nullptr) {
    CxResult rows = sql.Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     sql.GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    static const std::map<long, std::string> topics = TrainingTopicTitles();
    long nUnique = 0;
    std::vector<TrainingCounts> blocks[3];
    std::vector<std::string> labels[3];
    while (rows.FetchRow()) {
        const int k = static_cast<int>(rows.LFieldValue(LONG{0}));
        const TrainingCounts row = {rows.LFieldValue(2), rows.LFieldValue(3), rows.LFieldValue(4),
                                    rows.LFieldValue(5)};
        if (k == 0) {
            nUnique = row[2];
        } else if (k <= 2) {
            const long id = rows.LFieldValue(LONG{1});
            const auto topic = topics.find(id);
            blocks[k].push_back(row);
            labels[k].push_back(k == 2                  ? AudienceTitle(id)
                                : topic != topics.end() ? topic->second
                                                        : "topic " + std::to_string(id));
        }
    }
    if (pRows == nullptr)
        return true;
    pRows->clear();
    if (pLabels != nullptr)
        pLabels->clear();
    for (int k = 1; k <= 2; ++k) {
        TrainingCounts head = {0, 0, nUnique, 0};
        for (const TrainingCounts& row : blocks[k])
            for (int i : {0, 1, 3})
                head[i] += row[i];
        pRows->push_back(head);
        pRows->insert(pRows->end(), blocks[k].begin(), blocks[k].end());
        if (pLabels != nullptr) {
            pLabels->push_back(k == 1 ? "По теме, Всего" : "Целевая группа");
            pLabels->insert(pLabels->end(), labels[k].begin(), labels[k].end());
        }
    }
    return true;
}

} // namespace reportbench
