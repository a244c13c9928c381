-- The first layout of a design file: the file's identity and the ten tables
-- that hold embedded files, parameter sets, the single design row, the cut
-- list with its decals, the manual layout and the trees of typed nodes.

PRAGMA application_id = 1263488086;

-- An embedded file, named by the content address of its bytes.
CREATE TABLE asset (
    key TEXT PRIMARY KEY,
    type TEXT NOT NULL CHECK (type IN ('svg', 'font')),
    data BLOB NOT NULL
);

-- A bag of named parameters: a stock, an item's own, or a retained set.
CREATE TABLE param_set (
    id INTEGER PRIMARY KEY
);

-- One parameter of a set; exactly the value column its kind names is set,
-- and a list keeps its entries in param_element.
CREATE TABLE param (
    set_id INTEGER NOT NULL REFERENCES param_set (id),
    key TEXT NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('integer', 'real', 'text', 'boolean', 'asset', 'list')),
    integer_value INTEGER,
    real_value REAL,
    text_value TEXT,
    asset_key TEXT REFERENCES asset (key),
    PRIMARY KEY (set_id, key),
    CHECK ((kind IN ('integer', 'boolean')) = (integer_value IS NOT NULL)),
    CHECK ((kind = 'real') = (real_value IS NOT NULL)),
    CHECK ((kind = 'text') = (text_value IS NOT NULL)),
    CHECK ((kind = 'asset') = (asset_key IS NOT NULL))
);

-- One entry of a list parameter, by its index from 0.
CREATE TABLE param_element (
    set_id INTEGER NOT NULL,
    key TEXT NOT NULL,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('integer', 'real', 'text', 'boolean')),
    integer_value INTEGER,
    real_value REAL,
    text_value TEXT,
    PRIMARY KEY (set_id, key, position),
    FOREIGN KEY (set_id, key) REFERENCES param (set_id, key)
);

-- The one design of the file, with its job stock and what a repair kept aside.
CREATE TABLE design (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    stock_set INTEGER NOT NULL REFERENCES param_set (id),
    retained_stock_set INTEGER NOT NULL REFERENCES param_set (id)
);

-- One line of the cut list.
CREATE TABLE item (
    id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL UNIQUE,
    product TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    param_set INTEGER NOT NULL REFERENCES param_set (id),
    retained_set INTEGER NOT NULL REFERENCES param_set (id)
);

-- Art placed on one of an item's parts: its payload inline or embedded,
-- at most one font column.
CREATE TABLE decal (
    item_id INTEGER NOT NULL REFERENCES item (id),
    position INTEGER NOT NULL,
    part TEXT NOT NULL,
    kind TEXT NOT NULL,
    payload_text TEXT,
    payload_asset TEXT REFERENCES asset (key),
    x REAL NOT NULL,
    y REAL NOT NULL,
    width REAL NOT NULL,
    height REAL NOT NULL,
    quarter_turns INTEGER NOT NULL,
    block TEXT NOT NULL,
    font_text TEXT,
    font_asset TEXT REFERENCES asset (key),
    placement TEXT,
    placement_margin REAL NOT NULL,
    anchor TEXT NOT NULL,
    offset_x REAL NOT NULL,
    offset_y REAL NOT NULL,
    PRIMARY KEY (item_id, position),
    CHECK ((payload_text IS NULL) <> (payload_asset IS NULL)),
    CHECK (font_text IS NULL OR font_asset IS NULL)
);

-- The user's manual layout; no rows lets the engine pack the job itself.
CREATE TABLE layout_piece (
    position INTEGER PRIMARY KEY,
    piece TEXT NOT NULL,
    board INTEGER NOT NULL,
    x REAL NOT NULL,
    y REAL NOT NULL,
    rotation INTEGER NOT NULL
);

-- The extras other parts of the system keep in a design, as node trees.
CREATE TABLE extra_node (
    id INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES extra_node (id),
    key TEXT,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('map', 'list', 'integer', 'real', 'text', 'boolean', 'null')),
    integer_value INTEGER,
    real_value REAL,
    text_value TEXT
);

-- The parts of a legacy YAML save that could not be read as design data.
CREATE TABLE unreadable_node (
    id INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES unreadable_node (id),
    key TEXT,
    position INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('map', 'list', 'integer', 'real', 'text', 'boolean', 'null')),
    integer_value INTEGER,
    real_value REAL,
    text_value TEXT
);
