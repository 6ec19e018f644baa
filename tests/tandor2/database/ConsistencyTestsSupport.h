#pragma once
// The register's consistency tests are in their group through static factories until the first
// application of the process goes (it clears the registry); a test that runs them puts them back
// in their order.

#include "pelmarlib/core/CvBaseClass.h"
#include "tandor2/database/ConsistencyTests.h"

inline void RegisterConsistencyTests() {
    CvSR_Registrator::Group* pGroup = CvSR_Registrator::FindSRGroup(vsrgDatabaseChecks);
    if (pGroup != nullptr && pGroup->GetSize() != 0)
        return;
#define TANDOR_REREGISTER(T)                                                                                 \
    CvSR_Registrator::RegisterObject(&g_CCTR_##T##_CvDBTest_Container, vsrgDatabaseChecks);
    TANDOR_DBTESTS(TANDOR_REREGISTER)
#undef TANDOR_REREGISTER
}
