-- Mounting holes and slots cut in an item's parts; items saved before had none.
CREATE TABLE mount (
    item_id INTEGER NOT NULL REFERENCES item (id),
    position INTEGER NOT NULL,
    part TEXT NOT NULL,
    x REAL NOT NULL,
    y REAL NOT NULL,
    diameter REAL NOT NULL,
    length REAL NOT NULL,
    angle REAL NOT NULL,
    placement TEXT,
    placement_margin REAL NOT NULL,
    anchor TEXT NOT NULL,
    offset_x REAL NOT NULL,
    offset_y REAL NOT NULL,
    PRIMARY KEY (item_id, position)
);
