-- Each cut-list item is cut for an order: its number, blank for none, listed
-- once, in the order its first item comes. The job stock holds no order
-- number since: the ORDER_NO a save's stock carried is the number of the one
-- order every item it saved is cut for, and leaves the stock.

CREATE TABLE job_order (
    id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL UNIQUE,
    number TEXT NOT NULL UNIQUE
);

-- A text trimmed; an integer in decimal; an integral real without its
-- fraction, any other real as SQLite writes it; blank otherwise.
INSERT INTO job_order (id, position, number)
    SELECT 1, 0, COALESCE((
        SELECT CASE p.kind
                   WHEN 'text' THEN trim(p.text_value)
                   WHEN 'integer' THEN CAST(p.integer_value AS TEXT)
                   WHEN 'real' THEN
                       CASE WHEN p.real_value = CAST(p.real_value AS INTEGER)
                            THEN CAST(CAST(p.real_value AS INTEGER) AS TEXT)
                            ELSE CAST(p.real_value AS TEXT) END
               END
        FROM param p
        WHERE p.set_id = (SELECT stock_set FROM design) AND p.key = 'ORDER_NO'), '');

-- SQLite adds a referencing column only as nullable; every item names its order.
ALTER TABLE item ADD COLUMN order_id INTEGER REFERENCES job_order (id);
UPDATE item SET order_id = 1;

-- A value of another kind is no order number and stays on the stock.
DELETE FROM param
    WHERE set_id = (SELECT stock_set FROM design) AND key = 'ORDER_NO'
      AND kind IN ('text', 'integer', 'real');
