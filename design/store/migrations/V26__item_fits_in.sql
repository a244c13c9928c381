-- An item may be an insert or lid fitted to a box on the same cut list, named
-- by the box's position; every item saved before is fitted to nothing.
ALTER TABLE item ADD COLUMN fits_in INTEGER;
