#pragma once
// The keys trusted for the senders of exchange packages: one dbsettings variable per organisation,
// "ExchangeKey." + the hex of the UTF-8 of its code's one form (OrgCodeKey), or where that name
// would not fit the column, "ExchangeKey.=" + a digest of that form; the value is the key in hex. Only that
// variable speaks for a code; earlier builds named the variables by the code's own bytes or by the earlier
// one form, and the first start of this build converts them once.

#include "platform/base/string/CString.h"

#include <vector>

class CxSQL;

CString ExchangeKeyVariable(const CString& code);
// The code a key variable is named by; false for any other variable, a digest name, or a name that
// is no code.
bool ExchangeKeyCode(const CString& variable, CString& code);
// Forgets every key variable whose code compares equal to the code, however it is spelt; false
// when the server refused (nothing is then forgotten).
bool ForgetExchangeKeys(CxSQL* pSQL, const CString& code);
// Once per database ("ExchangeKeyForm" in dbsettings): every key variable goes to the one
// organisation of the codes whose code it was stored for, under that code's variable; a key that
// fits none or several of them, or whose organisation has another key too, is dropped, and the
// system log names it (that sender's next package is a first package). One transaction; false
// when the server refused, and the conversion is tried at the next start.
bool ConvertExchangeKeys(CxSQL* pSQL, const std::vector<CString>& codes);
