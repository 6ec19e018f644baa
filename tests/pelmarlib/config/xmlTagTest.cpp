#include "pelmarlib/config/xmlTagCfg.h"

#include "tests/pelmarlib/app/PelmarAppFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree that knows: the root answers A and C; A answers B; B answers nothing. Every element logs
// its callbacks.
class Node : public xmlTagCfg {
public:
    Node(std::vector<std::string>& log, std::string id) : m_log(log), m_id(std::move(id)) {}

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        const std::string name = CString(pszName).ToUtf8();
        m_log.push_back(m_id + ".create " + name);
        if ((m_id == "A" && name == "B") || (m_id == "root" && (name == "A" || name == "C"))) {
            children.push_back(std::make_unique<Node>(m_log, name));
            return children.back().get();
        }
        return nullptr;
    }
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr&) override {
        m_log.push_back(m_id + ".open");
        return true;
    }
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override {
        m_log.push_back(m_id + ".text " + CString(pszText).ToUtf8() + " " + attr.GetAttr(u"k").ToUtf8());
        return true;
    }
    bool OnCloseTag(LPCTSTR, xmlTagCfgAttr&) override {
        m_log.push_back(m_id + ".close");
        return true;
    }

    std::vector<std::unique_ptr<Node>> children;

private:
    std::vector<std::string>& m_log;
    std::string m_id;
};

class Root : public xmlTagRootCfg {
public:
    Root() : tree(log, "root") {}
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        return tree.CreateTagObject(pszName, attr);
    }
    std::vector<std::string> log;
    Node tree;
};

TEST(xmlTagRoot, AncestorsAnswerUnknownChildren) {
    Root root;
    ASSERT_TRUE(root.ParseXML(u"<a k='1'>x<b><c k='2'>y</c></b></a>", nullptr, FALSE));
    // C is unknown to B and A, so the root answers it; its parent is B, where it is nested.
    EXPECT_EQ(root.log, (std::vector<std::string>{"root.create A", "A.open", "A.text x 1", "A.create B",
                                                  "B.open", "B.text  ", "B.create C", "A.create C",
                                                  "root.create C", "C.open", "C.text y 2", "C.close",
                                                  "B.text  ", "B.close", "A.text  1", "A.close"}));
    Node* a = root.tree.children[0].get();
    Node* b = a->children[0].get();
    Node* c = root.tree.children[1].get();
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(c->GetRootTag(), &root);
    EXPECT_EQ(root.GetRootTag(), &root);
}

TEST(xmlTagRoot, GivenElementReceivesTheTopLevelElement) {
    Root root;
    std::vector<std::string> log;
    Node receiver(log, "A");
    ASSERT_TRUE(root.ParseXML(u"<B/>", &receiver, FALSE));
    EXPECT_EQ(log, (std::vector<std::string>{"A.create B", "B.open", "B.close"}));
    EXPECT_EQ(receiver.children[0]->GetParent(), &receiver);
    // Errors go to the root that read, not to the receiver's chain.
    EXPECT_FALSE(root.ParseXML(u"<Q/>", &receiver, FALSE));
    EXPECT_EQ(root.GetErrors().GetCount(), 1);
}

// An element that does not take texts, and one that needs an attribute.
class Strict : public xmlTagRootCfg {
public:
    class Child : public xmlTagCfg {
    public:
        bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override {
            return xmlTagCfgBase::OnData(pszText, attr); // the refusing default
        }
    };
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        if (CString(pszName) == u"NEED") {
            need = attr.GetRequiredValue(u"ID", this);
            return &plain;
        }
        return CString(pszName) == u"STRICT" ? &child : nullptr;
    }
    Child child;
    xmlTagCfg plain;
    CString need = u"unset";
};

TEST(xmlTagRoot, RefusedTextAndMissingAttributes) {
    Strict root;
    EXPECT_FALSE(root.ParseXML(u"<strict>x</strict>", nullptr, FALSE));
    EXPECT_EQ(root.GetErrorString(TRUE),
              u"(18903) XML: Данные не обработаны\nx\n(18913) XML: Тег вернул ошибку\nSTRICT");

    // A missing required attribute is recorded and read as empty; reading goes on.
    EXPECT_TRUE(root.ParseXML(u"<need/>", nullptr, FALSE));
    EXPECT_EQ(root.need, u"");
    ASSERT_EQ(root.GetErrors().GetCount(), 1);
    EXPECT_EQ(root.GetErrors().GetAt(0)->nCode, 18905);
    // ... and is part of the next failure's text.
    EXPECT_FALSE(root.ParseXML(u"<other/>", nullptr, FALSE));
    EXPECT_EQ(root.GetErrorString(FALSE), u"(18905) XML: Обязательный атрибут пропущен\nID\n"
                                          u"(18912) XML: Тег не поддерживается\nOTHER");
}

class xmlTagRootApp : public PelmarAppFixture {};

TEST_F(xmlTagRootApp, ReportFlag) {
    Strict root;
    EXPECT_FALSE(root.ParseXML(u"<a b=1>", nullptr, TRUE));
    EXPECT_EQ(root.GetErrors().GetCount(), 0);
    EXPECT_NE(App().GetErrorMessage().Find(u"(18910) XML: Неожиданый сивол\nОжидается символ ' или \""), -1);
}

// An element that answers itself: the reader must not make it its own parent.
class SelfAnswering : public xmlTagCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR, xmlTagCfgAttr&) override { return this; }
};

TEST(xmlTagRoot, ElementAnsweringItselfStaysWithoutParent) {
    Strict root;
    SelfAnswering element;
    ASSERT_TRUE(root.ParseXML(u"<a><a/></a>", &element, FALSE));
    EXPECT_EQ(element.GetParent(), nullptr);
    EXPECT_EQ(element.GetRootTag(), &element);
}

} // namespace
