#!/usr/bin/env python3
"""Writes the large designs the open and export benchmarks time, from the example design.

large_designs.py EXAMPLE.kolvo OUT_FOLDER writes into OUT_FOLDER:
  plates-1000.kolvo   1,000 plates, each of its own width with one text decal
  plates-2000.kolvo   2,000 of them
  items-10000.kolvo   the example's 20 items 500 times over, each copy with its own
                      parameters where a product has a size or a text to vary
  texts-1000.kolvo    one 300 x 200 mm plate carrying 1,000 texts of 150 characters
  qr-1000.kolvo       one plate carrying 1,000 QR codes of 2,900 bytes each
  qr-v40.kolvo        one plate carrying one QR code of 2,900 bytes (version 40)
  qr-300-h.kolvo      one plate carrying 300 QR codes of 1,200 bytes at level H
  qr-1000-short.kolvo one plate carrying 1,000 QR codes of a short URL each
  datamatrix-1000.kolvo  one plate carrying 1,000 Data Matrix codes of 400 bytes
  qr-mix-big-first.kolvo one plate carrying 100 QR codes of 2,900 bytes, then 900
                      of 20 to 1,000 bytes; the open's budget is spent by the big ones
  qr-mix-big-last.kolvo  the same codes with the 900 smaller ones first
  texts-2000-two.kolvo two plates carrying 1,000 texts of 150 characters each
  rack-75.kolvo       75 rack items (vented shelves, drawers, cable managers, patch
                      panels, fan blanks) on the example's stock made 6 mm
  rack-large.kolvo    14 rack and cabinet items at the big ends of their ranges (a
                      16 U mini rack, an 8 U shelf 800 deep, a 48 U rail 1,000 deep,
                      drawers, cable managers, a patch panel, a passthrough, a
                      cantilever shelf, cabinet fronts and a shelf, a plate with a
                      text) on 6 mm router stock of 2440 x 1220 boards; `kolvo
                      --export` of it, four processors at a load of 16-22: 22.7-24.5 s
                      wall, 39-43 s CPU, 724-828 MB before each panel solid was
                      built once per export; 16.8-17.8 s, 24-25 s, 467-475 MB after;
                      8.8-13.0 s, 15-17 s, 459-512 MB at a load of 12-23 once body
                      sides cut their holes in one clip and the files, pictures and
                      meshes stopped being held whole (with --3d 11.2-14.4 s,
                      466-506 MB)
Rows are copied from the example file with the sqlite3 module, so a design is the
example's schema and stock exactly, and the files open as the example does.
"""
import os
import shutil
import sqlite3
import sys

DECAL_COLUMNS = ("item_id, position, part, kind, payload_text, x, y, width, height, quarter_turns, block, "
                 "placement_margin, anchor, offset_x, offset_y")
# The sizes and texts varied per copy: the item keeps a value the product accepts.
VARIED = {"project_box": ("L", 150, 20), "plate": ("PLATE_W", 110, 40), "tray": None, "tag": ("TEXT", None, None),
          "skadis_panel": ("WIDTH", 500, 60), "qr_plate": ("W", 110, 20)}


def fresh(example, out, name):
    path = os.path.join(out, name)
    shutil.copyfile(example, path)
    db = sqlite3.connect(path)
    db.execute("DELETE FROM decal")
    db.execute("DELETE FROM mount")
    db.execute("DELETE FROM item_stock_role")
    db.execute("DELETE FROM layout_piece")
    return db


class Items:
    def __init__(self, db, original):
        self.db = db
        self.next_set = db.execute("SELECT max(id) FROM param_set").fetchone()[0] + 1
        self.rows = original
        db.execute("DELETE FROM item")
        self.position = 0

    def new_set(self):
        set_id = self.next_set
        self.next_set += 1
        self.db.execute("INSERT INTO param_set (id) VALUES (?)", (set_id,))
        return set_id

    def add(self, product, quantity, params, order_id):
        params_set = self.new_set()
        for position, (key, kind, integer, real, text) in enumerate(params):
            self.db.execute("INSERT INTO param (set_id, key, position, kind, integer_value, real_value, text_value) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)", (params_set, key, position, kind, integer, real, text))
        item_id = self.position + 1
        self.db.execute("INSERT INTO item (id, position, product, quantity, param_set, retained_set, order_id) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        (item_id, self.position, product, quantity, params_set, self.new_set(), order_id))
        self.position += 1
        return item_id


def decal(db, item_id, position, kind, payload, x, y, width, height, qr_level=None):
    db.execute("INSERT INTO decal (" + DECAL_COLUMNS + ") VALUES (?, ?, 'plate', ?, ?, ?, ?, ?, ?, 0, '', 0, "
               "'CENTER', 0, 0)", (item_id, position, kind, payload, x, y, width, height))
    if qr_level:
        db.execute("UPDATE decal SET qr_level = ? WHERE item_id = ? AND position = ?", (qr_level, item_id, position))


def original_items(example):
    db = sqlite3.connect(example)
    items = []
    for item_id, product, quantity, params_set, order_id in db.execute(
            "SELECT id, product, quantity, param_set, order_id FROM item ORDER BY position"):
        params = db.execute("SELECT key, kind, integer_value, real_value, text_value FROM param WHERE set_id = ? "
                            "ORDER BY position", (params_set,)).fetchall()
        decals = db.execute("SELECT kind, payload_text, x, y, width, height FROM decal WHERE item_id = ? "
                            "ORDER BY position", (item_id,)).fetchall()
        items.append((product, quantity, params, order_id, decals))
    db.close()
    return items


def varied(product, params, copy):
    rule = VARIED.get(product)
    if not rule:
        return params
    key, base, span = rule
    out = []
    for name, kind, integer, real, text in params:
        if name == key and kind == "text":
            text = "%s %d" % (text, copy)
        elif name == key and kind == "integer":
            integer = base + copy % span
        out.append((name, kind, integer, real, text))
    return out


def plates(example, out, count):
    db = fresh(example, out, "plates-%d.kolvo" % count)
    items = Items(db, None)
    for i in range(count):
        width = 80 + i % 80
        item_id = items.add("plate", 1, [("PLATE_H", "integer", 40, None, None),
                                         ("PLATE_W", "integer", width, None, None)], 1)
        decal(db, item_id, 0, "text", "PLATE %d" % i, width / 2, 20, width - 20, 12)
    db.commit()
    db.close()


def add_example_copy(db, items, source, copy):
    """The example's items (original_items) once more, copy `copy` of them."""
    for product, quantity, params, order_id, decals in source:
        item_id = items.add(product, quantity, varied(product, params, copy), order_id)
        for position, (kind, payload, x, y, width, height) in enumerate(decals):
            decal(db, item_id, position, kind, payload, x, y, width, height)


def many_items(example, out, copies):
    source = original_items(example)
    db = fresh(example, out, "items-%d.kolvo" % (copies * len(source)))
    items = Items(db, None)
    for copy in range(copies):
        add_example_copy(db, items, source, copy)
    db.commit()
    db.close()


def one_plate(example, out, name, decals, plates=1, qr_level=None):
    db = fresh(example, out, name)
    items = Items(db, None)
    for _ in range(plates):
        item_id = items.add("plate", 1, [("PLATE_H", "integer", 200, None, None),
                                         ("PLATE_W", "integer", 300, None, None)], 1)
        for position, (kind, payload, x, y, width, height) in enumerate(decals):
            decal(db, item_id, position, kind, payload, x, y, width, height, qr_level)
    db.commit()
    db.close()


def qr_payload(i, size=2900):
    text = "https://example.org/%06d/" % i
    return (text * (size // len(text) + 1))[:size]


def rack(example, out):
    db = fresh(example, out, "rack-75.kolvo")
    db.execute("UPDATE param SET integer_value = 6 WHERE set_id = 1 AND key = 'T'")
    items = Items(db, None)
    kinds = [("rack_shelf", [("VENT_TOP", "text", None, None, "yes")]), ("rack_drawer", []),
             ("rack_cable_manager", []), ("rack_patch_panel", []),
             ("rack_blank", [("FACE", "text", None, None, "fans")])]
    for i in range(75):
        product, params = kinds[i % len(kinds)]
        items.add(product, 1, params, 1)
    db.commit()
    db.close()


def rack_large(example, out):
    db = fresh(example, out, "rack-large.kolvo")
    for key, value in (("T", 6), ("SHEET_W", 2440), ("SHEET_L", 1220)):
        db.execute("UPDATE param SET integer_value = ? WHERE set_id = 1 AND key = ?", (value, key))
    items = Items(db, None)

    def whole(key, value):
        return (key, "integer", value, None, None)

    def word(key, value):
        return (key, "text", None, None, value)

    vents = [word("VENT_PATTERN", "hex"), whole("VENT_SIZE", 8), whole("VENT_WEB", 3)]
    large = [
        ("rack_mini_10", [whole("U", 16), whole("DEPTH", 600), word("REAR_RAILS", "yes"),
                          word("RAIL_HOLES", "square"), word("HANDLES", "yes")]),
        ("rack_shelf", [whole("U", 8), whole("DEPTH", 800), whole("SUPPORTS", 3), word("VENT_TOP", "yes")] + vents),
        ("rack_rail", [whole("U", 48), whole("DEPTH", 1000)]),
        ("rack_drawer", [whole("U", 8), whole("DEPTH", 500)]),
        ("drawer", [whole("W", 1000), whole("D", 800), whole("H", 400)]),
        ("rack_cable_manager", [whole("U", 8)]),
        ("rack_cable_manager", [whole("U", 4), whole("REACH", 200)]),
        ("rack_patch_panel", [whole("U", 2), whole("PORTS", 16)]),
        ("rack_passthrough", [whole("U", 8), whole("SLOT_H", 300)]),
        ("rack_shelf_cantilever", [whole("U", 8), whole("DEPTH", 500), word("VENT", "yes")] + vents),
        ("cabinet_front", [whole("W", 1100), whole("H", 2300)]),
        ("cabinet_front", [word("KIND", "drawer"), whole("W", 1000), whole("H", 400)]),
        ("cabinet_shelf", [whole("W", 1200), whole("D", 800)]),
    ]
    for product, params in large:
        items.add(product, 1, params, 1)
    plate = items.add("plate", 1, [whole("PLATE_H", 200), whole("PLATE_W", 300)], 1)
    decal(db, plate, 0, "text", "RACK ROOM", 150, 100, 260, 40)
    db.commit()
    db.close()


def main():
    example, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    plates(example, out, 1000)
    plates(example, out, 2000)
    many_items(example, out, 500)
    sentence = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 "
    one_plate(example, out, "texts-1000.kolvo",
              [("text", ("%04d " % i + sentence * 3)[:150], 150, 10 + (i % 18) * 10, 280, 6) for i in range(1000)])
    one_plate(example, out, "qr-1000.kolvo",
              [("qr", qr_payload(i), 20 + (i % 13) * 20, 20 + (i // 13 % 9) * 20, 18, 18) for i in range(1000)])
    one_plate(example, out, "qr-v40.kolvo", [("qr", qr_payload(0), 150, 100, 180, 180)])
    grid = lambda i: (20 + (i % 13) * 20, 20 + (i // 13 % 9) * 20, 18, 18)
    one_plate(example, out, "qr-300-h.kolvo", [("qr", qr_payload(i, 1200)) + grid(i) for i in range(300)],
              qr_level="H")
    one_plate(example, out, "qr-1000-short.kolvo",
              [("qr", "https://example.org/p/%d" % i) + grid(i) for i in range(1000)])
    one_plate(example, out, "datamatrix-1000.kolvo",
              [("datamatrix", qr_payload(i, 400)) + grid(i) for i in range(1000)])
    small = [("qr", qr_payload(i, 20 + i * 37 % 981)) + grid(i) for i in range(900)]
    big = [("qr", qr_payload(1000 + i)) + grid(i) for i in range(100)]
    one_plate(example, out, "qr-mix-big-first.kolvo", big + small)
    one_plate(example, out, "qr-mix-big-last.kolvo", small + big)
    one_plate(example, out, "texts-2000-two.kolvo",
              [("text", ("%04d " % i + sentence * 3)[:150], 150, 10 + (i % 18) * 10, 280, 6) for i in range(1000)],
              plates=2)
    rack(example, out)
    rack_large(example, out)


if __name__ == "__main__":
    main()
