-- The stock an item is cut from, by the stock's id; null for the design's
-- default, which every item saved before was cut from.
ALTER TABLE item ADD COLUMN stock TEXT;
