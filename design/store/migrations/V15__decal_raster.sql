-- A raster decal is a PNG engraved as dots at a pitch in mm (0: the
-- machine's own), embedded as an asset of type "png". SQLite cannot widen a
-- check in place, so asset is rebuilt; rows elsewhere name assets by key,
-- which is kept, and foreign keys are off while migrations run.
ALTER TABLE decal ADD COLUMN pitch REAL NOT NULL DEFAULT 0;

CREATE TABLE asset_png (
    key TEXT PRIMARY KEY,
    type TEXT NOT NULL CHECK (type IN ('svg', 'font', 'png')),
    data BLOB NOT NULL
);
INSERT INTO asset_png (key, type, data) SELECT key, type, data FROM asset;
DROP TABLE asset;
ALTER TABLE asset_png RENAME TO asset;
