#pragma once
// A keyed digest over an XML text that does not depend on the case of names, the order and quoting
// of attributes, blanks around texts or the signature element: the text is rewritten into a
// canonical form, the appended text (the key) added, and SHA-256 taken over the UTF-16LE units.

#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/core/CAccStringT.h"

class CXMLSign : public xmlTagRootCfg {
public:
    // The digest as 64 lower-case hex digits; empty when the reader rejects the text (the errors go
    // to the application), so a text that cannot be read never has a digest.
    CString CalcSign(LPCTSTR pszXML, LPCTSTR pszAppend = nullptr);
    // "<XML>" + the canonical form + "<XMLSIGN SignDate='date' Sign='digest'/></XML>", where the
    // digest covers the canonical form, the key and today's date ("%Y-%m-%d"). Empty when the text
    // cannot be read.
    CString SignXML(LPCTSTR pszXML, LPCTSTR pszKey = nullptr);
    // The Sign of the document's XMLSIGN element equals the digest of its canonical form followed
    // by the appended text. False for an unreadable text or one without a signature.
    bool CheckSign(LPCTSTR pszXML, LPCTSTR pszAppend = nullptr);

    // The canonical form of the last text read.
    CString GetCanonical() const { return CString(m_canonical.GetString(), m_canonical.GetLength()); }
    // The Sign attribute of the last XMLSIGN element of the last text read ("@" when it had none).
    const CString& GetSignRead() const { return m_sSign; }
    // The SignDate attribute of that element.
    const CString& GetSignDate() const { return m_sSignDate; }

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override;
    bool OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    // The digest of a text's UTF-16LE units.
    static CString Digest(LPCTSTR pszText, int nLength);

private:
    // Reads the text afresh into the canonical form; false when the reader rejects it.
    bool Canonicalize(LPCTSTR pszXML);

    CAccStringT m_canonical;
    CString m_sSign;
    CString m_sSignDate;
    bool m_bInSign = false;
};

// The deployment's signing key: the environment variable TANDOR2_SIGN_KEY, else the first line of
// the file "%CommonAppData%\sign.key" (UTF-8). FALSE when neither is set, so the caller can treat a
// configuration as unsigned rather than verified.
BOOL LoadSigningKey(CString& strKey);
