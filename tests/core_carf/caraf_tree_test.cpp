// The parsed description tree against what a Xerces-C DOM parser (set up as the readers used to set theirs)
// shows for the same text: elements, attributes in order, text runs split where the DOM splits its text
// nodes, CDATA sections, and each element's text content. Comments and processing instructions are left
// out of both: the tree does not keep them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "core/caraf/caraf_document.h"

namespace {

namespace xc = xercesc;

std::string Printable(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Holds a backslash, "u", four hex digits and the terminator, 7 bytes. A char16_t
            // never needs more than four digits; a character outside the basic plane comes out as
            // two escapes, one for each surrogate.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

// Turns a null pointer into an empty view. The view owns nothing, so it is good only while the DOM
// node behind it lives.
std::u16string_view View(const XMLCh* text)
{
    return text ? std::u16string_view(text, xc::XMLString::stringLen(text)) : std::u16string_view();
}

// NAME[a=1,b=2]{T"text" C"cdata" CHILD{...}}, with each element's text content checked on the way.
std::string Dump(const caraf::Node* element, std::string& textContents)
{
    std::string out = Printable(element->Name()) + "[";
    // The attributes are printed in the order the tree holds them, without sorting, so that the
    // comparison covers the order too.
    for (size_t i = 0; i < element->AttributeCount(); ++i) {
        const caraf::Attribute& attribute = element->Attributes()[i];
        out += (i ? "," : "") + Printable(attribute.Name()) + "=" + Printable(attribute.Value());
    }
    out += "]{";
    for (const caraf::Node* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (child != element->FirstChild())
            out += " ";
        if (child->IsElement())
            out += Dump(child, textContents);
        else
            out += (child->kind() == caraf::Node::Kind::kCData ? "C\"" : "T\"") + Printable(child->Value()) + "\"";
    }
    // Added after the children have added theirs, so inner elements come first: <a>x<b>y</b></a>
    // gives "y|xy|". The other overload must add at the same point or the lists would not match.
    textContents += Printable(element->TextContent()) + "|";
    return out + "}";
}

std::string Dump(const xc::DOMElement* element, std::string& textContents)
{
    std::string out = Printable(View(element->getNodeName())) + "[";
    const xc::DOMNamedNodeMap* attributes = element->getAttributes();
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
        const xc::DOMNode* attribute = attributes->item(i);
        out += (i ? "," : "") + Printable(View(attribute->getNodeName())) + "=" +
               Printable(View(attribute->getNodeValue()));
    }
    out += "]{";
    // A flag is needed here, since the first child may be a comment that is skipped; comparing
    // with getFirstChild() would then put a space before the first item shown.
    bool first = true;
    for (const xc::DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        const auto type = child->getNodeType();
        // Skipped nodes still leave their mark: a comment between "x" and "y" keeps them two text
        // nodes, shown as T"x" T"y".
        if (type != xc::DOMNode::ELEMENT_NODE && type != xc::DOMNode::TEXT_NODE &&
            type != xc::DOMNode::CDATA_SECTION_NODE)
            continue;
        if (!first)
            out += " ";
        first = false;
        if (type == xc::DOMNode::ELEMENT_NODE)
            out += Dump(static_cast<const xc::DOMElement*>(child), textContents);
        else
            out += (type == xc::DOMNode::CDATA_SECTION_NODE ? "C\"" : "T\"") +
                   Printable(View(child->getNodeValue())) + "\"";
    }
    textContents += Printable(View(element->getTextContent())) + "|";
    return out + "}";
}

// Both strings stay empty when the text was refused, so two refusals compare as equal.
struct Parsed {
    bool ok = false;
    std::string tree;
    std::string textContents;
};

// The caller passes the document in, so that one can be used for many texts. The result holds
// strings of its own and stays valid when the next parse replaces the tree.
Parsed ParseOurs(caraf::Document& document, const std::string& text)
{
    Parsed out;
    out.ok = document.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()) == caraf::ParseResult::kOk;
    if (out.ok)
        out.tree = Dump(document.Root(), out.textContents);
    return out;
}

// The DOM parser with the settings the readers had: no validation, namespaces, schema or outside DTD, no
// default entity resolution, no entity reference nodes, the same expansion cap.
Parsed ParseWithDom(const std::string& text)
{
    // Xerces-C has to be initialised before any of its objects is made, so this comes before the
    // security manager and the parser.
    caraf::EnsureXercesStarted();
    // The parser keeps only pointers to the security manager and the error handler, so both are
    // declared before it and are destroyed after it.
    xc::SecurityManager security;
    // One &d; of the entity bomb below already exceeds this: it takes 1 + 10 + 100 + 1000 = 1111
    // expansions.
    security.setEntityExpansionLimit(1000);
    xc::HandlerBase errors;
    xc::XercesDOMParser parser;
    parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    // Without reference nodes, replaced text joins the text around it, which is how the expected
    // trees show it.
    parser.setCreateEntityReferenceNodes(false);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&errors);
    xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "dom");
    Parsed out;
    // HandlerBase throws on fatal errors and ignores plain ones, so a refusal can arrive as an
    // exception or only as an error count. The exception types of Xerces-C have no common base,
    // hence the catch for everything.
    try {
        parser.parse(source);
        out.ok = parser.getErrorCount() == 0 && parser.getDocument() != nullptr &&
                 parser.getDocument()->getDocumentElement() != nullptr;
    } catch (...) {
        out.ok = false;
    }
    // Has to happen before the return, because the parser owns the DOM document and takes it along
    // when it is destroyed.
    if (out.ok)
        out.tree = Dump(parser.getDocument()->getDocumentElement(), out.textContents);
    return out;
}

struct Case {
    const char* name;
    std::string text;
    const char* tree;  // null: refused
};

// Each text goes through both parsers, and each verdict and tree is held against the table, not
// just against the other parser's.
TEST(CarafTreeTest, ShowsWhatADomOfTheSameTextShows)
{
    const Case cases[] = {
        {"text, comment, text, CDATA, PI, text",
         "<a>x<!--c-->y<![CDATA[<z>]]><?p d?>w</a>", "a[]{T\"x\" T\"y\" C\"<z>\" T\"w\"}"},
        {"adjacent CDATA sections and an empty one", "<a><![CDATA[1]]><![CDATA[]]><![CDATA[2]]>3</a>",
         "a[]{C\"1\" C\"\" C\"2\" T\"3\"}"},
        {"white space between elements, line ends normalised", "<a>\r\n  <b/>\t\r\n</a>",
         "a[]{T\"\\u000A  \" b[]{} T\"\\u0009\\u000A\"}"},
        {"attributes in name order, empty, normalised but for references",
         "<a z=\"1\" a=\"\" m=\"x&#9;y\nz\" b='&quot;&lt;' B=\"\"/>", "a[B=,a=,b=\"<,m=x\\u0009y z,z=1]{}"},
        {"nested elements of the same name", "<a><a>1</a><b/><a>2<a>3</a></a></a>",
         "a[]{a[]{T\"1\"} b[]{} a[]{T\"2\" a[]{T\"3\"}}}"},
        {"references join the text around them",
         "<a>x&amp;y&#x3042;&#65;z</a>", "a[]{T\"x&y\\u3042Az\"}"},
        {"an internal entity with markup",
         "<!DOCTYPE a [<!ENTITY e \"<b>in</b>tail\"><!ENTITY v \"V\">]><a k=\"&v;&v;\">x&e;y</a>",
         "a[k=VV]{T\"x\" b[]{T\"in\"} T\"taily\"}"},
        {"defaults of the internal subset join the written attributes",
         "<!DOCTYPE a [<!ATTLIST a d CDATA \"def\" x CDATA #IMPLIED f CDATA #FIXED \"F\"><!-- c -->]>"
         "<a x=\"1\"><!-- in --></a>",
         "a[d=def,f=F,x=1]{}"},
        {"an element content model keeps its white space",
         "<!DOCTYPE a [<!ELEMENT a (b)*><!ELEMENT b EMPTY>]><a> <b/> </a>", "a[]{T\" \" b[]{} T\" \"}"},
        {"names with colons and xmlns attributes stay as written",
         "<p:a xmlns=\"u\" xmlns:p=\"v\" p:x=\"1\"><p:b/></p:a>", "p:a[p:x=1,xmlns=u,xmlns:p=v]{p:b[]{}}"},
        {"text outside the root is not kept", "<?xml version=\"1.0\"?>\n<!-- c -->\n<a>t</a>\n<!-- d -->\n",
         "a[]{T\"t\"}"},
        {"UTF-8 text", "<a n=\"\xE6\x97\xA5\">\xE6\x9C\xAC</a>", "a[n=\\u65E5]{T\"\\u672C\"}"},
        {"an outside DTD is never read", "<!DOCTYPE a SYSTEM \"/nonexistent/a.dtd\"><a/>", "a[]{}"},
        {"nor fetched", "<!DOCTYPE a PUBLIC \"-//x//a\" \"http://127.0.0.1:9/a.dtd\" [<!ENTITY i \"I\">]><a>&i;</a>",
         "a[]{T\"I\"}"},
        // Texts that declare nothing of their own go to the faster well-formedness scanner, which skips the
        // document type declaration unread: whatever may declare something must still reach the full one.
        {"a quoted \">\" before an internal subset",
         "<!DOCTYPE a SYSTEM \"x>y\" [<!ENTITY e \"E\">]><a>&e;</a>", "a[]{T\"E\"}"},
        {"a declaration in a comment before the real one",
         "<!-- <!DOCTYPE a> --><!DOCTYPE a [<!ATTLIST a d CDATA \"def\">]><a/>", "a[d=def]{}"},
        {"a code page 932 text with an internal subset",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><!DOCTYPE a [<!ATTLIST a d CDATA \"\x93\xFA\">]><a/>",
         "a[d=\\u65E5]{}"},
        {"an undeclared entity under an outside DTD is left out",
         "<!DOCTYPE a SYSTEM \"/nonexistent/a.dtd\"><a k=\"1&nope;2\">x&nope;y</a>", "a[k=12]{T\"xy\"}"},
        {"predefined entities and references without a declaration", "<!DOCTYPE a><a k=\"&apos;&#x41;\">&gt;</a>",
         "a[k='A]{T\">\"}"},
        {"not well-formed", "<a><b></a>", nullptr},
        {"an undeclared entity", "<a>&nope;</a>", nullptr},
        {"two roots", "<a/><b/>", nullptr},
        {"entity bomb",
         "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<a>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</a>",
         nullptr},
        {"a document refused before does not disturb the next", "<a>x<b/></a>", "a[]{T\"x\" b[]{}}"},
    };
    caraf::Document document;  // one document for all: each parse replaces the last tree
    for (const Case& c : cases) {
        const Parsed ours = ParseOurs(document, c.text);
        const Parsed dom = ParseWithDom(c.text);
        EXPECT_EQ(ours.ok, c.tree != nullptr) << c.name;
        EXPECT_EQ(dom.ok, c.tree != nullptr) << c.name;
        // A refused text has no tree to compare, the verdicts above are the whole check.
        if (c.tree == nullptr)
            continue;
        EXPECT_EQ(ours.tree, c.tree) << c.name;
        EXPECT_EQ(dom.tree, c.tree) << c.name;
        // The table has no text contents, so here the DOM's answer is the only measure.
        EXPECT_EQ(ours.textContents, dom.textContents) << c.name;
    }
}

TEST(CarafTreeTest, OutsideEntitiesAreNeverRead)
{
    const std::string secret = ::testing::TempDir() + "caraf_tree_secret.txt";
    FILE* file = std::fopen(secret.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("SECRET", file);
    std::fclose(file);
    // The same entity is named as a bare path, as a file URL and over HTTP, as a parser may
    // resolve each form in its own way.
    const std::string forms[] = {secret, "file://" + secret, "http://127.0.0.1:9/e.txt"};
    caraf::Document document;
    for (const std::string& form : forms) {
        const std::string text = "<!DOCTYPE a [<!ENTITY s SYSTEM \"" + form + "\">]><a>x&s;y</a>";
        const Parsed ours = ParseOurs(document, text);
        const Parsed dom = ParseWithDom(text);
        // The test does not say whether such a text is refused or read without the entity, only
        // that both parsers do the same. If both refuse, the trees are empty and the checks below
        // hold trivially.
        EXPECT_EQ(ours.ok, dom.ok) << form;
        EXPECT_EQ(ours.tree, dom.tree) << form;
        EXPECT_EQ(ours.tree.find("SECRET"), std::string::npos) << form;
    }
    std::remove(secret.c_str());
}

// Walks the tree in a loop and keeps away from Dump, which calls itself once for every level.
TEST(CarafTreeTest, DeepNestingIsReadWithoutRecursion)
{
    constexpr int kDepth = 20000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<e>";
    text += "x";
    // Every even i puts a "y" behind the tag it closes, inside the parent: 10000 of them for 20000
    // levels. The last i, 19999, is odd and closes the root with nothing after it. kDepth must
    // therefore stay even; an odd one would leave a "y" outside the root.
    for (int i = 0; i < kDepth; ++i)
        text += i % 2 ? "</e>" : "</e>y";
    caraf::Document document;
    ASSERT_EQ(document.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()), caraf::ParseResult::kOk);
    int depth = 0;
    const caraf::Node* innermost = document.Root();
    // Ends when an element has no element child; innermost then still points to that last element,
    // the one with the "x".
    for (const caraf::Node* e = innermost; e; e = e->FirstElementChild()) {
        innermost = e;
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(innermost->TextContent(), u"x");
    // In document order the innermost "x" comes first, and the kDepth / 2 "y"s follow as the
    // elements close.
    EXPECT_EQ(document.Root()->TextContent(), u"x" + std::u16string(kDepth / 2, u'y'));
}

// Code page 932 texts are converted into storage the document keeps for the next one: each text, longer or
// shorter than the one before, declared or taken as 932, reads as itself alone.
TEST(CarafTreeTest, EachCodePage932TextReadsAsItselfWhateverCameBefore)
{
    const std::string kanji = "\x93\xFA\x96\x7B";  // 日本
    const std::u16string wideKanji = u"\u65E5\u672C";
    const std::string declared = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";
    // The order of the cases is the point of the test: the text contents run from 302 characters
    // down to 2, and the refused text comes between two good ones. It fails because "<" cannot
    // follow the lead byte 0x81.
    const struct {
        const char* name;
        std::string text;
        caraf::ParseResult result;
        std::u16string textContent;
    } cases[] = {
        {"a long declared text", declared + "<a>" + std::string(300, 'x') + kanji + "</a>", caraf::ParseResult::kOk,
         std::u16string(300, u'x') + wideKanji},
        {"a shorter one", declared + "<a>" + kanji + "</a>", caraf::ParseResult::kOk, wideKanji},
        {"one taken as 932 for not being UTF-8", "<b>" + kanji + "y</b>", caraf::ParseResult::kOk, wideKanji + u"y"},
        {"a UTF-8 text between", "<c>\xE6\x97\xA5</c>", caraf::ParseResult::kOk, u"\u65E5"},
        {"a refused one", declared + "<a>" + std::string(500, 'x') + "\x81</a>", caraf::ParseResult::kBadEncoding, u""},
        {"a longer one again", declared + "<a>" + kanji + std::string(2000, 'z') + "</a>", caraf::ParseResult::kOk,
         wideKanji + std::u16string(2000, u'z')},
    };
    caraf::Document document;
    for (const auto& c : cases) {
        // Asserts instead of expecting, because Root() below is only of use after the expected
        // result and later cases build on what this parse left behind.
        ASSERT_EQ(document.Parse(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.result) << c.name;
        // After a refusal there is no text to compare, so the empty textContent in that case is
        // never looked at.
        if (c.result == caraf::ParseResult::kOk) {
            EXPECT_EQ(document.Root()->TextContent(), c.textContent) << c.name;
        }
    }
}

}  // namespace
