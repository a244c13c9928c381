-- A design's stocks, in order, the first its default: each an id, a name
-- (blank for one named from its material and thickness), the set it is cut
-- from and with, and the values a repair set aside. The design row's stock
-- sets are the first stock's; a design saved before had that one stock.
CREATE TABLE stock (
    position INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    param_set INTEGER NOT NULL REFERENCES param_set (id),
    retained_set INTEGER NOT NULL REFERENCES param_set (id)
);
INSERT INTO stock (position, id, name, param_set, retained_set)
    SELECT 0, 'stock-1', '', stock_set, retained_stock_set FROM design;
