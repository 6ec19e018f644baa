/*
 * Hashes an XML text in a normal form, so that two spellings of the same content give the same
 * digest. Canonicalize clears the state and runs the inherited reader, whose callbacks write tags,
 * sorted attributes and trimmed texts into m_canonical and set the signature's attributes aside.
 * The public calls then append their extra text to that same buffer and hash it. One object
 * therefore serves one text at a time, and its results hold until the next read.
 */
#include "pelmarlib/config/CXMLSign.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/except/Exception.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
bool IsSignElement(LPCTSTR pszName) {
    return CString(pszName).CompareNoCase(u"XMLSIGN") == 0;
}
} // namespace

CString CXMLSign::Digest(LPCTSTR pszText, int nLength) {
    // Two bytes per unit, low byte first whatever the machine's byte order: 'A' (0x0041) becomes
    // 41 00. The length must not be negative or exceed the text.
    std::vector<unsigned char> bytes(static_cast<size_t>(nLength) * 2);
    for (int i = 0; i < nLength; ++i) {
        bytes[static_cast<size_t>(i) * 2] = static_cast<unsigned char>(pszText[i] & 0xFF);
        bytes[static_cast<size_t>(i) * 2 + 1] = static_cast<unsigned char>(pszText[i] >> 8);
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string hex;
    // High half first: the byte 0xAF becomes "af", and the 32 bytes make 64 digits.
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 0xF];
    }
    return CString(std::move(hex));
}

bool CXMLSign::Canonicalize(LPCTSTR pszXML) {
    m_canonical.Reset();
    m_sSign.Empty();
    m_sSignDate.Empty();
    m_bInSign = false;
    GetErrorString(TRUE);
    return pszXML != nullptr && ParseXML(pszXML, nullptr, TRUE);
}

CString CXMLSign::CalcSign(LPCTSTR pszXML, LPCTSTR pszAppend) {
    if (!Canonicalize(pszXML))
        return CString();
    m_canonical.Append(pszAppend);
    return Digest(m_canonical.GetString(), m_canonical.GetLength());
}

CString CXMLSign::SignXML(LPCTSTR pszXML, LPCTSTR pszKey) {
    if (!Canonicalize(pszXML))
        return CString();
    // Copied before the key goes into the same buffer; a copy taken later would carry the key into
    // the result.
    const CString canonical = GetCanonical();
    // Read once, so the date hashed and the date written agree even around midnight. The hash
    // takes the key first, then the date, and a recomputation must keep that order.
    const CString date = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d");
    m_canonical.Append(pszKey);
    m_canonical.Append(date);
    const CString digest = Digest(m_canonical.GetString(), m_canonical.GetLength());
    CString result(u"<XML>");
    result += canonical;
    result += u"<XMLSIGN SignDate='";
    result += date;
    result += u"' Sign='";
    result += digest;
    result += u"'/></XML>";
    return result;
}

bool CXMLSign::CheckSign(LPCTSTR pszXML, LPCTSTR pszAppend) {
    // The read must come first, as it fills m_sSign. A signature element without a Sign attribute
    // leaves "@", which can never equal 64 hex digits.
    if (!Canonicalize(pszXML) || m_sSign.IsEmpty())
        return false;
    m_canonical.Append(pszAppend);
    return Digest(m_canonical.GetString(), m_canonical.GetLength()) == m_sSign;
}

// Handing out the same object for every element brings all callbacks to one buffer, in document
// order.
xmlTagCfgBase* CXMLSign::CreateTagObject(LPCTSTR, xmlTagCfgAttr&) {
    return this;
}

bool CXMLSign::OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (IsSignElement(pszName)) {
        m_bInSign = true;
        m_sSign = attr.GetAttr(u"SIGN", u"@");
        m_sSignDate = attr.GetAttr(u"SIGNDATE", u"");
        return true;
    }
    m_bInSign = false;
    std::vector<std::pair<CString, CString>> attrs;
    attrs.reserve(static_cast<size_t>(attr.GetMap().GetCount()));
    for (POSITION pos = attr.GetMap().GetStartPosition(); pos != nullptr;) {
        std::pair<CString, CString> a;
        attr.GetMap().GetNextAssoc(pos, a.first, a.second);
        attrs.push_back(std::move(a));
    }
    // The map's order of iteration is not fixed by the document, so sorting by name is what makes
    // the order of attributes irrelevant.
    std::sort(attrs.begin(), attrs.end(),
              [](const auto& a, const auto& b) { return a.first.Compare(b.first) < 0; });
    m_canonical.AppendChar(u'<');
    m_canonical.Append(pszName);
    for (const auto& [name, value] : attrs) {
        m_canonical.AppendChar(u' ');
        m_canonical.Append(name);
        m_canonical.Append(u"='");
        // Trims the value and escapes it: " a'b " is written as a#9b, so an apostrophe inside
        // cannot be taken for the closing quote.
        xml_detail::AppendSafeXMLData(m_canonical, value, true);
        m_canonical.AppendChar(u'\'');
    }
    m_canonical.AppendChar(u'>');
    return true;
}

bool CXMLSign::OnData(LPCTSTR pszText, xmlTagCfgAttr&) {
    if (!m_bInSign)
        xml_detail::AppendSafeXMLData(m_canonical, pszText, true);
    return true;
}

bool CXMLSign::OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr&) {
    if (IsSignElement(pszName)) {
        // Only the signature element is left out: what follows it counts again.
        m_bInSign = false;
        return true;
    }
    m_canonical.Append(u"</");
    m_canonical.Append(pszName);
    m_canonical.AppendChar(u'>');
    return true;
}

BOOL LoadSigningKey(CString& strKey) {
    // A variable that is set but empty counts as absent and the file is tried. The variable's
    // value is used whole, without trimming.
    if (const char* env = std::getenv("TANDOR2_SIGN_KEY"); env != nullptr && *env) {
        strKey = CString::FromUtf8(env);
        return TRUE;
    }
    BOOL bResolved = FALSE;
    const CString path = ReplaceFolderNames(u"%CommonAppData%\\sign.key", &bResolved);
    if (!bResolved)
        return FALSE;
    CString text;
    try {
        if (!LoadXML(path, text))
            return FALSE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    // Cut before trimming: a file that begins with a line break has an empty first line and yields
    // FALSE. strKey is left untouched on every failure.
    const int nEnd = text.FindOneOf(u"\r\n");
    if (nEnd >= 0)
        text = text.Left(nEnd);
    text.Trim();
    if (text.IsEmpty())
        return FALSE;
    strKey = text;
    return TRUE;
}
