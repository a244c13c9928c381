#include "guide/pdf/document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "guide/pdf/content.h"
#include "guide/pdf/deflate.h"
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

class Writer {
 public:
  Writer() { out_ = "%PDF-1.7\n%\x80\x80\x80\x80\n\n"; }

  void object(std::uint64_t number, const std::string& dictionary) {
    begin(number);
    out_ += dictionary;
    out_ += "\nendobj\n";
  }

  // The stream's dictionary entries after "Length".
  void stream(std::uint64_t number, std::string_view entries, std::string_view data) {
    begin(number);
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
    offsets_[number] = out_.size();
    out_ += std::to_string(number) + " 0 obj\n";
  }

  std::string out_;
  std::vector<std::uint64_t> offsets_;
};

std::string widths_array(const GuideFont& font) {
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

void write_font(Writer& w, const GuideFont& font, std::uint64_t k) {
  const std::uint64_t dict = 3 + 3 * k;
  const std::string program = font.clear_text + font.encrypted_part + font.trailer_part;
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

}  // namespace

std::string write_guide_pdf(std::vector<GuidePdfPage> pages, const std::vector<GuideFont>& fonts,
                            const std::vector<GuidePdfImage>& images) {
  Writer w;
  w.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  for (std::uint64_t k = 0; k < fonts.size(); ++k) write_font(w, fonts[k], k);

  std::uint64_t next = 3 + 3 * fonts.size();
  std::vector<std::uint64_t> image_refs;
  for (const GuidePdfImage& image : images) {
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
      if (i < fonts.size()) font_resources += " " + pdf_name(fonts[i].resource_name) + " " + ref(3 + 3 * i);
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
  w.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + count(page_refs.size()) + " >>");
  return w.finish(next);
}

}  // namespace kolvo::guide
