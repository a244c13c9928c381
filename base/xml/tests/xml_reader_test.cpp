/*
 * Pins down the XML reader and its entity handling: the element tree, the order of attributes, the
 * limits on expansion and the exact error texts with their line numbers. Most tests feed a whole
 * document to read_xml_document through one of three helpers that turn the result into a string or
 * a document. A few call check_xml_name, positioned_error, read_internal_subset or
 * normalize_attribute_value directly, where a whole document would hide the case. Messages are
 * compared in full, so a change of wording in the reader has to be made here too.
 */
#include "base/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xml/xml_entities.h"

namespace kolvo {
namespace xml_reader_test {

// Gives "(read)" for a document that was accepted, so a table can expect success and failure in
// the same column. A failure of another kind than Parse is reported as well, because text() puts a
// prefix before the message for the other kinds.
std::string failure_of(std::string_view text) {
  auto document = read_xml_document(text);
  if (document) return "(read)";
  EXPECT_EQ(document.error().kind, SvgErrorKind::Parse);
  return document.error().text();
}

// On failure the test is marked as failed but goes on with an empty document.
XmlDocument read_ok(std::string_view text) {
  auto document = read_xml_document(text);
  EXPECT_TRUE(document) << (document ? "" : document.error().text());
  return document ? *document : XmlDocument{};
}

// The "! " prefix tells an error from a value that happens to read like one. Attributes are sorted
// by name, so index 0 is the first in that order, not in the source; at() throws if the element
// has none.
std::string first_value(std::string_view text) {
  auto document = read_xml_document(text);
  if (!document) return "! " + document.error().text();
  return std::string(document->element(0).attributes.at(0).value);
}

TEST(XmlReader, DocumentLevelFailuresCarryTheirLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "line 1: the root element is missing"},
      {"  \n<!-- a -->\n\n", "line 4: the root element is missing"},
      {"<svg/>x", "line 1: text outside the root element"},
      {"<svg/>\n\n  x\n", "line 4: text outside the root element"},
      {"x<svg/>", "line 1: text outside the root element"},
      {"<svg/><svg/>", "line 1: a second root element"},
      {"<svg/>\n<g></g>", "line 2: a second root element"},
      {"<svg><g>\n", "line 2: element g is not closed"},
      {"<svg><g></svg>", "line 1: ill-formed document: expected `</g>`, but `</svg>` was found"},
      {"<svg/></svg>", "line 1: ill-formed document: close tag `</svg>` does not match any open tag"},
      {"&nbsp;<svg/>", "line 1: content outside the root element"},
      {"<svg/><![CDATA[x]]>", "line 1: content outside the root element"},
      {"<svg>&nbsp</svg>",
       "line 1: ill-formed document: entity or character reference not closed: `;` not found before end of input"},
      {"<svg 1a=\"x\"/>", "line 1: '1a' is not an XML name"},
      {"<-svg/>", "line 1: '-svg' is not an XML name"},
      {"<svg>\n<!-- open", "line 2: syntax error: comment not closed: `-->` not found before end of input"},
      {"<?xml version='1.0'", "line 1: syntax error: XML declaration not closed: `?>` not found before end of input"},
      {"<?pi x", "line 1: syntax error: processing instruction not closed: `?>` not found before end of input"},
      {"<svg><![CDATA[x", "line 1: syntax error: CDATA not closed: `]]>` not found before end of input"},
      {"<!DOCTYPE svg [", "line 1: syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<!DOCTYPE>", "line 1: ill-formed document: `<!DOCTYPE>` declaration does not contain a name of a document type"},
      {"<svg><!x></svg>", "line 1: syntax error: unknown or missed symbol in markup"},
      {"<svg", "line 1: syntax error: tag not closed: `>` not found before end of input"},
      {"<svg a='x>", "line 1: syntax error: attribute value not closed: `'` not found before end of input"},
      {"<svg a=\"x>", "line 1: syntax error: attribute value not closed: `\"` not found before end of input"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.text), c.message) << c.text;
}

// Positions are byte offsets that start at 0 on the first letter of the element name. In "<svg
// a='1' a=\"2\"/>" the s is 0, the first a is 4 and the second is 10. In the longer rows an
// attribute such as a0='' and its space take 6 bytes, so a1 is at 10, a9 at 58 and the repeat at
// 64.
TEST(XmlReader, AttributeSyntaxMessagesCountFromTheName) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"<svg a/>", "line 1: position 5: attribute key must be directly followed by `=` or space"},
      {"<svg a b='1'/>", "line 1: position 6: attribute key must be directly followed by `=` or space"},
      {"<svg a=/>", "line 1: position 6: `=` must be followed by an attribute value"},
      {"<svg a=1/>", "line 1: position 6: attribute value must be enclosed in `\"` or `'`"},
      {"<svg a='1' a=\"2\"/>", "line 1: position 10: duplicated attribute, previous declaration at position 4"},
      // Past the first few names the repeat is still found, early or late.
      {"<svg a0='' a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a1=''/>",
       "line 1: position 64: duplicated attribute, previous declaration at position 10"},
      {"<svg a0='' a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a9=''/>",
       "line 1: position 64: duplicated attribute, previous declaration at position 58"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.text), c.message) << c.text;
}

TEST(XmlReader, Utf8IsCheckedFirstAndAlwaysOnLineOne) {
  EXPECT_EQ(failure_of("<svg>\n\n\xFF</svg>"),
            "line 1: the document is not UTF-8: invalid utf-8 sequence of 1 bytes from index 7");
  EXPECT_EQ(failure_of("<svg a='\xE2\x82'/>"),
            "line 1: the document is not UTF-8: invalid utf-8 sequence of 2 bytes from index 8");
  EXPECT_EQ(failure_of("<svg/>\xF0\x9F\x98"), "line 1: the document is not UTF-8: incomplete utf-8 byte sequence from index 6");
  EXPECT_EQ(failure_of("<svg/>\xED\xA0\x80"),  // a surrogate
            "line 1: the document is not UTF-8: invalid utf-8 sequence of 1 bytes from index 6");
  // An encoding named in the declaration is never consulted.
  read_ok("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><svg a=\"\xC3\xA9\"/>");
}

TEST(XmlReader, ByteOrderMarkOnlyAtTheStart) {
  const XmlDocument with = read_ok("\xEF\xBB\xBF<svg id='a'/>");
  EXPECT_EQ(with.element(0).attribute("id"), "a");
  // Anywhere else the mark is ordinary text, which is not allowed after the root.
  EXPECT_EQ(failure_of("<svg/>\xEF\xBB\xBF"), "line 1: text outside the root element");
}

TEST(XmlReader, ElementTree) {
  const XmlDocument doc = read_ok(
      "<?xml version='1.0'?>\n<!-- c --><svg:svg xmlns:svg='u'><g><a:b:c/><rect/></g>text &amp; <?pi?><!-- x -- y --><![CDATA[<]]><g/></svg:svg>\n");
  // Elements are stored in the order of their start tags: svg:svg 0, g 1, a:b:c 2, rect 3 and the
  // last g 4. Text, comments, CDATA and processing instructions add no entries.
  ASSERT_EQ(doc.elements.size(), 5u);
  EXPECT_EQ(doc.element(0).name, "svg:svg");
  // The index just past "svg:", where the local name begins.
  EXPECT_EQ(doc.element(0).local_start, 4u);
  EXPECT_EQ(doc.element(0).local_name(), "svg");
  EXPECT_FALSE(doc.element(0).parent);
  EXPECT_EQ(doc.element(0).children, (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(doc.element(1).children, (std::vector<std::size_t>{2, 3}));
  // The split is at the first colon, so a later one stays in the local name.
  EXPECT_EQ(doc.element(2).local_name(), "b:c");
  // Parent and child links must agree in both directions, and a parent always has the smaller
  // index, so one forward pass sees parents before their children.
  for (std::size_t i = 1; i < doc.elements.size(); ++i) {
    const std::size_t parent = *doc.element(i).parent;
    EXPECT_LT(parent, i);
    const auto& siblings = doc.element(parent).children;
    EXPECT_NE(std::find(siblings.begin(), siblings.end(), i), siblings.end());
  }
  // Out of range: the shared empty element.
  EXPECT_EQ(doc.element(doc.elements.size()).name, "");
  EXPECT_EQ(doc.element(99).attribute("id"), "");
  EXPECT_TRUE(doc.element(99).children.empty());

  const XmlDocument single = read_ok("<svg/>");
  ASSERT_EQ(single.elements.size(), 1u);
  EXPECT_TRUE(single.element(0).attributes.empty());
  read_ok("<svg></svg> ");
  read_ok("<svg></svg>\n");
  // In element content an undeclared entity is accepted, while the same name in an attribute value
  // would be an error.
  read_ok("<svg>&nbsp;</svg>");
  read_ok("<\xC3\xA9l\xC3\xA9ment/>");
  // White space before the '>' of an end tag does not count as part of the name.
  read_ok("<svg></svg >");
}

TEST(XmlReader, AttributesSortByUtf16Units) {
  // Upper case comes before lower case, and a name comes before a longer one that starts with it:
  // Z, x, xy, y.
  const XmlDocument doc = read_ok("<svg y=\"2\" x=\"1\" Z=\"0\" xy='3'/>");
  std::vector<std::string> names;
  for (const auto& a : doc.element(0).attributes) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Z", "x", "xy", "y"}));

  // U+1F600 (a surrogate pair in UTF-16) sorts before U+FF21, though its
  // UTF-8 bytes sort after.
  const XmlDocument wide = read_ok("<svg a\xEF\xBC\xA1='1' a\xF0\x9F\x98\x80='2'/>");
  EXPECT_EQ(wide.element(0).attributes[0].value, "2");
  EXPECT_EQ(wide.element(0).attributes[1].value, "1");
}

// check_xml_name returns the message for a bad name and nothing for a good one, so a true result
// means refusal.
TEST(XmlReader, NameRule) {
  for (std::string_view good : {"a", "_a", ":a", "a-b.c1", "svg:rect", "\xC3\xA9"}) {
    EXPECT_FALSE(check_xml_name(good)) << good;
  }
  for (std::string_view bad : {"", "1a", "-a", ".a", "a b", "a/b"}) {
    ASSERT_TRUE(check_xml_name(bad)) << bad;
    EXPECT_EQ(*check_xml_name(bad), std::string(1, '\'').append(bad).append("' is not an XML name"));
  }
}

TEST(XmlReader, ValueErrorComesBeforeNameError) {
  // Both the name "1" and the value are wrong here. The value is reported, with a range that
  // counts within the raw value: '&' is at 0 and x fills 1..2.
  EXPECT_EQ(failure_of("<svg 1='&x;'/>"), "line 1: at 1..2: unrecognized entity `x`");
}

TEST(XmlReader, PositionedErrorCountsLineFeedsOnly) {
  EXPECT_EQ(positioned_error("a\r\rb\nc", 6, "m").text(), "line 2: m");
  EXPECT_EQ(positioned_error("a\nb\n\xC3\xA9", 5, "m").text(), "line 3: m");  // not a boundary: whole text
  EXPECT_EQ(positioned_error("a\nb", 0, "m").text(), "line 1: m");
}

// --- entities and attribute values -----------------------------------------

TEST(XmlEntities, ValuesWithoutDoctype) {
  EXPECT_EQ(first_value("<svg a='&lt;&gt;&amp;&quot;&apos;'/>"), "<>&\"'");
  EXPECT_EQ(first_value("<svg a='&#x41;&#66;'/>"), "AB");
  // The range covers the name without '&' and ';': x is 0, '&' is 1, and the ten letters fill
  // 2..12.
  EXPECT_EQ(first_value("<svg a='x&undeclared;'/>"), "! line 1: at 2..12: unrecognized entity `undeclared`");
  // Without a ';' the range runs from the '&' at 2 to the end of the value at 8.
  EXPECT_EQ(first_value("<svg a='a &amp b'/>"),
            "! line 1: Error while escaping character at range 2..8: Cannot find ';' after '&'");
  // The name is whatever lies between '&' and the next ';', so here it is a space and b.
  EXPECT_EQ(first_value("<svg a='a & b; c'/>"), "! line 1: at 3..5: unrecognized entity ` b`");
}

TEST(XmlEntities, WhiteSpaceAndCharacterReferences) {
  // A tab written as a reference survives, while a literal one becomes a space, as the next line
  // shows.
  EXPECT_EQ(first_value("<svg a='a&#9;b'/>"), "a\tb");
  EXPECT_EQ(first_value("<svg a='a\tb\r\nc\rd\ne'/>"), "a b c d e");
  const struct {
    std::string reference;
    std::string message;
  } cases[] = {
      {"&#+65;", "unexpected number sign"},
      {"&#-65;", "unexpected number sign"},
      {"&#x;", "cannot parse integer from empty string"},
      {"&#;", "cannot parse integer from empty string"},
      {"&#X41;", "invalid digit found in string"},
      {"&#12a;", "invalid digit found in string"},
      {"&#4294967296;", "number too large to fit in target type"},
      {"&#xD800;", "`55296` is not a valid codepoint"},
      {"&#x110000;", "`1114112` is not a valid codepoint"},
      {"&#0;", "0x0 character is not permitted in XML"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_value("<svg a='" + c.reference + "'/>"), "! line 1: invalid character reference: " + c.message)
        << c.reference;
  }
}

TEST(XmlEntities, InternalSubset) {
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY red \"#ff0000\">]><svg a='&red;'/>"), "#ff0000");
  // The '[' inside the quoted identifier must not open a subset. PUBLIC also announces outside
  // declarations, so the unknown entity expands to nothing instead of failing.
  EXPECT_EQ(first_value("<!DOCTYPE svg PUBLIC \"a[b\" \"c\"><svg a='&undeclared;red'/>"), "red");
  EXPECT_EQ(first_value("<!DOCTYPE svg SYSTEM 'x.dtd'><svg a='&u;'/>"), "");
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY a '1'><!ENTITY a '2'>]><svg a='&a;'/>"), "1");
  // The predefined names are matched before the table is searched, so a declaration cannot change
  // them.
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY lt 'x'>]><svg a='&lt;'/>"), "<");
  // Entity literals accept the leading '+' and, on the next line, the zero that are refused
  // directly in an attribute value.
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY c '&#65;&#x42;&#+67;'>]><svg a='&c;'/>"), "ABC");
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY n '&#0;'>]><svg a='&n;'/>"), std::string(1, '\0'));
  // An external entity is known by name but has no text, so using it fails like an undeclared one.
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY e SYSTEM 'e.txt'>]><svg a='&e;'/>"),
            "! line 1: at 1..2: unrecognized entity `e`");
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY % p 'x'>]><svg a='&p;'/>"),
            "! line 1: at 1..2: unrecognized entity `p`");
  // Nested references expand at use; a '>' or ']' inside quotes or comments is inert.
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!-- ] > --><!ENTITY a 'x>]'><!ENTITY b '[&a;&a;]'>]><svg a='&b;'/>"),
            "[x>]x>]]");
  // Elements read before a DOCTYPE keep their values; a later DOCTYPE replaces the table.
  EXPECT_EQ(first_value("<!DOCTYPE a [<!ENTITY x '1'>]><!DOCTYPE b [<!ENTITY y '2'>]><svg a='&x;'/>"),
            "! line 1: at 1..2: unrecognized entity `x`");
}

TEST(XmlEntities, SubsetMessages) {
  const struct {
    std::string doctype;
    std::string message;
  } cases[] = {
      {"<!DOCTYPE svg [ <!ENTITY a 'x'> ", "syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<!DOCTYPE svg [<!-- x ]>", "syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<!DOCTYPE svg [%p;]>", "parameter-entity references are not supported"},
      {"<!DOCTYPE svg [junk]>", "bad markup in the internal subset"},
      {"<!DOCTYPE svg [<!ENTITY a>]>", "an entity declaration without a value"},
      {"<!DOCTYPE svg [<!ENTITY>]>", "an entity declaration without a value"},
      {"<!DOCTYPE svg [<!ENTITY a  >]>", "a bad declaration of entity a"},
      {"<!DOCTYPE svg [<!ENTITY a x>]>", "a bad declaration of entity a"},
      {"<!DOCTYPE svg [<!ENTITY a '&#65'>]>", "an unterminated character reference"},
      {"<!DOCTYPE svg [<!ENTITY a '&#X41;'>]>", "a bad character reference &#X41;"},
      {"<!DOCTYPE svg [<!ENTITY a '&#-1;'>]>", "a bad character reference &#-1;"},
      {"<!DOCTYPE svg [<!ENTITY a '&#xD800;'>]>", "a bad character reference &#xD800;"},
      {"<!DOCTYPE svg [<!ELEMENT svg ANY><!ATTLIST svg a CDATA '>'>]>", "(read)"},
  };
  for (const auto& c : cases) {
    const std::string got = failure_of(c.doctype + "<svg/>");
    EXPECT_EQ(got, c.message == "(read)" ? c.message : "line 1: " + c.message) << c.doctype;
  }
  // Messages the document reader cannot reach (its DOCTYPE scan already
  // insists on a closed subset and closed comments) still hold for the subset reader.
  EXPECT_EQ(read_internal_subset("svg \"[\" [ <!ENTITY a 'x'>").error().message, "the internal subset is not closed");
  EXPECT_EQ(read_internal_subset("svg [<!-- x]").error().message, "'-->' expected");
  EXPECT_EQ(read_internal_subset("svg [<? x]").error().message, "'?>' expected");
  EXPECT_EQ(read_internal_subset("svg [<!ELEMENT x]").error().message, "an unterminated declaration");
  // The first quote pairs with the second, so the declaration ends at '>'. The name is then a'b,
  // up to the space, and the value 'x has no closing quote.
  EXPECT_EQ(read_internal_subset("svg [<!ENTITY a'b 'x>]").error().message, "an unterminated entity value");
}

// Builds entities e0 to e(levels - 1): e0 holds base and each later one holds fan_out references
// to the one before. With 3 levels and a fan-out of 2, e2 is '&e1;&e1;' and expands to four copies
// of base.
std::string chain_doctype(int levels, int fan_out, const std::string& base) {
  std::string subset = "<!ENTITY e0 '" + base + "'>";
  for (int level = 1; level < levels; ++level) {
    std::string refs;
    for (int k = 0; k < fan_out; ++k) refs += "&e" + std::to_string(level - 1) + ";";
    subset += "<!ENTITY e" + std::to_string(level) + " '" + refs + "'>";
  }
  return "<!DOCTYPE svg [" + subset + "]>";
}

TEST(XmlEntities, BudgetPerValue) {
  // Ten entities, each ten references to the previous one: the budget runs out.
  EXPECT_EQ(first_value(chain_doctype(10, 10, "ha") + "<svg a='&e9;'/>"),
            "! line 1: entities expand past 1048576 bytes");
  // Exactly 1048576 bytes drawn is accepted; one byte more fails. e1 draws
  // its own text (16 * 4 bytes) and 16 times e0.
  const std::string kilo(65532, 'x');  // 16 * (65532 + 4) = 1048576
  std::string subset = "<!DOCTYPE svg [<!ENTITY e0 '" + kilo + "'><!ENTITY e1 '";
  for (int k = 0; k < 16; ++k) subset += "&e0;";
  subset += "'>]>";
  const auto exact = read_xml_document(subset + "<svg a='&e1;'/>");
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->element(0).attribute("a").size(), 16u * 65532u);
  // The predefined lt is charged one byte, which is the byte too many.
  EXPECT_EQ(first_value(subset + "<svg a='&e1;&lt;'/>"), "! line 1: entities expand past 1048576 bytes");
  // The budget is per value: two attributes may each draw the whole of it.
  EXPECT_TRUE(read_xml_document(subset + "<svg a='&e1;' b='&e1;'/>"));
}

TEST(XmlEntities, SelfReferenceHitsTheDepth) {
  // Each round adds an x and the same reference, so depth ends it long before the byte budget
  // could.
  EXPECT_EQ(first_value("<!DOCTYPE svg [<!ENTITY a 'x&a;'>]><svg a='&a;'/>"),
            "! line 1: too many nested entities in an attribute value");
  // Sixteen levels of replacement are fine; a step at the seventeenth fails.
  EXPECT_EQ(first_value(chain_doctype(16, 1, "z") + "<svg a='&e15;'/>"), "z");
  EXPECT_EQ(first_value(chain_doctype(17, 1, "z") + "<svg a='&e16;'/>"),
            "! line 1: too many nested entities in an attribute value");
}

TEST(XmlEntities, BudgetPerDocument) {
  // Each value stays within its own budget, but seventeen of them draw more
  // than the document may: 16 MiB.
  std::string subset = "<!DOCTYPE svg [<!ENTITY a '" + std::string(1024, 'x') + "'><!ENTITY b '";
  for (int k = 0; k < 1000; ++k) subset += "&a;";
  subset += "'>]>\n";
  std::string svg = subset + "<svg";
  for (int k = 0; k < 16; ++k) svg += " a" + std::to_string(k) + "='&b;'";
  EXPECT_TRUE(read_xml_document(svg + "/>"));
  svg += " z='&b;'/>";
  EXPECT_EQ(failure_of(svg), "line 2: entities in the document expand past 16777216 bytes");

  EntityBudget budget;
  // The first call draws 2 of the 3 bytes; the second needs 2 and finds 1. The function lowers the
  // counters in the caller's budget and never refills them.
  budget.document_left = 3;
  const EntityTable table{{"a", "xx"}};
  EXPECT_TRUE(normalize_attribute_value("&a;", table, false, budget));
  EXPECT_EQ(normalize_attribute_value("&a;", table, false, budget).error().message,
            "entities in the document expand past 16777216 bytes");
}

TEST(XmlEntities, PlainValuesAreReturnedAsTheyStand) {
  EntityBudget budget;
  // With depth 0 a value without references or special white space still passes, because nothing
  // has to be replaced. A single tab is already a step and fails.
  EXPECT_EQ(*normalize_attribute_value("a b", {}, false, budget, 0), "a b");
  EXPECT_EQ(normalize_attribute_value("a\tb", {}, false, budget, 0).error().message,
            "too many nested entities in an attribute value");
}

}  // namespace
}  // namespace kolvo
