#pragma once
// The register's own tables of the data model over the data set's database (no prefix), as the
// program holds them after its start; made and linked once, whoever asks first.

#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/database/DataDictionary.h"

namespace bench {

inline void LinkRegisterTables() {
    if (g_pTableClientData != nullptr)
        return;
    CxDatabase::SetPrefix(u"");
    if (g_pDatabase == nullptr)
        g_pDatabase = new CxDatabase;
    g_SelfTablesTandor.CreateTables();
    g_SelfTablesTandor.LinkTables();
}

} // namespace bench
