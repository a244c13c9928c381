// The built-in tables of the catalog: the pack index (pack titles, and the
// pack that ships each product id, current or retired) and the product ids a
// release build offers.
#pragma once

#include <array>
#include <string_view>

namespace kolvo::server {

// "key = value" lines; "#" starts a comment line (design::parse_pack_index reads it).
extern const std::string_view PACK_INDEX;

// The 39 products of a release build, in catalogue order.
inline constexpr std::array<std::string_view, 39> RELEASED_PRODUCTS = {
    "plate",        "qr_plate",           "project_box",      "project_box_lid",    "produce_box",
    "stackable_bin", "stackable_bin_clip", "divider",          "divider_tray",       "tray",
    "bookmark",     "coaster",            "keychain",         "zipper_pull",        "tag",
    "desk_sign",    "leaflet_display",    "cabinet",          "drawer",             "cabinet_front",
    "cabinet_shelf", "rack_blank",        "rack_passthrough", "rack_shelf_cantilever", "rack_shelf",
    "rack_cable_manager", "rack_drawer",  "rack_mini_10",     "rack_patch_panel",   "rack_rail",
    "jack_o_lantern", "lantern",          "royal_game_of_ur", "dice_tower",         "ruler",
    "cutting_board", "protractor",        "set_square",       "skadis_panel"};

}  // namespace kolvo::server
