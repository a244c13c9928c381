/*
 * Holds the pack index as one text constant, which build_server_parts parses into the catalog's
 * lookup table. The value of a product line is the suffix of a pack line's key: product.ruler
 * gives shop, and pack.shop gives the title Shop Aids.
 */
#include "server/state/pack_tables.h"

namespace kolvo::server {

// A new product needs a line here, even one kept out of RELEASED_PRODUCTS: award_plate is listed
// though a release leaves it out. The server state test looks up each product of the development
// catalog, compares the titles with the packs' own, and expects renamed ids to lead to the pack
// that ships them.
const std::string_view PACK_INDEX = R"(# Pack titles.
pack.basics = Basics
pack.boxes = Boxes
pack.misc = Misc
pack.cabinet = Cabinetry
pack.rack = Server Rack
pack.halloween = Halloween
pack.games = Games
pack.shop = Shop Aids
pack.skadis = Skadis
pack.decor = Decor

# The pack that ships each product.
product.plate = basics
product.qr_plate = basics
product.safety_sign = basics
product.warning_sign = basics
product.divider = boxes
product.divider_tray = boxes
product.produce_box = boxes
product.project_box = boxes
product.project_box_lid = boxes
product.stackable_bin = boxes
product.stackable_bin_clip = boxes
product.tray = boxes
product.award_plate = misc
product.bookmark = misc
product.coaster = misc
product.desk_sign = misc
product.keychain = misc
product.leaflet_display = misc
product.pattern_sampler = misc
product.tag = misc
product.zipper_pull = misc
product.cabinet = cabinet
product.cabinet_front = cabinet
product.cabinet_shelf = cabinet
product.drawer = cabinet
product.rack_blank = rack
product.rack_cable_manager = rack
product.rack_drawer = rack
product.rack_mini_10 = rack
product.rack_passthrough = rack
product.rack_patch_panel = rack
product.rack_rail = rack
product.rack_shelf = rack
product.rack_shelf_cantilever = rack
product.jack_o_lantern = halloween
product.dice_tower = games
product.royal_game_of_ur = games
product.cutting_board = shop
product.protractor = shop
product.ruler = shop
product.set_square = shop
product.skadis_panel = skadis
product.skadis_stud_spacers = skadis
product.lantern = decor

# Ids that products had before, under the pack that ships them now.
product.hang_tag = misc
product.bag_tag = misc
product.workmat = shop
product.skadis_stud_blocks = skadis
)";

}  // namespace kolvo::server
