#pragma once
// Document templates tie a document class to its frame and view classes and to one resource id
// (menu, accelerators and the document string "window title\ndocument name\nnew name\nfilter\n
// extension\ntype id\ntype name"). CMultiDocTemplate keeps any number of open documents, each in its
// own MDI child frames. CDocManager holds the application's templates.

#include "platform/afx/CDocument.h"
#include "platform/afx/collections/CList.h"
#include "platform/win/Handles.h"

class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    ~CDocTemplate() override;

    // Reads the document string (and, for the multiple-document template, the menu and accelerators).
    virtual void LoadTemplate();
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;

    virtual CDocument* CreateNewDocument();
    // A frame for the document (with a view of the template's view class), based on pOther when given.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);

    UINT GetResourceID() const { return m_nIDResource; }
    CRuntimeClass* m_pDocClass = nullptr;
    CRuntimeClass* m_pFrameClass = nullptr;
    CRuntimeClass* m_pViewClass = nullptr;
    BOOL m_bAutoDelete = TRUE;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                 CRuntimeClass* pViewClass);

    UINT m_nIDResource;
    CString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass);
    ~CMultiDocTemplate() override;

    void LoadTemplate() override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    POSITION GetFirstDocPosition() const override { return m_docList.GetHeadPosition(); }
    CDocument* GetNextDoc(POSITION& rPos) const override { return m_docList.GetNext(rPos); }
    // A new document (null path) or one read from the file, in a new frame; null when any step fails,
    // with nothing left behind.
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;

protected:
    CList<CDocument*, CDocument*> m_docList;
    UINT m_nUntitledCount = 0;
};

class CDocManager : public CObject {
public:
    CDocManager() = default;
    ~CDocManager() override; // deletes the templates

    virtual void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return m_templateList.GetNext(pos); }
    // An open document with the path is activated; otherwise the template whose extension matches
    // (else the first) opens it.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    virtual int GetOpenDocumentCount();
    virtual void OnFileNew();
    // Asks for an existing file, with each template's filter and all files last, and opens it;
    // nothing when the user cancels.
    virtual void OnFileOpen();

protected:
    CList<CDocTemplate*, CDocTemplate*> m_templateList;
};

namespace afx_detail {
// The template's entry of a file picker's filter ("description|*.ext|"), empty when it names no
// extension; the description is its filter name, else the mask itself.
CString TemplateFilter(const CDocTemplate* pTemplate);
// The last entry of the framework's pickers.
inline constexpr LPCTSTR kAllFilesFilter = u"*.*|*.*||";
} // namespace afx_detail
