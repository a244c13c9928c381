/*
 * Lays out an assembly guide from top to bottom and turns the finished pages into PDF bytes.
 * compose_guide_pdf first fills a table from picture file name to image index and size. It then
 * feeds blocks (paragraphs, spaces, table rows, images) to a single GuidePageBuilder whose cursor
 * moves down the page. Helpers either place their blocks at once or return them as a list, so that
 * the list's height can be measured before anything is placed. Each failure is handed straight up,
 * so a guide comes out whole or not at all.
 */
#include "guide/compose.h"

#include <set>
#include <unordered_map>


#include "base/cancellation.h"
#include "guide/pdf/content.h"
#include "guide/pdf/document.h"
#include "guide/pdf/image.h"
#include "guide/pdf/page_model.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {
namespace {

constexpr Rgb kLabelFill{239.0f / 255.0f, 229.0f / 255.0f, 221.0f / 255.0f};
constexpr Rgb kNoteFill{247.0f / 255.0f, 241.0f / 255.0f, 237.0f / 255.0f};
// 15 mm in PDF points, at 72 points to an inch of 25.4 mm: 15 / 25.4 * 72 = 42.5197.
constexpr double kFifteenMm = 42.519685039370074;
constexpr double kRowGap = 10.95;
constexpr std::string_view kDash = "\u2013";

using PictureTable = std::unordered_map<std::string, DecodedImage>;

// Gives the index and size recorded for a picture, not its pixels. The index is a position in the
// picture list that compose_guide_pdf builds, so it only has meaning together with that list.
Result<DecodedImage> find_picture(const PictureTable& table, const std::string& file_name) {
  const auto at = table.find(file_name);
  if (at == table.end()) return fail("no picture " + file_name);
  return at->second;
}

// Puts all the given views side by side in one row under a small gap. It sets no limit on their
// number, so the caller decides how many share a row: step_blocks passes at most three, the
// overview pictures come one at a time. One missing picture fails the whole row.
Result<std::vector<GuideBlock>> view_row_blocks(const PictureTable& table, const GuideStyles& styles,
                                                std::span<const GuideView> views) {
  ImageRow row{{}, styles.small, kRowGap};
  for (const GuideView& view : views) {
    KOLVO_TRY(const DecodedImage picture, find_picture(table, view.file_name));
    row.items.push_back(RowImage{view.caption, picture.index, picture.width, picture.height});
  }
  return std::vector<GuideBlock>{Space{6}, std::move(row)};
}

Status place_all(GuidePageBuilder& builder, const std::vector<GuideBlock>& blocks) {
  for (const GuideBlock& block : blocks) KOLVO_TRY_STATUS(place_block(builder, block));
  return {};
}

// Measures the blocks before placing any of them, because a page break has to come before the
// first block to keep the group whole.
Status place_kept_together(GuidePageBuilder& builder, const std::vector<GuideBlock>& blocks) {
  double total = 0.0;
  for (const GuideBlock& block : blocks) total += block_height(block);
  // The room left is the cursor's height above the bottom margin. With 150 points left, a group of
  // 160 moves to a new page, while one of exactly 150 stays. On a fresh page a break would gain no
  // room, so a group taller than a page is placed where it is instead of leaving an empty page
  // behind.
  if (total > builder.cursor_y - MARGIN && !builder.fresh) KOLVO_TRY_STATUS(start_new_page(builder));
  return place_all(builder, blocks);
}

Status place_titled_table(GuidePageBuilder& builder, const std::string& heading, const TextStyle& heading_style,
                          const std::vector<GuideBlock>& rows) {
  KOLVO_TRY_STATUS(place_block(builder, Paragraph{heading, heading_style, false}));
  KOLVO_TRY_STATUS(place_block(builder, Space{6}));
  return place_all(builder, rows);
}

std::vector<std::vector<std::string>> hardware_rows(const GuideDocument& doc) {
  std::vector<std::vector<std::string>> rows{{"Item", "Count"}};
  for (const GuideHardware& item : doc.hardware) rows.push_back({item.name, std::to_string(item.count)});
  return rows;
}

// The heading is placed even when the notes turn out to hold only blank lines; the caller leaves
// out the whole part by having no notes at all.
Status place_notes(GuidePageBuilder& builder, const GuideStyles& styles, const std::string& notes) {
  KOLVO_TRY_STATUS(place_block(builder, Space{12}));
  KOLVO_TRY_STATUS(place_block(builder, Paragraph{"Notes", styles.heading, false}));
  KOLVO_TRY_STATUS(place_block(builder, Space{6}));
  std::size_t start = 0;
  // Runs once more when start equals the size, which handles the empty piece after a final
  // newline. For "a\n\nb" the pieces are "a", an empty one that is skipped, and "b"; start then
  // becomes 5, past the size of 4, and the loop ends.
  while (start <= notes.size()) {
    std::size_t end = notes.find('\n', start);
    if (end == std::string::npos) end = notes.size();
    const std::string line = notes.substr(start, end - start);
    if (line.find_first_not_of(" \t\r\f\v") != std::string::npos) {
      KOLVO_TRY_STATUS(place_block(builder, Paragraph{line, styles.body, false}));
      KOLVO_TRY_STATUS(place_block(builder, Space{2.6}));
    }
    start = end + 1;
  }
  return {};
}

// Returns the step's blocks unplaced, so that place_kept_together can add up their heights and
// move heading, lines and pictures to the next page as one.
Result<std::vector<GuideBlock>> step_blocks(const PictureTable& table, const GuideStyles& styles,
                                            const GuideStep& step) {
  std::vector<GuideBlock> blocks{Space{12}, Paragraph{"Step " + std::to_string(step.number), styles.step_heading, false},
                                 Space{3}};
  for (const GuideLine& line : step.lines) {
    switch (line.kind) {
      case GuideLineKind::Plain:
        blocks.emplace_back(Paragraph{line.text, styles.body, false});
        break;
      // The three handling kinds share one layout and differ only in the label before the text.
      case GuideLineKind::TurnOver:
      case GuideLineKind::TapeOn:
      case GuideLineKind::TapeOff: {
        const char* label = line.kind == GuideLineKind::TurnOver ? "Turn over"
                            : line.kind == GuideLineKind::TapeOn ? "Tape on"
                                                                 : "Tape off";
        blocks.emplace_back(LabelledParagraph{label, line.text, styles.line_label, styles.body, kLabelFill});
        break;
      }
      case GuideLineKind::Note:
        blocks.emplace_back(NoteBox{"Note.", line.text, styles.bold, styles.body, kAccent, kNoteFill});
        break;
    }
    blocks.emplace_back(Space{2.6});
  }
  // Pictures go in rows of three with the remainder in the last row: seven views give rows of 3, 3
  // and 1. A step without views adds no row.
  for (std::size_t k = 0; k < step.views.size(); k += 3) {
    const std::size_t n = std::min<std::size_t>(3, step.views.size() - k);
    KOLVO_TRY(std::vector<GuideBlock> row,
              view_row_blocks(table, styles, std::span<const GuideView>(step.views).subspan(k, n)));
    for (GuideBlock& block : row) blocks.push_back(std::move(block));
  }
  return blocks;
}

}  // namespace

std::vector<std::vector<std::string>> parts_table(const GuideDocument& doc) {
  // One part with a panel is enough to add the column for every row; parts without one then show a
  // dash, which keeps all rows as long as the header.
  const bool panels = std::any_of(doc.parts.begin(), doc.parts.end(), [](const GuidePart& p) { return p.panel; });
  std::vector<std::vector<std::string>> rows;
  // The panels named are those of every copy built, so the counts are too.
  std::vector<std::string> header{"Part", doc.copies > 1 ? "Count for " + std::to_string(doc.copies) : "Count"};
  if (doc.numbered_parts) header.emplace_back("No.");
  if (panels) header.emplace_back("Cut from");
  rows.push_back(std::move(header));
  // A product may cut two parts under one name (a cabinet's right and left
  // sides are both "side"): one row each would list the name twice, so parts
  // alike in name, number and panel share a row with their counts summed.
  std::vector<GuidePart> merged;
  for (const GuidePart& part : doc.parts) {
    // A linear search over the merged list keeps the parts in the order they first appear. Two
    // parts that both lack a number or a panel count as alike in it.
    auto same = std::find_if(merged.begin(), merged.end(), [&](const GuidePart& m) {
      return m.name == part.name && m.number == part.number && m.panel == part.panel;
    });
    if (same == merged.end()) {
      merged.push_back(part);
    } else {
      same->count += part.count;
    }
  }
  for (const GuidePart& part : merged) {
    // Widened to 64 bits before multiplying, so a large count times the copies can't wrap at 32
    // bits. Two "side" entries of 1 merge to 2, and with three copies the row shows 6.
    std::vector<std::string> row{part.name, std::to_string(std::uint64_t{part.count} * doc.copies)};
    if (doc.numbered_parts) row.push_back(part.number ? std::to_string(*part.number) : std::string(kDash));
    if (panels) row.push_back(part.panel.value_or(std::string(kDash)));
    rows.push_back(std::move(row));
  }
  return rows;
}


Result<std::string> compose_guide_pdf(const GuideDocument& document, const GuideViewImages& images) {
  KOLVO_TRY(const std::vector<GuideFont> fonts, guide_fonts());
  // Each distinct picture once, in order of first use, as one image object
  // however often it is shown. The walk stops at the first missing picture,
  // which fails the guide.
  std::vector<GuidePdfImage> pictures;
  PictureTable table;
  for (const GuideView& view : document.all_views()) {
    if (table.contains(view.file_name)) continue;
    const GuidePdfImage* picture = images.find(view.file_name);
    if (picture == nullptr) return fail("no picture " + view.file_name);
    // The index is the list's size before the push, which is the position the picture is about to
    // take. Swapping these two lines would make each entry point one past its picture.
    table.emplace(view.file_name, DecodedImage{pictures.size(), picture->width, picture->height});
    pictures.push_back(*picture);
  }
  std::optional<DecodedImage> logo;
  if (document.logo) {
    KOLVO_TRY(logo, decode_png_image(pictures, document.logo->name, document.logo->png));
  }
  // Relies on guide_fonts giving at least two fonts. The same list goes to write_guide_pdf at the
  // end.
  const GuideStyles styles = make_guide_styles(fonts[0], fonts[1]);
  GuidePageBuilder builder(styles.body);

  KOLVO_TRY_STATUS(start_new_page(builder));
  if (logo) {
    KOLVO_TRY_STATUS(place_block(builder, FixedHeightImage{logo->index, logo->width, logo->height, kFifteenMm}));
    KOLVO_TRY_STATUS(place_block(builder, Space{6}));
  }
  KOLVO_TRY_STATUS(place_block(builder, Paragraph{document.title_lead, styles.cover_lead, true}));
  KOLVO_TRY_STATUS(place_block(builder, Space{3}));
  KOLVO_TRY_STATUS(place_block(builder, Paragraph{document.product_name, styles.cover_title, true}));
  if (document.item_line) {
    KOLVO_TRY_STATUS(place_block(builder, Space{3}));
    KOLVO_TRY_STATUS(place_block(builder, Paragraph{*document.item_line, styles.cover_lead, true}));
  }
  if (document.footer) {
    KOLVO_TRY_STATUS(place_block(builder, Space{3}));
    KOLVO_TRY_STATUS(place_block(builder, Paragraph{*document.footer, styles.cover_footer, true}));
  }
  if (document.assembled_view) {
    // all_views lists the assembled view too, so the loop above has already put its picture in the
    // table.
    KOLVO_TRY(const DecodedImage picture, find_picture(table, document.assembled_view->file_name));
    KOLVO_TRY_STATUS(place_block(builder, Space{kFifteenMm}));
    KOLVO_TRY_STATUS(place_block(builder, ScaledImage{picture.index, picture.width, picture.height, 0.8}));
  }
  // Ends the cover, so the tables always begin on a page of their own.
  KOLVO_TRY_STATUS(start_new_page(builder));

  KOLVO_TRY_STATUS(place_titled_table(builder, "Parts", styles.heading,
                                      table_rows(parts_table(document), styles.bold, styles.body)));
  if (!document.hardware.empty()) {
    KOLVO_TRY_STATUS(place_block(builder, Space{12}));
    KOLVO_TRY_STATUS(place_titled_table(builder, "Hardware", styles.heading,
                                        table_rows(hardware_rows(document), styles.bold, styles.body)));
  }
  // Each overview picture is a group of its own: a page break may fall between two of them, but
  // not between a picture and the gap above it.
  for (const GuideView& view : document.views) {
    KOLVO_TRY(const std::vector<GuideBlock> blocks, view_row_blocks(table, styles, std::span(&view, 1)));
    KOLVO_TRY_STATUS(place_kept_together(builder, blocks));
  }
  if (document.notes) KOLVO_TRY_STATUS(place_notes(builder, styles, *document.notes));

  const bool titled = std::any_of(document.sections.begin(), document.sections.end(),
                                  [](const GuideSection& s) { return s.title.has_value(); });
  // Without any titles the steps get one new page here and then run on across sections. Once one
  // section has a title, only titled sections start a page; an untitled one continues below
  // whatever came before it, even the notes.
  if (!titled) KOLVO_TRY_STATUS(start_new_page(builder));
  for (const GuideSection& section : document.sections) {
    if (section.title) {
      KOLVO_TRY_STATUS(start_new_page(builder));
      KOLVO_TRY_STATUS(place_block(builder, Paragraph{*section.title, styles.section_title, false}));
      KOLVO_TRY_STATUS(place_block(builder, Space{6}));
    }
    for (const GuideStep& step : section.steps) {
      // Checked before each step is laid out, so a cancelled guide stops within one step's work.
      if (current_token_cancelled()) return fail(std::string(kCancelledText));
      KOLVO_TRY(const std::vector<GuideBlock> blocks, step_blocks(table, styles, step));
      KOLVO_TRY_STATUS(place_kept_together(builder, blocks));
    }
  }
  // The builder is moved from here, so nothing can be placed after this line.
  KOLVO_TRY(std::vector<GuidePdfPage> pages, finish_guide_pages(std::move(builder)));
  // A last check before the file is written, for a cancellation that came during or after the
  // final step.
  if (current_token_cancelled()) return fail(std::string(kCancelledText));
  return write_guide_pdf(std::move(pages), fonts, pictures);
}

}  // namespace kolvo::guide
