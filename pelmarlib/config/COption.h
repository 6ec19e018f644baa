#pragma once
// Options: typed values with a default, kept in the application profile in the section
// "<page>\<group>" under the option's name. An option holds no value of its own: Get reads the
// profile at every call and Set writes it at once, so the next reader sees a change.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class COptionsGroup;

class COption {
public:
    enum OT { otBool = 0, otInt = 1, otString = 2 };

    COption() = default;
    COption(const COption&) = default;
    COption& operator=(const COption&) = default;
    virtual ~COption() = default;

    virtual OT GetOptionType() const = 0;

    // The profile section: the page name, a backslash and the group name, as they are. Empty for
    // an option that belongs to no group yet.
    CString GetPath() const;
    void SetData(COptionsGroup* pGroup, LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszComment);

    const CString& GetTitle() const { return m_sTitle; }
    const CString& GetName() const { return m_sName; }
    const CString& GetComment() const { return m_sComment; }
    COptionsGroup* GetGroup() const { return m_pGroup; }

protected:
    // An option without a section or name has no place in the profile: it reads its default and
    // writes nothing.
    bool HasPlace() const;

    CString m_sTitle;                  // translated
    CString m_sName;                   // the profile entry, never translated
    CString m_sComment;                // translated, may be empty
    COptionsGroup* m_pGroup = nullptr; // not owned
};

// The stored number of a yes/no or integer option.
class CNumberOption : public COption {
public:
    int GetDefault() const { return m_nDefault; }
    int Get() const;
    // Returns the value given, whether or not the profile took it.
    int Set(int nValue);

protected:
    explicit CNumberOption(int nDefault) : m_nDefault(nDefault) {}

private:
    int m_nDefault;
};

// A yes/no option: any non-zero stored value means yes.
class CBoolOption : public CNumberOption {
public:
    explicit CBoolOption(int nDefault) : CNumberOption(nDefault) {}
    OT GetOptionType() const override { return otBool; }
};

class CIntOption : public CNumberOption {
public:
    explicit CIntOption(int nDefault) : CNumberOption(nDefault) {}
    OT GetOptionType() const override { return otInt; }
};

class CStringOption : public COption {
public:
    explicit CStringOption(LPCTSTR pszDefault) : m_sDefault(pszDefault ? pszDefault : u"") {}
    OT GetOptionType() const override { return otString; }
    const CString& GetDefault() const { return m_sDefault; }
    CString Get() const;
    LPCTSTR Set(LPCTSTR pszValue);

private:
    CString m_sDefault;
};

// The dictionary's text for an option, group or page title, adding a missing text; the text itself
// while there is no application.
CString TranslateOptionText(LPCTSTR pszText, LPCTSTR pszKey);
