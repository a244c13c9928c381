-- The design stock an item cuts one of its product's stock roles from; a
-- role with no row is cut from the item's stock, as every part of an item
-- saved before was.
CREATE TABLE item_stock_role (
    item_id INTEGER NOT NULL REFERENCES item (id),
    role TEXT NOT NULL,
    stock TEXT NOT NULL,
    PRIMARY KEY (item_id, role)
);
