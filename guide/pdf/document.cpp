/*
 * Builds a guide's PDF file in one string from its drawn pages, fonts and images. Object numbers
 * follow a fixed order: 1 is the catalog, 2 the page tree, then come three for each font, five for
 * each fallback font in use, one or two for each image and two for each page. Writer notes where
 * each object starts, so objects may be written out of order and refer to ones still to come, and
 * finish turns the notes into the cross-reference table. Fallback fonts and images come before the
 * pages because a page's resources name their numbers.
 */
#include "guide/pdf/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "base/unicode.h"

#include "guide/pdf/content.h"
#include "guide/pdf/deflate.h"
#include "guide/pdf/font_subset.h"
#include "guide/pdf/win_ansi.h"

namespace kolvo::guide {

namespace {

constexpr std::uint64_t kMaxCount = 2147483647;

std::string count(std::uint64_t n) { return std::to_string(std::min(n, kMaxCount)); }

std::string number(float value) {
  bool finite = true;
  return pdf_number(value, finite);
}

std::string ref(std::uint64_t object) { return std::to_string(object) + " 0 R"; }

// A PDF name: regular characters as they are, the rest as #xx.
std::string pdf_name(std::string_view text) {
  std::string out = "/";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool delimiter = std::string_view("()<>[]{}/%#").find(c) != std::string_view::npos;
    if (b <= 32 || b >= 127 || delimiter) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "#%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Each number from 1 to one below finish's root_size has to be written once; a skipped one would
// be listed at offset 0. finish moves the text out, so it comes last.
class Writer {
 public:
  // The second line, a comment of bytes from 128 up, tells tools that copy the file to treat it as
  // binary.
  Writer() { out_ = "%PDF-1.7\n%\x80\x80\x80\x80\n\n"; }

  void object(std::uint64_t number, const std::string& dictionary) {
    begin(number);
    out_ += dictionary;
    out_ += "\nendobj\n";
  }

  // The stream's dictionary entries after "Length".
  void stream(std::uint64_t number, std::string_view entries, std::string_view data) {
    begin(number);
    // The length covers data alone, not the line break before endstream. The data must already be
    // in the form that entries declares.
    out_ += "<< /Length " + count(data.size());
    out_ += entries;
    out_ += " >>\nstream\n";
    out_ += data;
    out_ += "\nendstream\nendobj\n";
  }

  std::string finish(std::uint64_t root_size) {
    const std::size_t xref = out_.size();
    out_ += "xref\n0 " + std::to_string(root_size) + "\n";
    out_ += "0000000000 65535 f \n";
    for (std::uint64_t n = 1; n < root_size; ++n) {
      char line[32];
      // Readers find an entry by its index, so each line must be 20 bytes: 10 digits, a space, 5
      // digits, a space, n, a space and the line break.
      std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offsets_[n]));
      out_ += line;
    }
    const std::string zero_id = "<00000000000000000000000000000000>";
    out_ += "trailer\n<< /Size " + std::to_string(root_size) + " /Root 1 0 R /ID [" + zero_id + " " + zero_id +
            "] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(out_);
  }

 private:
  void begin(std::uint64_t number) {
    if (offsets_.size() <= number) offsets_.resize(number + 1, 0);
    // Taken before the object's first byte is appended. The resize fills numbers not yet written
    // with 0, as a font's third object comes out before its first.
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
  }

  std::string out_;
  std::vector<std::uint64_t> offsets_;
};

std::string widths_array(const GuideFont& font) {
  // One slot for each code from 32 to 255, as /FirstChar and /LastChar in write_font say; A, code
  // 65, goes to slot 33. Codes without a known width stay 0. Every guide character needs a glyph
  // name and a WinAnsi code, since both results are dereferenced.
  std::array<float, 224> widths{};
  if (!font.widths.empty()) {
    for (char32_t c : guide_characters()) {
      const auto found = font.widths.find(std::string(*glyph_name(c)));
      if (found != font.widths.end()) widths[*win_ansi_code(c) - 32] = static_cast<float>(found->second);
    }
  }
  std::string out = "[";
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) out += ' ';
    out += number(widths[i]);
  }
  return out + "]";
}

// Font k owns three numbers: the font, its descriptor and its program, so 9, 10 and 11 for k = 2.
// write_guide_pdf relies on the same 3 + 3k.
void write_font(Writer& w, const GuideFont& font, std::uint64_t k) {
  const std::uint64_t dict = 3 + 3 * k;
  const std::string program = font.clear_text + font.encrypted_part + font.trailer_part;
  // The three lengths are those before compression, so that a reader can split the inflated
  // program into its parts; program must join them in this order.
  w.stream(dict + 2,
           " /Filter /FlateDecode /Length1 " + count(font.clear_text.size()) + " /Length2 " +
               count(font.encrypted_part.size()) + " /Length3 " + count(font.trailer_part.size()),
           zlib_compress(program));
  const std::string bbox = "[" + number(font.bbox[0]) + " " + number(font.bbox[1]) + " " + number(font.bbox[2]) + " " +
                           number(font.bbox[3]) + "]";
  const bool bold = font.font_name.find("Bold") != std::string::npos;
  w.object(dict + 1, "<< /Type /FontDescriptor /FontName " + pdf_name(font.font_name) + " /Flags 32 /FontBBox " + bbox +
                         " /ItalicAngle " + number(font.italic_angle) + " /Ascent " + number(font.bbox[3]) +
                         " /Descent " + number(font.bbox[1]) + " /CapHeight " + number(font.bbox[3]) + " /StemV " +
                         (bold ? "140" : "80") + " /FontFile " + ref(dict + 2) + " >>");
  w.object(dict, "<< /Type /Font /Subtype /Type1 /BaseFont " + pdf_name(font.font_name) +
                     " /FirstChar 32 /LastChar 255 /Widths " + widths_array(font) + " /FontDescriptor " +
                     ref(dict + 1) + " /Encoding /WinAnsiEncoding >>");
}

// --- the fallback fonts, as Type 0 fonts over a TrueType subset ---

// Six capitals naming the subset, the same for the same glyphs, as PDF asks
// of a subset's font name.
std::string subset_tag(const std::map<std::uint16_t, std::string>& glyphs) {
  std::uint64_t hash = 1469598103934665603ull;
  for (const auto& [id, text] : glyphs) {
    // The map runs in order of glyph number, so the hash does not depend on the order in which
    // glyphs were met.
    hash = (hash ^ id) * 1099511628211ull;
  }
  std::string tag;
  for (int k = 0; k < 6; ++k) {
    tag.push_back(static_cast<char>('A' + hash % 26));
    hash /= 26;
  }
  return tag;
}

std::string hex16(std::uint32_t value) {
  char out[8];
  std::snprintf(out, sizeof out, "%04X", static_cast<unsigned>(value & 0xFFFF));
  return out;
}

// The letters as UTF-16BE hex, as a ToUnicode map writes its targets.
std::string utf16_hex(std::string_view text) {
  std::string out;
  for (char32_t c : unicode::decode_utf8(text)) {
    // Past FFFF a letter takes a surrogate pair: 1F600 leaves v = F600, which gives D83D and DE00.
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      out += hex16(0xD800 + (v >> 10)) + hex16(0xDC00 + (v & 0x3FF));
    } else {
      out += hex16(c);
    }
  }
  return out;
}

// So a reader (a search, a copy, pdftotext) gets back the letters each
// glyph prints.
std::string to_unicode_map(const std::map<std::uint16_t, std::string>& glyphs) {
  std::vector<std::pair<std::uint16_t, std::string>> named;
  for (const auto& [id, text] : glyphs) {
    if (!text.empty()) named.emplace_back(id, utf16_hex(text));
  }
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most 100 entries a block.
  for (std::size_t start = 0; start < named.size(); start += 100) {
    const std::size_t end = std::min(named.size(), start + 100);
    // The count must match the lines that follow: 250 glyphs make blocks of 100, 100 and 50.
    out += std::to_string(end - start) + " beginbfchar\n";
    for (std::size_t k = start; k < end; ++k) out += "<" + hex16(named[k].first) + "> <" + named[k].second + ">\n";
    out += "endbfchar\n";
  }
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
}

std::string glyph_widths(const mark_base::ShapingFace& face, const std::map<std::uint16_t, std::string>& glyphs) {
  std::string out = "[";
  for (const auto& [id, text] : glyphs) {
    if (out.size() > 1) out += ' ';
    // Widths are in thousandths of the em: 1229 units of 2048 give about 600.1. glyph_arrays works
    // out its shifts from each glyph's width, so the widths listed here have to agree with those.
    out += std::to_string(id) + " [" + number(static_cast<float>(face.advance_of(id) * 1000.0 / face.units_per_em())) +
           "]";
  }
  return out + "]";
}

// Objects first .. first + 4: the Type 0 font, its CID font, descriptor,
// font program and ToUnicode map. The subset holds the glyphs shown at their
// own numbers; should the subsetter refuse, the whole font goes in instead.
void write_fallback_font(Writer& w, const GuideFont& font, const std::map<std::uint16_t, std::string>& glyphs,
                         std::uint64_t first) {
  const mark_base::ShapingFace& face = *font.fallback;
  std::set<std::uint16_t> ids;
  for (const auto& [id, text] : glyphs) ids.insert(id);
  Result<std::string> subset = subset_font(face, ids);
  // Either program keeps the face's glyph numbers, which the content streams and the Identity map
  // below depend on.
  const std::string program = subset ? std::move(*subset) : std::string(face.bytes());
  const std::string name = pdf_name(subset_tag(glyphs) + "+" + (font.index == 0 ? "DejaVuSans" : "DejaVuSans-Bold"));
  w.stream(first + 3, " /Filter /FlateDecode /Length1 " + count(program.size()), zlib_compress(program));
  w.stream(first + 4, " /Filter /FlateDecode", zlib_compress(to_unicode_map(glyphs)));
  const FontMetrics metrics = font_metrics(face);
  const std::string bbox = "[" + number(static_cast<float>(metrics.bbox[0])) + " " +
                           number(static_cast<float>(metrics.bbox[1])) + " " +
                           number(static_cast<float>(metrics.bbox[2])) + " " +
                           number(static_cast<float>(metrics.bbox[3])) + "]";
  w.object(first + 2, "<< /Type /FontDescriptor /FontName " + name + " /Flags 32 /FontBBox " + bbox +
                          " /ItalicAngle 0 /Ascent " + number(static_cast<float>(metrics.ascent)) + " /Descent " +
                          number(static_cast<float>(metrics.descent)) + " /CapHeight " +
                          number(static_cast<float>(metrics.cap_height)) + " /StemV " +
                          (font.index == 0 ? "80" : "140") + " /FontFile2 " + ref(first + 3) + " >>");
  // /W lists every glyph shown, so the default of 1000 applies to none of them.
  w.object(first + 1, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                          ref(first + 2) + " /DW 1000 /W " + glyph_widths(face, glyphs) + " /CIDToGIDMap /Identity >>");
  // Identity-H reads the text two bytes at a time as glyph numbers, the four hex digits that
  // glyph_arrays writes.
  w.object(first, "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts [" +
                      ref(first + 1) + "] /ToUnicode " + ref(first + 4) + " >>");
}

}  // namespace

std::string write_guide_pdf(std::vector<GuidePdfPage> pages, const std::vector<GuideFont>& fonts,
                            const std::vector<GuidePdfImage>& images) {
  Writer w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (std::uint64_t k = 0; k < fonts.size(); ++k) write_font(w, fonts[k], k);

  // Follows the catalog, the page tree and three objects a font: 9 for two fonts.
  std::uint64_t next = 3 + 3 * fonts.size();
  // Each fallback that some page shows, with every glyph any page shows.
  std::map<std::uint64_t, std::pair<std::string, std::uint64_t>> fallback_refs;  // index -> resource, object
  for (const GuideFont& font : fonts) {
    if (font.fallback == nullptr) continue;
    std::map<std::uint16_t, std::string> glyphs;
    for (const GuidePdfPage& page : pages) {
      const auto shown = page.fallback_glyphs.find(font.fallback_index);
      if (shown == page.fallback_glyphs.end()) continue;
      for (const auto& [id, text] : shown->second) {
        auto [at, added] = glyphs.try_emplace(id, text);
        // The same glyph can come from several pages; the first text that is not empty is kept, so
        // a page that recorded none does not hide it.
        if (!added && at->second.empty()) at->second = text;
      }
    }
    if (glyphs.empty()) continue;
    write_fallback_font(w, font, glyphs, next);
    fallback_refs.emplace(font.fallback_index, std::pair(font.fallback_resource, next));
    // Must equal the count of objects write_fallback_font writes.
    next += 5;
  }
  std::vector<std::uint64_t> image_refs;
  for (const GuidePdfImage& image : images) {
    // The image takes its number before its mask, so image 20 has mask 21. samples and alpha are
    // written as they are under /FlateDecode, so they must already be zlib data.
    const std::uint64_t number = next++;
    const std::string size = " /Width " + count(image.width) + " /Height " + count(image.height);
    std::string smask;
    if (image.alpha) {
      const std::uint64_t mask = next++;
      w.stream(mask, " /Type /XObject /Subtype /Image /Filter /FlateDecode" + size +
                         " /ColorSpace /DeviceGray /BitsPerComponent 8", *image.alpha);
      smask = " /SMask " + ref(mask);
    }
    w.stream(number, " /Type /XObject /Subtype /Image /Filter /FlateDecode" + size + " /ColorSpace " +
                         (image.grey ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent 8" + smask,
             image.samples);
    image_refs.push_back(number);
  }

  std::vector<std::uint64_t> page_refs;
  for (GuidePdfPage& page : pages) {
    const std::uint64_t number = next++;
    const std::uint64_t contents = next++;
    std::string content = std::move(page.content);
    if (!content.empty() && content.back() == '\n') content.pop_back();
    std::string compressed = zlib_compress(content);
    content = {};
    w.stream(contents, " /Filter /FlateDecode", compressed);
    std::string font_resources;
    for (std::uint64_t i : page.fonts_used) {
      // fonts_used mixes positions in fonts with fallback indexes; the first become 3 + 3i, the
      // second are looked up. A fallback index must therefore lie past the end of fonts, or it
      // would name two resources.
      if (i < fonts.size()) font_resources += " " + pdf_name(fonts[i].resource_name) + " " + ref(3 + 3 * i);
      if (const auto fallback = fallback_refs.find(i); fallback != fallback_refs.end()) {
        font_resources += " " + pdf_name(fallback->second.first) + " " + ref(fallback->second.second);
      }
    }
    std::string image_resources;
    for (std::uint64_t j : page.images_used) {
      if (j < images.size()) image_resources += " /Im" + std::to_string(j) + " " + ref(image_refs[j]);
    }
    w.object(number, "<< /Type /Page /MediaBox [0 0 612 792] /Parent 2 0 R /Contents " + ref(contents) +
                         " /Resources << /Font <<" + font_resources + " >> /XObject <<" + image_resources + " >> >> >>");
    page_refs.push_back(number);
  }

  std::string kids;
  for (std::uint64_t p : page_refs) kids += (kids.empty() ? "" : " ") + ref(p);
  // Written last, when the page numbers are known; the cross-reference table lets it stand here.
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + count(page_refs.size()) + " >>");
  // next is one past the last number given out, the size the table needs.
  return w.finish(next);
}

}  // namespace kolvo::guide
