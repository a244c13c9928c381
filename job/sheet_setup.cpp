/*
 * Gathers what a layout needs before its pieces are placed: an order for each piece, found through
 * the piece's label, and the board's measures, read from the settings. The orders found first are
 * what the set-up then measures, to learn which order number takes the widest label.
 */
#include "job/sheet_setup.h"

#include "document/settings/machining_settings.h"
#include "job/order_block.h"
#include "part/board_marks.h"
#include "part/piece_name.h"

namespace kolvo::job {

std::vector<PartOrder> piece_labels(std::span<const part::JobPart> pieces,
                                    std::span<const design::JobItem> items) {
  std::vector<PartOrder> orders;
  orders.reserve(pieces.size());
  for (const part::JobPart& piece : pieces) {
    const auto name = part::parse_piece_id(piece.label);
    if (!name || name->item >= items.size()) {
      // An empty order is still pushed, so that entry k of the result belongs to piece k.
      orders.push_back(PartOrder{});
      continue;
    }
    const design::JobItem& item = items[name->item];
    orders.push_back(PartOrder{item.placing, item.order});
  }
  return orders;
}

double label_width(std::string_view number) {
  if (number.empty()) return 0.0;
  return part::stroke_text_width(order_label_text(number));
}

SheetSetup sheet_setup(const mark_base::Settings& settings, std::span<const PartOrder> orders) {
  SheetSetup setup;
  double widest = 0.0;
  for (const PartOrder& order : orders) {
    const double w = label_width(order.number);
    // Strictly greater keeps the first of equally wide labels, and an empty number, of width 0, is
    // never taken.
    if (w > widest) {
      widest = w;
      setup.widest_label = order.number;
    }
  }
  setup.width = document::sheet_width_setting(settings);
  setup.length = document::sheet_length_setting(settings);
  setup.spacing = document::keep_stock_setting(settings);
  const std::string furniture = settings.text_or_number("SHEET_FURNITURE", "yes");
  setup.furniture = furniture == "align" ? 1 : furniture == "no" ? 2 : 0;
  return setup;
}

}  // namespace kolvo::job
