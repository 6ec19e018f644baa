#pragma once
// Base of every object that asks the application's notification bus for notifications by a pair of
// names (for instance "SQL" and a table name). The processor keeps its own list of what it asked
// for, so that destroying it withdraws everything, even while a notification is being delivered.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <map>
#include <memory>

class CxNotifyProcessor {
public:
    struct DTNotifyFor {
        CString sFirst;
        CString sSecond;
    };

    CxNotifyProcessor() = default;
    // Withdraws every request (ClearForNotifyList).
    virtual ~CxNotifyProcessor();
    CxNotifyProcessor(const CxNotifyProcessor&) = delete;
    CxNotifyProcessor& operator=(const CxNotifyProcessor&) = delete;

    // Called for each matching notification with the names as the sender gave them.
    virtual void OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) = 0;

    // Asks the application for the pair once; a repeated request does nothing.
    void RequestForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond);
    // Withdraws every recorded pair and empties the list; without an application object it does
    // nothing (the list is kept).
    void ClearForNotifyList();

private:
    // "$FIRST::$SECOND", upper-cased.
    std::map<CString, std::unique_ptr<DTNotifyFor>> m_notifyFor;
};
