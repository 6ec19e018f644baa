#pragma once
// Objects and byte buffers as Base64 text: the object's archive (class record, then its own
// serialisation) in lines of 76 characters separated by CR LF.

#include "platform/base/Types.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/string/CString.h"

class CObject;
struct CRuntimeClass;

// The memory file of the packers: grows in steps of 1024 bytes.
class CMemoryStringFile : public CMemFile {
public:
    CMemoryStringFile() : CMemFile(1024) {}
};

CString Pack(const CObject* pObject);
CStringA PackA(const CObject* pObject);

// A new object of the expected class (or one derived from it), owned by the caller; null for an
// empty text, a null class, damaged data or a record of any other class. Never throws.
CObject* Unpack(LPCTSTR pszText, const CRuntimeClass* pClass);
CObject* UnpackA(LPCSTR pszText, const CRuntimeClass* pClass);

// 0 bytes give an empty text.
CString PackUUE(const BYTE* pBytes, int nCount);
// A new byte array (free it with delete[]) and its count; null and 0 for an empty text. Characters
// outside the alphabet are skipped.
BYTE* UnpackUUE(LPCTSTR pszText, int& nCount);
