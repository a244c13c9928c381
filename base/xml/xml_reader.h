// The XML layer of the SVG reader: the text of an SVG file read into a flat
// list of element records (name, sorted attributes, parent, children). No
// character data, comments or processing instructions are kept and no
// namespaces are resolved: a prefix is part of a name and xmlns attributes
// are ordinary attributes.
//
// The pull reader underneath is our own: it hands the DOCTYPE content over
// raw and leaves references in character data unexpanded, which the reader
// layer relies on. Every failure is an SvgError of kind Parse whose message is
// "line {}: {}" (lines counted from 1 by line feeds); no partial document is
// ever returned. Nesting depth, element and attribute counts are unbounded
// (the walk over the result uses an explicit stack, never recursion); the
// entity rules in xml_entities.h bound what references can expand to.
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

  // The name after its first colon (the whole name without one).
  std::string_view local_name() const { return std::string_view(name).substr(local_start); }
  // The value of the attribute named exactly `attribute_name`; empty when absent.
  std::string_view attribute(std::string_view attribute_name) const;
};

struct XmlDocument {
  std::vector<XmlElement> elements;  // pre-order; element 0 is the root

  // The element at `index`, or a shared empty element (no name, no
  // attributes, no children) when the index is out of range.
  const XmlElement& element(std::size_t index) const;
};

// Reads a whole document (UTF-8, an optional byte order mark dropped; an
// encoding named in the XML declaration is never consulted).
SvgResult<XmlDocument> read_xml_document(std::string_view text);

// Nothing when `name` is an XML name as this reader takes it, else the
// message "'{}' is not an XML name".
std::optional<std::string> check_xml_name(std::string_view name);

// The Parse error "line {}: {}" for a failure at a byte position of `text`.
SvgError positioned_error(std::string_view text, std::size_t position, std::string_view message);

}  // namespace kolvo
