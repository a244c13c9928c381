-- How an item's filled areas are finished, and a decal's block's: as the
-- job's CAM setting says, cleared all over, or outlined along their edges.
-- Every item and decal saved before inherited.
ALTER TABLE item ADD COLUMN fill_finish TEXT NOT NULL DEFAULT 'inherit'
    CHECK (fill_finish IN ('inherit', 'fill', 'outline'));
ALTER TABLE decal ADD COLUMN fill_finish TEXT NOT NULL DEFAULT 'inherit'
    CHECK (fill_finish IN ('inherit', 'fill', 'outline'));
