#pragma once
// A named group of options on a page. A derived class holds its options as members, declares them
// in its constructor and gives their texts in vProcessMessage, which runs again on every language
// reload (mqConfigLoaded) so the titles follow the dictionary.

#include "pelmarlib/config/COption.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CvMessageQuery.h"

#include <initializer_list>

class COptionsPage;

class COptionsGroup : public CvBaseClass, public CvMessageQueryProcessor {
public:
    COptionsGroup(COptionsPage* pPage, LPCTSTR pszName);
    COptionsGroup(const COptionsGroup&) = delete;
    COptionsGroup& operator=(const COptionsGroup&) = delete;
    // The processor base takes the group off the bus.
    ~COptionsGroup() override;

    // The group title, translated at every call.
    virtual CString GetTitle() = 0;

    LPCTSTR GetName() const { return m_sName; }
    COptionsPage* GetPage() const { return m_pPage; }
    int GetOptionsCount() const { return static_cast<int>(m_options.GetSize()); }
    // Null outside 0..GetOptionsCount()-1.
    COption* GetOption(int nIndex) const;

protected:
    struct OptionText {
        COption* pOption;
        LPCTSTR pszName;
        LPCTSTR pszTitle;   // Russian, translated here
        LPCTSTR pszComment; // Russian, translated here; empty for none
    };

    // The end of a derived constructor: joins the bus for mqConfigLoaded and gives the options
    // their texts, adding them to the group.
    void Declare();
    // The body of a derived vProcessMessage. The options are added only when the group itself is
    // the sender (the call from Declare), so a reload re-translates without adding them again.
    RESULT DescribeOptions(UINT nMessage, CvBaseClass* pSender, LPCTSTR pszKey,
                           std::initializer_list<OptionText> options);

private:
    COptionsPage* m_pPage;       // not owned
    CString m_sName;             // never translated
    CxArray<COption*> m_options; // members of the derived class, not owned
};

// The members every group class declares: the constructor from its page, the texts of its options
// (vProcessMessage) and its title.
#define DECLARE_OPTIONS_GROUP(cls)                                                                           \
public:                                                                                                      \
    explicit cls(COptionsPage* pPage);                                                                       \
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;                                    \
    CString GetTitle() override;

// The constructor (the option members are made first, with their defaults) and the title, translated
// under "<class>::GetTitle".
#define IMPLEMENT_OPTIONS_GROUP(cls, name, title)                                                            \
    cls::cls(COptionsPage* pPage) : COptionsGroup(pPage, name) {                                             \
        Declare();                                                                                           \
    }                                                                                                        \
    CString cls::GetTitle() {                                                                                \
        return TranslateOptionText(title, u"" #cls "::GetTitle");                                            \
    }
