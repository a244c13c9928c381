-- A decal's box is the artifact's own upright box, turned with it. Boxes
-- stored for an odd number of quarter turns were the box on the part, so
-- their sides swap (SQLite's remainder keeps the sign: -1 and -3 are odd too).
UPDATE decal SET width = height, height = width WHERE quarter_turns % 2 <> 0;
