// The document writer's file structure, read back byte by byte and by qpdf
// and the poppler tools, and the decoding of PNG pictures for it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <iterator>
#include <sstream>

#include "guide/pdf/content.h"
#include "guide/pdf/document.h"
#include "guide/pdf/image.h"
#include "guide/pdf/tests/guide_fonts.h"
#include "guide/pdf/tests/pdf_tools.h"
#include "mark_base/dejavu_fonts.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {
namespace document_test {

using testing::fonts;
using testing::styles;

// Undoes zlib compression into a buffer of 4 MiB, the largest result this helper can take; more
// makes uncompress return an error. The size goes in as the room available and comes back as the
// bytes written, to which the string is then cut.
std::string inflate(const std::string& data) {
  std::string out(1 << 22, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       data.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// Lists the object numbers in the order the objects stand in the file. A line counts only when it
// is digits followed by " 0 obj" and nothing else: in "5 0 obj" the space is at 1, and 1 + 6 is
// the length of the line. References such as "3 0 R" and most stream bytes are passed over in this
// way.
std::vector<int> object_order(const std::string& pdf) {
  std::vector<int> order;
  std::istringstream lines(pdf);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(" 0 obj");
    if (space == std::string::npos || space == 0 || space + 6 != line.size()) continue;
    if (line.find_first_not_of("0123456789") != space) continue;
    order.push_back(std::stoi(line.substr(0, space)));
  }
  return order;
}

// The text after `key` up to the next `stop`.
std::string after(const std::string& text, const std::string& key, char stop) {
  const std::size_t at = text.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  // When stop does not occur, find gives npos and the length is larger than the text, so the rest
  // of the text is returned.
  return text.substr(start, text.find(stop, start) - start);
}

// Whether a line of pdffonts output lists the font as an embedded Type 1 font.
bool lists_embedded_type1(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // The type column reads "Type 1" and is split into two words, which moves the encoding to the
    // fourth word and the embedded flag to the fifth. The name must match in full, so a font
    // listed with a subset prefix is not accepted.
    if (w.size() >= 5 && w[0] == name && w[1] == "Type" && w[2] == "1" && w[3] == "WinAnsi" && w[4] == "yes") {
      return true;
    }
  }
  return false;
}

// The dictionary text of object n (up to "stream" or "endobj").
std::string object_text(const std::string& pdf, int n) {
  // The line feed in front keeps object 1 from being found inside "11 0 obj".
  const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
  const std::size_t start = pdf.find(head);
  EXPECT_NE(start, std::string::npos) << n;
  const std::size_t body = start + head.size();
  // Whichever end comes first closes the dictionary. An object without a stream may be followed by
  // one that has a stream, but its own endobj is nearer; a mark that is not found is npos, the
  // largest value, and so loses to the other.
  const std::size_t end = std::min(pdf.find("\nendobj", body), pdf.find("\nstream\n", body));
  return pdf.substr(body, end - body);
}

// The decompressed data of stream object n.
std::string stream_data(const std::string& pdf, int n) {
  // The bytes come back as they stand in the file, so callers pass compressed streams through
  // inflate themselves. The space in the key matters: it passes over /Length1 in a font file's
  // dictionary. The data is cut by its length and not by a search for its end, as binary data may
  // hold any bytes. The 8 is the length of "\nstream\n".
  const std::string length = after(object_text(pdf, n), "/Length ", ' ');
  const std::size_t start = pdf.find("\nstream\n", pdf.find("\n" + std::to_string(n) + " 0 obj\n")) + 8;
  return pdf.substr(start, std::stoul(length));
}

// Builds a page straight from its parts, without the page builder, so that a test can name fonts
// and images that do not exist.
GuidePdfPage page_with(std::string content, std::set<std::uint64_t> fonts_used = {},
                       std::set<std::uint64_t> images_used = {}) {
  GuidePdfPage page;
  page.content = std::move(content);
  page.fonts_used = std::move(fonts_used);
  page.images_used = std::move(images_used);
  return page;
}

// Encodes pixels as a PNG in memory with libpng's simplified interface. Rows are packed without
// padding, which is what the row stride of 0 means, and 16-bit samples are not reduced to 8. With
// a colour map, the pixels are one-byte indexes into it.
std::string png_of(png_uint_32 format, std::uint32_t width, std::uint32_t height, const std::vector<unsigned char>& pixels,
                   const std::vector<unsigned char>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.format = format;
  image.width = width;
  image.height = height;
  // An entry takes four bytes with alpha and three without, so an RGBA map of eight bytes has two
  // entries. Without a map the count is 0.
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / (format & PNG_FORMAT_FLAG_ALPHA ? 4 : 3));
  png_alloc_size_t size = 0;
  // This libpng macro takes the image and the size by name, not by address. It only works out the
  // size; the second call does the writing and sets the size to what it really used.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colormap.empty() ? nullptr : colormap.data()));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()));
  out.resize(size);
  return out;
}

TEST(PdfDocument, ObjectNumbersAndFileOrder) {
  const std::string pdf = write_guide_pdf({page_with("0 0 0 rg\n", {0, 1, 7})}, fonts(), {});
  // Numbers are given out before writing: 1 is the catalogue, 2 the page tree, each font takes
  // three from 3 on, and a page is followed by its content. In the file an object comes after
  // those it points to, so font file 5 precedes descriptor 4 and font 3. The catalogue, written
  // first, and the page tree, written last, stand outside that pattern.
  EXPECT_EQ(object_order(pdf), (std::vector<int>{1, 5, 4, 3, 8, 7, 6, 10, 9, 2}));
  // The four bytes above 127 tell programs that the file is binary. The empty line after them
  // gives the first object the line feed that object_text looks for.
  EXPECT_EQ(pdf.substr(0, 16), std::string("%PDF-1.7\n%\x80\x80\x80\x80\n\n"));
  // The size is one more than the highest object number, because the table also has an entry for
  // object 0. The file identifier is a constant, so it cannot make two runs differ.
  EXPECT_NE(pdf.find("/Size 11 /Root 1 0 R /ID [<00000000000000000000000000000000> "
                     "<00000000000000000000000000000000>]"),
            std::string::npos);
  EXPECT_EQ(pdf.find("/Info"), std::string::npos);
  // Font 7 names no font: left out of the resources.
  EXPECT_NE(object_text(pdf, 9).find("/Resources << /Font << /F0 3 0 R /F1 6 0 R >> /XObject << >> >>"),
            std::string::npos);
  EXPECT_NE(object_text(pdf, 4).find("/StemV 80"), std::string::npos);
  EXPECT_NE(object_text(pdf, 7).find("/StemV 140"), std::string::npos);
  // Ascent and descent are the top and bottom of the font's bounding box, and the cap height is
  // the same 963 as the ascent.
  EXPECT_NE(object_text(pdf, 4).find("/FontBBox [-161 -236 1193 963] /ItalicAngle 0 /Ascent 963 /Descent -236 "
                                     "/CapHeight 963"),
            std::string::npos);
  // A Type 1 font file has three parts, and a reader needs the length of each to tell them apart.
  // They add up to 1492 + 32825 + 532 = 34849 bytes, the size of the unpacked stream compared
  // below.
  EXPECT_NE(object_text(pdf, 5).find("/Length1 1492 /Length2 32825 /Length3 532"), std::string::npos);
  const GuideFont& regular = fonts()[0];
  EXPECT_EQ(inflate(stream_data(pdf, 5)), regular.clear_text + regular.encrypted_part + regular.trailer_part);
  EXPECT_EQ(write_guide_pdf({page_with("0 0 0 rg\n", {0, 1, 7})}, fonts(), {}), pdf);  // same bytes every time
}

TEST(PdfDocument, WidthsArrayFollowsTheCharacterSet) {
  // Works on a copy of the font with one width taken out, to see what a missing glyph gives. Fonts
  // are written even when there are no pages, so object 3 can be read from a document without any.
  GuideFont no_bullet = fonts()[0];
  no_bullet.widths.erase("bullet");
  const std::string pdf = write_guide_pdf({}, {no_bullet}, {});
  std::istringstream entries(after(object_text(pdf, 3), "/Widths [", ']'));
  std::vector<std::string> w{std::istream_iterator<std::string>(entries), std::istream_iterator<std::string>()};
  // The array runs from code 32 to code 255, which makes 224 entries, and the entry for a code is
  // at code - 32. The bullet, 149, is thus at 117. The other entries must stay in place, so a
  // missing width is written as 0 and not skipped.
  ASSERT_EQ(w.size(), 224u);
  EXPECT_EQ(w[0], "278");      // space
  EXPECT_EQ(w[117], "0");      // bullet, code 149, missing
  EXPECT_EQ(w[150 - 32], std::to_string(static_cast<int>(no_bullet.widths.at("endash"))));
  EXPECT_EQ(w[233 - 32], std::to_string(static_cast<int>(no_bullet.widths.at("eacute"))));
  EXPECT_EQ(w[0xad - 32], "0");  // the soft hyphen goes out as the hyphen
  // Code 127 has no character in the set, but it still takes up an entry.
  EXPECT_EQ(w[127 - 32], "0");
}

TEST(PdfDocument, ImagesAndSoftMasks) {
  // The sample strings are not real compressed pixels. That works because the writer copies them
  // as they are and does not check them against the width and height.
  GuidePdfImage opaque{"abc", std::nullopt, 4, 2, true};
  GuidePdfImage masked{"rgb", std::string("mask"), 3, 1, false};
  // No font is used on this page, yet both are written and take 3 to 8, so the images begin at 9.
  // Image 5 does not exist and must be left out of the page's resources, as an unknown font is.
  const std::string pdf = write_guide_pdf({page_with("", {}, {0, 1, 5})}, fonts(), {opaque, masked});
  // Images 9 (opaque) and 10 (masked) with its mask 11 written first; page 12, content 13.
  EXPECT_EQ(object_order(pdf), (std::vector<int>{1, 5, 4, 3, 8, 7, 6, 9, 11, 10, 13, 12, 2}));
  EXPECT_EQ(object_text(pdf, 9).find("/SMask"), std::string::npos);
  EXPECT_NE(object_text(pdf, 9).find("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"),
            std::string::npos);
  // The mask is an image object of its own, always grey, and the picture points to it by number.
  EXPECT_NE(object_text(pdf, 10).find("/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 11 0 R"), std::string::npos);
  EXPECT_NE(object_text(pdf, 11).find("/ColorSpace /DeviceGray"), std::string::npos);
  EXPECT_EQ(stream_data(pdf, 11), "mask");  // image data goes in unchanged
  EXPECT_NE(object_text(pdf, 12).find("/XObject << /Im0 9 0 R /Im1 10 0 R >>"), std::string::npos);
}

TEST(PdfDocument, ContentStreamsLoseOneTrailingLineFeed) {
  const std::string pdf =
      write_guide_pdf({page_with("q\n\n"), page_with("q"), page_with("")}, {}, {});
  // Without fonts the first page is object 3.
  EXPECT_EQ(object_order(pdf), (std::vector<int>{1, 4, 3, 6, 5, 8, 7, 2}));
  EXPECT_EQ(inflate(stream_data(pdf, 4)), "q\n");
  EXPECT_EQ(inflate(stream_data(pdf, 6)), "q");
  EXPECT_EQ(inflate(stream_data(pdf, 8)), "");
  EXPECT_NE(object_text(pdf, 2).find("/Kids [3 0 R 5 0 R 7 0 R] /Count 3"), std::string::npos);

  const std::string empty = write_guide_pdf({}, fonts(), {});
  EXPECT_NE(object_text(empty, 2).find("/Kids [] /Count 0"), std::string::npos);
  const auto path = testing::write_file("no_pages.pdf", empty);
  // A document without pages must still be well formed. qpdf gives a non-zero status for warnings
  // as well as for errors, so both fail here.
  const testing::CommandRun check = testing::run_command("qpdf --check " + testing::shell_quoted(path.string()) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(GuideImages, DecodesEachColourType) {
  std::vector<GuidePdfImage> images;
  const std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0};
  auto opaque = decode_png_image(images, "opaque.png", png_of(PNG_FORMAT_RGB, 2, 1, rgb));
  ASSERT_TRUE(opaque) << opaque.error().message;
  // The index is the place of the new picture in images, so the numbers used further down depend
  // on the order of these calls.
  EXPECT_EQ(opaque->index, 0u);
  EXPECT_EQ(std::make_pair(opaque->width, opaque->height), std::make_pair(2u, 1u));
  EXPECT_FALSE(images[0].alpha);
  EXPECT_FALSE(images[0].grey);
  EXPECT_EQ(inflate(images[0].samples), std::string(rgb.begin(), rgb.end()));

  auto with_alpha = decode_png_image(images, "alpha.png", png_of(PNG_FORMAT_RGBA, 1, 2, {1, 2, 3, 40, 5, 6, 7, 80}));
  ASSERT_TRUE(with_alpha);
  EXPECT_EQ(with_alpha->index, 1u);
  // Colour and alpha are pulled apart into two streams: 40 and 80 become 28 and 50 in hex, and the
  // other six bytes stay in order.
  EXPECT_EQ(inflate(images[1].samples), "\x01\x02\x03\x05\x06\x07");
  EXPECT_EQ(inflate(*images[1].alpha), "\x28\x50");

  ASSERT_TRUE(decode_png_image(images, "ga.png", png_of(PNG_FORMAT_GA, 2, 1, {10, 20, 30, 40})));
  EXPECT_TRUE(images[2].grey);
  // Grey with alpha is split in the same way: 10 and 30 are the samples, 20 and 40 the alpha.
  EXPECT_EQ(inflate(images[2].samples), "\x0a\x1e");
  EXPECT_EQ(inflate(*images[2].alpha), "\x14\x28");

  // 16-bit RGB comes out as 8-bit samples, three bytes a pixel.
  const std::vector<std::uint16_t> deep = {65535, 0, 32896};
  // The three 16-bit values are passed as six bytes in the machine's own byte order, which is how
  // libpng reads them. Only the number of samples is checked afterwards, not their values.
  std::vector<unsigned char> deep_bytes(reinterpret_cast<const unsigned char*>(deep.data()),
                                        reinterpret_cast<const unsigned char*>(deep.data()) + 6);
  ASSERT_TRUE(decode_png_image(images, "deep.png", png_of(PNG_FORMAT_LINEAR_RGB, 1, 1, deep_bytes)));
  EXPECT_EQ(inflate(images[3].samples).size(), 3u);

  // A palette with transparency is expanded to RGB with alpha.
  const std::vector<unsigned char> palette = {255, 0, 0, 255, 0, 0, 255, 0};
  auto indexed = decode_png_image(images, "palette.png",
                                  png_of(PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, 2, 1, {0, 1}, palette));
  ASSERT_TRUE(indexed) << indexed.error().message;
  EXPECT_FALSE(images[4].grey);
  // The expected bytes contain zeros, so the length is given; without it the string would end at
  // the first zero.
  EXPECT_EQ(inflate(images[4].samples), std::string("\xff\x00\x00\x00\x00\xff", 6));
  EXPECT_EQ(inflate(*images[4].alpha), std::string("\xff\x00", 2));
}

TEST(GuideImages, RefusesWhatIsNotAPicture) {
  std::vector<GuidePdfImage> images;
  auto junk = decode_png_image(images, "view.png", "not a png at all");
  ASSERT_FALSE(junk);
  // The message begins with the picture's name, so a user with several pictures can tell which one
  // was refused.
  EXPECT_EQ(junk.error().message.rfind("view.png: ", 0), 0u) << junk.error().message;
  const std::string good = png_of(PNG_FORMAT_GRAY, 4, 4, std::vector<unsigned char>(16, 7));
  // The last chunk of a PNG is 12 bytes long, so cutting 20 also removes the final eight bytes of
  // the chunk before it. A picture that starts well but ends early must be refused as a whole.
  EXPECT_FALSE(decode_png_image(images, "cut.png", good.substr(0, good.size() - 20)));
  // A header claiming 30000 x 30000 RGBA pixels stops at the decoding limit.
  std::string huge = png_of(PNG_FORMAT_RGBA, 1, 1, {0, 0, 0, 0});
  // Writes a number with its highest byte first, as PNG stores them: 30000 becomes 00 00 75 30.
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
  };
  // The header chunk's type begins at byte 12, the width is at 16, the height at 20 and the
  // checksum at 29. The checksum covers the 17 bytes of type and data and must be worked out after
  // the sizes are changed; with a wrong one the file would be refused for that and never reach the
  // limit. The claimed pixels need 30000 * 30000 * 4 bytes, about 3.6 billion.
  put32(16, 30000);
  put32(20, 30000);
  put32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17)));
  auto limited = decode_png_image(images, "huge.png", huge);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().message, "huge.png: decoding needs more than the 64 MiB limit");
  // None of the three refused pictures may leave an entry behind, since that would shift the index
  // of the next one.
  EXPECT_TRUE(images.empty());
}

// Whole guides through the page builder, checked by the independent readers.
struct Composed {
  // The order of these members matters: they are initialised from top to bottom, styles from the
  // fonts and the builder from a style.
  std::vector<GuideFont> fonts = testing::fonts();
  GuideStyles styles = make_guide_styles(fonts[0], fonts[1]);
  GuidePageBuilder builder{styles.body};
  std::vector<GuidePdfImage> images;

  // A failed ASSERT leaves only this function, so the test goes on to its next block with the
  // failure recorded.
  void place(const GuideBlock& block) {
    auto placed = place_block(builder, block);
    ASSERT_TRUE(placed) << placed.error().message;
  }
  // Moves the builder out, so a guide can be finished once. EXPECT is used because ASSERT cannot
  // stand in a function that returns a value. The fonts and images are not moved and can still be
  // read afterwards.
  std::string finish() {
    auto pages = finish_guide_pages(std::move(builder));
    EXPECT_TRUE(pages);
    return write_guide_pdf(std::move(pages).value(), fonts, images);
  }
};

TEST(PdfDocument, OnePageGuideReadsBack) {
  Composed guide;
  // The multiplication sign, fraction, dash and curly quotes all lie outside ASCII but inside
  // WinAnsi, so they exercise the hex strings and the Charter encoding without needing a fallback
  // font.
  guide.place(Paragraph{"Screws 4 \u00d7 2\u00be in \u2013 \u201cHang\u201d it\u2019s level", guide.styles.cover_title, true});
  guide.place(Paragraph{"Body text in the regular face.", guide.styles.body, false});
  guide.place(LabelledParagraph{"A", "labelled text after a box", guide.styles.line_label, guide.styles.body,
                                Rgb{0.9f, 0.9f, 0.9f}});
  guide.place(NoteBox{"Note.", "A boxed note that carries a warning.", guide.styles.bold, guide.styles.body,
                      kAccent, Rgb{0.97f, 0.95f, 0.93f}});
  const std::string bytes = guide.finish();
  const auto path = testing::scratch_file("one_page.pdf");
  testing::remove_renders(path);
  testing::write_file("one_page.pdf", bytes);
  EXPECT_EQ(testing::check_and_render(path), 1);
  const std::string text = testing::pdf_text(path);
  EXPECT_NE(text.find("\u2013"), std::string::npos) << text;
  EXPECT_NE(text.find("\u00d7"), std::string::npos) << text;
  EXPECT_NE(text.find("\u00be"), std::string::npos) << text;
  EXPECT_NE(text.find("Body text in the regular face."), std::string::npos) << text;
  const std::string listed = testing::pdf_fonts(path);
  EXPECT_TRUE(lists_embedded_type1(listed, "CharterBT-Roman")) << listed;
  EXPECT_TRUE(lists_embedded_type1(listed, "CharterBT-Bold")) << listed;
}

// Whether a line of pdffonts output lists a subset of the font as an
// embedded CID TrueType font with a ToUnicode map.
bool lists_embedded_cid(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // A subset's name starts with six letters and a plus sign, which is the 7: "DejaVuSans" has
    // ten letters, so the listed name has 17. Ending in "+DejaVuSans" also rules out the bold
    // face. After the encoding come the embedded, subset and ToUnicode columns.
    if (w.size() >= 8 && w[0].size() == 7 + name.size() && w[0].ends_with("+" + name) && w[1] == "CID" &&
        w[2] == "TrueType" && w[3] == "Identity-H" && w[4] == "yes" && w[5] == "yes" && w[6] == "yes") {
      return true;
    }
  }
  return false;
}

TEST(PdfDocument, EveryScriptTheFontsHavePrintsAndReadsBack) {
  struct Line {
    const char* script;
    std::string text;
    std::string read_back;  // as pdftotext gives it
  };
  const std::vector<Line> lines = {
      {"Latin-1", "Zo\u00eb M\u00fcller Caf\u00e9 \u00c5se \u0152uvre", "Zo\u00eb M\u00fcller Caf\u00e9 \u00c5se \u0152uvre"},
      {"Latin Extended", "\u0141\u00f3d\u017a \u0150rs\u00e9g \u20ac 5", "\u0141\u00f3d\u017a \u0150rs\u00e9g \u20ac 5"},
      {"Cyrillic", "\u041b\u0430\u0432\u043a\u0430 \u0416\u0443\u043a7 \u21167", "\u041b\u0430\u0432\u043a\u0430 \u0416\u0443\u043a7 \u21167"},
      {"Greek", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"},
      {"a combining mark", "Zoe\u0308 n\u0303", "Zo\u00eb \u00f1"},
      {"Hebrew", "\u05e9\u05dc\u05d5\u05dd", "\u05e9\u05dc\u05d5\u05dd"},
      {"Arabic", "\u0645\u0631\u062d\u0628\u0627", "\u0645\u0631\u062d\u0628\u0627"},
      // Lam and alef print as one glyph, its letters read back in order.
      {"an Arabic ligature", "\u0633\u0644\u0627\u0645", "\u0633\u0644\u0627\u0645"},
  };
  Composed guide;
  for (const Line& line : lines) {
    guide.place(Paragraph{line.text, guide.styles.body, false});
    // The heading is set in the bold face, so each script also goes through the bold fallback,
    // which the font list below must show.
    guide.place(Paragraph{line.text, guide.styles.heading, false});
  }
  // DejaVu has a few emoji (😀) but no CJK and no later emoji (🧡): those
  // are left out, the rest of the line printed.
  guide.place(Paragraph{"Shop \u4e2d\u6587 \U0001F600 \U0001F9E1 end", guide.styles.body, false});
  const std::string bytes = guide.finish();
  const auto path = testing::scratch_file("scripts.pdf");
  testing::remove_renders(path);
  testing::write_file("scripts.pdf", bytes);
  // Eight lines in two styles and the mixed line make 17 paragraphs, and all of them must fit on
  // one page.
  EXPECT_EQ(testing::check_and_render(path), 1);
  const std::string text = testing::pdf_text(path);
  for (const Line& line : lines) EXPECT_NE(text.find(line.read_back), std::string::npos) << line.script << "\n" << text;
  EXPECT_NE(text.find("Shop"), std::string::npos) << text;
  EXPECT_NE(text.find("end"), std::string::npos) << text;
  EXPECT_EQ(text.find("\u4e2d"), std::string::npos) << text;
  EXPECT_NE(text.find("\U0001F600"), std::string::npos) << text;
  const std::string listed = testing::pdf_fonts(path);
  EXPECT_TRUE(lists_embedded_type1(listed, "CharterBT-Roman")) << listed;
  EXPECT_TRUE(lists_embedded_cid(listed, "DejaVuSans")) << listed;
  EXPECT_TRUE(lists_embedded_cid(listed, "DejaVuSans-Bold")) << listed;
  // The fallbacks go in as subsets of the glyphs shown, not whole fonts.
  EXPECT_LT(bytes.size(), 120'000u);
  // The fallbacks are reached through the two Charter faces and are not added to the list of
  // fonts.
  EXPECT_EQ(guide.fonts.size(), 2u);
  // Each letter that cannot be printed is reported once, in order of first appearance: the first
  // Chinese character occurs twice in the text but once in the result. The letters that DejaVu or
  // Charter can show are not reported.
  EXPECT_EQ(mark_base::letters_guides_cannot_print("Shop \u4e2d\u6587 \U0001F600 \U0001F9E1 \u041b\u05e9\u0645 Zo\u00eb\u4e2d"),
            U"\u4e2d\u6587\U0001F9E1");
}

TEST(PdfDocument, LongTableAndImagesRunOverPages) {
  Composed guide;
  std::vector<std::vector<std::string>> table{{"Part", "Panel", "Size"}};
  // With the header this makes 121 rows, and the last size is 360 mm.
  for (int i = 1; i <= 120; ++i) table.push_back({"Part " + std::to_string(i), "Board 1", std::to_string(i * 3) + " mm"});
  guide.place(Paragraph{"Parts", guide.styles.heading, false});
  // Every row is a block of its own, so the page can break between any two rows. As a single block
  // the table would run off the bottom of the page, as any block taller than a page does.
  for (const GuideBlock& row : table_rows(table, guide.styles.bold, guide.styles.small)) guide.place(row);

  std::vector<unsigned char> pixels;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      // The largest values are 95 * 2 = 190 and 63 * 4 = 252, so all fit in a byte. The left half
      // is opaque and the right half partly transparent, which gives the picture a soft mask with
      // two levels.
      pixels.insert(pixels.end(), {static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 4), 128,
                                   static_cast<unsigned char>(x < 48 ? 255 : 96)});
    }
  }
  auto picture = decode_png_image(guide.images, "view.png", png_of(PNG_FORMAT_RGBA, 96, 64, pixels));
  ASSERT_TRUE(picture);
  auto grey = decode_png_image(guide.images, "grey.png", png_of(PNG_FORMAT_GRAY, 2, 2, {0, 255, 255, 0}));
  ASSERT_TRUE(grey);
  // The pictures start on a page of their own, wherever the table happened to end.
  ASSERT_TRUE(start_new_page(guide.builder));
  guide.place(ScaledImage{picture->index, picture->width, picture->height, 0.5});
  guide.place(FixedHeightImage{grey->index, grey->width, grey->height, 60});
  guide.place(ImageRow{{{"First view", picture->index, 96, 64}, {"Second view", grey->index, 2, 2}},
                       guide.styles.small, 12});
  // The range is 180 wide and 140 high and starts below zero on both axes, so marks at negative
  // positions must be shifted as well as scaled. At full width the figure is about 498.6 * 140 /
  // 180 = 388 pt high.
  guide.place(Figure{{FilledBox{Rgb{0.9f, 0.85f, 0.8f}, 0, -10, 20, 110}, OutlineBox{-30, 0, 130, 100},
                      Cross{2, 50, 50}, Label{50, 80, "label"}},
                     guide.styles.small, -40, 140, -20, 120});
  const std::string bytes = guide.finish();
  const auto path = testing::scratch_file("long_table.pdf");
  testing::remove_renders(path);
  testing::write_file("long_table.pdf", bytes);
  const int pages = testing::check_and_render(path);
  // A lower bound is enough here, as the exact count depends on the row heights of the small
  // style.
  EXPECT_GE(pages, 4);
  const std::string text = testing::pdf_text(path);
  // The last row and the second caption must be readable, which shows that nothing at the end of
  // the table or of the image row was lost.
  EXPECT_NE(text.find("Part 120"), std::string::npos);
  EXPECT_NE(text.find("Second view"), std::string::npos);
}

}  // namespace
}  // namespace kolvo::guide
