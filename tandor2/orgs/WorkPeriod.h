#pragma once
// The working period: the range of dates in which dated documents may be edited. Its first day is
// stored for all users of the workstation ("Key"/"SCPeriod", the digits of the last accepted
// closing code) with a signature ("Key"/"SCPeriodSign") so a hand-edited value counts as none; its
// length in months is the configuration's ClosePeriod. A closing code ("A-YYYY-MMDD-checksum")
// folds the checksums of the statements dated before its first day; only its digits count.

#include "pelmarlib/core/CxOleDateTime.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// Whether a dated document of that date may be entered or edited: never an invalid or future date;
// every other date when ClosePeriod is negative; otherwise the date's day must lie between the first
// and the last day of the stored period. A refusal for want of a period or of a period length is
// added to the application's errors.
BOOL IsDateInWorkPeriod(const COleDateTime& date);

// The first day of the stored working period (null code; invalid unless its signature matches), or
// of the period in a given code (trusted as given). *pSign gets the signature of the code's digits.
CxOleDateTime GetWorkPeriodStart(LPCTSTR pszCode = nullptr, CString* pSign = nullptr);
// The last day of the period that starts on the day: the end of its ClosePeriod-th month.
CxOleDateTime GetWorkPeriodEnd(const CxOleDateTime& firstDay);
// The configuration's ClosePeriod; 0 without a configuration.
int GetWorkPeriodMonths();

// Stores the digits of an accepted closing code as the workstation's working period, with their
// signature; false when they hold no valid first day or the all-users profile cannot be written.
bool StoreWorkPeriod(const CString& digits);

// The decimal digits of the text, in order.
CString DigitsOnly(LPCTSTR pszText);

// The closing code of the organisation's statements (-1: every statement of the database) dated
// before the first day; empty when the day is not valid or the statements cannot be read.
CString BuildCloseCode(LONG nOrgID, const COleDateTime& firstDay);
