#pragma once
// The message bus: processors register for a message under a rank and are called in rank order
// (equal ranks in registration order) until one ends the delivery. A send walks a snapshot of the
// message's processors under the bus's re-entrant lock, so a processor may send, register or
// unregister from inside its handler; one that is unregistered (or destroyed) during a send is not
// called afterwards, one registered during a send is called from the next send on.

#include "pelmarlib/core/CCriticalSectionX.h"
#include "pelmarlib/core/CvBaseClass.h"

#include <map>
#include <vector>

// Messages in use.
enum : UINT {
    mqConfigLoaded = 20159, // the configuration and its language are loaded: translate titles again
};

class CvMessageQueryProcessor {
public:
    enum RESULT {
        rProcessed = 0, // the next processor is asked
        rHandled = 1,   // no further processor is asked
        rNotProcessed = 2,
        rStop = 3, // no further processor is asked
    };

    CvMessageQueryProcessor() = default;
    // A copy takes the registered flag along (the registrations themselves stay the original's).
    CvMessageQueryProcessor(const CvMessageQueryProcessor&) = default;
    CvMessageQueryProcessor& operator=(const CvMessageQueryProcessor&) = default;
    // Leaves the bus when registered.
    virtual ~CvMessageQueryProcessor();

    virtual RESULT vProcessMessage(UINT nMessage, CvBaseClass* pData) = 0;

    int IsRegistered() const { return m_bRegistered; }

private:
    friend class CvMessageQuery;
    int m_bRegistered = 0;
};

class CvMessageQuery {
public:
    CvMessageQuery() = default;
    CvMessageQuery(const CvMessageQuery&) = delete;
    CvMessageQuery& operator=(const CvMessageQuery&) = delete;
    // Every processor still registered is taken off.
    ~CvMessageQuery();

    BOOL RegisterQueryProcessor(CvMessageQueryProcessor* pProcessor, UINT nMessage, int nRank);
    // nMessage (UINT)-1 means every message. TRUE when the processor is then registered nowhere.
    BOOL UnregisterQueryProcessor(CvMessageQueryProcessor* pProcessor, UINT nMessage);
    // rNotProcessed when nothing is registered for the message; else the last processor's result.
    CvMessageQueryProcessor::RESULT vSendMessage(UINT nMessage, CvBaseClass* pData);

private:
    struct Entry {
        CvMessageQueryProcessor* pProcessor; // not owned
        int nRank;
    };
    bool IsRegisteredFor(CvMessageQueryProcessor* pProcessor, UINT nMessage) const;

    std::map<UINT, std::vector<Entry>> m_messages;
    // Counts removals, so a send checks its snapshot only after one happened.
    unsigned m_nRemovals = 0;
    CCriticalSectionX m_lock;
};

// The library's bus.
extern CvMessageQuery g_MQ;
