-- The face a decal goes on: the part's front, or its back, engraved once a
-- two-sided board is turned over. Every decal saved before is on the front.
ALTER TABLE decal ADD COLUMN face TEXT NOT NULL DEFAULT 'front' CHECK (face IN ('front', 'back'));
