#!/usr/bin/env python3
"""Writes the designs whose export's peak memory should not grow with the items.

export_families.py EXAMPLE.kolvo OUT_FOLDER [SCALE...] writes, for each scale
(default 1 2 4), into OUT_FOLDER:
  signs-{100 x S}.kolvo   desk signs, each with its own 40-letter name, a
                          90-letter second line and a back text of its own, on
                          the example's stock
  vented-{10 x S}.kolvo   16 U mini racks, vented 8 U shelves, fan blanks and
                          hex lanterns in turn, each of its own size, on 6 mm
                          router stock of 2440 x 1220 boards
  catalog-{S}.kolvo       every product of the example design and the vented
                          ones, S copies of each, each copy of its own size
                          where a product has a size to vary
  tags-{500 x S}.kolvo    one-part tags of their own text: many tiny items
  racks-{14 x S}.kolvo    the 14 large rack and cabinet items of rack-large
                          (large_designs.py), S times over, each copy 10 mm
                          deeper than the one before
An export's peak should stay about the same across the scales of one family:
what one item needs, not what the design holds. Rows are copied from the
example file with the sqlite3 module, as large_designs.py does.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from large_designs import Items, add_example_copy, decal, fresh, original_items  # noqa: E402


def whole(key, value):
    return (key, "integer", value, None, None)


def word(key, value):
    return (key, "text", None, None, value)


def router_stock(db):
    for key, value in (("T", 6), ("SHEET_W", 2440), ("SHEET_L", 1220)):
        db.execute("UPDATE param SET integer_value = ? WHERE set_id = 1 AND key = ?", (value, key))
    db.execute("UPDATE param SET text_value = 'router' WHERE set_id = 1 AND key = 'MACHINING'")


def letters(seed, count):
    # Words of several lengths, so each sign draws its own glyph runs.
    words = ["ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF", "HOTEL", "INDIA", "JULIET"]
    text = ""
    k = seed
    while len(text) < count:
        text += words[k % len(words)] + " "
        k = k * 7 + 3
    return (text[:count - 4] + "%04d" % seed)


def signs(example, out, count):
    db = fresh(example, out, "signs-%d.kolvo" % count)
    items = Items(db, None)
    for i in range(count):
        items.add("desk_sign", 1, [whole("W", 400 + i % 150), whole("FACE", 80), word("TEXT", letters(i, 40)),
                                   word("TEXT2", letters(i + 1000, 90)), word("BACK", "own"),
                                   word("BACK_TEXT", letters(i + 2000, 30))], 1)
    db.commit()
    db.close()


# Item k of a kind takes one of three sizes, a millimetre or so apart from
# the others of that size, so that every item is its own and the largest item
# is the same at every scale (the stages' peaks then compare across scales).
VENTED = [
    ("rack_mini_10", lambda k: [whole("U", 8 + 2 * (k % 3)), whole("DEPTH", 300 + 50 * (k % 3) + k),
                                word("REAR_RAILS", "yes"), word("HANDLES", "yes")]),
    ("rack_shelf", lambda k: [whole("U", 4 + k % 3), whole("DEPTH", 300 + 60 * (k % 3) + k), whole("SUPPORTS", 2),
                              word("VENT_TOP", "yes"), word("VENT_PATTERN", "hex"), whole("VENT_SIZE", 8)]),
    ("rack_blank", lambda k: [whole("U", 2 + k % 3), whole("BRAND_W", 60 + k), word("FACE", "fans"),
                              whole("FAN_COUNT", 3), word("FAN_GUARD", "grille")]),
    ("lantern", lambda k: [whole("WIDTH", 120 + 20 * (k % 3) + k), whole("H", 200 + 30 * (k % 3) + k),
                           word("PATTERN", "hex")]),
]


def vented(example, out, count):
    db = fresh(example, out, "vented-%d.kolvo" % count)
    router_stock(db)
    items = Items(db, None)
    for i in range(count):
        product, params = VENTED[i % len(VENTED)]
        items.add(product, 1, params(i // len(VENTED)), 1)
    db.commit()
    db.close()


def catalog(example, out, copies):
    source = original_items(example)
    db = fresh(example, out, "catalog-%d.kolvo" % copies)
    items = Items(db, None)
    for copy in range(copies):
        add_example_copy(db, items, source, copy)
        for product, params in VENTED:
            items.add(product, 1, params(copy), 1)
    db.commit()
    db.close()


def tags(example, out, count):
    db = fresh(example, out, "tags-%d.kolvo" % count)
    items = Items(db, None)
    for i in range(count):
        items.add("tag", 1, [word("TEXT", "TAG %05d" % i)], 1)
    db.commit()
    db.close()


def racks(example, out, copies):
    db = fresh(example, out, "racks-%d.kolvo" % (14 * copies))
    router_stock(db)
    items = Items(db, None)
    vents = [word("VENT_PATTERN", "hex"), whole("VENT_SIZE", 8), whole("VENT_WEB", 3)]
    for copy in range(copies):
        deeper = 10 * copy
        large = [
            ("rack_mini_10", [whole("U", 16), whole("DEPTH", 590 - deeper), word("REAR_RAILS", "yes"),
                              word("RAIL_HOLES", "square"), word("HANDLES", "yes")]),
            ("rack_shelf", [whole("U", 8), whole("DEPTH", 790 - deeper), whole("SUPPORTS", 3),
                            word("VENT_TOP", "yes")] + vents),
            ("rack_rail", [whole("U", 48), whole("DEPTH", 990 - deeper)]),
            ("rack_drawer", [whole("U", 8), whole("DEPTH", 490 - deeper)]),
            ("drawer", [whole("W", 990 - deeper), whole("D", 790 - deeper), whole("H", 400)]),
            ("rack_cable_manager", [whole("U", 8)]),
            ("rack_cable_manager", [whole("U", 4), whole("REACH", 190 - deeper)]),
            ("rack_patch_panel", [whole("U", 2), whole("PORTS", 16)]),
            ("rack_passthrough", [whole("U", 8), whole("SLOT_H", 290 - deeper)]),
            ("rack_shelf_cantilever", [whole("U", 8), whole("DEPTH", 490 - deeper), word("VENT", "yes")] + vents),
            ("cabinet_front", [whole("W", 1090 - deeper), whole("H", 2290 - deeper)]),
            ("cabinet_front", [word("KIND", "drawer"), whole("W", 990 - deeper), whole("H", 400)]),
            ("cabinet_shelf", [whole("W", 1190 - deeper), whole("D", 790 - deeper)]),
        ]
        for product, params in large:
            items.add(product, 1, params, 1)
        plate = items.add("plate", 1, [whole("PLATE_H", 200), whole("PLATE_W", 300 - deeper)], 1)
        decal(db, plate, 0, "text", "RACK ROOM %d" % copy, 150, 100, 260, 40)
    db.commit()
    db.close()


def main():
    example, out = sys.argv[1], sys.argv[2]
    scales = [int(s) for s in sys.argv[3:]] or [1, 2, 4]
    os.makedirs(out, exist_ok=True)
    for scale in scales:
        signs(example, out, 100 * scale)
        vented(example, out, 10 * scale)
        catalog(example, out, scale)
        tags(example, out, 500 * scale)
        racks(example, out, scale)


if __name__ == "__main__":
    main()
