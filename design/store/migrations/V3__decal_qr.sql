-- A QR decal's error-correction level and text encoding; decals saved before
-- carried the sparsest choice, which the defaults keep.
ALTER TABLE decal ADD COLUMN qr_level TEXT NOT NULL DEFAULT 'L';
ALTER TABLE decal ADD COLUMN qr_encoding TEXT NOT NULL DEFAULT 'compact';
