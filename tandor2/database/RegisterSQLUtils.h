#pragma once
// Small lookups that forms and reports of the register share: the materials offered for choosing,
// the error line of a material that cannot be loaded, the own organisation's code, and the holder
// of an optional worker thread owned by the application object. The risk-group and referral-type
// names of reports are operations of sqlTable (CacheTables.h).

#include "pelmarlib/core/CCriticalSectionX.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/lists/CxListSelOrder.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <atomic>
#include <functional>
#include <memory>

// Adds to the error collection that the material of the code could not be loaded at the position.
void AddLoadMatError(int nPosition, int nMaterialCode);

// Fills the list with the materials and services that are not folders: consultations and referrals
// without the special flag and hidden items only when chosen, the chosen ones last in their chosen
// order. A chosen id missing from the directory is left out. False (and the list empty) when the
// directory cannot be read.
bool GetMaterialSelList(CxListSelOrderArray& list, const CxArray<int>& chosen);

// The cOrgID of the own organisation (orginf row 0); empty when there is none.
CString GetOwnOrgCode();

// Holds at most one worker thread. Stopping asks the worker to stop and waits; a worker that does
// not end in time is reported through the error collection and left running, never killed: a
// forced end would leave its locks and its connection in an unknown state.
class CWorkerThreadHolder {
public:
    // How long the holder's end waits for its worker.
    static constexpr DWORD kDestructorWaitMs = 10000;

    CWorkerThreadHolder();
    ~CWorkerThreadHolder();
    CWorkerThreadHolder(const CWorkerThreadHolder&) = delete;
    CWorkerThreadHolder& operator=(const CWorkerThreadHolder&) = delete;

    // Runs the work on a thread of its own; the work returns once its flag asks it to stop. A
    // worker already held is stopped first; false when it does not end.
    using Work = std::function<void(const std::atomic<bool>& stopRequested)>;
    bool Start(Work work, DWORD nStopWaitMs = kDestructorWaitMs);
    // Asks the worker to stop and waits up to the time given; true when no worker runs afterwards.
    bool Stop(DWORD nWaitMs);
    bool IsHolding();

private:
    struct Worker;
    CCriticalSectionX m_lock;
    std::shared_ptr<Worker> m_pWorker;
};
