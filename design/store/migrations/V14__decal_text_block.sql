-- A filled-text decal is a block of lines: how they align, and how far apart
-- their cap tops are in cap heights. A decal saved before held one line,
-- which centred at 1.2 cap heights lays out as it always did.
ALTER TABLE decal ADD COLUMN text_align TEXT NOT NULL DEFAULT 'centre';
ALTER TABLE decal ADD COLUMN line_spacing REAL NOT NULL DEFAULT 1.2;
