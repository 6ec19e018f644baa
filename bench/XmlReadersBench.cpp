// Reading a configuration-like document of about 20 MB (a language with its dictionary: nested
// elements, attributes in both quotes, "#" codes, Cyrillic text, blank runs between elements) with
// each reader: the XML2 reader and the xmlTag reader into one object that takes everything, and the
// xmlTag reader into the language classes themselves.
#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/config/XmlBoundClasses.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const CString& Document() {
    static const CString text = [] {
        std::u16string s =
            u"<?xml version='1.0' encoding='utf-8'?>\n<_baseLanguage Name='ru' Title='Русский' "
            u"CodePage='1251' BuildID='7'>\n<Dic>\n";
        size_t bytes = s.size();
        for (int i = 0; bytes < 20u * 1024u * 1024u; ++i) {
            std::u16string n;
            for (int v = i; v > 0 || n.empty(); v /= 10)
                n.insert(n.begin(), static_cast<char16_t>(u'0' + v % 10));
            const std::u16string line = u"  <T I=\"msg" + n + u"\" O='Сообщение номер " + n +
                                        u" #1важное#2' S='Message " + n + u" #9quoted#9'>комментарий</T>\n";
            s += line;
            bytes += line.size() + 20; // Cyrillic letters take two bytes in UTF-8
        }
        s += u"</Dic>\n</_baseLanguage>\n";
        return CString(std::move(s));
    }();
    return text;
}

void SetLabel(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Document().GetLength() * 2);
}

class AnyXml2 : public _XML2Tag {
public:
    _XML2Tag* CreateTagObject(LPCTSTR, _XMLData*) override { return this; }
};

void BM_XML2Parser(benchmark::State& state) {
    const CString& text = Document();
    for (auto _ : state) {
        AnyXml2 sink;
        XML2Parser parser(&sink);
        benchmark::DoNotOptimize(parser.ParseXML(text, nullptr, FALSE));
    }
    SetLabel(state);
}

class AnyTag : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR, xmlTagCfgAttr&) override { return this; }
    bool OnData(LPCTSTR, xmlTagCfgAttr&) override { return true; }
};

void BM_xmlTagRoot(benchmark::State& state) {
    const CString& text = Document();
    for (auto _ : state) {
        AnyTag sink;
        benchmark::DoNotOptimize(sink.ParseXML(text, nullptr, FALSE));
    }
    SetLabel(state);
}

void BM_xmlTagRootIntoLanguage(benchmark::State& state) {
    const CString& text = Document();
    for (auto _ : state) {
        _baseLanguage lang;
        benchmark::DoNotOptimize(lang.ParseXML(text, nullptr, FALSE));
        state.counters["entries"] = lang.m_Dic.GetCount();
    }
    SetLabel(state);
}

BENCHMARK(BM_XML2Parser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_xmlTagRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_xmlTagRootIntoLanguage)->Unit(benchmark::kMillisecond);

} // namespace
