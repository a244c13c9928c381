// The XML layer of the SVG reader: a flat list of element records. No
// character data, comments or processing instructions are kept and no
// namespaces resolved: a prefix is part of a name, xmlns attributes are
// ordinary. It relies on its own pull reader handing the DOCTYPE over raw and
// leaving references in character data unexpanded.
//
// Every failure is an SvgError of kind Parse, "line {}: {}" (lines from 1 by
// line feeds); nothing partial. Nesting depth, element and attribute counts
// are unbounded (walks use an explicit stack, never recursion); xml_entities.h
// bounds what references can expand to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/xml/svg_error.h"

namespace kolvo {

struct XmlAttribute {
  std::string name;   // as written, prefix included
  std::string value;  // normalised: references replaced, tab/LF/CR as spaces

  friend bool operator==(const XmlAttribute&, const XmlAttribute&) = default;
};

struct XmlElement {
  std::optional<std::size_t> parent;  // absent only for the root
  std::string name;                   // qualified name as written ("svg:rect")
  std::vector<XmlAttribute> attributes;  // sorted by name in UTF-16 code units, names unique
  std::vector<std::size_t> children;  // document order
  std::size_t local_start = 0;        // one past the first ':' of name, 0 without one

  std::string_view local_name() const { return std::string_view(name).substr(local_start); }
  // Exact name; empty when absent.
  std::string_view attribute(std::string_view attribute_name) const;
};

struct XmlDocument {
  std::vector<XmlElement> elements;  // pre-order; element 0 is the root

  // A shared empty element when the index is out of range.
  const XmlElement& element(std::size_t index) const;
};

// UTF-8, an optional byte order mark dropped; an encoding named in the XML
// declaration is never consulted.
SvgResult<XmlDocument> read_xml_document(std::string_view text);

// Nothing for an XML name as this reader takes it, else "'{}' is not an XML name".
std::optional<std::string> check_xml_name(std::string_view name);

// "line {}: {}" for a byte position of `text`.
SvgError positioned_error(std::string_view text, std::size_t position, std::string_view message);

}  // namespace kolvo
